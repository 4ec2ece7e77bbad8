// The break shot every engine in this benchmark simulates: the 19-coin formation read from our solver, the
// bottom striker at its bar centre, a fan of full-power shots, four cushions, four pockets, and friction as a
// deceleration. The peer engines get the same discs, walls, pockets and friction model, stepped 60 times per
// simulated second until everything rests.
//
// Depends on plugin/CarromPlugin.h and the standard library.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace breakbench {

// The thread's CPU time, so that other work on a busy machine does not count against one engine.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
inline double microsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct Disc {
    double x, y, r, mass, bounce;
    bool striker;
};

// Board units, seconds.
inline constexpr double kCushion = 265.0;
inline constexpr double kWallThickness = 60.0;  // peers' cushions: more than a coin's travel in a step
inline constexpr double kPocketOffset = 240.0;
inline constexpr double kPocketCapture = 24.0;  // pocket radius 25 less the coin penetration depth 1
inline constexpr double kG = 600.0;             // friction deceleration per unit of coefficient
inline constexpr double kStaticThreshold = 60.0;
inline constexpr double kRestSpeed = 5.0;
inline constexpr double kShotSpeed = 1500.0;
inline constexpr double kStep = 1.0 / 60.0;
inline constexpr int kMaxSteps = 20 * 60;
inline constexpr int kFan = 21;  // shots from -15 to +15 degrees off straight up

inline double fanAngle(int64_t shot) { return (static_cast<double>(shot % kFan) - (kFan - 1) / 2.0) * 1.5; }

// The striker's velocity for a shot of the fan.
inline void shotVelocity(int64_t shot, double& vx, double& vy) {
    const double a = fanAngle(shot) * M_PI / 180.0;
    vx = -std::sin(a) * kShotSpeed;
    vy = std::cos(a) * kShotSpeed;
}

// Friction applied once per step to a velocity; returns false when the body comes to rest.
inline bool applyFriction(double& vx, double& vy, bool striker) {
    const double s = std::hypot(vx, vy);
    const double mu = s <= kStaticThreshold ? 1.5 : (striker ? 1.0 : 1.2);
    const double left = s - mu * kG * kStep;
    if (left <= kRestSpeed) {
        vx = vy = 0;
        return false;
    }
    vx *= left / s;
    vy *= left / s;
    return true;
}

// The discs of the break: the formation as our solver lays it out, then the striker at (0, -178).
std::vector<Disc> breakDiscs(int64_t formation);
// The discs of the solver's board as it is now, then the striker at (0, -178).
std::vector<Disc> boardDiscs();

struct PeerResult {
    // CPU time of the steps from the shot to rest, as ours is timed from the fire to the turn end: building and
    // tearing down the peer's world is left out, as our board's set-up is.
    double micros = 0;
    int steps = 0;  // of 1/60 s
    int pocketed = 0;
    int escaped = 0;  // discs that ended outside the cushions
};

PeerResult runBox2D(const std::vector<Disc>& discs, int64_t shot);
PeerResult runChipmunk(const std::vector<Disc>& discs, int64_t shot);

}  // namespace breakbench
