// The stand-in statistics server: one form-encoded POST route (by default "/stats", the path of
// the settings' "TW_Stats"/"CurrentServerDetails") taking "p", counter rows after their upload
// prefix and closed by a heartbeat row, and "o", app-open records. A "p" whose prefix is not
// "<pid>,<os>", whose last row is not a heartbeat row of thirteen fields, or whose heartbeat n is
// not the number of parts before it, is refused with 400 {"success": false}; otherwise the answer
// is {"success": true}. Failures (false, 500, a dropped connection) are scripted through
// DevServer::script on the same path. Every accepted post is kept for tests and logged with its
// row count. Depends on tools/devserver/DevServer.h.
//
// Thread safety: the record may be read from any thread; the route runs on the server's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/devserver/DevServer.h"

namespace devserver {

struct StatsPost {
    std::string field;  // "p" or "o"
    std::string value;  // as decoded
    // "p" only: the prefix, the rows between it and the heartbeat row, and the heartbeat row.
    std::string prefix;
    std::vector<std::string> rows;
    std::string heartbeat;
};

class StatsRoutes {
  public:
    using Log = std::function<void(const std::string&)>;
    // The standard output, which `make run` keeps in build/devserver.log.
    static Log PrintLine();

    StatsRoutes(DevServer& server, std::string path = "/stats", Log log = PrintLine());

    // The path of an upload URL ("http://127.0.0.1:18080/stats" gives "/stats"); "/stats" when it
    // has none.
    static std::string PathOf(const std::string& url);
    // The same for the upload URL of a settings file; "/stats" when it names none.
    static std::string PathFromSettings(const std::string& settingsFile);

    const std::string& path() const { return path_; }
    std::vector<StatsPost> posts() const;
    // Every counter row of the accepted "p" posts, in arrival order (heartbeat rows left out).
    std::vector<std::string> rows() const;
    // Until count posts were accepted; false when the timeout passed first.
    bool waitForPosts(std::size_t count, std::chrono::milliseconds timeout) const;
    void clear();

    struct Record;

  private:
    std::string path_;
    // Shared with the route, which may outlive this object on the server's thread.
    std::shared_ptr<Record> record_;
};

}  // namespace devserver
