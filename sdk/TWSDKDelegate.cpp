// The log-level delegate. See TWSDKDelegate.h.
#include "sdk/TWSDKDelegate.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "sdk/ConfigFile.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::unique_ptr<TWSDKDelegate>& Slot() {
    static std::unique_ptr<TWSDKDelegate> instance;
    return instance;
}
}  // namespace

TWSDKDelegate::TWSDKDelegate(ConfigFile& configData) : configData_(&configData) {
    (void)configData.Value("TWSDK", "game_id");
    std::string text = configData.Value("TWLogger", "level");
    std::int32_t level = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // Both tests are needed: from_chars stops at the first character it cannot use and still
    // reports success, so "3x" gives 3 with end short of the text. Empty text, a leading blank or
    // plus sign, and a value beyond 32 bits are reported through error instead.
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("TWLogger level is not an integer: \"" + text + "\"");
    TWLogger::Init(level);
}

void TWSDKDelegate::Init() {
    if (Slot()) return;
    try {
        // The slot is filled only after the constructor has finished, so a failed Init leaves it
        // null and the next call tries again.
        Slot() = std::make_unique<TWSDKDelegate>(ConfigFile::getInstance());
    } catch (...) {
        throw TWException("Exception at TWSDKDelegate Init", std::current_exception());
    }
}

TWSDKDelegate* TWSDKDelegate::instance() { return Slot().get(); }

void TWSDKDelegate::Reset() { Slot().reset(); }

}  // namespace TW
