// The queue of open dialogs behind platform/device/NativeAlert.h.
#include "platform/device/NativeAlert.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A text on one log line, quoted.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

LocalNativeAlert::LocalNativeAlert(LocalNativeAlertSettings settings) : settings_(std::move(settings)) {}

void LocalNativeAlert::Log(const std::string& line) const {
    if (settings_.log) settings_.log(line);
}

Result<int> LocalNativeAlert::show(AlertRequest request, AlertAnswer answer) {
    if (request.buttons.empty()) return Result<int>::failure("native alert: a dialog needs at least one button");
    std::string line = " shown: " + Quoted(request.title) + " " + Quoted(request.message) + ", buttons";
    for (std::size_t i = 0; i < request.buttons.size(); ++i)
        line += " " + std::to_string(i) + " " + Quoted(request.buttons[i]);
    int id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        open_.push_back(Entry{OpenDialog{id, std::move(request)}, std::move(answer)});
    }
    Log("Native alert " + std::to_string(id) + line);
    return id;
}

std::vector<LocalNativeAlert::OpenDialog> LocalNativeAlert::openDialogs() const {
    std::lock_guard lock(mutex_);
    std::vector<OpenDialog> out;
    for (const auto& e : open_) out.push_back(e.dialog);
    return out;
}

Status LocalNativeAlert::answer(int dialogId, int buttonIndex) {
    AlertAnswer callback;
    std::string chosen;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(open_.begin(), open_.end(), [&](const Entry& e) { return e.dialog.id == dialogId; });
        if (it == open_.end()) return Status::failure("native alert: no open dialog " + std::to_string(dialogId));
        if (buttonIndex < 0 || buttonIndex >= static_cast<int>(it->dialog.request.buttons.size()))
            return Status::failure("native alert: dialog " + std::to_string(dialogId) + " has no button " +
                                   std::to_string(buttonIndex));
        callback = std::move(it->answer);
        chosen = it->dialog.request.buttons[static_cast<std::size_t>(buttonIndex)];
        open_.erase(it);
    }
    Log("Native alert " + std::to_string(dialogId) + " answered: button " + std::to_string(buttonIndex) + " " +
        Quoted(chosen));
    if (callback) callback(buttonIndex);
    return Status::success();
}

Status LocalNativeAlert::answerOldest(int buttonIndex) {
    int id;
    {
        std::lock_guard lock(mutex_);
        if (open_.empty()) return Status::failure("native alert: no open dialog");
        id = open_.front().dialog.id;
    }
    return answer(id, buttonIndex);
}

std::size_t LocalNativeAlert::answerAutomatically() {
    if (!settings_.automaticAnswer) return 0;
    std::size_t answered = 0;
    for (const auto& dialog : openDialogs())
        if (answer(dialog.id, *settings_.automaticAnswer)) ++answered;
    return answered;
}

}  // namespace platform
