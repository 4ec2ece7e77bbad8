// The Login event of a completed login or cached login: the mode's name and the player reply.
// Listeners receive it as std::shared_ptr<TW::LoginResponse>. Depends on sdk/PlayerLoadResponse.h.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "sdk/PlayerLoadResponse.h"

namespace TW {

struct LoginResponse {
    LoginResponse(std::shared_ptr<PlayerLoadResponse> bremResponse, std::string loginMode)
        : loginMode(std::move(loginMode)), bremResponse(std::move(bremResponse)) {}

    std::string loginMode;
    std::shared_ptr<PlayerLoadResponse> bremResponse;
};

}  // namespace TW
