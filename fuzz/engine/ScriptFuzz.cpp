// Reads arbitrary text as an input script (with registered actions, as the app has, one of them
// checked when read): a script is either refused with the line that does not read, or gives
// actions from frame 1, each with an action name, in frame order within each part between waits,
// each wait closing its part at its latest frame; a refused script keeps the one read before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ScriptDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::ScriptDriver driver;
    driver.RegisterAction("dialog", [](const engine::ScriptAction&) { return std::string(); });
    driver.RegisterAction(
        "match", [](const engine::ScriptAction&) { return std::string(); },
        [](const engine::ScriptAction& action) {
            return action.args.size() == 1 ? std::string() : std::string("match needs one type");
        });
    if (!driver.Parse("1 back\n")) std::abort();
    auto read = driver.Parse(text);
    if (!read) {
        if (read.error().rfind("line ", 0) != 0 || !read.is(engine::ScriptError::Syntax)) std::abort();
        if (driver.actions().size() != 1 || driver.actions()[0].verb != "back") std::abort();
        return 0;
    }
    const auto& actions = driver.actions();
    for (const auto& action : actions) {
        if (action.frame < 1 || action.verb.empty() || action.line < 1) std::abort();
    }
    std::int64_t latest = 0;
    for (const auto& action : actions) {
        if (action.frame < latest) std::abort();
        latest = action.frame;
        if (action.verb == "match" && action.args.size() != 1) std::abort();
        if (action.verb == "wait") {
            if (action.args.size() < 3) std::abort();
            latest = 0;  // the next part counts from the wait's end
        }
    }
    if (driver.pending() != actions.size()) std::abort();
    return 0;
}
