// The form post and its reply. See StatsHttp.h.
#include "services/StatsHttp.h"

#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"

namespace TW {

namespace {
struct StatsReply {
    bool success = false;
};
BRINZEL_JSON_RECORD(StatsReply, success)

constexpr platform::json::ReadOptions kReplyOptions{platform::json::KeyMatch::Exact, platform::json::Types::Peer};
}  // namespace

std::string FormEncode(std::string_view field, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(field);
    out += '=';
    out.reserve(out.size() + value.size() + value.size() / 4);
    for (unsigned char c : value) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

bool StatsReplySucceeded(std::string_view body) {
    auto reply = platform::json::fromText<StatsReply>(body, kReplyOptions);
    return reply && reply->success;
}

StatsHttp::StatsHttp() : client_(std::make_unique<platform::HttpClient>()) {}

StatsHttp::~StatsHttp() = default;

std::string StatsHttp::PostField(const std::string& url, std::string_view field, std::string_view value) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.body = FormEncode(field, value);
    platform::HttpResponse response = client_->send(request);
    if (!response.replied())
        throw std::runtime_error(std::string("stats post failed: ") + platform::toString(response.failure) + " " +
                                 response.error);
    if (!response.ok()) throw std::runtime_error("stats post failed with status " + std::to_string(response.status));
    return response.body;
}

}  // namespace TW
