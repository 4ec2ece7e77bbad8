// A solver listener for tests: a scene component deriving from CarromPlugin that records every
// callback as one line ("OnCoinAddToBoard(CB,c2,116736,0)") and lets a test hook a callback by name
// (to throw, or to call the solver back from inside it). Depends on match/solver/CarromPlugin.h.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "match/solver/CarromPlugin.h"

namespace solvertest {

// Turns each solver callback into one line of text, so tests can check order, arguments and counts
// with plain string comparisons. The overrides all pass their name and arguments to Note, which
// formats the line, stores it in lines and then runs the hook registered under that name. Names
// and Count read the stored lines back by the part before the bracket. Registration is inherited:
// PreInitPlugin must be called before the solver delivers anything here.
class RecordingListener : public CarromPlugin {
  public:
    // In order of arrival, as name(arg,arg). Tests may clear it between steps; the hooks are kept
    // apart and survive that.
    std::vector<std::string> lines;
    // Runs after the line is recorded.
    std::map<std::string, std::function<void()>> hooks;

    // Cuts each line at its first bracket, which Note writes after every name. Order and repeats
    // are kept, so a callback that came four times appears four times.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& line : lines) names.push_back(line.substr(0, line.find('(')));
        return names;
    }
    // Searching backwards from position 0 makes rfind a test for a prefix. The bracket added to
    // the name demands the full callback name: Count("OnCoin") gives 0 even when OnCoin_Move lines
    // are present.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& line : lines) n += line.rfind(name + "(", 0) == 0 ? 1 : 0;
        return n;
    }

    // Like the other overrides, this does not call the base body, so a recorded callback leaves no
    // "not implemented by client" warning in the log.
    void OnStart() override { Note("OnStart"); }
    void OnInit(bool isMultiplayer, std::int32_t maxPlayerCount, std::int32_t cx, std::int32_t cy,
                std::int64_t formation) override {
        // The stream writes a bool as 0 or 1, so an init with false, 2, 540, 540 and 0x7FFFF reads
        // "OnInit(0,2,540,540,524287)".
        Note("OnInit", isMultiplayer, maxPlayerCount, cx, cy, formation);
    }
    void OnTypeLineObstacleDestroy(std::int32_t index) override { Note("OnTypeLineObstacleDestroy", index); }
    void OnBoardBeginInit() override { Note("OnBoardBeginInit"); }
    void OnBoardEndInit() override { Note("OnBoardEndInit"); }
    void OnBoardCoinReset() override { Note("OnBoardCoinReset"); }
    void OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py) override {
        Note("OnHoleInitOnBoard", index, px, py);
    }
    void OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                   std::int32_t qy) override {
        Note("OnLineObstacleInitOnBoard", index, px, py, qx, qy);
    }
    void OnCoinAddToBoard(const std::string& tag, const std::string& rb, std::int32_t px, std::int32_t py) override {
        // Strings go in without quotes, as in "OnCoinAddToBoard(CQ,c0,0,0)". Tests that compare
        // whole lines rely on this exact form, with no space after the commas.
        Note("OnCoinAddToBoard", tag, rb, px, py);
    }
    void OnStrickerAddToBoard(const std::string& tag, const std::string& rb, std::int32_t px,
                              std::int32_t py) override {
        Note("OnStrickerAddToBoard", tag, rb, px, py);
    }
    void OnStrickerToBoardPit(const std::string& tag, const std::string& rb, std::int32_t px,
                              std::int32_t py) override {
        Note("OnStrickerToBoardPit", tag, rb, px, py);
    }
    void OnPocketed(const std::string& rb, std::int32_t hole, std::int32_t vel) override {
        Note("OnPocketed", rb, hole, vel);
    }
    void OnFinishTurn(bool expired) override { Note("OnFinishTurn", expired); }
    void OnCoinAdjustedOnOverlap(const std::string& rb) override { Note("OnCoinAdjustedOnOverlap", rb); }
    void OnWallCollision(const std::string& rb, std::int32_t vel, std::int32_t maxVel) override {
        Note("OnWallCollision", rb, vel, maxVel);
    }
    void OnCoin_Move(const std::string& rb, std::int32_t px, std::int32_t py, std::int32_t vel,
                     std::int32_t maxVel) override {
        Note("OnCoin_Move", rb, px, py, vel, maxVel);
    }
    void OnCoin_Destroy(const std::string& rb) override { Note("OnCoin_Destroy", rb); }
    void OnCoin_StartMoving(const std::string& rb) override { Note("OnCoin_StartMoving", rb); }
    void OnCoin_CameToHalt(const std::string& rb) override { Note("OnCoin_CameToHalt", rb); }
    void OnCoin_Collide(const std::string& rb, std::int32_t vel, std::int32_t maxVel, const std::string& colliders,
                        std::int32_t flag) override {
        // The arguments keep the callback's own order, with the colliders text between the
        // numbers. It is written raw, so a comma inside it would look like one between arguments.
        Note("OnCoin_Collide", rb, vel, maxVel, colliders, flag);
    }
    void OnStricker_StateChangeTo_Grab(const std::string& rb) override { Note("OnStricker_StateChangeTo_Grab", rb); }
    void OnStricker_StateChangeTo_ReleaseGrab(const std::string& rb) override {
        Note("OnStricker_StateChangeTo_ReleaseGrab", rb);
    }
    void OnStricker_StateChangeTo_Aim(const std::string& rb, bool release) override {
        // The flag appears as 0 or 1 after the body name.
        Note("OnStricker_StateChangeTo_Aim", rb, release);
    }
    void OnStricker_StateChangeTo_Move(const std::string& rb) override { Note("OnStricker_StateChangeTo_Move", rb); }
    void OnStricker_StateChangeTo_Shoot(const std::string& rb) override {
        Note("OnStricker_StateChangeTo_Shoot", rb);
    }
    void OnStricker_Move(const std::string& rb, std::int32_t px, std::int32_t py, std::int32_t vel,
                         std::int32_t maxVel, std::int32_t ratio) override {
        Note("OnStricker_Move", rb, px, py, vel, maxVel, ratio);
    }
    void OnStricker_Aim(const std::string& rb, float angle, float scale, float length) override {
        // Floats use the stream's default format of six significant digits, so 1.0f is written as
        // "1" and finer differences are lost in the line.
        Note("OnStricker_Aim", rb, angle, scale, length);
    }
    void OnStricker_StateChangeTo_PlaceStricker(const std::string& rb) override {
        Note("OnStricker_StateChangeTo_PlaceStricker", rb);
    }
    void OnStricker_Collide(const std::string& rb, std::int32_t vel, std::int32_t maxVel,
                            const std::string& colliders, std::int32_t flag) override {
        Note("OnStricker_Collide", rb, vel, maxVel, colliders, flag);
    }
    void OnStricker_OverlapWithCoinStateChange(const std::string& rb, std::int32_t overlap) override {
        Note("OnStricker_OverlapWithCoinStateChange", rb, overlap);
    }
    void OnStricker_StartedMoving(const std::string& rb) override { Note("OnStricker_StartedMoving", rb); }
    void OnStricker_CameToHalt(const std::string& rb) override { Note("OnStricker_CameToHalt", rb); }

  private:
    // Takes any number of arguments of any type a stream can write. The name must match the
    // override's own name, because both the hook lookup and Count go by it.
    template <class... Args>
    void Note(const std::string& name, const Args&... args) {
        std::ostringstream line;
        line << name << "(";
        // Empty for the first argument and a comma from then on, so the line has no leading comma
        // and a callback without arguments ends up as "OnStart()".
        const char* separator = "";
        ((line << separator << args, separator = ","), ...);
        line << ")";
        lines.push_back(line.str());
        // Comes last, so the line is already stored when a hook throws, and the exception leaves
        // through the override to whoever delivered the callback. A hook that calls the solver
        // back may cause further callbacks; their lines follow this one. A hook must not erase its
        // own entry while it runs.
        if (auto it = hooks.find(name); it != hooks.end()) it->second();
    }
};

}  // namespace solvertest
