// The Lucky Shot state kept between the login and the board.
#include "levels/LuckyShotHelper.h"

#include <exception>

#include "engine/Log.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWSecurity.h"

namespace {

// Enciphers a record's JSON for the session; empty (with the error logged) without a session.
template <class T>
std::string Encipher(const T& record) {
    try {
        return TW::TWSecurity::GetInstance()->EncryptForSession(TW::Utils::JsonConvert::SerializeObject(record));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("bz-client ERROR : Lucky Shot data not kept: ") + e.what());
        return {};
    }
}

// Empty text means nothing was kept and gives null silently; text that can't be deciphered or
// converted gives null with a logged error.
template <class T>
std::shared_ptr<T> Decipher(const std::string& cipher) {
    if (cipher.empty()) return nullptr;
    try {
        return std::make_shared<T>(
            TW::Utils::JsonConvert::DeserializeObject<T>(TW::TWSecurity::GetInstance()->DecryptForSession(cipher)));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("bz-client ERROR : Lucky Shot data unreadable: ") + e.what());
        return nullptr;
    }
}

}  // namespace

// Setting the same type twice loses the older one: from FREE, a first PAID leaves FREE as the
// previous type, a second PAID leaves PAID.
void LuckyShotHelper::SetCurrentShotType(SHOT_CONTEXT type) {
    previousShotType_ = currentShotType_;
    currentShotType_ = type;
}

void LuckyShotHelper::SetLuckyShotData(const std::shared_ptr<LuckyShotData>& data) {
    // An absent record leaves the one kept earlier untouched.
    if (!data) {
        engine::Log::Error("bz-client ERROR : LuckyShotData can't be saved as data is NULL!");
        return;
    }
    // A failed Encipher returns empty text, which replaces the earlier record, so the getter then
    // gives null and not outdated data.
    luckyShotDataCipher_ = Encipher(*data);
}

// Each call deciphers into a new object, so a change to it counts only once it is passed back to
// SetLuckyShotData.
std::shared_ptr<LuckyShotData> LuckyShotHelper::GetLuckyShotData() { return Decipher<LuckyShotData>(luckyShotDataCipher_); }

void LuckyShotHelper::SetLuckyShotBoardConfig(const std::shared_ptr<LuckyShotBoardConfig>& config) {
    if (!config) {
        engine::Log::Error("bz-client ERROR : LuckyShotBoardConfig can't be saved as data is NULL!");
        return;
    }
    boardConfigCipher_ = Encipher(*config);
}

std::shared_ptr<LuckyShotBoardConfig> LuckyShotHelper::GetLuckyShotBoardConfig() {
    return Decipher<LuckyShotBoardConfig>(boardConfigCipher_);
}

void LuckyShotHelper::OnPurchaseSuccess(std::int32_t addedShots) {
    isPurchaseMade = true;
    // With no readable record the count update is skipped, but the popup is still hidden and the
    // board still called.
    if (auto data = GetLuckyShotData()) {
        data->availableShotsCount = addedShots;
        SetLuckyShotData(data);
    }
    if (auto* popups = PopupController::GetInstance(); popups && popups->popupLuckyShot &&
                                                       popups->popupLuckyShot->IsViewVisible())
        popups->popupLuckyShot->HideView();
    // Runs last, so a board that reads the shot data in its callback finds the new count already
    // stored.
    if (onPaidShotsAdded) onPaidShotsAdded(addedShots);
}

void LuckyShotHelper::Reset() {
    isPurchaseMade = false;
    onPaidShotsAdded = nullptr;
    cachedCoin = 0;
    freeShotRemainingTime = 0;
    luckyShotFreeShotConfig.reset();
    luckyShotPaidShotConfig.reset();
    // Both types are set directly, as SetCurrentShotType would carry the old current type over
    // into the previous one.
    currentShotType_ = previousShotType_ = SHOT_CONTEXT::SHOT_CONTEXT_FREE;
    luckyShotDataCipher_.clear();
    boardConfigCipher_.clear();
}
