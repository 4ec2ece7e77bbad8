// The platform WebSocket client over loopback: events, sends, pings, the abnormal and the normal
// close, the time limits against servers that stay silent, re-pointing at a new URL, and wss with
// certificate and host verification against the checked-in test CA.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>

#include "WsTestServers.h"
#include "platform/websocket/WebSocketClient.h"

using namespace std::chrono_literals;
using platform::WebSocketClient;
using platform::WebSocketCloseEvent;
using platform::WebSocketSettings;

namespace {

constexpr auto kBound = 10s;

// Events of one client, waited for with a bound.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    int opens = 0;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<WebSocketCloseEvent> closes;

    void attach(WebSocketClient& ws) {
        ws.OnOpen = [this] { add([&] { ++opens; }); };
        ws.OnMessage = [this](const std::string& text) { add([&] { messages.push_back(text); }); };
        ws.OnError = [this](const std::string& message, const std::string&) { add([&] { errors.push_back(message); }); };
        ws.OnClose = [this](const WebSocketCloseEvent& e) { add([&] { closes.push_back(e); }); };
    }
    void add(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kBound, pred);
    }
};

WebSocketSettings quick() {
    WebSocketSettings s;
    s.connectTimeout = 1000ms;
    s.tlsTimeout = 1000ms;
    s.handshakeTimeout = 400ms;
    s.pingTimeout = 400ms;
    s.closeTimeout = 1000ms;
    return s;
}

std::string wsUrl(std::uint16_t port, const std::string& scheme = "ws", const std::string& host = "127.0.0.1") {
    return scheme + "://" + host + ":" + std::to_string(port) + "/gs?pid=1";
}

}  // namespace

TEST(WebSocketUrl, ParsesWsAndWssAndRefusesTheRest) {
    auto u = platform::WebSocketUrl::Parse("wss://[::1]:8443/gs/brinzel-3?pid=1#x");
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->secure);
    EXPECT_EQ(u->host, "::1");
    EXPECT_EQ(u->port, 8443);
    EXPECT_EQ(u->target, "/gs/brinzel-3?pid=1");
    auto plain = platform::WebSocketUrl::Parse("ws://example.test?pid=1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->port, 80);
    EXPECT_EQ(plain->target, "/?pid=1");
    for (const char* bad : {"http://h/", "ws://", "ws://h:0/", "ws://h:70000/", "ws://h:12ab/", "ws://user@h/", "wss://[::1/"})
        EXPECT_FALSE(platform::WebSocketUrl::Parse(bad)) << bad;
}

TEST(WebSocketClient, SendsReceivesPingsAndClosesCleanly) {
    wstest::EchoServer server;
    WebSocketClient ws(wsUrl(server.port()), quick());
    Events events;
    events.attach(ws);
    ASSERT_TRUE(ws.Connect());
    EXPECT_TRUE(ws.IsOpen());
    EXPECT_EQ(events.opens, 1);
    EXPECT_EQ(server.lastTarget(), "/gs?pid=1");
    std::promise<bool> sent;
    ws.SendAsync("{\"type\":\"CPingMg\"}", [&](bool ok) { sent.set_value(ok); });
    EXPECT_TRUE(sent.get_future().get());
    ASSERT_TRUE(events.waitFor([&] { return events.messages.size() == 1; }));
    EXPECT_EQ(events.messages[0], "{\"type\":\"CPingMg\"}");
    EXPECT_TRUE(ws.Ping());
    ws.CloseAsync();
    ASSERT_TRUE(events.waitFor([&] { return events.closes.size() == 1; }));
    EXPECT_TRUE(events.closes[0].wasClean);
    EXPECT_EQ(events.closes[0].code, 1000);
    EXPECT_FALSE(ws.IsOpen());
    // A send on a closed connection reports failure.
    std::promise<bool> late;
    ws.SendAsync("x", [&](bool ok) { late.set_value(ok); });
    EXPECT_FALSE(late.get_future().get());
}

