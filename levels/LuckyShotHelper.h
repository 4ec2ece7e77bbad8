// `LuckyShotHelper`: the Lucky Shot state shared between the login and the Lucky Shot board: the
// player's coins at login, the free-shot deadline, the shot context and the records of the last
// "processLuckyShotLogin". The shot data is kept enciphered with the session cipher, since it says
// which rewards are still open. Depends on levels/LuckyShotData.h and sdk/TWSecurity.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "levels/LuckyShotData.h"

class LuckyShotHelper {
  public:
    enum class SHOT_CONTEXT : std::int32_t { SHOT_CONTEXT_FREE = 0, SHOT_CONTEXT_PAID = 1 };

    static inline std::int64_t cachedCoin = 0;
    // Absolute deadline of the next free shot, milliseconds since 1970 UTC.
    static inline std::int64_t freeShotRemainingTime = 0;
    static inline std::shared_ptr<LuckyShotFreeShotConfig> luckyShotFreeShotConfig;
    static inline std::shared_ptr<LuckyShotPaidShotConfig> luckyShotPaidShotConfig;

    static SHOT_CONTEXT currentShotType() { return currentShotType_; }
    static SHOT_CONTEXT previousShotType() { return previousShotType_; }
    // Keeps the old value as the previous one.
    static void SetCurrentShotType(SHOT_CONTEXT type);

    // Absent: only the error "LuckyShotData can't be saved as data is NULL!". Needs a logged-in
    // player (the session cipher); without one the error is logged and nothing is kept.
    static void SetLuckyShotData(const std::shared_ptr<LuckyShotData>& data);
    // The kept record, deciphered; null when none is kept or it cannot be read.
    static std::shared_ptr<LuckyShotData> GetLuckyShotData();
    // Absent: only the error "LuckyShotBoardConfig can't be saved as data is NULL!".
    static void SetLuckyShotBoardConfig(const std::shared_ptr<LuckyShotBoardConfig>& config);
    static std::shared_ptr<LuckyShotBoardConfig> GetLuckyShotBoardConfig();

    // After a paid-shot purchase: marks it, sets the kept record's available shots to addedShots,
    // hides the Lucky Shot popup and hands the board its new turn (onPaidShotsAdded, which the
    // board fills; without a board nothing more happens).
    static void OnPurchaseSuccess(std::int32_t addedShots);
    static inline bool isPurchaseMade = false;
    static inline std::function<void(std::int32_t addedShots)> onPaidShotsAdded;

    // A fresh process's values (tests).
    static void Reset();

  private:
    static inline SHOT_CONTEXT currentShotType_ = SHOT_CONTEXT::SHOT_CONTEXT_FREE;
    static inline SHOT_CONTEXT previousShotType_ = SHOT_CONTEXT::SHOT_CONTEXT_FREE;
    static inline std::string luckyShotDataCipher_;
    static inline std::string boardConfigCipher_;
};
