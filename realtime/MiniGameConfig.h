// What the game handler tells the realtime client on request: the game-server root URL and an
// optional additional namespace for record lookup (this game leaves it unset).
#pragma once

#include <optional>
#include <string>

namespace mg {

struct MiniGameConfig {
    std::string build;  // not read
    std::string wsUrl;  // "ws://host:port/gs" or "wss://..."
    std::optional<std::string> messagesNamespace;
};

}  // namespace mg
