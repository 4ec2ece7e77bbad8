// Feeds text frames to the stand-in game server's frame handling, with no socket: each line of the
// input is one frame, sent by one of three players named by the line's first byte, to a server made
// for the input. Rooms, rematches, turns and relays come from the input; the server must not crash
// and its record and log must stay within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace {

constexpr int kPlayers = 3;

devserver::GameServerOptions Limits() {
    devserver::GameServerOptions options;
    options.recordLimit = 64;
    options.recordTextLimit = 1024;
    options.logLimit = 64;
    options.turnLimit = 3;
    return options;
}

// The DevServer is never started: the game server then works on the caller's thread.
struct Server {
    devserver::DevServer server;
    devserver::BackendPlayerStore store{nullptr, std::chrono::hours(1)};
    devserver::GameServer game{server, store, Limits()};
    std::uint64_t connection[kPlayers] = {};
};

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "limit broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A server per input: it keeps nothing across inputs, so a leak found is the server's own.
    auto server = std::make_unique<Server>();
    auto& s = *server;
    for (int p = 0; p < kPlayers; ++p) s.connection[p] = s.game.attach(std::to_string(1000001 + p));

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty()) continue;
        const int p = static_cast<unsigned char>(line[0]) % kPlayers;
        // A closed connection (a too-deep frame) comes back as a reconnect would.
        if (!s.game.receive(s.connection[p], std::string(line.substr(1))))
            s.connection[p] = s.game.attach(std::to_string(1000001 + p));
    }

    const auto options = Limits();
    const auto frames = s.game.frames();
    check(frames.size() <= options.recordLimit, "frames kept");
    for (const auto& frame : frames) check(frame.text.size() <= options.recordTextLimit, "frame text kept");
    check(s.game.log().size() <= options.logLimit, "log lines kept");
    check(s.game.connections().size() <= options.recordLimit, "connections kept");
    return 0;
}
