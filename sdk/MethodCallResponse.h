// The Login event of a completed game method: the method's name and the player reply it brought,
// now the current reply. Listeners receive it as std::shared_ptr<TW::MethodCallResponse>.
// Depends on sdk/PlayerLoadResponse.h.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "sdk/PlayerLoadResponse.h"

namespace TW {

struct MethodCallResponse {
    MethodCallResponse(std::shared_ptr<PlayerLoadResponse> bremResponse, std::string methodName)
        : methodName(std::move(methodName)), bremResponse(std::move(bremResponse)) {}

    std::string methodName;
    std::shared_ptr<PlayerLoadResponse> bremResponse;
};

}  // namespace TW
