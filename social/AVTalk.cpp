// The voice facade. See AVTalk.h.
#include "social/AVTalk.h"

#include <utility>

#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::unique_ptr<AVTalk>& Slot() {
    static std::unique_ptr<AVTalk> instance;
    return instance;
}
}  // namespace

AVTalk* AVTalk::instance() { return Slot().get(); }

void AVTalk::Init(const std::string& pid) {
    if (AVTalk* talk = Slot().get()) {
        talk->pid_ = pid;
        TWLogger::info("AVTalk", "AVTalk Pid set : " + pid);
        if (talk->provider_) talk->provider_->SetPid(pid);
        return;
    }
    Slot() = std::make_unique<AVTalk>(pid);
}

void AVTalk::ShutdownIfExists() {
    std::unique_ptr<AVTalk> talk = std::move(Slot());
    if (talk && talk->provider_) talk->provider_->DestroyEngine();
}

void AVTalk::Mute(const std::string& pid) { SetMuted(pid, true); }
void AVTalk::UnMute(const std::string& pid) { SetMuted(pid, false); }

void AVTalk::SetMuted(const std::string& pid, bool muted) {
    if (!provider_) return;
    if (pid == pid_)
        provider_->MuteLocalMicrophone(muted);
    else
        provider_->MuteRemote(pid, muted);
}

void AVTalk::SetProvider(std::shared_ptr<VoiceProvider> provider) {
    provider_ = std::move(provider);
    if (provider_) provider_->SetPid(pid_);
}

void AVTalk::Reset() { Slot().reset(); }

}  // namespace TW
