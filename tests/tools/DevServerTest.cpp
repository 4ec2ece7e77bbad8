// Tests of the stand-in server frame in-process: routes by method and path, JSON routes, scripted
// replies before routes, the request record, the store, upgrade hand-over, clean shutdown, and the
// limits every connection is held to (nesting, sizes, time, the record's bound).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <thread>

#include "platform/http/HttpClient.h"
#include "tools/devserver/DevServer.h"

namespace {

using namespace std::chrono_literals;
using devserver::DevServer;
using devserver::RecordedRequest;
using devserver::Reply;
using platform::HttpClient;
using platform::HttpRequest;

// Upper bound for waits that normally end much sooner, so a hang shows up as a failed expectation.
// The unnamed namespace's names stay visible for the rest of the file, and the limits tests below
// use it too.
constexpr auto kWaitBound = 10s;

// Client settings whose 5 s timeoutBound lies below the 10 s of kWaitBound.
platform::HttpSettings quick() {
    platform::HttpSettings s;
    s.timeoutBound = 5s;
    return s;
}

class DevServerTest : public ::testing::Test {
  protected:
    // The port is chosen in start(), so url() gives a usable address only after this. The tests
    // add their routes and scripts to the server while it is already running.
    void SetUp() override { server.start(); }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    // Declared before client, so the client is destroyed first, while the server still exists.
    DevServer server;
    HttpClient client{quick()};
};

// Both servers use default options and are alive at the same time, so the second has to settle on
// another port than the first one holds.
TEST_F(DevServerTest, ListensOnLoopbackOnAChosenFreePort) {
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
    DevServer second;
    EXPECT_NE(second.start(), server.port());
}

TEST_F(DevServerTest, JsonRoutesGetTheParsedBodyAndAnswerJson) {
    server.jsonRoute("/echo", [](const nlohmann::json& body, const RecordedRequest&) {
        return nlohmann::json{{"got", body["name"]}};
    });
    auto reply = client.send(HttpRequest::postJson(url("/echo"), R"({"name":"Zoë"})"));
    ASSERT_TRUE(reply.ok()) << reply.error;
    EXPECT_EQ(reply.body, R"({"got":"Zoë"})");
    EXPECT_EQ(reply.header("Content-Type"), "application/json");

    // A body that does not parse is answered with 400, unlike the 500 that a throwing route gives.
    auto bad = client.send(HttpRequest::postJson(url("/echo"), "{not json"));
    EXPECT_EQ(bad.status, 400);
}

TEST_F(DevServerTest, RoutesMatchMethodAndPathWithAnyMethodAsFallback) {
    server.route("GET", "/thing", [](const RecordedRequest&) { return Reply::text("get"); });
    server.route("*", "/thing", [](const RecordedRequest& r) { return Reply::text("any " + r.method); });
    // The query takes no part in matching: /thing?x=1 finds the route for /thing. GET has a route
    // of its own, so the "*" route gets only the POST below.
    EXPECT_EQ(client.send(HttpRequest::get(url("/thing?x=1"))).body, "get");
    EXPECT_EQ(client.send(HttpRequest::postJson(url("/thing"), "{}")).body, "any POST");

    auto missing = client.send(HttpRequest::get(url("/nothing")));
    EXPECT_EQ(missing.status, 404);
    // The 404 body names method and path, which tells whoever wrote the failing test which route
    // it forgot to add.
    EXPECT_NE(missing.body.find("no route for GET /nothing"), std::string::npos);
}

TEST_F(DevServerTest, ScriptedRepliesComeFirstInOrderThenTheRouteAgain) {
    server.route("*", "/login", [](const RecordedRequest&) { return Reply::json({{"route", true}}); });
    // Scripted replies queue up per path and each one serves a single request: the first GET takes
    // the 500, the second the 401, and the third finds the queue empty and reaches the route with
    // its 200.
    server.script("/login", Reply::text("first", 500));
    server.script("/login", Reply::json({{"errorCode", 2}}, 401));
    EXPECT_EQ(client.send(HttpRequest::get(url("/login"))).status, 500);
    EXPECT_EQ(client.send(HttpRequest::get(url("/login"))).status, 401);
    auto third = client.send(HttpRequest::get(url("/login")));
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.body, R"({"route":true})");
}

