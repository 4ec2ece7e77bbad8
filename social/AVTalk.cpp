// The voice facade. See AVTalk.h.
#include "social/AVTalk.h"

#include <utility>

#include "platform/Singleton.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
// Keeps one shared voice facade and turns its calls into calls on a voice provider. Init creates
// the facade with a local provider or, when it exists, changes its pid; mute and channel calls are
// then passed on to the provider. The facade remembers the joined channel itself, so repeated
// joins and leaves do not reach the provider. The local provider writes each request to a journal
// guarded by a mutex.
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
    Holder().get([&] {
        auto talk = std::make_shared<AVTalk>(pid);
        talk->SetProvider(std::make_shared<LocalVoiceProvider>());
        return talk;
    });
}

void AVTalk::ShutdownIfExists() {
    // Taking the facade out of the holder first means instance() no longer finds it while the
    // engine is destroyed; the local pointer keeps it alive until then.
    std::shared_ptr<AVTalk> talk = Holder().exchange(nullptr);
    if (talk && talk->provider_) talk->provider_->DestroyEngine();
}

void AVTalk::Mute(const std::string& pid) { SetMuted(pid, true); }
void AVTalk::UnMute(const std::string& pid) { SetMuted(pid, false); }

void AVTalk::SetMuted(const std::string& pid, bool muted) {
    if (!provider_) return;
    // The comparison uses the pid from the latest Init, so that has to be the local player's for
    // the microphone to be the thing muted.
    if (pid == pid_)
        provider_->MuteLocalMicrophone(muted);
    else
        provider_->MuteRemote(pid, muted);
}

void AVTalk::JoinChannel(const std::string& channel, const VoiceProvider::ChannelKeys& keys) {
    // Joining the current channel again does nothing, even when different keys are given.
    if (channel_ == channel) return;
    if (!channel_.empty()) LeaveChannel();
    channel_ = channel;
    TWLogger::info("AVTalk", "Joining voice channel " + channel);
    if (provider_) provider_->JoinChannel(channel, keys);
}

void AVTalk::LeaveChannel() {
    if (channel_.empty()) return;
    // Clears the member before the provider is called but keeps the name, which the log and the
    // provider still need.
    const std::string channel = std::exchange(channel_, std::string());
    TWLogger::info("AVTalk", "Leaving voice channel " + channel);
    if (provider_) provider_->LeaveChannel(channel);
}

void AVTalk::SetProvider(std::shared_ptr<VoiceProvider> provider) {
    provider_ = std::move(provider);
    // A new provider is told the pid at once, so it knows the local player before any mute
    // request.
    if (provider_) provider_->SetPid(pid_);
}

void AVTalk::Reset() { Holder().reset(); }

void LocalVoiceProvider::Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

void LocalVoiceProvider::SetPid(const std::string& pid) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
}

// pid() takes and releases the mutex before Record locks it again; the mutex is not recursive, so
// the two must not overlap.
void LocalVoiceProvider::MuteLocalMicrophone(bool muted) { Record(std::string(muted ? "mute:" : "unmute:") + pid()); }
void LocalVoiceProvider::MuteRemote(const std::string& pid, bool muted) {
    Record(std::string(muted ? "mute:" : "unmute:") + pid);
}
void LocalVoiceProvider::DestroyEngine() { Record("destroy"); }
void LocalVoiceProvider::JoinChannel(const std::string& channel, const ChannelKeys& keys) {
    {
        // The inner block ends this lock before Record takes the same mutex; holding it across
        // that call would deadlock.
        std::lock_guard lock(mutex_);
        lastJoinKeys_ = keys;
    }
    Record("join:" + channel);
}

VoiceProvider::ChannelKeys LocalVoiceProvider::lastJoinKeys() const {
    std::lock_guard lock(mutex_);
    return lastJoinKeys_;
}
void LocalVoiceProvider::LeaveChannel(const std::string& channel) { Record("leave:" + channel); }

std::vector<std::string> LocalVoiceProvider::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::string LocalVoiceProvider::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

}  // namespace TW
