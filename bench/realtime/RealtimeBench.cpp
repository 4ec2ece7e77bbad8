// Realtime transport benchmarks.
// - Decoding an SGameStateMessage frame with the game-server codec, and a plain nlohmann parse of
//   the same frame; BM_DecodeVsPlainParse reports the ratio measured in the same run (goal: within 3x).
// - The stand-in game server relaying inputs between the two players of 1, 50 and 200 concurrent
//   rooms over loopback: p50/p99 of send-to-receipt in microseconds; at each concurrency a bare
//   Beast echo server is measured the same way and the p99 ratio reported (goal at 200: within 3x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "realtime/SerDe.h"
#include "tests/platform/WsTestServers.h"
#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Builds one frame as text: two players, 19 coins and their positions. Each benchmark calls it
// before its loop, so building and dumping the frame never counts towards the parse times.
std::string gameStateFrame() {
    nlohmann::json players = nlohmann::json::array();
    for (int p = 0; p < 2; ++p)
        players.push_back({{"pid", "100000" + std::to_string(p)},
                           {"myturn", p == 0},
                           {"mycoins", {"c3", "c7"}},
                           {"score", 3},
                           {"redPotted", 0},
                           {"returnCoinsToBoard", nlohmann::json::array()},
                           {"flags", 0}});
    nlohmann::json coins = nlohmann::json::array(), info = nlohmann::json::array();
    for (int c = 0; c < 19; ++c) {
        coins.push_back("c" + std::to_string(c));
        // Appends three separate numbers per coin, so info stays one flat array of 57 values;
        // push_back with the same braces would nest a small array instead. Coin 0 adds 0, -40000,
        // 30000 and coin 18 adds 18, 33728, -6864.
        info.insert(info.end(), {c, c * 4096 - 40000, 30000 - c * 2048});
    }
    nlohmann::json frame = {{"type", "SGameStateMessage"}, {"src", "S"}, {"gameId", "brinzel"},
                            {"bases", {"SGameStateMessage", "BZSrMsg", "ServerRoomMessage", "ServerMessage"}},
                            {"sendTime", 1704067200000}, {"seq", 42}, {"roomId", "room-1"},
                            {"state", {{"carromPlayers", players}, {"isFirst", false}, {"coins", coins}, {"coininfo", info},
                                       {"turnCntr", 12}, {"turnTimeRemain", 15000}, {"maxTime", 20000},
                                       {"lastValidChecksum", "-1234567890123"}, {"startangle", 90}}}};
    return frame.dump();
}

void BM_PlainParse(benchmark::State& state) {
    const std::string frame = gameStateFrame();
    // DoNotOptimize keeps the otherwise unused result alive, so the compiler cannot drop the parse
    // being timed.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(frame));
}
BENCHMARK(BM_PlainParse);

void BM_DecodeGameState(benchmark::State& state) {
    const std::string frame = gameStateFrame();
    // Constructed once outside the loop, so its setup cost is not part of the decode time.
    mg::sdk::SerDe serde;
    for (auto _ : state) benchmark::DoNotOptimize(serde.Deserialize(frame));
}
BENCHMARK(BM_DecodeGameState);

// Times a batch of plain parses and then a batch of decodes of the same text, back to back, so
// both sides of the ratio see nearly the same machine conditions.
void BM_DecodeVsPlainParse(benchmark::State& state) {
    const std::string frame = gameStateFrame();
    mg::sdk::SerDe serde;
    // A batch of this size makes the cost of the three clock reads negligible beside the work
    // between them.
    constexpr int kRounds = 2000;
    double ratio = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(nlohmann::json::parse(frame));
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(serde.Deserialize(frame));
        auto t2 = Clock::now();
        // Decode time over parse time: 20 ms of parsing and 50 ms of decoding give 2.5. Each
        // iteration overwrites the value, so the counter shows the last iteration, not a mean.
        ratio = std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count();
    }
    state.counters["decode_over_plain_parse"] = ratio;
}
BENCHMARK(BM_DecodeVsPlainParse)->Iterations(5);