TEST_F(DevServerTest, ScriptedContentTypeAndHeadersAreSent) {
    // No route exists for /x here, so the scripted reply alone has to supply status, content type
    // and the extra header.
    Reply r = Reply::text("<html>", 503);
    r.contentType = "text/html";
    r.headers.push_back({"Retry-After", "5"});
    server.script("/x", r);
    auto reply = client.send(HttpRequest::get(url("/x")));
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.header("Content-Type"), "text/html");
    EXPECT_EQ(reply.header("Retry-After"), "5");
}

TEST_F(DevServerTest, EveryRequestIsRecordedWithItsRawParts) {
    // The é is spelled as its two UTF-8 bytes, so the comparison with the recorded body further
    // down does not depend on the encoding of this source file.
    HttpRequest request = HttpRequest::postJson(url("/methodCall?debug=1"), std::string("{\"a\":\"\xC3\xA9\"}"));
    request.headers.push_back({"X-Session", "s1"});
    (void)client.send(request);
    (void)client.send(HttpRequest::get(url("/second")));
    // send() returns with the answer, so both requests are on record by now, in the order they
    // were sent.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/methodCall?debug=1");
    EXPECT_EQ(seen[0].path, "/methodCall");
    EXPECT_EQ(seen[0].query, "debug=1");
    EXPECT_EQ(seen[0].body, "{\"a\":\"\xC3\xA9\"}");
    // The header was sent as X-Session and is looked up in lower case: header names compare
    // without regard to case.
    EXPECT_EQ(seen[0].header("x-session"), "s1");
    EXPECT_FALSE(seen[0].chunked);
    EXPECT_EQ(seen[1].method, "GET");
    // requestCount() is a running total that can exceed what the record holds (see
    // TheRecordKeepsTheNewestRequestsWithBodiesCut), so clearing has to reset it along with the
    // record.
    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DevServerTest, AFailingRouteAnswers500AndTheServerGoesOn) {
    // The return type must be written out: a lambda that only throws would be deduced to return
    // void and would not fit a route that returns a Reply.
    server.route("*", "/boom", [](const RecordedRequest&) -> Reply { throw std::runtime_error("kaput"); });
    auto reply = client.send(HttpRequest::get(url("/boom")));
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("kaput"), std::string::npos);
    // The second request shows that the first exception ended neither the server nor the route.
    EXPECT_EQ(client.send(HttpRequest::get(url("/boom"))).status, 500);
}

TEST_F(DevServerTest, TheStoreIsSharedByRoutesAndSafeAcrossThreads) {
    // update() hands the current document to the callback, null when the key is new, and returns
    // the result, which becomes the reply. Reading and writing must happen as one step: if two
    // threads both read 7 and wrote 8, a count would be lost and the total would miss 20.
    server.jsonRoute("/count", [this](const nlohmann::json&, const RecordedRequest&) {
        return server.store().update("counter",
                                     [](nlohmann::json& doc) { doc = doc.is_null() ? 1 : doc.get<int>() + 1; });
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // Four threads send five requests each, 20 in all. The empty body has to reach the
            // route as well; if it were refused like bad JSON, the counter would stay at null.
            for (int k = 0; k < 5; ++k) (void)client.send(HttpRequest::postJson(url("/count"), ""));
        });
    // The test's own thread works on another key of the same store meanwhile, so access from
    // outside the routes competes with the routes.
    for (int i = 0; i < 20; ++i)
        server.store().update("local", [](nlohmann::json& d) { d = d.is_null() ? 1 : d.get<int>() + 1; });
    // The counter is final only once every sender has its last answer, so the threads are joined
    // before the store is read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(server.store().get("counter"), nlohmann::json(20));
    EXPECT_EQ(server.store().get("local"), nlohmann::json(20));
    EXPECT_FALSE(server.store().get("absent"));
    EXPECT_TRUE(server.store().erase("local"));
    EXPECT_EQ(server.store().keys(), std::vector<std::string>{"counter"});
}

