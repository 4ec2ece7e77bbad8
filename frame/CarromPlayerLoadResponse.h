// The game part ("data") of the backend's player load, read into typed records: modes and rooms,
// experiment variants, kill switches, timers, conversion values, voice, ad and shop settings. A reply
// converts its "data" into it once (TW::PlayerLoadResponse::getResponseData) and every reader shares
// that object until the next reply. Times are milliseconds unless a field says otherwise; remaining
// times are spans as of the reply's arrival. Depends on the platform JSON record helper, the
// equipment catalogue (economy/EquipmentStore.h) and the physics document (match/StrickerPuckPhysics.h).
//
// voiceChatClientData.voiceProviderConfig.appCertificate is a credential: never logged or stored in
// clear (BremSerializationUtil::MaskCredentials masks it in logged replies).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/EquipmentStore.h"
#include "match/StrickerPuckPhysics.h"
#include "platform/json/JsonRecord.h"

// One room of a mode.
struct RoomConfig {
    // "1" to the number of rooms of the mode.
    std::optional<std::string> roomid;
    std::optional<std::string> roomname;
    // Coins won and the entry fee.
    std::int64_t reward = 0;
    std::int64_t betamount = 0;
    // A key of CarromPlayerLoadResponse::formations.
    std::optional<std::string> formation;
    std::optional<std::string> boardid;
    // Empty, never absent.
    std::string colorCode;
    std::int32_t unlockAtLevel = 0;
};
BRINZEL_JSON_RECORD(RoomConfig, roomid, roomname, reward, betamount, formation, boardid, colorCode, unlockAtLevel)

struct ModeConfig {
    // "1" freestyle, "2" classic one against one, "4" classic four players.
    std::optional<std::string> modeId;
    std::optional<std::string> modeName;
    std::optional<std::vector<RoomConfig>> rooms;
};
BRINZEL_JSON_RECORD(ModeConfig, modeId, modeName, rooms)

// A coin formation: bit n set for coin n (0x7FFFF is all 19 coins).
struct FormationStruct {
    std::int64_t value = 0;
};
BRINZEL_JSON_RECORD(FormationStruct, value)

// The free-coin reward.
struct RewardResposne {
    std::int64_t freeRewardsCollectCoins = 0;
    std::int64_t nextRewardAvailableIn = 0;
};
BRINZEL_JSON_RECORD(RewardResposne, freeRewardsCollectCoins, nextRewardAvailableIn)

struct AdsRewards {
    std::int64_t numberOfAds = 0;
};
BRINZEL_JSON_RECORD(AdsRewards, numberOfAds)

// Rewarded-ad settings.
struct ClientAdProperty {
    // Non-zero: rewarded ads are off.
    std::int32_t AdKillSwitch = 0;
    std::optional<std::string> AdsHeaderText;
    std::int32_t maximumAdsReward = 0;
    // Seconds, not milliseconds, until daily ads are available again.
    std::int64_t dailyAdsAvailableTime = 0;
    std::int32_t AdsCap = 0;
    std::optional<std::string> AndroidAdId;
    std::optional<std::string> IosAdId;
    std::int64_t chestRewardAdRemainingTimeInMS = 0;
    std::int32_t chestRewardAdGlobalCap = 0;
    std::int32_t perAdDeepeningEnergy = 0;
};
BRINZEL_JSON_RECORD(ClientAdProperty, AdKillSwitch, AdsHeaderText, maximumAdsReward, dailyAdsAvailableTime, AdsCap,
                    AndroidAdId, IosAdId, chestRewardAdRemainingTimeInMS, chestRewardAdGlobalCap, perAdDeepeningEnergy)

// Level-mode energy values.
struct DeepeningConversionValues {
    std::int32_t deepeningMaxEnergyCap = 0;
    // Per refilled energy.
    std::int64_t deepeningEnergyRefillTime = 0;
    std::int32_t perDeepeningEnergyGemValue = 0;
    std::int32_t energyInPack = 0;
    std::int32_t firstWorldFreeEnergy = 0;
};
BRINZEL_JSON_RECORD(DeepeningConversionValues, deepeningMaxEnergyCap, deepeningEnergyRefillTime,
                    perDeepeningEnergyGemValue, energyInPack, firstWorldFreeEnergy)

// Chest skip values.
struct PremiumCurrencyConversionValues {
    // Chest time that one ad skips.
    std::int64_t chestAdSkipTime = 0;
    // Chest time that one gem buys.
    std::int64_t perGemTimeValue = 0;
};
BRINZEL_JSON_RECORD(PremiumCurrencyConversionValues, chestAdSkipTime, perGemTimeValue)

