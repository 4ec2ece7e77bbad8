// The platform's native alert dialog: a title, a message and buttons, answered later with the index
// of the button pressed. The local stand-in keeps every open dialog in a queue; a test or the
// scripted input driver answers one by button index, or, when the settings name an automatic
// answer, answerAutomatically() gives it to every open dialog. show() never answers by itself.
// Thread safety: any thread; an answer callback runs on the thread that gave the answer, outside locks.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

struct AlertRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

using AlertAnswer = std::function<void(int buttonIndex)>;

class NativeAlert {
  public:
    virtual ~NativeAlert() = default;
    // Returns the dialog's id; an error, and no dialog, when it has no buttons.
    virtual Result<int> show(AlertRequest request, AlertAnswer answer) = 0;
};

struct LocalNativeAlertSettings {
    std::optional<int> automaticAnswer;  // button index given by answerAutomatically()
    // The device log: one line per dialog shown and one per answer, naming the texts, so a run's
    // log tells which choice was made. Called outside the stand-in's lock; null logs nothing.
    std::function<void(const std::string& line)> log;
};

class LocalNativeAlert : public NativeAlert {
  public:
    explicit LocalNativeAlert(LocalNativeAlertSettings settings = {});

    Result<int> show(AlertRequest request, AlertAnswer answer) override;

    struct OpenDialog {
        int id = 0;
        AlertRequest request;
    };
    // Oldest first.
    std::vector<OpenDialog> openDialogs() const;
    // Presses a button of an open dialog; an error when there is no such dialog or button.
    Status answer(int dialogId, int buttonIndex);
    Status answerOldest(int buttonIndex);
    // Gives the configured answer to every open dialog; returns how many were answered.
    std::size_t answerAutomatically();

  private:
    struct Entry {
        OpenDialog dialog;
        AlertAnswer answer;
    };

    LocalNativeAlertSettings settings_;
    mutable std::mutex mutex_;
    std::vector<Entry> open_;
    int nextId_ = 1;

    void Log(const std::string& line) const;
};

}  // namespace platform