TEST(WebSocketClient, CloseWith1006DropsWithoutACloseFrame) {
    wstest::EchoServer server;
    WebSocketClient ws(wsUrl(server.port()), quick());
    Events events;
    events.attach(ws);
    ASSERT_TRUE(ws.Connect());
    ws.Close(WebSocketClient::kAbnormalClosure);
    ASSERT_TRUE(events.waitFor([&] { return events.closes.size() == 1; }));
    EXPECT_FALSE(events.closes[0].wasClean);
    EXPECT_EQ(events.closes[0].code, 1006);
    EXPECT_FALSE(ws.IsOpen());
    for (int i = 0; i < 200 && server.abruptEnds == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.abruptEnds.load(), 1);
    EXPECT_EQ(server.cleanCloses.load(), 0);
    EXPECT_FALSE(ws.Ping());
}

TEST(WebSocketClient, ASilentServerHitsTheHandshakeLimit) {
    wstest::SilentServer silent;
    WebSocketClient ws(wsUrl(silent.port()), quick());
    Events events;
    events.attach(ws);
    const auto started = std::chrono::steady_clock::now();
    auto status = ws.Connect();
    EXPECT_FALSE(status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_NE(status.error().find("timed out"), std::string::npos) << status.error();
    EXPECT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.opens, 0);
}

TEST(WebSocketClient, UnansweredPingsFailWithinTheirLimit) {
    wstest::EchoServer server;
    WebSocketClient ws(wsUrl(server.port()), quick());
    ASSERT_TRUE(ws.Connect());
    EXPECT_TRUE(ws.Ping());
    server.stopReading = true;
    // The read already pending answers one more ping at most; after a message it reads no more.
    std::promise<bool> sent;
    ws.SendAsync("last", [&](bool ok) { sent.set_value(ok); });
    sent.get_future().get();
    std::this_thread::sleep_for(100ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ws.Ping());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(WebSocketClient, ARefusedConnectFailsAndTheSameClientConnectsElsewhereLater) {
    std::uint16_t closedPort;
    {
        wstest::SilentServer gone;
        closedPort = gone.port();
    }
    wstest::EchoServer server;
    WebSocketClient ws(wsUrl(closedPort), quick());
    Events events;
    events.attach(ws);
    EXPECT_FALSE(ws.Connect());
    EXPECT_FALSE(ws.IsOpen());
    ws.SetUrl(wsUrl(server.port()));
    ASSERT_TRUE(ws.Connect());
    EXPECT_EQ(ws.Url(), wsUrl(server.port()));
    EXPECT_EQ(events.opens, 1);
    // Connecting again replaces the connection.
    ASSERT_TRUE(ws.Connect());
    EXPECT_TRUE(ws.Ping());
    EXPECT_EQ(server.connections.load(), 2);
}

TEST(WebSocketClient, WssVerifiesTheChainAndTheHost) {
    wstest::EchoServer server;
    wstest::TlsProxy proxy(server.port(), "server");
    wstest::TlsProxy wrongHost(server.port(), "otherhost");
    auto trusting = quick();
    trusting.extraCaPem = wstest::certFile("ca.pem");

    {
        WebSocketClient ws(wsUrl(proxy.port(), "wss"), trusting);
        ASSERT_TRUE(ws.Connect());
        Events events;
        std::promise<bool> sent;
        ws.SendAsync("hello", [&](bool ok) { sent.set_value(ok); });
        EXPECT_TRUE(sent.get_future().get());
        EXPECT_TRUE(ws.Ping());
    }
    {
        WebSocketClient ws(wsUrl(proxy.port(), "wss", "localhost"), trusting);
        EXPECT_TRUE(ws.Connect());
    }
    {
        // The system's trust alone does not know the test CA.
        WebSocketClient ws(wsUrl(proxy.port(), "wss"), quick());
        auto status = ws.Connect();
        EXPECT_FALSE(status);
        EXPECT_NE(status.error().find("TLS"), std::string::npos) << status.error();
    }
    {
        // A certificate of the right CA for another host.
        WebSocketClient ws(wsUrl(wrongHost.port(), "wss"), trusting);
        auto status = ws.Connect();
        EXPECT_FALSE(status);
        EXPECT_NE(status.error().find("TLS"), std::string::npos) << status.error();
    }
}