// The voice provider's settings, under the key "voiceProviderConfig" of the backend's documents.
struct VoiceProviderConfig {
    std::optional<std::string> appId;
    // A credential the client never reads: never logged or stored in clear.
    std::optional<std::string> appCertificate;
};
BRINZEL_JSON_RECORD(VoiceProviderConfig, appId, appCertificate)

// Voice chat is enabled for the client when this record is present and neither
// killSwitchTurnedOn nor disabledForUnsupportedVersion is set.
struct VoiceChatClientData {
    bool killSwitchTurnedOn = false;
    std::int32_t initialVoicePack = 0;
    std::int32_t initialVoicePackInDays = 0;
    std::int32_t numberOfAdNeededForVoicePack = 0;
    std::int32_t numberOfGemNeededForVoicePack = 0;
    // The provider to use; the voice subsystem compares it with the one it implements.
    std::optional<std::string> voiceChatServiceProvider;
    std::shared_ptr<VoiceProviderConfig> voiceProviderConfig;
    bool disabledForUnsupportedVersion = false;
    std::int32_t currentWatchedAdCount = 0;
    std::int32_t maxAdCap = 0;
    std::int64_t remainingTimeForAdReset = 0;
    bool hasVoicePackSubscription = false;
    std::int64_t remainingTimeForSubscriptionEnd = 0;
    std::int32_t numberOfActiveVoicePack = 0;
};
BRINZEL_JSON_RECORD(VoiceChatClientData, killSwitchTurnedOn, initialVoicePack, initialVoicePackInDays,
                    numberOfAdNeededForVoicePack, numberOfGemNeededForVoicePack, voiceChatServiceProvider,
                    voiceProviderConfig, disabledForUnsupportedVersion, currentWatchedAdCount, maxAdCap,
                    remainingTimeForAdReset, hasVoicePackSubscription, remainingTimeForSubscriptionEnd,
                    numberOfActiveVoicePack)

// Store product ids of the spotlight packs.
struct SpotLightShopPacks {
    std::optional<std::string> gPlaySpotlightPackOfGem;
    std::optional<std::string> iOSSpotlightPackOfGem;
    std::optional<std::string> gPlaySpotlightPackOfCoin;
    std::optional<std::string> iOSSpotlightPackOfCoin;
    std::optional<std::string> gPlaySpotlightPackOfVoiceChat;
    std::optional<std::string> iOSSpotlightPackOfVoiceChat;
};
BRINZEL_JSON_RECORD(SpotLightShopPacks, gPlaySpotlightPackOfGem, iOSSpotlightPackOfGem, gPlaySpotlightPackOfCoin,
                    iOSSpotlightPackOfCoin, gPlaySpotlightPackOfVoiceChat, iOSSpotlightPackOfVoiceChat)

// One story chapter; for the entry "order", sceneData lists the chapter ids in order.
struct PlayerProgressionData {
    std::optional<std::vector<std::string>> sceneData;
    std::optional<std::vector<std::string>> gameMode;
    // "0" login scene, "1" lobby scene, "2" game scene, "" none.
    std::optional<std::string> sceneToLoad;
};
BRINZEL_JSON_RECORD(PlayerProgressionData, sceneData, gameMode, sceneToLoad)

// One solver test set of the debug tools, in solver fixed point (s: striker, c: coin).
struct DebugSolverConfigStruct {
    std::int32_t simaccelerationfactor = 0;
    std::int32_t smass = 0;
    std::int32_t sfrictionthreshold = 0;
    std::int32_t sbounce = 0;
    std::int32_t sstaticfrictionvelocitythreshold = 0;
    std::int32_t sstaticfrictioncoeff = 0;
    std::int32_t skineticfrictioncoeff = 0;
    std::int32_t sminpower = 0;
    std::int32_t smaxpower = 0;
    std::int32_t cmass = 0;
    std::int32_t cfrictionthreshold = 0;
    std::int32_t cbounce = 0;
    std::int32_t cstaticfrictionvelocitythreshold = 0;
    std::int32_t cstaticfrictioncoeff = 0;
    std::int32_t ckineticfrictioncoeff = 0;
    std::int32_t cmaxvelocity = 0;
    std::int32_t flag = 0;
};
BRINZEL_JSON_RECORD(DebugSolverConfigStruct, simaccelerationfactor, smass, sfrictionthreshold, sbounce,
                    sstaticfrictionvelocitythreshold, sstaticfrictioncoeff, skineticfrictioncoeff, sminpower, smaxpower,
                    cmass, cfrictionthreshold, cbounce, cstaticfrictionvelocitythreshold, cstaticfrictioncoeff,
                    ckineticfrictioncoeff, cmaxvelocity, flag)

