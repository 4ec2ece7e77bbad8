// The native alert: shown on the platform's alert, answered by an engine message.
#include "frame/NativeAlertDialog.h"

#include <atomic>
#include <utility>

#include "engine/Application.h"
#include "frame/clog.h"

namespace TarnwickNativeAlert {

namespace {

std::atomic<platform::NativeAlert*> platformAlert{nullptr};

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

NativeAlertDialog::NativeAlertDialog(std::string callbackObject, std::string callbackHandler, std::string title,
                                     std::string body, std::string positiveText, std::string negativeText)
    : callbackObject_(std::move(callbackObject)),
      callbackHandler_(std::move(callbackHandler)),
      title_(std::move(title)),
      body_(std::move(body)),
      positiveText_(std::move(positiveText)),
      negativeText_(std::move(negativeText)) {}

void NativeAlertDialog::SetPlatformAlert(platform::NativeAlert* alert) { platformAlert.store(alert); }

void NativeAlertDialog::Show() const {
    const std::pair<const char*, const std::string*> required[] = {{"callback object name", &callbackObject_},
                                                                   {"callback handler name", &callbackHandler_},
                                                                   {"positive button text", &positiveText_},
                                                                   {"negative button text", &negativeText_}};
    for (const auto& [field, value] : required) {
        if (Blank(*value)) {
            clog::error(std::string("NativeAlertDialog: the ") + field + " cannot be empty");
            return;
        }
    }
    platform::NativeAlert* alert = platformAlert.load();
    if (!alert) {
        clog::error("NativeAlertDialog: no native alert on this platform");
        return;
    }
    platform::AlertRequest request{title_, body_, {positiveText_, negativeText_}};
    auto shown = alert->show(std::move(request), [object = callbackObject_, handler = callbackHandler_](int button) {
        engine::Application::SendMessage(object, handler, button == 0 ? kPositiveAnswer : kNegativeAnswer);
    });
    if (!shown) clog::error("NativeAlertDialog: " + shown.error());
}

}  // namespace TarnwickNativeAlert
