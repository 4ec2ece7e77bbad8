// The voice chat facade: one process-wide instance (absent until Init), holding the local player's
// id and, once voice chat is set up, a voice provider that mutes and resumes voices. The provider
// (the voice SDK) is connected with SetProvider. Depends on the standard library and sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <memory>
#include <string>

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
};

class AVTalk {
  public:
    // The facade, or null when voice chat was never set up.
    static AVTalk* instance();

    // With a facade: sets its pid (info log "AVTalk Pid set : <pid>") and passes it to the provider;
    // without one: makes the facade, without provider, with that pid.
    static void Init(const std::string& pid);
    // Destroys the provider's engine (when there is a provider) and drops the facade.
    static void ShutdownIfExists();

    // The local player's pid mutes or resumes the microphone, another pid that player's audio.
    void Mute(const std::string& pid);
    void UnMute(const std::string& pid);

    void SetProvider(std::shared_ptr<VoiceProvider> provider);
    const std::string& pid() const { return pid_; }

    static void Reset();

    explicit AVTalk(std::string pid) : pid_(std::move(pid)) {}

  private:
    void SetMuted(const std::string& pid, bool muted);
    std::string pid_;
    std::shared_ptr<VoiceProvider> provider_;
};

}  // namespace TW
