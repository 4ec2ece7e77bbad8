// The statistics server's one exchange: a form-encoded POST of one field ("p" counter rows, "o"
// app-open records), whose reply counts as a success only when it is a JSON object with "success"
// true. Every post keeps the platform HTTP client's time limit. Depends on platform/http and
// platform/json.
//
// Thread safety: any thread; posts may run at once.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {
class HttpClient;
}

namespace TW {

// True only for a JSON object whose "success" is the boolean true; anything else, a body that is
// not JSON included, is false.
bool StatsReplySucceeded(std::string_view body);

class StatsHttp {
  public:
    StatsHttp();
    ~StatsHttp();
    StatsHttp(const StatsHttp&) = delete;
    StatsHttp& operator=(const StatsHttp&) = delete;

    // Blocks until the reply and returns its body; a transport failure or a status outside 2xx
    // throws std::runtime_error (whose text never holds the posted value).
    std::string PostField(const std::string& url, std::string_view field, std::string_view value);

  private:
    std::unique_ptr<platform::HttpClient> client_;
};

}  // namespace TW
