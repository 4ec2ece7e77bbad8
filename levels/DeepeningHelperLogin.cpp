// The login merge of the Deepening progress: the server's copy against the unsynced local file.
// The local file holds progress the backend has not acknowledged (offline play); it is sent as a
// difference and removed only once the backend answered, so nothing is lost when the save fails.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Application.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "platform/file/AtomicFile.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWSDK.h"
#include "sdk/TWSecurity.h"
#include "sdk/UserManager.h"

namespace {

// Comparing numbers lets level "10" beat "9", which text order would not. An absent, non-numeric
// or overflowing id leaves value at 0, and parsing stops at the first non-digit, so "12a" reads as
// 12.
std::int64_t LevelNumber(const std::optional<std::string>& id) {
    std::int64_t value = 0;
    if (id) std::from_chars(id->data(), id->data() + id->size(), value);
    return value;
}

// The player id is part of the name, so accounts sharing a device don't merge each other's
// progress.
std::filesystem::path LocalFile() {
    return engine::Application::persistentDataPath() / ("deepeningSavedData_" + Globals::getPlayerPID() + ".txt");
}

void Crumb(Globals::CRASH_ACTION action, const std::string& label) {
    Globals::SendCrashLogNamed(SceneName::login_screen, "DeepeningHelper", action, label);
}

// Null stands both for a missing file and for one that can't be deciphered or parsed; the merge
// treats the two alike, as no local progress.
std::shared_ptr<DeepeningSaveData> ReadLocal() {
    std::ifstream in(LocalFile(), std::ios::binary);
    if (!in) return nullptr;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        Crumb(Globals::CRASH_ACTION::START, "localDataDecryption");
        auto plain = TW::TWSecurity::GetInstance()->DecryptForUser(text);
        // Reached only when decryption succeeded, so a START crumb without its END points to a
        // failure inside DecryptForUser.
        Crumb(Globals::CRASH_ACTION::END, "localDataDecryption");
        return std::make_shared<DeepeningSaveData>(TW::Utils::JsonConvert::DeserializeObject<DeepeningSaveData>(plain));
    } catch (const std::exception& e) {
        clog::error(std::string("Deepening local data decryption exception: ") + e.what());
        return nullptr;
    }
}

// Failures are only logged, so the login merge goes on even when the file could not be written.
void WriteLocal(const DeepeningSaveData& data) {
    try {
        Crumb(Globals::CRASH_ACTION::START, "localDataEncryption");
        auto cipher = TW::TWSecurity::GetInstance()->EncryptForUser(TW::Utils::JsonConvert::SerializeObject(data));
        Crumb(Globals::CRASH_ACTION::END, "localDataEncryption");
        if (auto written = platform::ReplaceFile(LocalFile(), cipher); !written)
            clog::error("Deepening local data not written: " + written.error());
    } catch (const std::exception& e) {
        clog::error(std::string("Deepening local data not written: ") + e.what());
    }
}

// Gives 0 while the player load response or its conversion values are absent.
std::int32_t EnergyCap() {
    auto reply = Globals::carromPlayerLoadResponse;
    return reply && reply->deepeningConversionValues ? reply->deepeningConversionValues->deepeningMaxEnergyCap : 0;
}

// The merge's result, shared by all callers of LoginProgress; it stays null until a merge settles
// or after ResetLoginProgress.
std::shared_ptr<DeepeningSaveData> kept;

}  // namespace

std::shared_ptr<DeepeningSaveData> DeepeningHelper::LoginProgress() { return kept; }
void DeepeningHelper::ResetLoginProgress() { kept.reset(); }

