// A whole online match over loopback: two built clients, each a new guest on back-to-back frames
// (`--fixed-step`, paced where the match waits on the network), play scripts/run-online.script
// (the play driver on each own seat, resting as below) against one stand-in until its turn limit ends the room.
// Reported: the turns played, the game seconds of the longer run and the wall seconds of the
// whole match, and their ratio (goal: game time at least 5x wall time); the time from a client's
// fire ("Fire sent for turn") to the other client taking it for replay ("Remote fire replay starts
// for turn"), p50 and p99 in milliseconds, beside the stand-in relaying one input between two
// bare sockets in the same run (goal: p99 within 3x); and, apart, the time to the other client
// taking the fire in ("Remote fire received for turn", by whichever way came first), which leaves
// out the easing of the inputs queued before it, and to the fire's execution on the other board
// ("Receiving state change - fire"), after the easing the replay gives the fire itself.
// The clients play the script with the driver resting after placing the striker and again at
// full pull (kDriverRestMs of game time), as a person does between placing, aiming and firing:
// without it the driver's place, aim and fire come within a few frames, and the fire waits behind
// the easing the other client gives the place and the aim, which no relay is measured against.
// Both clients log to stderr, which is unbuffered, so a line's arrival time is when it was written.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"
#include "tools/devserver/Rendezvous.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Ws = websocket::stream<beast::tcp_stream>;

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1)))];
}

struct Line {
    Clock::time_point at;
    std::string text;
};

// One client run; every output line with its arrival time.
std::vector<Line> RunClient(const std::string& command) {
    std::vector<Line> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::array<char, 8192> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) lines.push_back({Clock::now(), buffer.data()});
    pclose(pipe);
    return lines;
}

// Game seconds of a run: the sum of its script waits.
double GameSeconds(const std::vector<Line>& lines) {
    static const std::regex waited(R"(waited \d+ frames \(([0-9.]+) s\))");
    double total = 0;
    for (const auto& line : lines) {
        std::smatch m;
        if (std::regex_search(line.text, m, waited)) total += std::stod(m[1]);
    }
    return total;
}

// The turn of each line with the text: the newest "replay starts for turn" line before it.
std::map<int, Clock::time_point> ExecutedFires(const std::vector<Line>& lines) {
    std::map<int, Clock::time_point> out;
    const std::string start = "Remote fire replay starts for turn ";
    int turn = -1;
    for (const auto& line : lines) {
        if (const auto at = line.text.find(start); at != std::string::npos)
            turn = std::atoi(line.text.c_str() + at + start.size());
        else if (turn >= 0 && line.text.find("<-- Receiving state change - fire ") != std::string::npos)
            out.emplace(turn, line.at), turn = -1;
    }
    return out;
}

// turn -> when the line naming that turn arrived.
std::map<int, Clock::time_point> TurnLines(const std::vector<Line>& lines, const std::string& prefix) {
    std::map<int, Clock::time_point> out;
    for (const auto& line : lines) {
        const auto at = line.text.find(prefix);
        if (at == std::string::npos) continue;
        out.emplace(std::atoi(line.text.c_str() + at + prefix.size()), line.at);
    }
    return out;
}

// ---- the bare relay: one input between two sockets of the stand-in ----

asio::awaitable<std::unique_ptr<Ws>> Open(std::uint16_t port, std::string target) {
    auto ws = std::make_unique<Ws>(co_await asio::this_coro::executor);
    co_await beast::get_lowest_layer(*ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                                        asio::use_awaitable);
    beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true));
    co_await ws->async_handshake("127.0.0.1", target, asio::use_awaitable);
    co_return ws;
}

asio::awaitable<nlohmann::json> ReadUntil(Ws& ws, std::string type) {
    for (;;) {
        beast::flat_buffer buffer;
        co_await ws.async_read(buffer, asio::use_awaitable);
        auto frame = nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        if (frame.is_object() && frame.value("type", "") == type) co_return frame;
    }
}

asio::awaitable<void> Send(Ws& ws, const nlohmann::json& frame) {
    const std::string text = frame.dump();
    ws.text(true);
    co_await ws.async_write(asio::buffer(text), asio::use_awaitable);
}

