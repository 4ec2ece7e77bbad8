// The stand-in backend's rewarded ads: the verification route the ad network's server calls for a
// finished view ("/adRewardVerify", JSON {user_id, custom_data, ad_unit}), the grant it makes by the
// custom data's "PlacementId" (lobby coins, chest time, Deepening energy, voice packs), and the
// "adReward" push it answers with for the device ({"push": push data}), unless the push is
// withheld. Also the effects of the game methods "resetPlayderAdsProperty" and
// "purchaseVoicePackWithGem". The ad network's own server cannot be asked here, so every view the
// route hears of counts as finished; it grants only to a player it knows.
// Depends on tools/devserver/BackendPlayerStore.h and nlohmann-json.
//
// Thread safety: AdRewards' knob is atomic; the functions work on the player given.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/devserver/BackendPlayerStore.h"

namespace devserver {

// The server's "AdConfig" document: placement key -> {"android_unit_id": unit id}.
nlohmann::json DefaultAdConfig();

// The parameters of a rewarded show's custom data ("true%26k%3Dv..."); nullopt when malformed.
std::optional<std::map<std::string, std::string>> ParseAdCustomData(const std::string& customData);

struct AdGrant {
    bool granted = false;
    std::string refusal;  // why nothing was granted
};

// Grants the view's reward to the player by its parameters; loadData is the player-load data.
AdGrant GrantAdReward(BackendPlayer& player, const std::map<std::string, std::string>& params,
                      const nlohmann::json& loadData);

// "resetPlayderAdsProperty": a new period of lobby ads; its length in seconds goes in the reply's
// clientAdProperty.dailyAdsAvailableTime.
void ResetPlayerAdsProperty(BackendPlayer& player, std::int64_t now, nlohmann::json& replyData);
// "purchaseVoicePackWithGem": one voice pack for the configured gems; the refusal text when the
// player has too few. replyData is the player's voice record.
std::optional<std::string> PurchaseVoicePackWithGem(BackendPlayer& player, const nlohmann::json& loadData,
                                                    nlohmann::json& replyData);
// The player's voice record, made from the player-load data's "voiceChatClientData".
nlohmann::json& VoiceRecord(BackendPlayer& player, const nlohmann::json& loadData);

class AdRewards {
  public:
    // Withheld: the grant is made but no push answers it (the client's fallback reload path).
    void SetWithholdPush(bool withhold) { withhold_ = withhold; }
    bool withholdPush() const { return withhold_; }

  private:
    std::atomic<bool> withhold_{false};
};

// The lobby-ad period the stand-in uses when the data file names none, seconds.
constexpr std::int64_t kDefaultAdsPeriodSeconds = 86400;

}  // namespace devserver
