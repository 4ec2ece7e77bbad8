// Observer registration by name and the typed raising of queued events. Depends on Observers.h.
#include "plugin/Observers.h"

#include <cstring>

namespace carrom {

namespace {

struct Entry {
    const char* name;
    Signature sig;
    Cb cb;
};

// The callback names the solver raises, with the parameter list each is raised with. "onInit" keeps its
// lower-case first letter: that is the name the client registers it under.
constexpr Entry kEntries[] = {
    {"OnTypeLineObstacleDestroy", Signature::I1, Cb::OnTypeLineObstacleDestroy},
    {"onInit", Signature::B1I3L1, Cb::onInit},
    {"OnBoardBeginInit", Signature::VOID, Cb::OnBoardBeginInit},
    {"OnBoardEndInit", Signature::VOID, Cb::OnBoardEndInit},
    {"OnBoardCoinReset", Signature::VOID, Cb::OnBoardCoinReset},
    {"OnHoleInitOnBoard", Signature::I3, Cb::OnHoleInitOnBoard},
    {"OnLineObstacleInitOnBoard", Signature::I5, Cb::OnLineObstacleInitOnBoard},
    {"OnCoinAddToBoard", Signature::S2I2, Cb::OnCoinAddToBoard},
    {"OnStrickerAddToBoard", Signature::S2I2, Cb::OnStrickerAddToBoard},
    {"OnStrickerToBoardPit", Signature::S2I2, Cb::OnStrickerToBoardPit},
    {"OnPocketed", Signature::S1I2, Cb::OnPocketed},
    {"OnFinishTurn", Signature::B1, Cb::OnFinishTurn},
    {"OnCoinAdjustedOnOverlap", Signature::S1, Cb::OnCoinAdjustedOnOverlap},
    {"OnWallCollision", Signature::S1I2, Cb::OnWallCollision},
    {"OnCoin_Move", Signature::S1I4, Cb::OnCoin_Move},
    {"OnCoin_Collide", Signature::S1I2S1I1, Cb::OnCoin_Collide},
    {"OnCoin_Destroy", Signature::S1, Cb::OnCoin_Destroy},
    {"OnStricker_StateChangeTo_Grab", Signature::S1, Cb::OnStricker_StateChangeTo_Grab},
    {"OnStricker_StateChangeTo_ReleaseGrab", Signature::S1, Cb::OnStricker_StateChangeTo_ReleaseGrab},
    {"OnStricker_StateChangeTo_Aim", Signature::S1B1, Cb::OnStricker_StateChangeTo_Aim},
    {"OnStricker_StateChangeTo_Move", Signature::S1, Cb::OnStricker_StateChangeTo_Move},
    {"OnStricker_StateChangeTo_Shoot", Signature::S1, Cb::OnStricker_StateChangeTo_Shoot},
    {"OnCoin_StartMoving", Signature::S1, Cb::OnCoin_StartMoving},
    {"OnCoin_CameToHalt", Signature::S1, Cb::OnCoin_CameToHalt},
    {"OnStricker_StartedMoving", Signature::S1, Cb::OnStricker_StartedMoving},
    {"OnStricker_CameToHalt", Signature::S1, Cb::OnStricker_CameToHalt},
    {"OnStricker_Move", Signature::S1I5, Cb::OnStricker_Move},
    {"OnStricker_Collide", Signature::S1I2S1I1, Cb::OnStricker_Collide},
    {"OnStricker_StateChangeTo_PlaceStricker", Signature::S1, Cb::OnStricker_StateChangeTo_PlaceStricker},
    {"OnStricker_OverlapWithCoinStateChange", Signature::S1I1, Cb::OnStricker_OverlapWithCoinStateChange},
    {"OnStricker_Aim", Signature::S1F3, Cb::OnStricker_Aim},
};

template <typename Fn>
Fn as(void (*fn)()) {
    return reinterpret_cast<Fn>(fn);
}

}  // namespace

bool Observers::Register(Signature sig, const char* name, void (*fn)()) {
    if (name == nullptr) return false;
    for (const Entry& e : kEntries) {
        if (e.sig == sig && std::strcmp(e.name, name) == 0) {
            slots_[static_cast<int>(e.cb)] = fn;
            return true;
        }
    }
    return false;
}

void Observers::Clear() {
    for (auto& s : slots_) s = nullptr;
}

void Observers::RaiseTyped(const Event& e, void (*fn)()) const {
    const char* s1 = e.s1;
    // Read only where the callback takes it: a move report leaves it null.
    auto s2 = [&e] { return e.s2 != nullptr ? e.s2 : ""; };
    switch (e.cb) {
        case Cb::OnBoardBeginInit:
        case Cb::OnBoardEndInit:
        case Cb::OnBoardCoinReset:
            as<CarromCallback_VOID>(fn)();
            break;
        case Cb::OnFinishTurn:
        case Cb::OnTypeLineObstacleDestroy:
            as<CarromCallback_1I>(fn)(e.i[0]);
            break;
        case Cb::OnHoleInitOnBoard:
            as<CarromCallback_3I>(fn)(e.i[0], e.i[1], e.i[2]);
            break;
        case Cb::OnLineObstacleInitOnBoard:
            as<CarromCallback_5I>(fn)(e.i[0], e.i[1], e.i[2], e.i[3], e.i[4]);
            break;
        case Cb::onInit:
            as<CarromCallback_1B3I1LL>(fn)(e.i[0], e.i[1], e.i[2], e.i[3], e.l);
            break;
        case Cb::OnCoinAddToBoard:
        case Cb::OnStrickerAddToBoard:
        case Cb::OnStrickerToBoardPit:
            as<CarromCallback_2S2I>(fn)(s1, s2(), e.i[0], e.i[1]);
            break;
        case Cb::OnStricker_OverlapWithCoinStateChange:
        case Cb::OnStricker_StateChangeTo_Aim:
            as<CarromCallback_1S1I>(fn)(s1, e.i[0]);
            break;
        case Cb::OnPocketed:
        case Cb::OnWallCollision:
            as<CarromCallback_1S2I>(fn)(s1, e.i[0], e.i[1]);
            break;
        case Cb::OnCoin_Move:
            as<CarromCallback_1S4I>(fn)(s1, e.i[0], e.i[1], e.i[2], e.i[3]);
            break;
        case Cb::OnStricker_Move:
            as<CarromCallback_1S5I>(fn)(s1, e.i[0], e.i[1], e.i[2], e.i[3], e.i[4]);
            break;
        case Cb::OnStricker_Aim:
            as<CarromCallback_1S3F>(fn)(s1, e.f[0], e.f[1], e.f[2]);
            break;
        case Cb::OnCoin_Collide:
        case Cb::OnStricker_Collide:
            as<CarromCallback_1S2I1S1I>(fn)(s1, e.i[0], e.i[1], s2(), e.i[2]);
            break;
        case Cb::OnCoinAdjustedOnOverlap:
        case Cb::OnCoin_Destroy:
        case Cb::OnStricker_StateChangeTo_Grab:
        case Cb::OnStricker_StateChangeTo_ReleaseGrab:
        case Cb::OnStricker_StateChangeTo_Move:
        case Cb::OnStricker_StateChangeTo_Shoot:
        case Cb::OnCoin_StartMoving:
        case Cb::OnCoin_CameToHalt:
        case Cb::OnStricker_StartedMoving:
        case Cb::OnStricker_CameToHalt:
        case Cb::OnStricker_StateChangeTo_PlaceStricker:
            as<CarromCallback_1S>(fn)(s1);
            break;
        case Cb::Count:
            break;
    }
}

}  // namespace carrom
