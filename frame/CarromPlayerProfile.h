// The game's player record, the "playerData" of every backend reply read as a typed record: the SDK
// player (identity, token, equipment, chests) with the game's parts: free rewards, coins and gems,
// ads, preferences, level, match statistics, story progression and the leaderboard standing. A reply
// converts its "playerData" into it once (TW::PlayerLoadResponse::getPlayer) and every reader shares
// that object until the next reply, so local changes (PlayerEconomy::AddCoins) are seen by all.
// Depends on the platform JSON record helper and sdk/TWSDKPlayer.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/TWSDKPlayer.h"

struct PlayerRewards {
    std::int64_t uncollectedRewardsCoins = 0;
    std::int64_t lastCalculatedOn = 0;
    std::int64_t lastCollectedOn = 0;
};
BRINZEL_JSON_RECORD(PlayerRewards, uncollectedRewardsCoins, lastCalculatedOn, lastCollectedOn)

struct PlayerEconomy {
    std::int64_t coins = 0;
    std::int64_t gems = 0;

    // Adds delta (which may be negative) to coins and returns the new total. Only this record
    // changes: the server's economy changes through the game methods that spend or grant coins.
    std::int64_t AddCoins(std::int64_t delta);
};
BRINZEL_JSON_RECORD(PlayerEconomy, coins, gems)

struct PlayerAdsProperties {
    // Daily ads watched today.
    std::int64_t numberOfAdWatched = 0;
    std::int64_t adsResetTime = 0;
    std::int32_t numberOfChestRewardAdWatched = 0;
};
BRINZEL_JSON_RECORD(PlayerAdsProperties, numberOfAdWatched, adsResetTime, numberOfChestRewardAdWatched)

struct PlayerPreference {
    bool isSFX = false;
    bool bgMusic = false;
    bool isVibration = false;
    // The equipped striker and puck.
    std::optional<std::string> strikerID;
    std::optional<std::string> puckID;
    std::int32_t avatarID = 0;
};
BRINZEL_JSON_RECORD(PlayerPreference, isSFX, bgMusic, isVibration, strikerID, puckID, avatarID)

struct Skills {
    std::int64_t xp = 0;
    std::int32_t level = 0;
};
BRINZEL_JSON_RECORD(Skills, xp, level)

struct GameStats {
    std::int32_t gamesPlayed = 0;
    std::int32_t gamesWon = 0;
    bool lastGameWin = false;
    std::int32_t bestWinStreak = 0;
    std::int32_t currentWinStreak = 0;
    std::int64_t totalWinnings = 0;
};
BRINZEL_JSON_RECORD(GameStats, gamesPlayed, gamesWon, lastGameWin, bestWinStreak, currentWinStreak, totalWinnings)

struct PlayerProgression {
    // The player takes part in the story chapters.
    bool isEligible = false;
    // Id of the last completed chapter.
    std::optional<std::string> currentProgress;
};
BRINZEL_JSON_RECORD(PlayerProgression, isEligible, currentProgress)

struct LbReward {
    bool globalRewardCollected = false;
    bool isLbRewardAvailable = false;
    std::int32_t globalRank = 0;
    std::int32_t regionalRank = 0;
    std::int32_t friendsRank = 0;
    std::int32_t lastWeekTotalGlobalPlayer = 0;
    std::int32_t lastWeekTotalRegionalPlayer = 0;
    std::int32_t lastWeekTotalFriendsPlayer = 0;
    // Seconds until the leaderboard week ends.
    float timeRemaining = 0;
    bool friendLbAvailable = false;
};
BRINZEL_JSON_RECORD(LbReward, globalRewardCollected, isLbRewardAvailable, globalRank, regionalRank, friendsRank,
                    lastWeekTotalGlobalPlayer, lastWeekTotalRegionalPlayer, lastWeekTotalFriendsPlayer, timeRemaining,
                    friendLbAvailable)

struct CarromPlayerProfile : TW::TWSDKPlayer {
    std::shared_ptr<PlayerRewards> rewards;
    std::shared_ptr<PlayerEconomy> economy;
    std::shared_ptr<PlayerAdsProperties> ads;
    std::shared_ptr<PlayerPreference> preference;
    std::shared_ptr<Skills> skills;
    std::shared_ptr<GameStats> game_stats;
    std::shared_ptr<PlayerProgression> progression;
    std::shared_ptr<LbReward> lbReward;

    // Each part as held; null when the record has none.
    std::shared_ptr<PlayerRewards> GetFreeRewards() const { return rewards; }
    std::shared_ptr<PlayerAdsProperties> GetPlayerAdsProperties() const { return ads; }
    std::shared_ptr<PlayerEconomy> GetEconomy() const { return economy; }
    std::shared_ptr<PlayerPreference> GetPreference() const { return preference; }
    std::shared_ptr<Skills> GetSkills() const { return skills; }
    std::shared_ptr<PlayerProgression> GetPlayerProgression() const { return progression; }

    // True when the record has its rewards and uncollected coins wait there.
    bool isFreeRewardsAvailable() const;
};
BRINZEL_JSON_RECORD_DERIVED(CarromPlayerProfile, TW::TWSDKPlayer, rewards, economy, ads, preference, skills, game_stats,
                            progression, lbReward)