TEST_F(DevServerTest, AnUpgradeRequestHandsTheConnectionOver) {
    // The test thread is blocked in read_until() while the handler runs on one of the server's
    // threads, so the target it saw travels back through a promise.
    std::promise<std::string> seenPath;
    // The handler gets the socket by value and owns it from here on. It writes the 101 itself, and
    // the connection closes when the socket goes out of scope at the end of the handler.
    server.upgradeRoute(
        "/game", [&](boost::asio::ip::tcp::socket socket,
                     boost::beast::http::request<boost::beast::http::string_body> request, boost::beast::flat_buffer) {
            seenPath.set_value(std::string(request.target()));
            const std::string answer =
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
            boost::system::error_code ec;
            boost::asio::write(socket, boost::asio::buffer(answer), ec);
        });
    // This io_context is never run: connect, write and read_until are blocking calls that need it
    // only as the owner of the socket.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    const std::string handshake =
        "GET /game?pid=p1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(handshake));
    boost::asio::streambuf reply;
    boost::asio::read_until(socket, reply, "\r\n\r\n");
    // read_until() may have read beyond the blank line, so the whole buffer is copied and only its
    // start is compared. rfind(text, 0) == 0 is a test for "starts with".
    std::string head(boost::asio::buffers_begin(reply.data()), boost::asio::buffers_end(reply.data()));
    EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    auto path = seenPath.get_future();
    ASSERT_EQ(path.wait_for(kWaitBound), std::future_status::ready);
    EXPECT_EQ(path.get(), "/game?pid=p1");
    // The upgrade request is recorded like any other, with the query split off its path.
    EXPECT_EQ(server.requests().at(0).path, "/game");
}

TEST_F(DevServerTest, StopClosesIdleAndWaitingConnectionsPromptly) {
    boost::asio::io_context io;
    // This connection never sends a byte, so stop() finds it waiting for the start of a request.
    boost::asio::ip::tcp::socket idle(io);
    idle.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});

    Reply slow = Reply::text("late");
    // The delay is far above kWaitBound, so a stop() that waited for the delayed reply to go out
    // would fail the test.
    slow.delay = 60s;
    server.script("/slow", slow);
    std::promise<platform::HttpResponse> answer;
    auto transfer =
        client.sendAsync(HttpRequest::get(url("/slow")), [&](platform::HttpResponse r) { answer.set_value(r); });
    // stop() may only be called once the server has taken the request. Otherwise it could win the
    // race, and the test would not cover a reply that is waiting out its delay.
    ASSERT_TRUE(server.waitForRequests(1, kWaitBound));

    // stop() runs on a thread of its own so that the test can put a bound on how long it takes.
    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    ASSERT_EQ(stopped.wait_for(kWaitBound), std::future_status::ready) << "stop() hung";
    ASSERT_TRUE(transfer.wait(kWaitBound));
    auto response = answer.get_future().get();
    // The client has to see the connection being closed, not run into its own time limit.
    EXPECT_EQ(response.failure, platform::HttpFailure::ConnectionDropped) << response.error;

    char byte;
    boost::system::error_code ec;
    // The blocking read returns as soon as the server has closed its end. No byte was ever sent to
    // this connection, so the close can only show as an error.
    idle.read_some(boost::asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec) << "the idle connection was closed";
    server.stop();  // idempotent
}

TEST_F(DevServerTest, AnOnStopCallbackRunsOnceWhenStopping) {
    std::atomic<int> calls{0};
    // The callback belongs to the first stop(); the second finds the server stopped already and
    // leaves the count at 1.
    server.onStop([&] { ++calls; });
    server.stop();
    server.stop();
    EXPECT_EQ(calls.load(), 1);
}

TEST(DevServer, APortInUseIsAClearStartError) {
    DevServer first;
    const auto port = first.start();
    devserver::Options options;
    // A port given in the options asks for exactly that one instead of a free one, and the first
    // server is still listening on it.
    options.port = port;
    DevServer second(options);
    // Caught by hand instead of with EXPECT_THROW because the message matters: it has to name the
    // port. FAIL() covers the path on which nothing is thrown.
    try {
        second.start();
        FAIL() << "the second server started on a port in use";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(port)), std::string::npos) << e.what();
    }
}