struct TestCmdBuffer {
    std::optional<std::string> cmd;
    std::optional<std::vector<float>> args;
};
BRINZEL_JSON_RECORD(TestCmdBuffer, cmd, args)

struct TestCaseVideoStruct {
    double startframetime = 0;
    float posX = 0;
    float posY = 0;
    float scaleX = 0;
    float scaleY = 0;
    std::optional<std::vector<TestCmdBuffer>> commands;
};
BRINZEL_JSON_RECORD(TestCaseVideoStruct, startframetime, posX, posY, scaleX, scaleY, commands)

struct DebugStruct {
    std::optional<std::map<std::string, DebugSolverConfigStruct>> testConfigs;
    // A key of testConfigs.
    std::optional<std::string> defaultTestSolverConfig;
    std::optional<std::map<std::string, TestCaseVideoStruct>> testVideos;
};
BRINZEL_JSON_RECORD(DebugStruct, testConfigs, defaultTestSolverConfig, testVideos)

// Solver test data for the hidden debug tools.
struct SolverConfigs {
    std::shared_ptr<DebugStruct> debugData;
};
BRINZEL_JSON_RECORD(SolverConfigs, debugData)

// A record with no fields; nothing reads it.
struct CarromGameServerConfig {};
[[maybe_unused]] inline auto brinzelJsonFields(const CarromGameServerConfig*) { return std::tuple<>(); }

struct CarromPlayerLoadResponse {
    std::int32_t debugFlag = 0;
    std::optional<std::vector<ModeConfig>> gameModes;
    std::shared_ptr<SolverConfigs> solverConfigs;
    // Not read: the catalogue and the physics come from the configuration documents.
    std::shared_ptr<TW::EquipmentStore> equipmentStore;
    std::shared_ptr<StrickerPuckPhysics> physicsConfigs;
    std::shared_ptr<RewardResposne> rewards;
    std::shared_ptr<AdsRewards> adRReward;
    // Experience that fills the current level's bar.
    std::int64_t currentLevelMaxXp = 0;
    // Root URL of the realtime game servers and their number.
    std::optional<std::string> gsRoot;
    std::int32_t gsCount = 0;
    // The peer channel is opened after login only when set.
    bool whEnable = false;
    // Coins of the social-login reward.
    std::int32_t loginReward = 0;
    std::optional<std::string> trainerChestFtueStatus;
    // Rendezvous endpoint of the peer channel.
    std::optional<std::string> whEndpoint;
    // Non-zero: the shop's coin section is switched off.
    std::int32_t shopStatus = 0;
    // Experiment variants by experiment key; absent when the reply has none.
    std::optional<std::map<std::string, std::int32_t>> bz_experiment;
    // Story chapters by chapter id, and the entry "order".
    std::optional<std::map<std::string, PlayerProgressionData>> progressionSceneData;
    // Coin formations by name.
    std::optional<std::map<std::string, FormationStruct>> formations;
    std::shared_ptr<PremiumCurrencyConversionValues> premiumCurrencyConversionValues;
    // Until the next free Lucky Shot.
    std::int64_t luckyShotDeltaTime = 0;
    std::shared_ptr<ClientAdProperty> clientAdProperty;
    std::shared_ptr<DeepeningConversionValues> deepeningConversionValues;
    std::shared_ptr<VoiceChatClientData> voiceChatClientData;
    std::shared_ptr<SpotLightShopPacks> spotLightShopPacks;
    // Minimum player level for the leaderboards.
    std::int32_t minimLevelForLb = 0;
    // Non-zero hides text chat in rooms.
    std::int32_t textChatKillSwitch = 0;
    std::optional<std::map<std::string, std::string>> highlightShareConfig;
    // The highlight share is offered only when this is 1.
    std::int32_t highlightShareKillSwitch = 0;
};
BRINZEL_JSON_RECORD(CarromPlayerLoadResponse, debugFlag, gameModes, solverConfigs, equipmentStore, physicsConfigs,
                    rewards, adRReward, currentLevelMaxXp, gsRoot, gsCount, whEnable, loginReward,
                    trainerChestFtueStatus, whEndpoint, shopStatus, bz_experiment, progressionSceneData, formations,
                    premiumCurrencyConversionValues, luckyShotDeltaTime, clientAdProperty, deepeningConversionValues,
                    voiceChatClientData, spotLightShopPacks, minimLevelForLb, textChatKillSwitch,
                    highlightShareConfig, highlightShareKillSwitch)
