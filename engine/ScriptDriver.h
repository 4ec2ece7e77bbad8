// The scripted input driver: a small text file of timed actions that plays the player in headless
// runs (`brinzel --script FILE`), so whole flows can be run and reproduced without a screen.
//
//     # one action a line: <frame> <action> [arguments]; frames count from 1
//     12 press Canvas/Popup/OkButton      # a tap at the object's centre, clicked in frame 12
//     20 tap 540 960                      # a finger down in frame 20, up in frame 21 (pixels)
//     30 drag 100 200 400 200 5           # down in 30, 5 moves (31..35), up in 36
//     40 back                             # the device back key, seen by frame 40's Update
//     50 dialog 1                         # an action the app registers (answer a native dialog)
//     60 wait 600 scene lobbyScene        # up to 600 frames until "lobbyScene" is the active scene
//     1 wait 5s object Canvas/Popup/Ok    # up to 5 s (engine clock) until the object is active
//     1 wait 90s log Player 1 Won|Player 2 Won   # until a log line holds one of the texts
//     1 quit                              # the application stops after this frame
//
// Blank lines and lines starting with '#' are ignored; a press path is the rest of its line. Actions
// of one frame run in file order. Presses happen after the frame's Start hooks, like a player's tap
// (a covered or missing button is a failed action); touches and the back key are injected at the
// frame's start. A failed action is logged as an error ("Script line 3: ...") and the script goes
// on. Actions other than the built-in ones are registered by name before the script is read: the
// native alert is a device stand-in the app owns, not part of the engine.
//
// Waits split a script into parts. The frames of the lines after a wait count from the frame in
// which the wait ended (frame 1 is that frame), so a script never needs to guess how long a load
// or a match takes; no line before a wait may name a later frame than the wait's own. A wait looks
// at the start of each frame from the one it starts in; a log line counts when it was written after
// the wait started and contains one of the '|'-separated texts. The bound is a number of frames,
// or seconds with an "s" on the engine's clock. A wait that runs out is a failed action, and the
// script stops there: what follows it was written for a state that never came, so its actions
// stay unplayed (pending) and the driver asks the application to quit.
// Depends on engine/Engine.h, engine/Input.h, engine/Log.h, engine/ui/EventSystem.h and
// platform/Result.h.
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
    std::int64_t frame = 0;  // counted from the start of the script or from the wait before it
    std::string verb;
    std::vector<std::string> args;  // the words after the verb
    std::string rest;               // everything after the verb, trimmed (a press path)
};

class ScriptDriver {
  public:
    // Returns "" when the action worked, else why not (logged and counted as a failure).
    using Handler = std::function<std::string(const ScriptAction&)>;
    // Returns "" when a line of the action reads, else why not (the script is refused).
    using Checker = std::function<std::string(const ScriptAction&)>;

    ScriptDriver();
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // A named action; replaces the built-in or registered action of that name. With a checker its
    // lines are checked when the script is read, so a mistyped argument is refused before the run.
    void RegisterAction(std::string verb, Handler handler, Checker checker = {});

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

    // Actions whose frame has not come yet, a wait still waiting among them.
    std::size_t pending() const;
    std::size_t failures() const { return failures_; }
    std::size_t performed() const { return performed_; }
    // A wait ran out, so the rest of the script is not played.
    bool stopped() const { return stopped_; }

  private:
    struct Registered {
        Handler handler;
        Checker checker;
    };
    struct Waiting;

    void RunFrame(std::int64_t frame);
    void Perform(const ScriptAction& action);
    void Fail(const ScriptAction& action, const std::string& why);
    void StartWait(const ScriptAction& action, std::int64_t frame);
    // True when the wait is over (ended or ran out).
    bool CheckWait(std::int64_t frame);
    void EndWait();

    std::map<std::string, Registered, std::less<>> handlers_;
    std::vector<ScriptAction> actions_;  // part by part; inside a part by frame, then line
    std::size_t next_ = 0;
    std::int64_t partStart_ = 1;  // the engine frame that is frame 1 of the current part
    std::unique_ptr<Waiting> waiting_;
    bool stopped_ = false;
    Engine* engine_ = nullptr;
    std::uint64_t hookId_ = 0;
    std::size_t failures_ = 0;
    std::size_t performed_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for presses still waiting when it goes
};

}  // namespace engine
