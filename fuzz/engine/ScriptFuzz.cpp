// Reads arbitrary text as an input script (with one registered action, as the app has): a script
// is either refused with the line that does not read, or gives actions in frame order from frame
// 1, each with an action name; a refused script keeps the one read before.
#include <algorithm>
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
    auto byFrame = [](const engine::ScriptAction& a, const engine::ScriptAction& b) { return a.frame < b.frame; };
    if (!std::is_sorted(actions.begin(), actions.end(), byFrame)) std::abort();
    if (driver.pending() != actions.size()) std::abort();
    return 0;
}
