// The spool folder, its files and the pass over earlier sessions. See StatsFileHandler.h.
#include "services/StatsFileHandler.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "platform/Singleton.h"
#include "platform/Text.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"
#include "sdk/Utility.h"
#include "services/GlobalVariables.h"

namespace TW {

namespace {

// Spools statistics text to files in one folder and posts whole files to the statistics server,
// deleting each one that was accepted. Creating the shared handler also lists the folder and
// submits a job that sorts what earlier sessions left into upload, delete or leave alone. That job
// holds a weak reference, so it does nothing once the handler is gone. An empty folder path turns
// off both the writing and the start of the pass.
platform::Singleton<StatsFileHandler>& Holder() {
    static platform::Singleton<StatsFileHandler> holder("TW::StatsFileHandler");
    return holder;
}

// A settings lookup that throws counts as a missing entry, so the pass still runs with its default
// limits.
std::string Setting(const std::string& entry, const std::string& fallback) {
    try {
        return ConfigFile::getInstance().Value("TW_Stats", entry, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The whole text has to be the number: "12a", " 5", "+5", an empty text and a value too large for
// Int all give nullopt, while "-5" is accepted.
template <class Int>
std::optional<Int> WholeNumber(std::string_view text) {
    Int value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Epoch seconds on the scale of session stamps: the decimal text without its first two digits.
std::int64_t StampScale(std::int64_t seconds) {
    // For example 1712345678 becomes "12345678" and so 12345678. Below 100 no digit would be left
    // after the cut, hence the -1, which is lower than any stamp from zero up.
    std::string text = std::to_string(seconds);
    if (seconds < 100) return -1;
    return WholeNumber<std::int64_t>(std::string_view(text).substr(2)).value_or(-1);
}

}  // namespace

std::shared_ptr<StatsFileHandler> StatsFileHandler::GetInstance(
    const std::string& sessionID, std::shared_ptr<HttpCounterStatsUtil> httpCounterStatsUtil,
    std::shared_ptr<HttpOpenStatsUtil> httpOpenStatsUtil, PrefixSource prefix) {
    // Set inside the factory, so that just the call that creates the handler starts the pass. The
    // pass waits until getShared has returned because ReadOrDeleteOldSessionFile takes its weak
    // pointer from the holder, which cannot have the handler while the factory is still running.
    bool made = false;
    auto handler = Holder().getShared([&] {
        made = true;
        std::filesystem::path data = engine::Application::persistentDataPath();
        std::filesystem::path folder = data.empty() ? std::filesystem::path() : data / "statsDir";
        return std::make_shared<StatsFileHandler>(folder, sessionID, std::move(httpCounterStatsUtil),
                                                  std::move(httpOpenStatsUtil), std::move(prefix));
    });
    if (made && !handler->folder_.empty()) {
        if (!Utility::CreateDir(handler->folder_)) {
            TWLogger::error("Stats", "Unable to create the stats folder " + handler->folder_.string());
        } else if (auto files = Utility::GetAllFiles(handler->folder_)) {
            std::vector<std::string> paths;
            for (const auto& name : *files) paths.push_back((handler->folder_ / name).string());
            handler->ReadOrDeleteOldSessionFile(sessionID, std::move(paths));
        }
    }
    return handler;
}

std::shared_ptr<StatsFileHandler> StatsFileHandler::Current() { return Holder().current(); }

void StatsFileHandler::Reset() { Holder().reset(); }

StatsFileHandler::StatsFileHandler(std::filesystem::path folder, std::string sessionId,
                                   std::shared_ptr<HttpCounterStatsUtil> counter,
                                   std::shared_ptr<HttpOpenStatsUtil> open, PrefixSource prefix)
    : folder_(std::move(folder)),
      sessionId_(std::move(sessionId)),
      counter_(std::move(counter)),
      open_(std::move(open)),
      prefix_(std::move(prefix)) {}

std::filesystem::path StatsFileHandler::openFilePath() const {
    return folder_.empty() ? std::filesystem::path() : folder_ / "open";
}

std::optional<std::string> StatsFileHandler::FlushCounterStatsToDisk(const std::string& serializedStats,
                                                                     const std::string& /*pid*/,
                                                                     std::int32_t listIndex) {
    if (folder_.empty()) return std::nullopt;
    // Integer division forms the groups: list indexes 0 to 4 go to "_counter_0", 5 to 9 to
    // "_counter_1".
    std::filesystem::path path = folder_ / (sessionId_ + "_counter_" + std::to_string(listIndex / 5));
    // Returning before the append keeps an empty batch from creating a file that holds just the
    // prefix. The path returned here therefore does not prove that the file exists.
    if (serializedStats.empty()) return path.string();
    // The prefix belongs once at the head of the file, so it is added only while the file does not
    // exist yet. An unset prefix source adds nothing; calling it would throw.
    std::string text = Utility::FileExists(path) ? serializedStats : (prefix_ ? prefix_() : "") + serializedStats;
    if (!Utility::AppendDataToFile(path, text)) return std::nullopt;
    return path.string();
}

bool StatsFileHandler::FlushOpenStatsToDisk(const std::string& data) {
    if (folder_.empty()) return false;
    return Utility::AppendDataToFile(openFilePath(), data);
}

void StatsFileHandler::ReadOrDeleteOldSessionFile(const std::string& sessionID,
                                                  std::vector<std::string> statsFileList) {
    // Without an engine there is no worker to run the job, and the old files stay as they are.
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    // The settings are read here, on the posting thread: the settings object may be replaced or
    // dropped while the job runs, and a reference to it taken on the worker would dangle.
    const OldSessionLimits limits = ReadOldSessionLimits();
    // A weak pointer lets Reset drop the handler while the job is still queued. It comes from the
    // holder, so the job works on the shared handler, which need not be the object this was called
    // on.
    std::weak_ptr<StatsFileHandler> weak = Holder().current();
    engine->SubmitJob([weak, sessionID, limits, files = std::move(statsFileList)](bool cancelled) {
        if (cancelled) return;
        if (auto self = weak.lock()) self->PassOverOldSessions(sessionID, files, limits);
    });
}

StatsFileHandler::OldSessionLimits StatsFileHandler::ReadOldSessionLimits() {
    OldSessionLimits limits;
    // Parsing as 16 bits bounds the count: "40000" does not fit and falls back to 5. A negative
    // count such as "-3" becomes 0, which keeps no earlier session for upload.
    limits.keep = std::max<std::int64_t>(WholeNumber<std::int16_t>(Setting("MaxOldSessionCount", "5")).value_or(5), 0);
    limits.maxAgeSeconds = WholeNumber<std::int64_t>(Setting("MaxAgeForOldSessionFiles", "864000")).value_or(864000);
    return limits;
}

void StatsFileHandler::_readOrDeleteOldSessionFile(const std::string& sessionId,
                                                   const std::vector<std::string>& statsFilePath) {
    PassOverOldSessions(sessionId, statsFilePath, ReadOldSessionLimits());
}

void StatsFileHandler::PassOverOldSessions(const std::string& sessionId, const std::vector<std::string>& statsFilePath,
                                           const OldSessionLimits& limits) {
    const std::int64_t keep = limits.keep;
    const std::int64_t maxAge = limits.maxAgeSeconds;

    // The open file has a fixed name and is handled apart from the list, so it is tried even when
    // no counter file qualifies.
    if (!folder_.empty()) UploadData({openFilePath().string()}, "open");

    // The part of the session id before the first '_' is its stamp. If that is not a number, -1
    // stands in and matches no stamp from zero up.
    std::int64_t current = WholeNumber<std::int64_t>(platform::Split(sessionId, '_').front()).value_or(-1);
    std::int64_t nowSeconds = engine::Time::UtcNowMilliseconds() / 1000;
    // With the time at 1712345678 and an age of 864000, the limit is 1711481678 and the cutoff
    // 11481678. An age longer than the clock's own value gives StampScale(0), which is -1, so no
    // stamp from zero up counts as too old.
    std::int64_t cutoff = StampScale(maxAge > nowSeconds ? 0 : nowSeconds - maxAge);

    // The descending key order is what makes the counting loop below meet the newest sessions
    // first.
    std::map<std::int64_t, std::vector<std::string>, std::greater<>> sessions;
    for (const auto& path : statsFilePath) {
        std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        std::vector<std::string> parts = platform::Split(name, '_');
        // A spool name has four parts when the session id itself holds one '_', as in
        // "12345678_x_counter_0". Other names, "open" among them, are passed over and stay on
        // disk.
        if (parts.size() != 4) continue;
        auto stamp = WholeNumber<std::int64_t>(parts[0]);
        if (!stamp) {
            TWLogger::error("Stats", "Error while reading old stats files " + std::string("not a session stamp"));
            continue;
        }
        // The running session's files may still be appended to, so they are left out. Files at or
        // before the cutoff are neither uploaded nor deleted.
        if (*stamp == current || *stamp <= cutoff) continue;
        sessions[*stamp].push_back(path);
    }
    if (sessions.empty()) return;

    std::vector<std::string> upload;
    std::int64_t index = 0;
    for (auto& [stamp, files] : sessions) {
        // Sorting the paths makes the upload order within a session independent of the order of
        // the folder listing.
        std::sort(files.begin(), files.end());
        // With seven sessions and a limit of 5, the five newest are queued for upload and the two
        // oldest are deleted without being sent. A limit of 0 deletes them all.
        if (index++ < keep) {
            upload.insert(upload.end(), files.begin(), files.end());
        } else {
            for (const auto& file : files) Utility::DeleteFile(file);
        }
    }
    UploadData(upload, "counter");
}

void StatsFileHandler::UploadData(const std::vector<std::string>& statsFilePathList, const std::string& type) {
    // Without a server address nothing is deleted either, so the files remain for a later start.
    if (GlobalVariables::STATS_SERVER_URL().empty() || statsFilePathList.empty()) return;
    for (const auto& path : statsFilePathList) {
        // The try block is inside the loop so that a post that throws costs only its own file:
        // that file is kept and the next one is still tried.
        try {
            if (!Utility::FileExists(path)) continue;
            std::optional<std::string> content = Utility::ReadWholeFile(path);
            if (!content || content->empty()) {
                Utility::DeleteFile(path);
                continue;
            }
            bool sent = false;
            if (type == "open") {
                // The open poster reports the other way round from the counter poster: a result
                // without a value means the text was sent.
                sent = !open_->HttpPostOpenStats(GlobalVariables::STATS_SERVER_URL(), {}, *content).has_value();
            } else if (type == "counter") {
                sent = counter_->HttpPostCounterStatsAsync(*content, GlobalVariables::STATS_SERVER_URL());
            }
            if (sent) Utility::DeleteFile(path);
        } catch (const std::exception& error) {
            TWLogger::error("Stats", std::string("Error while uploading stats file: ") + error.what());
        }
    }
}

}  // namespace TW
