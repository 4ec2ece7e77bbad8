// The backend HTTP transport: JSON and multipart posts and the translation of their failures. See
// HttpUtils.h.
#include "sdk/HttpUtils.h"

#include <charconv>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/Time.h"
#include "platform/Singleton.h"
#include "platform/http/MultipartForm.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ApiError.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/ConfigFile.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

constexpr const char* kModule = "BremUtils";

platform::Singleton<HttpUtils>& Instance() {
    static platform::Singleton<HttpUtils> instance("TW::HttpUtils");
    return instance;
}

// "TW_Brem"/"RequestTimeoutMs"; the upper bound when absent, unreadable or out of range.
std::chrono::milliseconds ReadTimeoutSetting() {
    std::string text;
    try {
        text = ConfigFile::getInstance().Value("TW_Brem", "RequestTimeoutMs",
                                               std::to_string(HttpUtils::kMaxRequestTimeout.count()));
    } catch (const std::exception&) {
        return HttpUtils::kMaxRequestTimeout;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0 ||
        value > HttpUtils::kMaxRequestTimeout.count()) {
        TWLogger::error(kModule,
                        "TW_Brem.RequestTimeoutMs is not a number of milliseconds from 1 to 100000; using "
                        "100000");
        return HttpUtils::kMaxRequestTimeout;
    }
    return std::chrono::milliseconds(value);
}

std::int64_t LocalOffsetSeconds(std::int64_t utcMilliseconds) {
    std::time_t seconds = static_cast<std::time_t>(utcMilliseconds / 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return 0;
    return local.tm_gmtoff;
}

// The text of a form field's value: strings without quotes, True/False, null as nothing, numbers
// as written, objects and arrays as indented JSON.
std::string FieldText(const platform::json::Json& value) {
    using Json = platform::json::Json;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "";
    if (value.is_structured()) return value.dump(2, ' ', false, Json::error_handler_t::replace);
    return value.dump();
}

std::string StatusMessage(int status) {
    return "The remote server returned an error: (" + std::to_string(status) + ").";
}

// Makes the backend's error record of a server error body: the body must be a JSON object.
std::shared_ptr<ApiError> ReadErrorBody(const std::string& body) {
    platform::json::Json parsed = Utils::JsonConvert::DeserializeObject(body);
    if (!parsed.is_object()) throw TWException("The error body is not a JSON object");
    auto record = platform::json::fromJson<ApiError>(parsed, Utils::JsonConvert::kReadOptions);
    if (!record) throw TWException("Unable to read the error body: " + Utils::JsonConvert::DescribeError(record));
    return std::make_shared<ApiError>(std::move(record).value());
}

}  // namespace

HttpUtils::HttpUtils(std::chrono::milliseconds timeout)
    : timeout_(timeout), client_([&] {
          platform::HttpSettings settings;
          settings.timeoutBound = timeout;
          return settings;
      }()) {}

HttpUtils& HttpUtils::GetInstance() {
    return Instance().get([] { return std::shared_ptr<HttpUtils>(new HttpUtils(ReadTimeoutSetting())); });
}

void HttpUtils::Reset() { Instance().reset(); }

std::string HttpUtils::BoundaryFor(std::int64_t utcMilliseconds, std::int64_t localOffsetSeconds) {
    // 0001-01-01 to 1970-01-01 in 100-nanosecond ticks.
    constexpr std::int64_t kEpochTicks = 621355968000000000LL;
    std::int64_t ticks = (utcMilliseconds + localOffsetSeconds * 1000) * 10000 + kEpochTicks;
    std::ostringstream hex;
    hex << std::hex << ticks;
    return "---------------_" + hex.str();
}

std::optional<std::string> HttpUtils::ReadFully(std::istream& stream) {
    std::string bytes;
    char block[2048];
    for (;;) {
        stream.read(block, sizeof block);
        std::streamsize got = stream.gcount();
        if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
        if (stream.bad()) {
            std::cout << "ReadFully: reading the stream failed" << std::endl;
            return std::nullopt;
        }
        if (got == 0 || stream.eof()) break;
    }
    return bytes;
}

