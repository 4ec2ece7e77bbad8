// The "dialog" script action over the platform's local alert stand-in.
#include "app/NativeDialogs.h"

#include <charconv>
#include <string>

#include "engine/Log.h"

namespace app {

platform::LocalNativeAlert& NativeAlert() {
    static platform::LocalNativeAlert* alert = new platform::LocalNativeAlert(DeviceLoggedAlert());  // up to exit
    return *alert;
}

platform::LocalNativeAlertSettings DeviceLoggedAlert() {
    platform::LocalNativeAlertSettings settings;
    settings.log = [](const std::string& line) { engine::Log::Info(line); };
    return settings;
}

void RegisterDialogAction(engine::ScriptDriver& driver, platform::LocalNativeAlert& alert) {
    driver.RegisterAction("dialog", [&alert](const engine::ScriptAction& action) -> std::string {
        int button = -1;
        const std::string word = action.args.size() == 1 ? action.args[0] : std::string();
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), button);
        // "1x" fails the end test, and "-1" parses but is negative.
        if (action.args.size() != 1 || ec != std::errc() || end != word.data() + word.size() || button < 0)
            return "dialog needs one button index from 0";
        if (alert.openDialogs().empty()) return "no dialog is open";
        auto answered = alert.answerOldest(button);
        return answered ? std::string() : answered.error();
    });
}

}  // namespace app
