// The scripted input driver: a small text file of timed actions that plays the player in headless
// runs (`brinzel --script FILE`), so whole flows can be run and reproduced without a screen.
//
//     # one action a line: <frame> <action> [arguments]; frames count from 1
//     12 press Canvas/Popup/OkButton      # a tap at the object's centre, clicked in frame 12
//     20 tap 540 960                      # a finger down in frame 20, up in frame 21 (pixels)
//     30 drag 100 200 400 200 5           # down in 30, 5 moves (31..35), up in 36
//     40 back                             # the device back key, seen by frame 40's Update
//     50 dialog 1                         # an action the app registers (answer a native dialog)
//
// Blank lines and lines starting with '#' are ignored; a press path is the rest of its line. Actions
// of one frame run in file order. Presses happen after the frame's Start hooks, like a player's tap
// (a covered or missing button is a failed action); touches and the back key are injected at the
// frame's start. A failed action is logged as an error ("Script line 3: ...") and the script goes
// on. Actions other than the built-in ones are registered by name before the script is read: the
// native alert is a device stand-in the app owns, not part of the engine.
// Depends on engine/Engine.h, engine/Input.h, engine/ui/EventSystem.h and platform/Result.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace engine {

enum class ScriptError { Syntax, Unreadable };

class Engine;

struct ScriptAction {
    int line = 0;
    std::int64_t frame = 0;
    std::string verb;
    std::vector<std::string> args;  // the words after the verb
    std::string rest;               // everything after the verb, trimmed (a press path)
};

class ScriptDriver {
  public:
    // Returns "" when the action worked, else why not (logged and counted as a failure).
    using Handler = std::function<std::string(const ScriptAction&)>;

    ScriptDriver();
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // A named action; replaces the built-in or registered action of that name.
    void RegisterAction(std::string verb, Handler handler);

    // Reads a script; at the first line it cannot read, a failure (ScriptError::Syntax) whose text
    // names the line. A script read earlier is replaced only when the new one reads cleanly.
    platform::Status Parse(std::string_view text);
    // The same for a file; one that cannot be read is ScriptError::Unreadable.
    platform::Status LoadFile(const std::filesystem::path& file);
    const std::vector<ScriptAction>& actions() const { return actions_; }

    // Runs the script on engine's frames from the next one on (frame numbers are the engine's).
    // Detaches by itself when destroyed.
    void Attach(Engine& engine);
    void Detach();

    // Actions whose frame has not come yet.
    std::size_t pending() const;
    std::size_t failures() const { return failures_; }
    std::size_t performed() const { return performed_; }

  private:
    void RunFrame(std::int64_t frame);
    void Perform(const ScriptAction& action);
    void Fail(const ScriptAction& action, const std::string& why);

    std::map<std::string, Handler, std::less<>> handlers_;
    std::vector<ScriptAction> actions_;  // by frame, then line
    std::size_t next_ = 0;
    Engine* engine_ = nullptr;
    std::uint64_t hookId_ = 0;
    std::size_t failures_ = 0;
    std::size_t performed_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for presses still waiting when it goes
};

}  // namespace engine