std::string HttpUtils::send(const platform::HttpRequest& request) {
    platform::HttpResponse reply = client_.send(request);
    // A request the client refuses to send (bad URL, a header with a line break) is no HTTP failure.
    if (reply.failure == platform::HttpFailure::InvalidRequest) throw std::invalid_argument(reply.error);
    if (!reply.replied()) throw WebException(reply.failure, reply.error);
    if (!reply.ok())
        throw WebException(platform::HttpFailure::None, StatusMessage(reply.status), reply.status,
                           std::move(reply.body));
    TWLogger::debug(kModule, "received response->");
    return std::move(reply.body);
}

std::string HttpUtils::sendJsonPost(const std::string& url, const std::string& data) {
    TWLogger::debug(kModule, "url->" + url);
    platform::HttpRequest request = platform::HttpRequest::postJson(url, data);
    request.timeout = timeout_;
    TWLogger::debug(kModule, "request timeout->" + std::to_string(timeout_.count()));
    TWLogger::debug(kModule, "Streamwriter finished->");
    return send(request);
}

std::string HttpUtils::sendFilePost(const std::string& url, const std::string& data,
                                    const std::vector<FormFileData>& files) {
    std::int64_t now = engine::Time::UtcNowMilliseconds();
    platform::MultipartForm form(BoundaryFor(now, LocalOffsetSeconds(now)));

    platform::json::Json fields = Utils::JsonConvert::DeserializeObject(data);
    if (!fields.is_object()) throw std::runtime_error("The form data is not a JSON object");
    for (auto it = fields.begin(); it != fields.end(); ++it) form.addField(it.key(), FieldText(it.value()));

    for (const auto& file : files) {
        std::ifstream in(file.fileName, std::ios::binary);
        if (!in) throw std::runtime_error("Could not open the form file " + file.fileName);
        std::optional<std::string> content = ReadFully(in);
        if (!content) throw std::runtime_error("Could not read the form file " + file.fileName);
        form.addFile(file.paramName, file.fileName, file.mime, std::move(*content));
    }
    auto body = form.body();
    if (!body) throw std::runtime_error("The form cannot be sent: " + body.error());

    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.push_back({"Content-Type", form.contentType()});
    request.body = std::move(body).value();
    request.chunked = true;
    request.timeout = timeout_;
    return send(request);
}

std::string HttpUtils::sendPostRequest(const std::string& url, const std::string& data, const FormFiles& files) {
    const std::string prefix = "At HttpUtils : Post request to url " + url;
    try {
        if (files && !files->empty()) return sendFilePost(url, data, *files);
        return sendJsonPost(url, data);
    } catch (const WebException& error) {
        // A refused connection and one the peer closed are the client's own connection failures;
        // whatever the real cause, callers see the one fixed record.
        if (error.failure() == platform::HttpFailure::ConnectFailed ||
            error.failure() == platform::HttpFailure::ConnectionDropped) {
            throw TWException(prefix + " Failed WebException :" + error.what(), std::current_exception(),
                              std::make_shared<ApiError>(ApiErrorCode::ConnectionError, "connection Failure", 404));
        }
        std::shared_ptr<ApiError> apiError;
        std::string detail = error.what();
        if (error.body()) {
            // The error record is read from the reply as sent; the texts that reach logs and crash
            // reports show it masked, as logged success replies are (an error reply may echo a token).
            detail = BremSerializationUtil::MaskCredentials(*error.body());
            try {
                apiError = ReadErrorBody(*error.body());
                TWLogger::error(kModule, "Error occured, data  " + detail);
            } catch (const std::exception& failure) {
                TWLogger::error(kModule, failure.what());
            }
        } else {
            TWLogger::error(kModule, std::string("Error occured, data  ") + error.what());
        }
        throw TWException(prefix + " Failed WebException :" + detail, std::current_exception(), std::move(apiError));
    } catch (const std::exception&) {
        throw TWException(prefix + " Failed Unknown Excpetion :", std::current_exception());
    }
}

}  // namespace TW
