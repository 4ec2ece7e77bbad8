/*
 * Turns a bot's moves into the touches a finger would make on the top striker, and runs every step
 * through one start, update and stop cycle. StartAction stores the callback and marks the step
 * active; updates then run until the step calls StopAction, which hands it to that callback. The
 * select and aim steps read the striker when they run, while the move step fixes its path when
 * built, so it must be built while the striker stands where the drag starts.
 */
#include "match/AIAction.h"

#include <algorithm>
#include <cmath>

#include "frame/clog.h"
#include "match/Board.h"
#include "match/Gameplay.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"

namespace {

// The y of the strip behind the top bar, where a finger takes hold of the top striker.
constexpr float kTopStripY = 312;

Stricker* TopStricker(const Gameplay* gameplay) {
    return gameplay ? gameplay->GetPlayerStricker(CarromPlugin::PLAYER_TOP) : nullptr;
}

// Touch points are whole board units, cut toward zero.
engine::Vector2 Whole(float x, float y) { return {std::trunc(x), std::trunc(y)}; }

// Points are already board-local, so they skip the seat rotation that Board::ProcessInput applies.
// The board path also keeps the board's pressed flag and last touch in step; the other path
// reaches the solver alone.
void TouchBegin(const Gameplay* gameplay, engine::Vector2 p) {
    if (Board* board = gameplay ? gameplay->GetBoard() : nullptr) {
        board->doTouchBegin(p);
    } else {
        CarromPlugin::PluginCarrom_touchBegan(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
    }
}

void TouchMove(const Gameplay* gameplay, engine::Vector2 p) {
    if (Board* board = gameplay ? gameplay->GetBoard() : nullptr) {
        board->doTouchMoved(p);
    } else {
        CarromPlugin::PluginCarrom_touchMove(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
    }
}

void TouchEnd(const Gameplay* gameplay, engine::Vector2 p) {
    if (Board* board = gameplay ? gameplay->GetBoard() : nullptr) {
        board->doTouchEnd(p);
    } else {
        CarromPlugin::PluginCarrom_touchEnd(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
    }
}

}  // namespace

void AIAction::StartAction(AIActionEndCallback endCallback, bool force) {
    if (active) {
        if (!force) return;
        StopAction(true);
    }
    aIActionEndCallback = std::move(endCallback);
    active = true;
    clog::log(ToString() + " --> Start");
    OnStartAction(force);
}

void AIAction::StopAction(bool force) {
    // Cleared before the callback runs, since an unforced start made from there would otherwise be
    // refused as already active.
    active = false;
    OnStopAction(force);
    clog::log(ToString() + " --> Stop");
    if (force || !aIActionEndCallback) return;
    // Taken out before the call: the callback may start this action again with a new one.
    AIActionEndCallback callback = std::move(aIActionEndCallback);
    aIActionEndCallback = nullptr;
    callback(this);
}

void AIAction::UpdateAction(float dt) {
    if (active) OnUpdateAction(dt);
}

void AIScript_Wait::OnStartAction(bool) { elapsed = 0; }

void AIScript_Wait::OnUpdateAction(float dt) {
    elapsed += dt;
    if (elapsed > waitTime) StopAction(false);
}

void AIScript_Function::OnUpdateAction(float) {
    if (functionDelegate) functionDelegate();
    StopAction(false);
}

void AIScript_selectStricker::OnUpdateAction(float) {
    if (Stricker* stricker = TopStricker(gameplay)) {
        const engine::Vector3 at = stricker->gameObject().transform().localPosition();
        TouchBegin(gameplay, Whole(at.x + 1, kTopStripY));
    }
    StopAction(false);
}

AIScript_moveStricker::AIScript_moveStricker(Gameplay* gameplay, engine::Vector2 moveTo)
    : AIAction(gameplay, "AIScript_moveStricker"), moveTo(moveTo) {
    engine::Vector3 at;
    if (Stricker* stricker = TopStricker(gameplay)) at = stricker->gameObject().transform().localPosition();
    startTouch = {at.x + 1, kTopStripY, at.z};
    // The same shift of 1 as at the start, so the shifts cancel and the drag spans the distance
    // from the striker to moveTo.x.
    endTouch = {moveTo.x + 1, kTopStripY, 0};
}

void AIScript_moveStricker::OnUpdateAction(float dt) {
    // The unclamped sum decides the end, and strictly: at speed 2 with frames of 0.25 s it reads
    // 0.5, 1.0 and 1.5, so the second frame reaches the end point and the third lifts the finger
    // there.
    const float r = lerpRatio + speed * dt;
    lerpRatio = std::min(r, 1.0f);
    const float t = std::max(lerpRatio, 0.0f);
    // At the end exactly endTouch: start + (end - start) x 1 may miss it by a rounding step, which
    // the cut to whole units could turn into a whole unit short.
    const engine::Vector2 at =
        t >= 1 ? Whole(endTouch.x, endTouch.y)
               : Whole(startTouch.x + (endTouch.x - startTouch.x) * t, startTouch.y + (endTouch.y - startTouch.y) * t);
    TouchMove(gameplay, at);
    if (r > 1) {
        TouchEnd(gameplay, at);
        StopAction(false);
    }
}

void AIScript_aimtricker::OnUpdateAction(float) {
    if (Stricker* stricker = TopStricker(gameplay)) {
        const engine::Vector3 at = stricker->gameObject().transform().localPosition();
        TouchBegin(gameplay, Whole(at.x, at.y));
        TouchEnd(gameplay, Whole(at.x, at.y));
    }
    StopAction(false);
}