// The rendezvous binds UDP at the server's own port number; with many UDP sockets of other
// processes on the ephemeral range, a chosen port whose UDP number is taken must not be handed out.
TEST(DevServer, AChosenPortLeavesItsUdpNumberFreeForTheRendezvous) {
    boost::asio::io_context io;
    using boost::asio::ip::udp;
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // Holds up to 2000 sockets but leaves 300 descriptors for the rest of the process: a limit of
    // 1024 gives 724 sockets. The comparison comes before the subtraction because the type is
    // unsigned and would wrap around below 300.
    const std::size_t held = std::min<std::size_t>(2000, files.rlim_cur > 300 ? files.rlim_cur - 300 : 0);
    std::vector<std::unique_ptr<udp::socket>> others;
    for (std::size_t i = 0; i < held; ++i) {
        // Port 0 lets the system pick, so each socket takes one more UDP number out of the range
        // that free ports come from. The vector keeps them bound through all rounds.
        auto socket = std::make_unique<udp::socket>(io, udp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
        others.push_back(std::move(socket));
    }
    // Whether a chosen port meets a taken UDP number is a matter of chance, hence many rounds,
    // each with a new server.
    for (int round = 0; round < 40; ++round) {
        DevServer server;
        const auto port = server.start();
        // TCP and UDP have separate port numbers, so a successful TCP listen says nothing about
        // the UDP side. Binding the twin while the server still runs is the actual proof.
        udp::socket twin(io);
        boost::system::error_code error;
        twin.open(udp::v4(), error);
        ASSERT_FALSE(error);
        twin.bind({boost::asio::ip::make_address("127.0.0.1"), port}, error);
        EXPECT_FALSE(error) << "port " << port << ": " << error.message();
    }
}

}  // namespace

namespace limits {

using boost::asio::ip::tcp;

// A raw connection to the server, driven on its own io_context so every wait has a bound.
struct RawPeer {
    explicit RawPeer(std::uint16_t port) { socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}); }

    void send(const std::string& bytes) { boost::asio::write(socket, boost::asio::buffer(bytes)); }

    // Sends bytes one at a time every `gap` while reading, until the server closes the connection
    // (true) or `bound` passes (false). sent counts the bytes the server took before closing.
    bool trickleUntilClosed(const std::string& bytes, std::chrono::milliseconds gap, std::chrono::seconds bound) {
        boost::asio::steady_timer timer(io);
        // A std::function, so that the timer's handler can call it again for the next byte.
        // Everything is captured by reference, which holds because waitClosed() below runs the
        // handlers before this call returns.
        std::function<void()> next = [&] {
            if (closed || sent >= bytes.size()) return;
            timer.expires_after(gap);
            // Handlers run only inside waitClosed(), on the calling thread, so closed and sent
            // need no lock.
            timer.async_wait([&](boost::system::error_code ec) {
                if (ec || closed) return;
                boost::system::error_code writeError;
                boost::asio::write(socket, boost::asio::buffer(&bytes[sent], 1), writeError);
                // A failed write means the server has closed. The byte is not counted and no
                // further timer is set; the pending read then ends and sets closed.
                if (writeError) return;
                ++sent;
                next();
            });
        };
        // This only arms the timer. Nothing is sent before waitClosed() runs the io_context, and
        // the first byte follows one gap later.
        next();
        return waitClosed(bound);
    }

    // Reads until the server closes the connection (true) or `bound` passes (false).
    bool waitClosed(std::chrono::seconds bound) {
        // With no completion condition the read goes on until an error, end of stream included, so
        // its completion means that the connection is over. What arrived before is in received.
        boost::asio::async_read(socket, boost::asio::dynamic_buffer(received),
                                [&](boost::system::error_code, std::size_t) { closed = true; });
        // An io_context that has run out of work counts as stopped, and run_for() would return at
        // once; restart() makes it usable again.
        io.restart();
        io.run_for(bound);
        return closed;
    }

    // Declared before socket, which is built on it and has to be destroyed before it.
    boost::asio::io_context io;
    tcp::socket socket{io};
    std::string received;
    std::size_t sent = 0;
    bool closed = false;
};

// Limits short enough to be reached within a test. Idle is the shortest: a silent peer meets it
// first, while a peer that keeps sending avoids it and meets the header or body limit instead.
devserver::Options quickLimits() {
    devserver::Options options;
    options.idleTimeout = 200ms;
    options.headerTimeout = 300ms;
    options.bodyTimeout = 300ms;
    options.writeTimeout = 300ms;
    return options;
}

