// `AIAction`: one timed step of a bot script, and the five steps the offline bot plays. The script
// runner (match/AIScriptor.h) starts an action with an end callback, feeds it the frame time while
// it is active, and the action stops itself when it is done; its stop hands the action to the
// callback, which starts the next one in the same frame.
// The three striker actions move the top seat's striker as a player's finger would: touches in
// whole board units through the board's touch entry points (the solver's own touch calls when the
// match has no board), on the strip behind the top bar (y 312).
// Depends on match/Gameplay.h, match/Board.h and match/Stricker.h (in the .cpp) and frame/clog.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"

class Gameplay;

class AIAction {
  public:
    using AIActionEndCallback = std::function<void(AIAction* action)>;

    AIAction(Gameplay* gameplay, std::string name) : gameplay(gameplay), name(std::move(name)) {}
    AIAction(const AIAction&) = delete;
    AIAction& operator=(const AIAction&) = delete;
    virtual ~AIAction() = default;

    // ---- Fields, in declaration order --------------------------------------------------------
    bool active = false;
    Gameplay* gameplay = nullptr;
    AIActionEndCallback aIActionEndCallback;
    std::string name;

    // "Script : " + name.
    std::string ToString() const { return "Script : " + name; }

    // A start of an active action does nothing, unless forced: then it is stopped (forced) first.
    void StartAction(AIActionEndCallback endCallback, bool force);
    // A stop that is not forced hands this action to the stored callback (once); a forced one
    // never calls back.
    void StopAction(bool force);
    void UpdateAction(float dt);
    bool IsActive() const { return active; }

    // ---- Hooks, in slot order ----------------------------------------------------------------
    virtual void OnStartAction(bool force) = 0;
    virtual void OnStopAction(bool force) = 0;
    // dt in seconds.
    virtual void OnUpdateAction(float dt) = 0;
};

// Ends in the first update whose accumulated time is strictly greater than waitTime.
class AIScript_Wait : public AIAction {
  public:
    AIScript_Wait(Gameplay* gameplay, float waitTime) : AIAction(gameplay, "AIScript_Wait"), waitTime(waitTime) {}
    float waitTime = 0;
    float elapsed = 0;

    void OnStartAction(bool force) override;
    void OnStopAction(bool force) override { (void)force; }
    void OnUpdateAction(float dt) override;
};

// Calls the delegate (when set) in its first update and ends.
class AIScript_Function : public AIAction {
  public:
    using AIScript_FunctionDelegate = std::function<void()>;
    AIScript_Function(Gameplay* gameplay, AIScript_FunctionDelegate functionDelegate)
        : AIAction(gameplay, "AIScript_Function"), functionDelegate(std::move(functionDelegate)) {}
    AIScript_FunctionDelegate functionDelegate;

    void OnStartAction(bool force) override { (void)force; }
    void OnStopAction(bool force) override { (void)force; }
    void OnUpdateAction(float dt) override;
};

// Takes hold of the top striker: a touch begins on the strip at the striker's x + 1; one frame.
class AIScript_selectStricker : public AIAction {
  public:
    explicit AIScript_selectStricker(Gameplay* gameplay) : AIAction(gameplay, "AIScript_selectStricker") {}

    void OnStartAction(bool force) override { (void)force; }
    void OnStopAction(bool force) override { (void)force; }
    void OnUpdateAction(float dt) override;
};

// Drags the held striker along the strip to moveTo.x (board-local; moveTo.y is not used). The touch
// line is taken when the action is made, from where the top striker is then; at `speed` 2 the drag
// lasts until twice its elapsed time exceeds 1, then the finger lifts at the line's end.
class AIScript_moveStricker : public AIAction {
  public:
    AIScript_moveStricker(Gameplay* gameplay, engine::Vector2 moveTo);
    engine::Vector2 moveTo;
    float lerpRatio = 0;
    float speed = 2;
    engine::Vector3 startTouch;
    engine::Vector3 endTouch;

    void OnStartAction(bool force) override { (void)force; }
    void OnStopAction(bool force) override { (void)force; }
    void OnUpdateAction(float dt) override;
};

// Taps the top striker (a touch begins and ends on it), which leaves it ready to aim; one frame.
class AIScript_aimtricker : public AIAction {
  public:
    explicit AIScript_aimtricker(Gameplay* gameplay) : AIAction(gameplay, "AIScript_aimtricker") {}

    void OnStartAction(bool force) override { (void)force; }
    void OnStopAction(bool force) override { (void)force; }
    void OnUpdateAction(float dt) override;
};