// Settles on one record in kept. With one side missing, the other is used without a server call;
// with both, the higher star counts and level win and only the differences are sent. Each path
// returns true, a failed save included, so the result does not tell whether the save worked.
engine::Task<bool> DeepeningHelper::CompareCloudAndLocalSavedData(std::shared_ptr<DeepeningSaveData> cloudData) {
    Crumb(Globals::CRASH_ACTION::START, "CompareCloudAndLocalSavedData");
    auto local = ReadLocal();
    // A server record without any level stars counts as no progress, but its energy count and
    // update time still carry over into the fresh record.
    if (!cloudData || cloudData->levelStarData.empty()) {
        clog::log("Deepening cloud data NULL!!");
        auto fresh = std::make_shared<DeepeningSaveData>();
        fresh->energyCount = cloudData ? cloudData->energyCount : EnergyCap();
        fresh->timeSinceLastUpdate = cloudData ? cloudData->timeSinceLastUpdate : 0;
        fresh->currentLevelID = "0";
        if (!local) {
            WriteLocal(*fresh);
            kept = fresh;
            Crumb(Globals::CRASH_ACTION::END, "CompareCloudAndLocalSavedData1");
            co_return true;
        }
        // Local progress exists, so the merge below runs against the empty record and each local
        // world and level counts as new.
        cloudData = fresh;
    } else if (!local) {
        kept = cloudData;
        Crumb(Globals::CRASH_ACTION::END, "CompareCloudAndLocalSavedData1");
        co_return true;
    }

    // Merged into a copy: cloudData must stay as the server sent it, since the comparisons below
    // read it and a failed save falls back to it.
    auto updated = std::make_shared<DeepeningSaveData>(*cloudData);
    DeepeningSaveData delta;
    std::int32_t sum = 0;
    bool changed = false;
    // Energy can be spent as well as gained, so any difference is sent, a lower local count
    // included; stars below count only when higher.
    if (local->energyCount != cloudData->energyCount) {
        delta.energyCount = local->energyCount;
        delta.totalTries = local->totalTries;
        delta.timeSinceLastUpdate = local->timeSinceLastUpdate;
        changed = true;
    }
    for (const auto& [world, entry] : local->worldData) {
        auto found = updated->worldData.find(world);
        if (found == updated->worldData.end()) {
            updated->worldData[world] = entry;
            delta.worldData[world] = entry;
            sum += entry.collectedStarCount;
            changed = true;
        } else if (entry.collectedStarCount > found->second.collectedStarCount) {
            // Only the gain goes into the sum, because the server's total already holds the rest:
            // 8 local stars against 5 stored add 3. The merged entry keeps the server's
            // rewardCollected, while the delta carries the whole local entry.
            sum += entry.collectedStarCount - found->second.collectedStarCount;
            found->second.collectedStarCount = entry.collectedStarCount;
            delta.worldData[world] = entry;
            changed = true;
        }
    }
    // Level stars are merged by the higher count but left out of sum; the total grows from the
    // world counts alone, so no star is added twice.
    for (const auto& [level, entry] : local->levelStarData) {
        auto found = updated->levelStarData.find(level);
        if (found == updated->levelStarData.end() || entry.collectedStarCount > found->second.collectedStarCount) {
            updated->levelStarData[level] = entry;
            delta.levelStarData[level] = entry;
            changed = true;
        }
    }
    updated->totalCollectedStars += sum;
    if (LevelNumber(local->currentLevelID) > LevelNumber(cloudData->currentLevelID)) {
        updated->currentLevelID = local->currentLevelID;
        delta.currentLevelID = local->currentLevelID;
        changed = true;
    }
    // The local file holds nothing newer, so the server call is skipped and the file stays where
    // it is.
    if (!changed) {
        kept = cloudData;
        Crumb(Globals::CRASH_ACTION::END, "CompareCloudAndLocalSavedData2");
        co_return true;
    }
    // kept is not touched until the reply arrives, so LoginProgress returns its earlier value
    // while this waits.
    auto reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod(
        "saveDeepeningPlayerProgress", platform::json::Json::parse(TW::Utils::JsonConvert::SerializeObject(delta)));
    if (reply) {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, so the merged record is
        // still kept.
        std::filesystem::remove(LocalFile(), ec);
        kept = updated;
    } else {
        clog::log("Cloud saving error!!", clog::LEVEL::LEVEL3);
        // The local file is left in place, so a later merge can send the same difference again;
        // until then the game works with the server's record.
        kept = cloudData;
    }
    Crumb(Globals::CRASH_ACTION::END, "CompareCloudAndLocalSavedData2");
    co_return true;
}
