// The counter and app-open posts. See HttpCounterStatsUtil.h.
#include "services/HttpCounterStatsUtil.h"

#include <exception>

#include "sdk/TWLogger.h"
#include "services/GlobalVariables.h"
#include "services/HeartBeatStat.h"

namespace TW {

bool HttpCounterStatsUtil::HttpPostCounterStatsAsync(const std::string& serializedCounterStats,
                                                     const std::string& /*statsServerUrl*/) {
    try {
        // The prefix counts as a part: "p,os|a|b" has two bars, so n is 3.
        auto parts = static_cast<std::int32_t>(
            std::count(serializedCounterStats.begin(), serializedCounterStats.end(), '|') + 1);
        // Made before the post, so a failed attempt uses up a sequence number as well.
        std::string heartbeat = HeartBeatStat::GenerateHeartBeatStat(parts, "counter");
        std::string body =
            http_->PostField(GlobalVariables::STATS_SERVER_URL(), "p", serializedCounterStats + "|" + heartbeat);
        if (StatsReplySucceeded(body)) return true;
        TWLogger::error("Stats", "Http Post Request for counter stats to Stats server failed");
        TWLogger::sendCrashLogs("Http Post Request to Stats server failed");
        return false;
    } catch (const std::exception&) {
        // An exception counts as a failed post, so the caller keeps its rows for another attempt.
        return false;
    }
}

// The result tells the caller what to put back in its queue, so null covers both success and
// nothing to send.
std::optional<std::vector<std::string>> HttpOpenStatsUtil::HttpPostOpenStats(
    const std::string& url, const std::vector<OpenStatRecord>& postValues, const std::string& serializedOpenStats) {
    std::string text = serializedOpenStats;
    std::vector<std::string> unsent;
    for (const auto& record : postValues) {
        text += record.o;
        // Only the records' texts are kept for the caller. The text passed in serializedOpenStats
        // is not handed back on failure.
        unsent.push_back(record.o);
    }
    if (text.empty()) return std::nullopt;
    try {
        std::string body = http_->PostField(url, "o", text);
        if (StatsReplySucceeded(body)) return std::nullopt;
        TWLogger::error("Stats", "requestFailed for uploading stats");
        TWLogger::sendCrashLogs("requestFailed for uploading stats");
        return unsent;
    } catch (const std::exception& error) {
        TWLogger::error("Stats", std::string("requestFailed for uploading open Stats ") + error.what());
        TWLogger::sendCrashLogs("requestFailed for uploading stats");
        // An exception gives the same result as a refusal by the server, so the caller handles
        // both alike.
        return unsent;
    }
}

}  // namespace TW
