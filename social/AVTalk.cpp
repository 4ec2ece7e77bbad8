// The voice facade. See AVTalk.h.
#include "social/AVTalk.h"

#include <utility>

#include "platform/Singleton.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
platform::Singleton<AVTalk>& Holder() {
    static platform::Singleton<AVTalk> holder("TW::AVTalk");
    return holder;
}
}  // namespace

AVTalk* AVTalk::instance() { return Holder().current().get(); }

void AVTalk::Init(const std::string& pid) {
    if (auto talk = Holder().current()) {
        talk->pid_ = pid;
        TWLogger::info("AVTalk", "AVTalk Pid set : " + pid);
        if (talk->provider_) talk->provider_->SetPid(pid);
        return;
    }
    Holder().get([&] { return std::make_shared<AVTalk>(pid); });
}

void AVTalk::ShutdownIfExists() {
    std::shared_ptr<AVTalk> talk = Holder().exchange(nullptr);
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

void AVTalk::Reset() { Holder().reset(); }

}  // namespace TW
