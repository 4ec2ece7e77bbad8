// The statistics spool folder, "<persistent data>/statsDir": a counter file per group of five
// batches, "<session id>_counter_<key / 5>", that starts with the upload prefix of its creation
// and holds the batch texts appended as they are spooled (its whole content is a ready "p" value
// without its heartbeat row); and "open", the app-open texts appended with nothing between them.
// At creation it starts the pass over earlier sessions' files on a worker: the open file is
// uploaded first, then the spool files of the newest "MaxOldSessionCount" earlier sessions (5)
// newest first, while older sessions' files are deleted; sessions past "MaxAgeForOldSessionFiles"
// seconds (864000) are left on disk. Depends on services/HttpCounterStatsUtil.h,
// services/GlobalVariables.h, sdk/Utility.h, sdk/ConfigFile.h, sdk/TWLogger.h and the engine
// (data folder, clock, worker pool).
//
// Thread safety: any thread. Counter files are written by one spool pass at a time (the
// controller's flag); uploads and deletions may run beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/HttpCounterStatsUtil.h"

namespace TW {

class StatsFileHandler {
  public:
    // The upload prefix (pid + "," + os) at the moment a counter file is made.
    using PrefixSource = std::function<std::string()>;

    // Made on the first call (the folder, the posters, the session id; then the pass over earlier
    // sessions starts on a worker), the same instance later.
    static std::shared_ptr<StatsFileHandler> GetInstance(const std::string& sessionID,
                                                         std::shared_ptr<HttpCounterStatsUtil> httpCounterStatsUtil,
                                                         std::shared_ptr<HttpOpenStatsUtil> httpOpenStatsUtil,
                                                         PrefixSource prefix = {});
    static std::shared_ptr<StatsFileHandler> Current();
    static void Reset();

    StatsFileHandler(std::filesystem::path folder, std::string sessionId, std::shared_ptr<HttpCounterStatsUtil> counter,
                     std::shared_ptr<HttpOpenStatsUtil> open, PrefixSource prefix);

    // Empty when the engine had no data folder: then nothing is written.
    const std::filesystem::path& fileDirPath() const { return folder_; }
    std::filesystem::path openFilePath() const;

    // Appends a batch text to its group's counter file (an empty text writes nothing); returns
    // the file's path, or null when the write failed.
    std::optional<std::string> FlushCounterStatsToDisk(const std::string& serializedStats, const std::string& pid,
                                                       std::int32_t listIndex);
    bool FlushOpenStatsToDisk(const std::string& data);

    // The pass over earlier sessions, on a worker of the engine (not run without one).
    void ReadOrDeleteOldSessionFile(const std::string& sessionID, std::vector<std::string> statsFileList);
    // The pass itself, on the calling thread (the settings it needs read there too).
    void _readOrDeleteOldSessionFile(const std::string& sessionId, const std::vector<std::string>& statsFilePath);
    // Uploads whole files, type "open" or "counter": a file that was sent, and an empty or
    // unreadable one, is deleted; a failed one stays for a later start.
    void UploadData(const std::vector<std::string>& statsFilePathList, const std::string& type);

  private:
    struct OldSessionLimits {
        std::int64_t keep = 5;
        std::int64_t maxAgeSeconds = 864000;
    };
    static OldSessionLimits ReadOldSessionLimits();
    void PassOverOldSessions(const std::string& sessionId, const std::vector<std::string>& statsFilePath,
                             const OldSessionLimits& limits);

    std::filesystem::path folder_;
    std::string sessionId_;
    std::shared_ptr<HttpCounterStatsUtil> counter_;
    std::shared_ptr<HttpOpenStatsUtil> open_;
    PrefixSource prefix_;
};

}  // namespace TW
