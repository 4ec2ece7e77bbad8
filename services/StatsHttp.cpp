// The form post and its reply. See StatsHttp.h.
#include "services/StatsHttp.h"

#include "platform/http/FormEncoding.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"

namespace TW {

namespace {
// Posts one form field to the statistics server and judges the answer in two separate steps.
// PostField throws unless a good status arrives and otherwise returns the body, and
// StatsReplySucceeded decides from such a body whether the server accepted the data.
struct StatsReply {
    bool success = false;
};
BRINZEL_JSON_RECORD(StatsReply, success)

constexpr platform::json::ReadOptions kReplyOptions{platform::json::KeyMatch::Exact, platform::json::Types::Peer};
}  // namespace

bool StatsReplySucceeded(std::string_view body) {
    auto reply = platform::json::fromText<StatsReply>(body, kReplyOptions);
    // A body that cannot be read gives no reply, and success starts as false, so a missing field
    // never counts as accepted.
    return reply && reply->success;
}

StatsHttp::StatsHttp() : client_(std::make_unique<platform::HttpClient>()) {}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the
// complete type to delete it.
StatsHttp::~StatsHttp() = default;

std::string StatsHttp::PostField(const std::string& url, std::string_view field, std::string_view value) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.body = platform::FormEncode(field, value);
    platform::HttpResponse response = client_->send(request);
    if (!response.replied())
        throw std::runtime_error(std::string("stats post failed: ") + platform::toString(response.failure) + " " +
                                 response.error);
    if (!response.ok()) throw std::runtime_error("stats post failed with status " + std::to_string(response.status));
    return response.body;
}

}  // namespace TW
