/*
 * Carries the C solver's events to a single C++ listener. A static trampoline packs its arguments
 * into a lambda and gives it to Deliver, which looks up interfaceInstance at that moment, lets the
 * lambda make the virtual call and turns any exception into a crash report and log lines. An event
 * that the listener's class does not override lands in a default body, which just logs a warning.
 * The parts share one pointer: while no listener is registered there, each event ends as a
 * reported logic_error.
 */
#include "match/solver/ICarromPluginInterface.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "frame/Globals.h"

namespace {

// Building a std::string from a null pointer is undefined behaviour, so null is mapped to empty
// text first. A listener therefore cannot tell a null name from an empty one.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// An event without an override is not a failure: this returns normally, so Deliver sends no crash
// report for it. For OnStart the log reads "OnStart not implemented by client !!!".
void Unimplemented(const char* operation) {
    engine::Log::Warning(std::string(operation) + " not implemented by client !!!");
}

// Runs inside the catch blocks of Deliver, which is noexcept, so an exception that escaped from
// here would end the process through std::terminate. Keep anything added here from throwing.
void ReportFailure(const std::exception& error) {
    Globals::SendCrashException(error);
    engine::Log::Error("call from cpp");
    engine::Log::Error(error.what());
}

// Runs one callback on the listener. Nothing may unwind into the C solver, so every failure ends
// here; the solver's step then goes on with its next callback.
template <class Call>
void Deliver(Call&& call) noexcept {
    // The block spans the listener lookup, the text copies made by the lambda and the listener's
    // own code, so all three share one way of failing.
    try {
        // Read anew for each event, so a listener that is registered, replaced or destroyed
        // between two events counts from the next one on.
        ICarromPluginInterface* listener = ICarromPluginInterface::interfaceInstance;
        // Throwing here sends a missing listener down the same path as a failing one, so the event
        // leaves a report instead of vanishing silently.
        if (!listener) throw std::logic_error("no solver listener is registered");
        std::forward<Call>(call)(*listener);
    } catch (const std::exception& error) {
        // Caught by reference, so what() still gives the message of the derived exception type.
        ReportFailure(error);
    } catch (...) {
        ReportFailure(std::runtime_error("unknown error thrown by a solver listener"));
    }
}

}  // namespace

ICarromPluginInterface::~ICarromPluginInterface() {
    // The comparison protects a newer listener. If A is registered, B then takes its place and A
    // is destroyed afterwards, the pointer differs from A and keeps B; clearing it unconditionally
    // would cut B off from its events.
    if (interfaceInstance == this) interfaceInstance = nullptr;
}

// ---- Default bodies --------------------------------------------------------------------------

