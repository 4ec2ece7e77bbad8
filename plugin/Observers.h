// The solver's observer table and its queued events.
//
// Observers are registered by name through one of the typed registration variants; the name is matched against
// the names that variant carries and the function pointer is kept in a fixed slot, so raising a callback never
// looks anything up by text. Events are plain values (their texts live as long as the process) so that a batch
// of them can be raised after the solver has finished changing its state, and a callback may call back into the solver.
//
// Depends on CarromPlugin.h and the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/CarromPlugin.h"

namespace carrom {

// Every callback the solver raises; the order is the order of registration by the client.
enum class Cb : uint8_t {
    OnTypeLineObstacleDestroy,
    onInit,
    OnBoardBeginInit,
    OnBoardEndInit,
    OnBoardCoinReset,
    OnHoleInitOnBoard,
    OnLineObstacleInitOnBoard,
    OnCoinAddToBoard,
    OnStrickerAddToBoard,
    OnStrickerToBoardPit,
    OnPocketed,
    OnFinishTurn,
    OnCoinAdjustedOnOverlap,
    OnWallCollision,
    OnCoin_Move,
    OnCoin_Collide,
    OnCoin_Destroy,
    OnStricker_StateChangeTo_Grab,
    OnStricker_StateChangeTo_ReleaseGrab,
    OnStricker_StateChangeTo_Aim,
    OnStricker_StateChangeTo_Move,
    OnStricker_StateChangeTo_Shoot,
    OnCoin_StartMoving,
    OnCoin_CameToHalt,
    OnStricker_StartedMoving,
    OnStricker_CameToHalt,
    OnStricker_Move,
    OnStricker_Collide,
    OnStricker_StateChangeTo_PlaceStricker,
    OnStricker_OverlapWithCoinStateChange,
    OnStricker_Aim,
    Count
};

// The parameter lists of the registration variants.
enum class Signature : uint8_t {
    VOID,
    B1,
    I1,
    I3,
    I5,
    B1I2,
    B1I3,
    B1I4,
    B1I2L1,
    B1I3L1,
    B1I2S1,
    S2I2,
    S1,
    S1I1,
    S1I2,
    S1I4,
    S1I5,
    S1B1,
    S1F3,
    S1I2S1I1,
};

// One callback waiting to be raised. `guard`, when not 0, is the serial of a body that must still be on the
// board when the event's turn comes (a callback raised earlier may have removed it). The texts point to storage
// that lives as long as the process (interned names and tags, literals), so a batch is copied and cleared
// without touching any text.
struct Event {
    Event() : i{0, 0, 0, 0, 0}, s2(""), l(0), f{0.f, 0.f, 0.f} {}
    // A move report, queued for every moving body in every update, built in place. Its second text is left null
    // (read as empty): with the fields a move report does not use adjacent and zero, they take few stores.
    Event(Cb move, const char* name, uint64_t serial, int32_t x, int32_t y, int32_t speed, int32_t cap, int32_t last)
        : guard(serial), s1(name), i{x, y, speed, cap, last}, cb(move) {
        // s2 (null), l and f as zero bytes, padding included: two wide stores.
        std::memset(static_cast<void*>(&s2), 0, sizeof(Event) - offsetof(Event, s2));
    }

    // A report of a name and up to three numbers, built in place; the second text is null until set.
    Event(Cb cb, const char* name, uint64_t serial, int32_t i0 = 0, int32_t i1 = 0, int32_t i2 = 0)
        : Event(cb, name, serial, i0, i1, i2, 0, 0) {}

    uint64_t guard = 0;
    const char* s1 = "";
    int32_t i[5];
    Cb cb = Cb::Count;
    const char* s2;  // null reads as ""
    int64_t l;
    float f[3];
};

class Observers {
  public:
    // Stores fn under name when this signature carries that name; returns false (and stores nothing) otherwise.
    bool Register(Signature sig, const char* name, void (*fn)());
    void Clear();
    bool Has(Cb cb) const { return slots_[static_cast<int>(cb)] != nullptr; }
    // Move and collision reports are most of what is raised: they are called here, the rest out of line.
    void Raise(const Event& e) const {
        void (*fn)() = slots_[static_cast<int>(e.cb)];
        if (fn == nullptr) return;
        if (e.cb == Cb::OnCoin_Move) {
            reinterpret_cast<CarromCallback_1S4I>(fn)(e.s1, e.i[0], e.i[1], e.i[2], e.i[3]);
        } else if (e.cb == Cb::OnStricker_Move) {
            reinterpret_cast<CarromCallback_1S5I>(fn)(e.s1, e.i[0], e.i[1], e.i[2], e.i[3], e.i[4]);
        } else if (e.cb == Cb::OnCoin_Collide || e.cb == Cb::OnStricker_Collide) {
            reinterpret_cast<CarromCallback_1S2I1S1I>(fn)(e.s1, e.i[0], e.i[1], e.s2 != nullptr ? e.s2 : "", e.i[2]);
        } else {
            RaiseTyped(e, fn);
        }
    }

  private:
    void RaiseTyped(const Event& e, void (*fn)()) const;

    void (*slots_[static_cast<int>(Cb::Count)])() = {};
};

}  // namespace carrom
