// `TarnwickNativeAlert::NativeAlertDialog`: the platform's native two-button alert as the game uses
// it. The answer comes back later as an engine message (Application::SendMessage) to the named
// scene object and handler: "1" for the positive button, "0" for the negative one. The platform
// alert it shows on is set once at start-up (the app's local stand-in on this platform).
// Depends on platform/device/NativeAlert.h and engine/Application.h.
//
// Thread safety: Show from the main thread; the answer may come on any thread and is posted to
// the main thread by SendMessage.
#pragma once

#include <string>

#include "platform/device/NativeAlert.h"

namespace TarnwickNativeAlert {

class NativeAlertDialog {
  public:
    static constexpr const char* kPositiveAnswer = "1";
    static constexpr const char* kNegativeAnswer = "0";

    NativeAlertDialog() = default;
    // Only keeps the texts.
    NativeAlertDialog(std::string callbackObject, std::string callbackHandler, std::string title, std::string body,
                      std::string positiveText, std::string negativeText);

    // Shows the alert; with a blank callback object, handler, positive or negative text it only logs
    // which field cannot be empty, and without a platform alert it logs that and shows nothing.
    void Show() const;

    const std::string& title() const { return title_; }
    const std::string& body() const { return body_; }
    const std::string& positiveText() const { return positiveText_; }
    const std::string& negativeText() const { return negativeText_; }

    // The platform's alert; null shows nothing (kept by the caller for the process's life).
    static void SetPlatformAlert(platform::NativeAlert* alert);

  private:
    std::string callbackObject_;
    std::string callbackHandler_;
    std::string title_;
    std::string body_;
    std::string positiveText_;
    std::string negativeText_;
};

}  // namespace TarnwickNativeAlert