void ICarromPluginInterface::OnStart() { Unimplemented("OnStart"); }
// Parameters are unnamed in these bodies because only the method's name is logged. That name is a
// hand-written string, so renaming a callback means changing its text as well.
void ICarromPluginInterface::OnInit(bool, std::int32_t, std::int32_t, std::int32_t, std::int64_t) {
    Unimplemented("OnInit");
}
void ICarromPluginInterface::OnTypeLineObstacleDestroy(std::int32_t) { Unimplemented("OnTypeLineObstacleDestroy"); }
void ICarromPluginInterface::OnBoardBeginInit() { Unimplemented("OnBoardBeginInit"); }
void ICarromPluginInterface::OnBoardEndInit() { Unimplemented("OnBoardEndInit"); }
void ICarromPluginInterface::OnBoardCoinReset() { Unimplemented("OnBoardCoinReset"); }
void ICarromPluginInterface::OnHoleInitOnBoard(std::int32_t, std::int32_t, std::int32_t) {
    Unimplemented("OnHoleInitOnBoard");
}
void ICarromPluginInterface::OnLineObstacleInitOnBoard(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                       std::int32_t) {
    Unimplemented("OnLineObstacleInitOnBoard");
}
// When called through the trampolines, the strings are temporaries that live until the call
// returns. An override that needs a name later must keep its own copy, not the reference or a
// pointer into it.
void ICarromPluginInterface::OnCoinAddToBoard(const std::string&, const std::string&, std::int32_t, std::int32_t) {
    Unimplemented("OnCoinAddToBoard");
}
void ICarromPluginInterface::OnStrickerAddToBoard(const std::string&, const std::string&, std::int32_t,
                                                  std::int32_t) {
    Unimplemented("OnStrickerAddToBoard");
}
void ICarromPluginInterface::OnStrickerToBoardPit(const std::string&, const std::string&, std::int32_t,
                                                  std::int32_t) {
    Unimplemented("OnStrickerToBoardPit");
}
void ICarromPluginInterface::OnPocketed(const std::string&, std::int32_t, std::int32_t) { Unimplemented("OnPocketed"); }
void ICarromPluginInterface::OnFinishTurn(bool) { Unimplemented("OnFinishTurn"); }
void ICarromPluginInterface::OnCoinAdjustedOnOverlap(const std::string&) { Unimplemented("OnCoinAdjustedOnOverlap"); }
void ICarromPluginInterface::OnWallCollision(const std::string&, std::int32_t, std::int32_t) {
    Unimplemented("OnWallCollision");
}
// The integers arrive in the solver's fixed point. An override that wants units divides by 4096,
// so a px of 6144 means 1.5 units.
void ICarromPluginInterface::OnCoin_Move(const std::string&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    Unimplemented("OnCoin_Move");
}
void ICarromPluginInterface::OnCoin_Destroy(const std::string&) { Unimplemented("OnCoin_Destroy"); }
void ICarromPluginInterface::OnCoin_StartMoving(const std::string&) { Unimplemented("OnCoin_StartMoving"); }
void ICarromPluginInterface::OnCoin_CameToHalt(const std::string&) { Unimplemented("OnCoin_CameToHalt"); }
void ICarromPluginInterface::OnCoin_Collide(const std::string&, std::int32_t, std::int32_t, const std::string&,
                                            std::int32_t) {
    Unimplemented("OnCoin_Collide");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_Grab(const std::string&) {
    Unimplemented("OnStricker_StateChangeTo_Grab");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_ReleaseGrab(const std::string&) {
    Unimplemented("OnStricker_StateChangeTo_ReleaseGrab");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_Aim(const std::string&, bool) {
    Unimplemented("OnStricker_StateChangeTo_Aim");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_Move(const std::string&) {
    Unimplemented("OnStricker_StateChangeTo_Move");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_Shoot(const std::string&) {
    Unimplemented("OnStricker_StateChangeTo_Shoot");
}
void ICarromPluginInterface::OnStricker_Move(const std::string&, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, std::int32_t) {
    Unimplemented("OnStricker_Move");
}
// The only callback with float arguments. They are handed over as received, so the division by
// 4096 used for the integer positions has no place here.
void ICarromPluginInterface::OnStricker_Aim(const std::string&, float, float, float) {
    Unimplemented("OnStricker_Aim");
}
void ICarromPluginInterface::OnStricker_StateChangeTo_PlaceStricker(const std::string&) {
    Unimplemented("OnStricker_StateChangeTo_PlaceStricker");
}
void ICarromPluginInterface::OnStricker_Collide(const std::string&, std::int32_t, std::int32_t, const std::string&,
                                                std::int32_t) {
    Unimplemented("OnStricker_Collide");
}
void ICarromPluginInterface::OnStricker_OverlapWithCoinStateChange(const std::string&, std::int32_t) {
    Unimplemented("OnStricker_OverlapWithCoinStateChange");
}
void ICarromPluginInterface::OnStricker_StartedMoving(const std::string&) {
    Unimplemented("OnStricker_StartedMoving");
}
void ICarromPluginInterface::OnStricker_CameToHalt(const std::string&) { Unimplemented("OnStricker_CameToHalt"); }

// ---- Trampolines -----------------------------------------------------------------------------
// Texts are copied inside Deliver (so a failing copy is reported like any other failure) and
// before the listener runs, which may call the solver again and so end the text's life.

void ICarromPluginInterface::static_OnStart() {
    // The lambda makes a virtual call on the registered object, so the most derived override runs,
    // or the warning body above if there is none.
    Deliver([](ICarromPluginInterface& l) { l.OnStart(); });
}
void ICarromPluginInterface::static_OnInit(std::int32_t isMultiplayer, std::int32_t maxPlayerCount, std::int32_t cx,
                                           std::int32_t cy, std::int64_t formation) {
    // Capturing by reference is sound because Deliver runs the lambda before it returns. If
    // delivery were ever queued, the parameters would be gone by then and the captures would have
    // to become copies. The flag is compared with 0 rather than with 1, so a value of 2 or -1 also
    // reads as true.
    Deliver([&](ICarromPluginInterface& l) { l.OnInit(isMultiplayer != 0, maxPlayerCount, cx, cy, formation); });
}
void ICarromPluginInterface::static_OnTypeLineObstacleDestroy(std::int32_t index) {
    Deliver([&](ICarromPluginInterface& l) { l.OnTypeLineObstacleDestroy(index); });
}
void ICarromPluginInterface::static_OnBoardBeginInit() {
    Deliver([](ICarromPluginInterface& l) { l.OnBoardBeginInit(); });
}
void ICarromPluginInterface::static_OnBoardEndInit() {
    // A failure in an earlier callback does not hold this one back, so an override cannot take for
    // granted that its own OnBoardBeginInit ran to the end.
    Deliver([](ICarromPluginInterface& l) { l.OnBoardEndInit(); });
}
void ICarromPluginInterface::static_OnBoardCoinReset() {
    Deliver([](ICarromPluginInterface& l) { l.OnBoardCoinReset(); });
}
void ICarromPluginInterface::static_OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py) {
    // Index and coordinates pass through unchanged; any scaling to scene units is left to the
    // override.
    Deliver([&](ICarromPluginInterface& l) { l.OnHoleInitOnBoard(index, px, py); });
}
void ICarromPluginInterface::static_OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py,
                                                              std::int32_t qx, std::int32_t qy) {
    Deliver([&](ICarromPluginInterface& l) { l.OnLineObstacleInitOnBoard(index, px, py, qx, qy); });
}
void ICarromPluginInterface::static_OnCoinAddToBoard(const char* tagName, const char* rbName, std::int32_t px,
                                                     std::int32_t py) {
    // Both copies are finished before the listener's body starts. If either one throws, the
    // listener is not called at all for this event, so it never sees half of the arguments.
    Deliver([&](ICarromPluginInterface& l) { l.OnCoinAddToBoard(Text(tagName), Text(rbName), px, py); });
}
void ICarromPluginInterface::static_OnStrickerAddToBoard(const char* tagName, const char* rbName, std::int32_t px,
                                                         std::int32_t py) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStrickerAddToBoard(Text(tagName), Text(rbName), px, py); });
}
void ICarromPluginInterface::static_OnStrickerToBoardPit(const char* tagName, const char* rbName, std::int32_t px,
                                                         std::int32_t py) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStrickerToBoardPit(Text(tagName), Text(rbName), px, py); });
}
void ICarromPluginInterface::static_OnPocketed(const char* rbName, std::int32_t holeIndex, std::int32_t vel) {
    // Only the name needs a copy. The integers are already held by value in the trampoline's own
    // parameters.
    Deliver([&](ICarromPluginInterface& l) { l.OnPocketed(Text(rbName), holeIndex, vel); });
}
void ICarromPluginInterface::static_OnFinishTurn(std::int32_t expiredOnlineTimer) {
    // Narrowed to bool here, so overrides deal with true and false only: 0 gives false and any
    // other value true.
    Deliver([&](ICarromPluginInterface& l) { l.OnFinishTurn(expiredOnlineTimer != 0); });
}
void ICarromPluginInterface::static_OnCoinAdjustedOnOverlap(const char* rbName) {
    // A null rbName still reaches the listener, as an empty name. An override that looks objects
    // up by name has to cope with finding none.
    Deliver([&](ICarromPluginInterface& l) { l.OnCoinAdjustedOnOverlap(Text(rbName)); });
}
void ICarromPluginInterface::static_OnWallCollision(const char* rbName, std::int32_t vel, std::int32_t maxVel) {
    Deliver([&](ICarromPluginInterface& l) { l.OnWallCollision(Text(rbName), vel, maxVel); });
}
void ICarromPluginInterface::static_OnCoin_Move(const char* rbName, std::int32_t px, std::int32_t py,
                                                std::int32_t vel, std::int32_t maxVel) {
    // Every move event builds a new string for the name, which is destroyed once the listener
    // returns.
    Deliver([&](ICarromPluginInterface& l) { l.OnCoin_Move(Text(rbName), px, py, vel, maxVel); });
}
void ICarromPluginInterface::static_OnCoin_Destroy(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnCoin_Destroy(Text(rbName)); });
}
void ICarromPluginInterface::static_OnCoin_StartMoving(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnCoin_StartMoving(Text(rbName)); });
}
void ICarromPluginInterface::static_OnCoin_CameToHalt(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnCoin_CameToHalt(Text(rbName)); });
}
void ICarromPluginInterface::static_OnCoin_Collide(const char* rbName, std::int32_t vel, std::int32_t maxVelocity,
                                                   const char* colliders, std::int32_t flag) {
    Deliver([&](ICarromPluginInterface& l) {
        // The colliders text is passed on whole, without being split or checked, and flag keeps
        // its raw integer value. Reading either one is up to the override.
        l.OnCoin_Collide(Text(rbName), vel, maxVelocity, Text(colliders), flag);
    });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_Grab(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_Grab(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_ReleaseGrab(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_ReleaseGrab(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_Aim(const char* rbName, std::int32_t releaseAim) {
    // Converted like the flag of OnFinishTurn: non-zero means true.
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_Aim(Text(rbName), releaseAim != 0); });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_Move(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_Move(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_Shoot(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_Shoot(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_Move(const char* rbName, std::int32_t px, std::int32_t py,
                                                    std::int32_t vel, std::int32_t maxVel,
                                                    std::int32_t distanceRatio) {
    // Here distanceRatio stays an integer exactly as the solver sent it, next to the fixed-point
    // position and speeds.
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_Move(Text(rbName), px, py, vel, maxVel, distanceRatio); });
}
void ICarromPluginInterface::static_OnStricker_Aim(const char* rbName, float angle, float powerScale,
                                                   float powerLength) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_Aim(Text(rbName), angle, powerScale, powerLength); });
}
void ICarromPluginInterface::static_OnStricker_StateChangeTo_PlaceStricker(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StateChangeTo_PlaceStricker(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_Collide(const char* rbName, std::int32_t vel,
                                                       std::int32_t maxVelocity, const char* colliders,
                                                       std::int32_t flag) {
    Deliver([&](ICarromPluginInterface& l) {
        // Mirrors the coin version, but ends in a separate virtual method, so an override of
        // OnCoin_Collide does not receive striker collisions.
        l.OnStricker_Collide(Text(rbName), vel, maxVelocity, Text(colliders), flag);
    });
}
void ICarromPluginInterface::static_OnStricker_OverlapWithCoinStateChange(const char* rbName,
                                                                          std::int32_t isOverlap) {
    // Unlike the flags that become bool, isOverlap keeps its 32-bit value because the virtual
    // method takes an integer. An override should test for non-zero rather than compare with 1.
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_OverlapWithCoinStateChange(Text(rbName), isOverlap); });
}
void ICarromPluginInterface::static_OnStricker_StartedMoving(const char* rbName) {
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_StartedMoving(Text(rbName)); });
}
void ICarromPluginInterface::static_OnStricker_CameToHalt(const char* rbName) {
    // A new callback follows this same pattern: a virtual method with a warning body, and a static
    // trampoline that makes its text copies inside the lambda given to Deliver.
    Deliver([&](ICarromPluginInterface& l) { l.OnStricker_CameToHalt(Text(rbName)); });
}