struct Login {
    std::string pid, token;
};

asio::awaitable<void> Relay(std::uint16_t port, std::string prefix, Login a, Login b, int rounds,
                            std::vector<double>* samples) {
    auto target = [&](const Login& l) { return prefix + "?pid=" + l.pid + "&accessToken=" + l.token; };
    auto wa = co_await Open(port, target(a));
    auto wb = co_await Open(port, target(b));
    co_await ReadUntil(*wa, "SAuthSuccess");
    co_await ReadUntil(*wb, "SAuthSuccess");
    auto join = [&](const Login& l) {
        return nlohmann::json{{"type", "CJoinRoomMg"},
                              {"src", "C"},
                              {"gameId", "brinzel"},
                              {"srcPid", l.pid},
                              {"betAmt", 0},
                              {"modeId", "2"},
                              {"roomCode", "bench-relay"},
                              {"roomJoinSpec", ""},
                              {"rematchRoomId", nullptr},
                              {"labels", nlohmann::json::object()}};
    };
    co_await Send(*wa, join(a));
    auto ack = co_await ReadUntil(*wa, "SJoinRoomAckMg");
    co_await Send(*wb, join(b));
    auto first = co_await ReadUntil(*wa, "SGameStateMessage");
    co_await ReadUntil(*wb, "SGameStateMessage");
    // The turn player sends; the other receives the relay.
    bool aFirst = false;
    for (const auto& p : first["state"]["carromPlayers"])
        if (p.value("myturn", false)) aFirst = p.value("pid", "") == a.pid;
    Ws& from = aFirst ? *wa : *wb;
    Ws& to = aFirst ? *wb : *wa;
    nlohmann::json input = {{"type", "CIssueInput"},
                            {"src", "C"},
                            {"gameId", "brinzel"},
                            {"srcPid", aFirst ? a.pid : b.pid},
                            {"roomId", ack["roomId"]},
                            {"turnCntr", 1},
                            {"attribute", {{"args", {4096, 0, 100, 200}}, {"typeofinput", 4}}}};
    for (int i = 0; i < rounds; ++i) {
        input["attribute"]["args"][0] = 4096 + i;
        auto t0 = Clock::now();
        co_await Send(from, input);
        co_await ReadUntil(to, "SIssueInput");
        samples->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
}

// Longer than the easings of the place and the aim queued before the fire together.
constexpr int kDriverRestMs = 1500;

// scripts/run-online.script with the driver resting; empty when the script has no driver line.
std::string RestedScript() {
    std::string script = ReadText(BRINZEL_SOURCE_DIR "/scripts/run-online.script");
    const std::string line = "\n1 driver bottom\n";
    const auto at = script.find(line);
    if (at == std::string::npos) return {};
    script.replace(at, line.size(), "\n1 driver bottom rest " + std::to_string(kDriverRestMs) + "\n");
    return script;
}

void BM_WholeOnlineMatch(benchmark::State& state) {
    const int turnLimit = static_cast<int>(state.range(0));
    const auto folder = std::filesystem::temp_directory_path() / ("brinzel-online-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    devserver::DevServer server;
    devserver::BackendRoutes backend(server);
    devserver::ContentRoutes content(server, devserver::ContentOptions{});
    server.start();
    devserver::Rendezvous rendezvous;
    rendezvous.start(server.port());
    std::string settings = ReadText(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config");
    const std::string packaged = "http://127.0.0.1:18080";
    for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
        settings.replace(at, packaged.size(), server.baseUrl()), at += server.baseUrl().size();
    std::ofstream(folder / "settings.json") << settings;
    const std::string rested = RestedScript();
    if (rested.empty()) {
        state.SkipWithError("scripts/run-online.script has no '1 driver bottom' line");
        return;
    }
    std::ofstream(folder / "run-online-rested.script") << rested;

    double turns = 0, gameSeconds = 0, wallSeconds = 0;
    std::vector<double> fireToReceipt, fireToReplay, fireToExecution, relay;
    int run = 0;
    for (auto _ : state) {
        devserver::GameServerOptions options;
        options.pathPrefix = devserver::GameServer::PathOfRoot(backend.loadData().value("gsRoot", ""));
        options.turnLimit = turnLimit;
        options.recordLimit = 100000;
        devserver::GameServer game(server, backend.players(), options);
        auto command = [&](const std::string& name) {
            const auto data = folder / (name + std::to_string(run));
            std::filesystem::create_directories(data);
            return "timeout -k 10 600 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                   " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                   Quote((folder / "settings.json").string()) + " --fixed-step --seconds 1200 --script " +
                   Quote((folder / "run-online-rested.script").string()) + " 2>&1";
        };
        std::vector<Line> a, b;
        const auto t0 = Clock::now();
        std::thread ta([&] { a = RunClient(command("a")); });
        std::thread tb([&] { b = RunClient(command("b")); });
        ta.join();
        tb.join();
        wallSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        gameSeconds += std::max(GameSeconds(a), GameSeconds(b));
        std::map<int, bool> counted;
        for (const auto& frame : game.frames())
            if (frame.json.is_object() && frame.json.value("type", "") == "CCoinChecksum")
                counted[frame.json.value("turnCntr", -1)] = true;
        turns += static_cast<double>(counted.size());
        for (const auto& pair : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            const auto sent = TurnLines(*pair.first, "Fire sent for turn ");
            const auto taken = TurnLines(*pair.second, "Remote fire replay starts for turn ");
            const auto received = TurnLines(*pair.second, "Remote fire received for turn ");
            const auto executed = ExecutedFires(*pair.second);
            for (const auto& [turn, at] : sent) {
                if (auto it = taken.find(turn); it != taken.end())
                    fireToReplay.push_back(std::chrono::duration<double, std::milli>(it->second - at).count());
                if (auto it = received.find(turn); it != received.end())
                    fireToReceipt.push_back(std::chrono::duration<double, std::milli>(it->second - at).count());
                if (auto it = executed.find(turn); it != executed.end())
                    fireToExecution.push_back(std::chrono::duration<double, std::milli>(it->second - at).count());
            }
        }

        // The bare relay, on the same server, between two players of their own.
        auto loginOf = [&](const std::string& device) {
            auto [record, made] =
                backend.players().loadOrCreate(device + std::to_string(run), "", "0", nlohmann::json::object());
            (void)made;
            return Login{record.pid, record.accessToken};
        };
        asio::io_context io;
        asio::co_spawn(io, Relay(server.port(), options.pathPrefix, loginOf("relay-a"), loginOf("relay-b"), 50, &relay),
                       asio::detached);
        io.run();
        ++run;
    }
    rendezvous.stop();
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    const double runs = static_cast<double>(std::max(run, 1));
    state.counters["turns"] = turns / runs;
    state.counters["game_seconds"] = gameSeconds / runs;
    state.counters["wall_seconds"] = wallSeconds / runs;
    state.counters["game_over_wall"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["fire_to_replay_p50_ms"] = Percentile(fireToReplay, 0.5);
    state.counters["fire_to_replay_p99_ms"] = Percentile(fireToReplay, 0.99);
    state.counters["fire_to_receipt_p50_ms"] = Percentile(fireToReceipt, 0.5);
    state.counters["fire_to_receipt_p99_ms"] = Percentile(fireToReceipt, 0.99);
    state.counters["fire_to_receipt_p99_over_relay_p99"] =
        Percentile(relay, 0.99) > 0 ? Percentile(fireToReceipt, 0.99) / Percentile(relay, 0.99) : 0;
    state.counters["fire_to_execution_p50_ms"] = Percentile(fireToExecution, 0.5);
    state.counters["fire_to_execution_p99_ms"] = Percentile(fireToExecution, 0.99);
    state.counters["relay_p50_ms"] = Percentile(relay, 0.5);
    state.counters["relay_p99_ms"] = Percentile(relay, 0.99);
    const double relayP99 = Percentile(relay, 0.99);
    state.counters["fire_to_replay_p99_over_relay_p99"] = relayP99 > 0 ? Percentile(fireToReplay, 0.99) / relayP99 : 0;
}
BENCHMARK(BM_WholeOnlineMatch)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
