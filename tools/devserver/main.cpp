// `devserver`: the stand-in servers as a program for `make run` and manual testing.
//   devserver [--host 127.0.0.1] [--port N] [--config <settings file>] [--content DIR]
//             [--peer-expiry SECONDS] [--turn-limit N] [--other-chest TYPE]
//   devserver --help
// Without --port the port of the backend URL in the settings file ("TW_Brem"/"CurrentServerDetails")
// is used, else a free one. The content folder (default tools/devserver/dlc) is served below the
// folder of the settings' manifest address ("TW_Downloader"/"CurrentManifestURL"), else "/dlc".
// The peer channel's rendezvous listens on UDP at the same port number; a registration there lapses
// after --peer-expiry seconds without a JN (default 60).
// --turn-limit ends every game-server room after that many turns, won by the player of the last
// turn, so a room can be finished (and its rematch tried) from outside the process.
// --other-chest grants a chest of that type at a game's end to each player who did not win (by
// default only the winner gets one), so every player of a run has a chest to open.
// Prints "devserver: listening on <url>" once serving; exits cleanly with status 0 on SIGINT or
// SIGTERM. The game server's log lines go to standard error.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "tools/devserver/AttributionRoutes.h"
#include "tools/devserver/BackendChests.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"
#include "tools/devserver/Rendezvous.h"
#include "tools/devserver/StatsRoutes.h"

namespace {

const char* const kUsage =
    "usage: devserver [--host ADDRESS] [--port N] [--config FILE] [--content DIR] [--peer-expiry SECONDS]\n"
    "                 [--turn-limit N] [--other-chest TYPE]\n"
    "  --host ADDRESS         the address to listen on (default 127.0.0.1)\n"
    "  --port N               the port of the HTTP server and the rendezvous (default: the settings file's,\n"
    "                         else free)\n"
    "  --config FILE          a settings file naming the backend and manifest addresses\n"
    "  --content DIR          the downloaded-content folder to serve\n"
    "  --peer-expiry SECONDS  a rendezvous registration lapses after this long without a JN (default 60)\n"
    "  --turn-limit N         end every game-server room after N turns, won by the player of the last turn\n"
    "                         (default 0: rooms end only when a player leaves)\n"
    "  --other-chest TYPE     the chest type (WOOD, BRONZE, SILVER, GOLD) a game's other players get\n"
    "                         (default: none, only the winner gets one)\n"
    "  --help                 this text\n";

void usage() { std::cerr << kUsage; }

// A count 0..1000000 in decimal digits.
std::optional<std::int32_t> parseCount(const std::string& text) {
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long value = std::stol(text);
    if (value > 1000000) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint16_t> parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long value = std::stoul(text);
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The port of "scheme://host:port/..." in the backend URL of the settings file, if it names one.
std::optional<std::uint16_t> portFromSettings(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "devserver: cannot read settings file " << path << "\n";
        return std::nullopt;
    }
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object() || !settings.contains("TW_Brem") || !settings["TW_Brem"].is_object()) return std::nullopt;
    const auto& url = settings["TW_Brem"].value("CurrentServerDetails", nlohmann::json());
    if (!url.is_string()) return std::nullopt;
    std::string text = url.get<std::string>();
    auto scheme = text.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    auto hostEnd = text.find_first_of("/?", scheme + 3);
    std::string authority =
        text.substr(scheme + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme - 3);
    auto colon = authority.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    return parsePort(authority.substr(colon + 1));
}

// The manifest address of the settings file, or empty.
std::string manifestUrlFromSettings(const std::string& path) {
    std::ifstream in(path);
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object() || !settings.contains("TW_Downloader") || !settings["TW_Downloader"].is_object())
        return {};
    const auto& url = settings["TW_Downloader"].value("CurrentManifestURL", nlohmann::json());
    return url.is_string() ? url.get<std::string>() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    devserver::Options options;
    std::optional<std::uint16_t> port;
    std::string config;
    devserver::ContentOptions content;
    devserver::RendezvousLimits peerLimits;
    std::int32_t turnLimit = 0;
    std::string otherChest;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--port" && (v = value())) {
            port = parsePort(*v);
            if (!port) {
                std::cerr << "devserver: bad port " << *v << "\n";
                return 2;
            }
        } else if (arg == "--host" && (v = value())) {
            options.host = *v;
        } else if (arg == "--config" && (v = value())) {
            config = *v;
        } else if (arg == "--content" && (v = value())) {
            content.folder = *v;
        } else if (arg == "--peer-expiry" && (v = value())) {
            const bool digits =
                !v->empty() && v->size() <= 9 && v->find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stol(*v) == 0) {
                std::cerr << "devserver: bad peer expiry " << *v << "\n";
                return 2;
            }
            peerLimits.expiry = std::chrono::seconds(std::stol(*v));
        } else if (arg == "--turn-limit" && (v = value())) {
            auto count = parseCount(*v);
            if (!count) {
                std::cerr << "devserver: bad turn limit " << *v << "\n";
                return 2;
            }
            turnLimit = *count;
        } else if (arg == "--other-chest" && (v = value())) {
            if (!devserver::BackendChests::UnlockDuration(*v)) {
                std::cerr << "devserver: bad chest type " << *v << "\n";
                return 2;
            }
            otherChest = *v;
        } else if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (!port && !config.empty()) port = portFromSettings(config);
    if (!config.empty()) content.prefix = devserver::ContentRoutes::PrefixOf(manifestUrlFromSettings(config));
    options.port = port.value_or(0);

    // The signals are taken synchronously on this thread; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devserver::DevServer server(options);
    std::unique_ptr<devserver::BackendRoutes> backend;
    std::unique_ptr<devserver::ContentRoutes> contentRoutes;
    std::unique_ptr<devserver::GameServer> game;
    std::unique_ptr<devserver::AttributionRoutes> attribution;
    std::unique_ptr<devserver::StatsRoutes> stats;
    // The peer channel's rendezvous answers on UDP at the stand-in's own port number ("whEndpoint").
    devserver::Rendezvous rendezvous(options.host, peerLimits);
    try {
        devserver::BackendOptions backendOptions;
        backendOptions.serverConfigs = devserver::BackendRoutes::DefaultServerConfigs();
        backend = std::make_unique<devserver::BackendRoutes>(server, std::move(backendOptions));
        contentRoutes = std::make_unique<devserver::ContentRoutes>(server, content);
        attribution = std::make_unique<devserver::AttributionRoutes>(server, backend->players());
        stats = std::make_unique<devserver::StatsRoutes>(server, devserver::StatsRoutes::PathFromSettings(config));
        // The game server answers under the path of the data file's "gsRoot", checking the backend's tokens.
        devserver::GameServerOptions gameOptions;
        gameOptions.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
        gameOptions.turnLimit = turnLimit;
        gameOptions.otherChestType = otherChest;
        gameOptions.playerLoad = backend->loadData();
        gameOptions.logSink = [](const std::string& line) { std::cerr << line << "\n"; };
        game = std::make_unique<devserver::GameServer>(server, backend->players(), gameOptions);
        server.start();
        rendezvous.start(server.port());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << "devserver: listening on " << server.baseUrl() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "devserver: stopping on " << (received == SIGINT ? "SIGINT" : "SIGTERM") << std::endl;
    rendezvous.stop();
    server.stop();
    return 0;
}
