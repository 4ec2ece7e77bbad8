// Feeds arbitrary bytes as an attribution link and as the launch intent's link, then runs the
// deep-link check: a route gets only what the link held and nothing escapes the check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/device/LaunchIntent.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto intent = [] {
        TWLogger::Init(4);
        auto made = std::make_shared<platform::LocalLaunchIntent>();
        TW::TWSDK::SetLaunchIntent(made);
        return made;
    }();
    const std::string link(reinterpret_cast<const char*>(data), size);
    TW::URIHandler::Reset();
    auto route = [&link](const TW::URIHandler::QueryMap& parameters) {
        for (const auto& [key, value] : parameters)
            if (link.find(key) == std::string::npos || link.find(value) == std::string::npos) std::abort();
    };
    TW::URIHandler::getInstance().registerPathPrefixAndCallback("/join", route);
    TW::URIHandler::getInstance().registerPathPrefixAndCallback("private_room", route);
    TW::TWSDK::setAppLaunchURI(link);
    intent->deliver(link);
    TW::TWSDK::TriggerURIHandlers();
    TW::TWSDK::TriggerURIHandlers();
    return 0;
}