TEST(DevServerLimits, ABodyNestedTooDeeplyIsRefusedBeforeAnyRouteAndTheServerGoesOn) {
    DevServer server;
    server.start();
    std::atomic<int> routeCalls{0};
    server.jsonRoute("/json", [&](const nlohmann::json&, const RecordedRequest&) {
        ++routeCalls;
        return nlohmann::json::object();
    });
    server.route("*", "/raw", [&](const RecordedRequest&) {
        ++routeCalls;
        return Reply::text("seen");
    });
    HttpClient client{quick()};
    // The brackets are balanced, so depth and not syntax is the reason for the refusal. The
    // message is checked too, because malformed JSON is also answered with 400.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // /raw is a plain route that parses nothing, and it is guarded all the same: the depth is
    // checked before a route is chosen.
    for (const char* path : {"/json", "/raw"}) {
        auto reply = client.send(HttpRequest::postJson(server.baseUrl() + path, deep));
        EXPECT_EQ(reply.status, 400) << path << ": " << reply.error;
        EXPECT_NE(reply.body.find("nested deeper than 256"), std::string::npos) << reply.body;
    }
    EXPECT_EQ(routeCalls.load(), 0);

    // The limit itself is allowed: 256 levels reach the route. The same request shows that the
    // server still serves after the refusals.
    const std::string atTheLimit = std::string(256, '[') + std::string(256, ']');
    EXPECT_EQ(client.send(HttpRequest::postJson(server.baseUrl() + "/json", atTheLimit)).status, 200);
    EXPECT_EQ(routeCalls.load(), 1);
    // Brackets inside texts are not nesting.
    const std::string inText = "{\"a\":\"" + std::string(1000, '[') + "\"}";
    EXPECT_EQ(client.send(HttpRequest::postJson(server.baseUrl() + "/json", inText)).status, 200);
}

TEST(DevServerLimits, TextsInsideRequestsAreParsedWithTheSameCap) {
    // parseJson() reports failure by a discarded value and not by an exception, both for text that
    // is too deep (300 levels) and for text that is malformed.
    EXPECT_TRUE(devserver::parseJson(std::string(300, '[') + std::string(300, ']')).is_discarded());
    EXPECT_TRUE(devserver::parseJson("{broken").is_discarded());
    EXPECT_EQ(devserver::parseJson(R"({"a":[1]})"), nlohmann::json::parse(R"({"a":[1]})"));
}

TEST(DevServerLimits, ABodyPastTheSizeLimitIsAnswered413) {
    devserver::Options options;
    options.bodyLimit = 1024;
    DevServer server(options);
    server.start();
    server.route("*", "/up", [](const RecordedRequest& r) { return Reply::text(std::to_string(r.body.size())); });
    HttpClient client{quick()};
    // The limit is inclusive: 1024 bytes are served and 1025 are refused. A run of x is no JSON,
    // yet the plain route gets it.
    EXPECT_EQ(client.send(HttpRequest::postJson(server.baseUrl() + "/up", std::string(1024, 'x'))).body, "1024");
    auto over = client.send(HttpRequest::postJson(server.baseUrl() + "/up", std::string(1025, 'x')));
    EXPECT_EQ(over.status, 413) << over.error;

    // A declared length past the limit is refused from the header alone.
    RawPeer peer(server.port());
    // Only 4 of the 100000000 declared bytes are sent. A server that waited for the rest could not
    // answer 413 here.
    peer.send("POST /up HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\nxxxx");
    ASSERT_TRUE(peer.waitClosed(kWaitBound));
    EXPECT_EQ(peer.received.rfind("HTTP/1.1 413", 0), 0u) << peer.received;
    // Of the three requests only the one of 1024 bytes counts; the two refused ones do not enter
    // the record.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(DevServerLimits, AHeaderPastItsLimitIsAnswered431) {
    devserver::Options options;
    options.headerLimit = 512;
    DevServer server(options);
    server.start();
    RawPeer peer(server.port());
    peer.send("GET / HTTP/1.1\r\nX-Long: " + std::string(1024, 'a') + "\r\n\r\n");
    ASSERT_TRUE(peer.waitClosed(kWaitBound));
    EXPECT_EQ(peer.received.rfind("HTTP/1.1 431", 0), 0u) << peer.received;
}

