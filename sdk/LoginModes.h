// The ways a player logs in to the backend. The number is sent as the login request's snidType
// text ("0", "1", "2"); the name ("LOGIN_ANONYMOUS", ...) is what the login cache and the Login
// events carry. Depends on the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TW {

enum class LoginModes : std::int32_t {
    NONE = -1,
    LOGIN_ANONYMOUS = 0,  // guest
    LOGIN_FACEBOOK = 1,
    LOGIN_APPLE = 2,
};

// The mode's name; a value outside the list gives its number.
inline std::string LoginModeName(LoginModes mode) {
    switch (mode) {
        case LoginModes::NONE:
            return "NONE";
        case LoginModes::LOGIN_ANONYMOUS:
            return "LOGIN_ANONYMOUS";
        case LoginModes::LOGIN_FACEBOOK:
            return "LOGIN_FACEBOOK";
        case LoginModes::LOGIN_APPLE:
            return "LOGIN_APPLE";
    }
    return std::to_string(static_cast<std::int32_t>(mode));
}

// The mode of a name written by LoginModeName; nullopt for any other text.
inline std::optional<LoginModes> LoginModeFromName(std::string_view name) {
    for (LoginModes mode :
         {LoginModes::NONE, LoginModes::LOGIN_ANONYMOUS, LoginModes::LOGIN_FACEBOOK, LoginModes::LOGIN_APPLE})
        if (LoginModeName(mode) == name) return mode;
    return std::nullopt;
}

}  // namespace TW
