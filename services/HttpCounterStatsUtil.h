// The two statistics posts: counter rows ("p", closed by a heartbeat row) and app-open records
// ("o"). Both block their thread until the reply. Depends on services/StatsHttp.h,
// services/HeartBeatStat.h, services/GlobalVariables.h and sdk/TWLogger.h.
//
// Thread safety: any thread.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/StatsHttp.h"

namespace TW {

// One waiting app-open record as it is handed to the post: its "o" text and the record version
// "nv" (only "o" is ever sent).
struct OpenStatRecord {
    std::string o;
    std::string nv = "2";
    bool operator==(const OpenStatRecord&) const = default;
};

class HttpCounterStatsUtil {
  public:
    explicit HttpCounterStatsUtil(std::shared_ptr<StatsHttp> http) : http_(std::move(http)) {}

    // Posts text + "|" + a heartbeat row of n = the number of "|"-separated parts of text (the
    // heartbeat counters rise on every attempt) to STATS_SERVER_URL; the second argument is not
    // used. True only when the server answered "success": true.
    bool HttpPostCounterStatsAsync(const std::string& serializedCounterStats, const std::string& statsServerUrl);

  private:
    std::shared_ptr<StatsHttp> http_;
};

class HttpOpenStatsUtil {
  public:
    explicit HttpOpenStatsUtil(std::shared_ptr<StatsHttp> http) : http_(std::move(http)) {}

    // Posts serializedOpenStats followed by the records' "o" texts, with nothing between them, to
    // url. Null when it succeeded or there was nothing to send; otherwise the records' texts that
    // were not sent (empty when none were given).
    std::optional<std::vector<std::string>> HttpPostOpenStats(const std::string& url,
                                                              const std::vector<OpenStatRecord>& postValues,
                                                              const std::string& serializedOpenStats);

  private:
    std::shared_ptr<StatsHttp> http_;
};

}  // namespace TW