// ---- round trips over loopback ----

using Ws = websocket::stream<beast::tcp_stream>;

// Connects and completes the WebSocket handshake. With use_awaitable a failure is thrown out of
// the coroutine, so a caller never receives a half-open stream. The target is taken by value
// because it must outlive the suspensions.
asio::awaitable<std::unique_ptr<Ws>> open(std::uint16_t port, std::string target) {
    auto ws = std::make_unique<Ws>(co_await asio::this_coro::executor);
    co_await beast::get_lowest_layer(*ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                                        asio::use_awaitable);
    // Turns off Nagle's algorithm, which could hold back small frames and add its delay to the
    // measured times.
    beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true));
    co_await ws->async_handshake("127.0.0.1", target, asio::use_awaitable);
    co_return ws;
}

// Reads and discards frames until one of the wanted type arrives. Skipped frames are gone, so
// callers must wait for types in the order the server sends them. It has no timeout of its own; a
// read error or the end of the caller's run_for stops the wait.
asio::awaitable<nlohmann::json> readUntil(Ws& ws, std::string type) {
    for (;;) {
        beast::flat_buffer buffer;
        co_await ws.async_read(buffer, asio::use_awaitable);
        // With exceptions turned off, malformed text yields a discarded value that is not an
        // object, so the frame is skipped like one of another type.
        auto frame = nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        if (frame.is_object() && frame.value("type", "") == type) co_return frame;
    }
}

asio::awaitable<void> send(Ws& ws, const nlohmann::json& frame) {
    // The text must live until the write completes; as a local it stays in the coroutine frame
    // across the suspension.
    const std::string text = frame.dump();
    ws.text(true);
    co_await ws.async_write(asio::buffer(text), asio::use_awaitable);
}

struct Login {
    std::string pid, token;
};

// Plays one room with two connections: both log in, both join, then player a sends inputs and each
// sample is the time until b has read the relayed one. Samples are written through the pointer, so
// the vector must outlive the io_context running this coroutine.
asio::awaitable<void> relayRoom(std::uint16_t port, int room, Login a, Login b, int rounds,
                                std::vector<double>* samples) {
    auto target = [](const Login& l) { return "/gs?pid=" + l.pid + "&accessToken=" + l.token; };
    auto wa = co_await open(port, target(a));
    auto wb = co_await open(port, target(b));
    co_await readUntil(*wa, "SAuthSuccess");
    co_await readUntil(*wb, "SAuthSuccess");
    // Both joins carry the same code, and the room index keeps it distinct from the codes of the
    // other rooms in the run.
    const std::string code = "bench-" + std::to_string(room);
    auto join = [&](const Login& l) {
        return nlohmann::json{{"type", "CJoinRoomMg"}, {"src", "C"}, {"gameId", "brinzel"}, {"srcPid", l.pid},
                              {"betAmt", 0}, {"modeId", "2"}, {"roomCode", code}, {"roomJoinSpec", ""},
                              {"rematchRoomId", nullptr}, {"labels", nlohmann::json::object()}};
    };
    co_await send(*wa, join(a));
    // The acknowledgement is kept because the inputs below need its roomId; b joins only after a
    // has been acknowledged.
    auto ack = co_await readUntil(*wa, "SJoinRoomAckMg");
    co_await send(*wb, join(b));
    // Both sides wait for a game state first, so joining and starting the game stay out of the
    // samples.
    co_await readUntil(*wa, "SGameStateMessage");
    co_await readUntil(*wb, "SGameStateMessage");
    nlohmann::json input = {{"type", "CIssueInput"}, {"src", "C"}, {"gameId", "brinzel"}, {"srcPid", a.pid},
                            {"roomId", ack["roomId"]}, {"turnCntr", 1},
                            {"attribute", {{"args", {4096, 0, 100, 200}}, {"typeofinput", 2}}}};
    for (int i = 0; i < rounds; ++i) {
        // One input is in flight at a time. The span covers serialising, sending, relaying, and
        // b's reading and parsing.
        auto t0 = Clock::now();
        co_await send(*wa, input);
        co_await readUntil(*wb, "SIssueInput");
        samples->push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
}

// The baseline for relayRoom: the same number of rounds and the same input arguments, but over one
// connection to a server that only echoes.
asio::awaitable<void> echoClient(std::uint16_t port, int rounds, std::vector<double>* samples) {
    auto ws = co_await open(port, "/echo");
    nlohmann::json input = {{"type", "CIssueInput"}, {"attribute", {{"args", {4096, 0, 100, 200}}, {"typeofinput", 2}}}};
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        co_await send(*ws, input);
        beast::flat_buffer buffer;
        co_await ws->async_read(buffer, asio::use_awaitable);
        samples->push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
}

// Takes a copy because it sorts. The index is rounded down: with 20 samples p99 gives 0.99 * 19 =
// 18.81, so index 18, the second largest. An empty set yields 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1)))];
}