TEST(DevServerLimits, ASilentConnectionIsClosedAfterTheIdleLimit) {
    DevServer server(quickLimits());
    server.start();
    RawPeer silent(server.port());
    EXPECT_TRUE(silent.waitClosed(kWaitBound));
    // An idle connection is closed without a word, not with an error reply.
    EXPECT_EQ(silent.received, "");

    // Also between requests of a kept-alive connection.
    server.route("GET", "/a", [](const RecordedRequest&) { return Reply::text("a"); });
    RawPeer kept(server.port());
    // HTTP/1.1 keeps a connection open unless told otherwise, so after the reply the server waits
    // for a next request and the idle limit applies again.
    kept.send("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(kept.waitClosed(kWaitBound));
    EXPECT_EQ(kept.received.rfind("HTTP/1.1 200", 0), 0u) << kept.received;
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(DevServerLimits, SlowlyWrittenHeadersAndBodiesAreCutOffAtTheirLimits) {
    DevServer server(quickLimits());
    server.start();
    server.route("*", "/slow", [](const RecordedRequest&) { return Reply::text("served"); });
    // A byte every 20 ms keeps the idle limit from firing but not the header's or the body's.
    const std::string header = "POST /slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(200, 'p') +
                               "\r\nContent-Length: 200\r\n\r\n";
    RawPeer slowHeader(server.port());
    // At one byte per 20 ms the header, over 200 bytes long, would need more than 4 s, so the 300
    // ms limit cuts it off after about 15 bytes.
    ASSERT_TRUE(slowHeader.trickleUntilClosed(header, 20ms, kWaitBound));
    EXPECT_LT(slowHeader.sent, header.size());

    RawPeer slowBody(server.port());
    // The header goes out in one piece, so this time only the body is slow: 200 bytes would take 4
    // s against a limit of 300 ms.
    slowBody.send(header);
    ASSERT_TRUE(slowBody.trickleUntilClosed(std::string(200, 'b'), 20ms, kWaitBound));
    EXPECT_LT(slowBody.sent, 200u);
    EXPECT_EQ(slowBody.received, "");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(DevServerLimits, TheRecordKeepsTheNewestRequestsWithBodiesCut) {
    DevServer server;
    server.start();
    const devserver::Options defaults;
    std::atomic<std::size_t> longestSeen{0};
    server.route("*", "/r", [&](const RecordedRequest& r) {
        // Loading and storing are two steps here, which is enough because the client sends one
        // request at a time.
        longestSeen = std::max<std::size_t>(longestSeen, r.body.size());
        return Reply::text("ok");
    });
    HttpClient client{quick()};
    for (int i = 0; i < 1000; ++i) {
        // Each body is its own index as text, except the last, which is 10 bytes longer than the
        // record keeps.
        std::string body = i == 999 ? std::string(defaults.recordBodyLimit + 10, 'z') : std::to_string(i);
        ASSERT_EQ(client.send(HttpRequest::postJson(server.baseUrl() + "/r?n=" + std::to_string(i), body)).status, 200);
    }
    auto kept = server.requests();
    ASSERT_EQ(kept.size(), defaults.recordLimit);
    EXPECT_EQ(server.requestCount(), 1000u);
    // The oldest entries are dropped first: a limit of 100, say, would leave n=900 to n=999.
    EXPECT_EQ(kept.front().query, "n=" + std::to_string(1000 - defaults.recordLimit));
    EXPECT_EQ(kept[kept.size() - 2].body, "998");
    EXPECT_FALSE(kept[kept.size() - 2].bodyCut);
    EXPECT_EQ(kept.back().body.size(), defaults.recordBodyLimit);
    EXPECT_TRUE(kept.back().bodyCut);
    EXPECT_EQ(longestSeen.load(), defaults.recordBodyLimit + 10) << "the route gets the whole body";
    // Waiting goes by the total number of requests, not by the size of the record, which holds
    // fewer than 1000.
    EXPECT_TRUE(server.waitForRequests(1000, kWaitBound));
}

}  // namespace limits
