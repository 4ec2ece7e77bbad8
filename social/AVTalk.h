// The voice chat facade: one process-wide instance (absent until Init), holding the local player's
// id and, once voice chat is set up, a voice provider that joins and leaves channels and mutes and
// resumes voices. The provider (the voice SDK) is connected with SetProvider; `LocalVoiceProvider`
// stands for it on this platform and records what it was asked. Depends on the standard library and
// sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TW {

// The voice SDK as the facade drives it.
class VoiceProvider {
  public:
    virtual ~VoiceProvider() = default;
    virtual void SetPid(const std::string& pid) = 0;
    // The local microphone (the local player's pid) or another player's audio on this device.
    virtual void MuteLocalMicrophone(bool muted) = 0;
    virtual void MuteRemote(const std::string& pid, bool muted) = 0;
    virtual void DestroyEngine() = 0;
    // The channel's keys (the room's voice token) as the game server gave them.
    using ChannelKeys = std::map<std::string, std::string>;
    // Joins (leaves) the named channel; a provider without channels does nothing.
    virtual void JoinChannel(const std::string& channel, const ChannelKeys& keys) {
        (void)channel;
        (void)keys;
    }
    virtual void LeaveChannel(const std::string& channel) { (void)channel; }
};

// The voice SDK's stand-in: no audio, a journal of what it was asked ("join:<channel>",
// "leave:<channel>", "mute:<pid>", "unmute:<pid>", "destroy"). Thread safety: any thread.
class LocalVoiceProvider final : public VoiceProvider {
  public:
    void SetPid(const std::string& pid) override;
    void MuteLocalMicrophone(bool muted) override;
    void MuteRemote(const std::string& pid, bool muted) override;
    void DestroyEngine() override;
    void JoinChannel(const std::string& channel, const ChannelKeys& keys) override;
    void LeaveChannel(const std::string& channel) override;

    std::vector<std::string> calls() const;
    // The keys of the last join (kept, never recorded in the journal or a log).
    ChannelKeys lastJoinKeys() const;
    std::string pid() const;

  private:
    void Record(std::string call);
    mutable std::mutex mutex_;
    std::string pid_;
    std::vector<std::string> calls_;
    ChannelKeys lastJoinKeys_;
};

class AVTalk {
  public:
    // The facade, or null when voice chat was never set up.
    static AVTalk* instance();

    // With a facade: sets its pid (info log "AVTalk Pid set : <pid>") and passes it to the provider;
    // without one: makes the facade with that pid and the local stand-in provider.
    static void Init(const std::string& pid);
    // Destroys the provider's engine (when there is a provider) and drops the facade.
    static void ShutdownIfExists();

    // The local player's pid mutes or resumes the microphone, another pid that player's audio.
    void Mute(const std::string& pid);
    void UnMute(const std::string& pid);

    // Joins the channel (a room id), leaving the one joined before; LeaveChannel leaves the current
    // channel, nothing when none is joined.
    void JoinChannel(const std::string& channel, const VoiceProvider::ChannelKeys& keys = {});
    void LeaveChannel();
    // The joined channel, empty when none.
    const std::string& currentChannel() const { return channel_; }

    void SetProvider(std::shared_ptr<VoiceProvider> provider);
    const std::string& pid() const { return pid_; }

    static void Reset();

    explicit AVTalk(std::string pid) : pid_(std::move(pid)) {}

  private:
    void SetMuted(const std::string& pid, bool muted);
    std::string pid_;
    std::string channel_;
    std::shared_ptr<VoiceProvider> provider_;
};

}  // namespace TW