void BM_StandInRelay(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    constexpr int kRounds = 20;
    devserver::BackendPlayerStore store(nullptr, std::chrono::hours(1));
    devserver::DevServer server;
    devserver::GameServer game(server, store);
    server.start();
    wstest::EchoServer echo;
    std::vector<std::pair<Login, Login>> logins;
    // Accounts are created before the measured loop, two per room, so every connection logs in
    // with its own pid and token.
    for (int r = 0; r < rooms; ++r) {
        auto a = store.loadOrCreate("bench-a-" + std::to_string(r), "", "0", nlohmann::json::object()).first;
        auto b = store.loadOrCreate("bench-b-" + std::to_string(r), "", "0", nlohmann::json::object()).first;
        logins.push_back({{a.pid, a.accessToken}, {b.pid, b.accessToken}});
    }
    double relayP99 = 0, echoP99 = 0, relayP50 = 0;
    for (auto _ : state) {
        // Sized up front and never resized, since the coroutines hold pointers to the elements.
        // They are declared outside the inner blocks so that they outlive each io_context.
        std::vector<std::vector<double>> relay(rooms), echoed(rooms);
        {
            // This one thread drives all the rooms' clients, so their own queueing is part of the
            // latency; the echo run is driven the same way, which keeps the ratio comparable.
            asio::io_context io;
            for (int r = 0; r < rooms; ++r)
                asio::co_spawn(io, relayRoom(server.port(), r, logins[r].first, logins[r].second, kRounds, &relay[r]),
                               asio::detached);
            // Returns early once every room is done. After 60 seconds, rooms still waiting are
            // destroyed with the io_context, and the samples they already took are kept.
            io.run_for(std::chrono::seconds(60));
        }
        {
            asio::io_context io;
            for (int r = 0; r < rooms; ++r) asio::co_spawn(io, echoClient(echo.port(), kRounds, &echoed[r]), asio::detached);
            io.run_for(std::chrono::seconds(60));
        }
        std::vector<double> all, allEcho;
        for (auto& v : relay) all.insert(all.end(), v.begin(), v.end());
        for (auto& v : echoed) allEcho.insert(allEcho.end(), v.begin(), v.end());
        relayP50 = percentile(all, 0.5);
        relayP99 = percentile(all, 0.99);
        echoP99 = percentile(allEcho, 0.99);
        // A full run has 20 samples per room, so 4000 at 200 rooms. A lower number means some
        // rooms failed or ran out of time, as detached coroutines report no error.
        state.counters["samples"] = static_cast<double>(all.size());
    }
    state.counters["relay_p50_us"] = relayP50;
    state.counters["relay_p99_us"] = relayP99;
    state.counters["echo_p99_us"] = echoP99;
    // Without echo samples echoP99 is 0, and the ratio is reported as 0 instead of dividing by it.
    state.counters["p99_ratio"] = echoP99 > 0 ? relayP99 / echoP99 : 0;
}
// The single iteration already holds every room's rounds. Its reported time covers the relay and
// echo passes together; the latencies are in the counters.
BENCHMARK(BM_StandInRelay)->Arg(1)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
