// The backend HTTP transport against the stand-in server over loopback: the exact bytes of JSON
// and multipart posts, the choice between them, and the translation of every kind of failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "BackendTestSupport.h"
#include "sdk/ApiError.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/HttpUtils.h"
#include "sdk/TWException.h"

namespace {

using devserver::RecordedRequest;
using devserver::Reply;
using TW::ApiError;
using TW::ApiErrorCode;
using TW::FormFileData;
using TW::HttpUtils;
using TW::TWException;
using TW::WebException;

// Posts to a local server and compares what arrived, byte for byte, with what was asked for, then
// checks how failures come back. A successful post returns the reply body; a failed one throws a
// TWException whose text starts with the target address, whose inner exception keeps the cause,
// and which may carry an error record. The fixture's server records requests and plays scripted
// replies, and the helpers turn a failed post or a single recorded request into a value to
// inspect. The client is a shared instance, so a test that changes the settings between cases
// resets it first.
class HttpUtilsTest : public sdktest::BackendTest {
  protected:
    HttpUtilsTest() {
        server.route("POST", "/echo", [](const RecordedRequest&) { return Reply::json({{"ok", true}}); });
    }

    std::string prefix(const std::string& target) { return "At HttpUtils : Post request to url " + target; }

    // The failure of a post that must fail.
    TWException postFailure(const std::string& target, const std::string& data = "{}",
                            const TW::FormFiles& files = nullptr) {
        // Only a TWException is caught, so a failure that escaped untranslated would fail the test
        // by itself. If the post succeeds, the failure is recorded and an empty exception
        // returned, so the caller still has something to inspect.
        try {
            HttpUtils::GetInstance().sendPostRequest(target, data, files);
        } catch (const TWException& error) {
            return error;
        }
        ADD_FAILURE() << "the post to " << target << " succeeded";
        return TWException();
    }

    static TW::FormFiles Files(std::vector<FormFileData> files) {
        return std::make_shared<const std::vector<FormFileData>>(std::move(files));
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        auto path = dataDir() / name;
        sdktest::WriteBytes(path, bytes);
        return path.string();
    }

    // The size check does not stop the test, so an empty recording gives a blank request instead
    // of a read past the end.
    RecordedRequest onlyRequest() {
        auto recorded = server.requests();
        EXPECT_EQ(recorded.size(), 1u);
        return recorded.empty() ? RecordedRequest{} : recorded.front();
    }
};

// The inner failure of a transport exception, as the HTTP client reported it.
std::optional<WebException> InnerWebException(const TWException& error) {
    // Rethrowing an empty exception pointer is undefined behaviour, so the absence of an inner
    // failure is settled first.
    if (!error.inner()) return std::nullopt;
    try {
        std::rethrow_exception(error.inner());
    } catch (const WebException& web) {
        return web;
    } catch (...) {
    }
    return std::nullopt;
}

TEST_F(HttpUtilsTest, JsonPostSendsTheUtf8TextUnchangedWithItsByteLength) {
    // Names outside ASCII reach the backend as they are, never as "?".
    const std::string data = R"({"username":"Zoë Ångström","city":"Café 日本"})";
    EXPECT_EQ(HttpUtils::GetInstance().sendPostRequest(url("/echo"), data), R"({"ok":true})");

    RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/echo");
    EXPECT_EQ(request.body, data);
    EXPECT_FALSE(request.chunked);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The length counts bytes, not characters: "ë" alone takes two bytes in UTF-8, so a character
    // count would cut the body short.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(data.size()));
    EXPECT_EQ(request.header("Transfer-Encoding"), std::nullopt);

    for (const std::string& line : {"[DEBUG]: [TWSDK/BremUtils]: url->" + url("/echo"),
                                    std::string("[DEBUG]: [TWSDK/BremUtils]: request timeout->3000"),
                                    std::string("[DEBUG]: [TWSDK/BremUtils]: Streamwriter finished->"),
                                    std::string("[DEBUG]: [TWSDK/BremUtils]: received response->")})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(HttpUtilsTest, OnlyAListWithFilesMakesAForm) {
    const std::string file = writeFile("one.txt", "x");
    struct Case {
        const char* name;
        TW::FormFiles files;
        bool form;
    };
    for (const Case& c : {Case{"null", nullptr, false}, Case{"empty", Files({}), false},
                          Case{"one file", Files({FormFileData("f", file, "text/plain")}), true}}) {
        // onlyRequest expects exactly one recorded request, so those of the previous case must go
        // first.
        server.clearRequests();
        HttpUtils::GetInstance().sendPostRequest(url("/echo"), "{}", c.files);
        RecordedRequest request = onlyRequest();
        // rfind with position 0 looks only at the start of the text, which makes this a prefix
        // test; a missing header counts as no form.
        EXPECT_EQ(request.header("Content-Type").value_or("").rfind("multipart/form-data; boundary=", 0) == 0, c.form)
            << c.name;
        EXPECT_EQ(request.chunked, c.form) << c.name;
        if (!c.form) {
            EXPECT_EQ(request.body, "{}") << c.name;
        }
    }
}

TEST_F(HttpUtilsTest, FormCarriesEachMemberInOrderThenEachFileChunked) {
    // Larger than one 2048-byte read block, with bytes that are not text.
    std::string picture;
    // The pattern runs through all 256 byte values, zero and line ends included. With 2048-byte
    // blocks the 5000 bytes are read as 2048, 2048 and 904, so a short last block is covered too.
    for (int i = 0; i < 5000; ++i) picture += static_cast<char>(i % 256);
    const std::string pictureFile = writeFile("shot.png", picture);
    const std::string noteFile = writeFile("note.txt", "frames");
    const std::string data =
        R"({"method":"checksumFailLogFrames","name":"Zoë","count":3,"ratio":1.5,"on":true,"off":false,)"
        R"("none":null,"payload":{"a":[1,2]}})";

    HttpUtils::GetInstance().sendPostRequest(
        url("/echo"), data,
        Files({FormFileData("frames", pictureFile, "image/png"), FormFileData("log", noteFile, "text/plain")}));

    RecordedRequest request = onlyRequest();
    std::string contentType = request.header("Content-Type").value_or("");
    const std::string lead = "multipart/form-data; boundary=";
    ASSERT_EQ(contentType.rfind(lead, 0), 0u) << contentType;
    std::string boundary = contentType.substr(lead.size());
    ASSERT_EQ(boundary.rfind("---------------_", 0), 0u);
    // The fixed lead is 16 characters long, fifteen dashes and an underscore, so the search for
    // anything but lower-case hex digits starts at index 16.
    EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef", 16), std::string::npos) << boundary;
    EXPECT_TRUE(request.chunked);
    // A chunked body is sent without its length being declared, so the two headers exclude each
    // other.
    EXPECT_EQ(request.header("Content-Length"), std::nullopt);

    // The separator starts with a line break even before the first part, so the body as a whole
    // begins with one.
    const std::string sep = "\r\n--" + boundary + "\r\n";
    auto field = [&](const std::string& name, const std::string& value) {
        return sep + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value;
    };
    auto part = [&](const std::string& name, const std::string& file, const std::string& mime,
                    const std::string& bytes) {
        // The file name in the part is the full path handed to FormFileData, not just its last
        // component.
        return sep + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file +
               "\"\r\nContent-Type: " + mime + "\r\n\r\n" + bytes;
    };
    // Values are written as text, not as JSON: true becomes True, null becomes an empty value, and
    // a nested object is printed with an indent of two spaces. The members keep the order of the
    // data, the files follow them, and the closing boundary has two extra dashes.
    const std::string expected = field("method", "checksumFailLogFrames") + field("name", "Zoë") + field("count", "3") +
                                 field("ratio", "1.5") + field("on", "True") + field("off", "False") +
                                 field("none", "") + field("payload", "{\n  \"a\": [\n    1,\n    2\n  ]\n}") +
                                 part("frames", pictureFile, "image/png", picture) +
                                 part("log", noteFile, "text/plain", "frames") + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(request.body, expected);
}

TEST_F(HttpUtilsTest, BoundaryIsTheLocalTimeInTicksSinceYearOneInHex) {
    struct Case {
        std::int64_t utcMs;
        std::int64_t offsetSeconds;
        const char* boundary;
    };
    // A tick is 100 ns, so each millisecond adds 10000. The first case is the Unix epoch,
    // 621355968000000000 ticks, or 89f7ff5f7b58000 in hex. The others share one moment and differ
    // only in their offsets, +1 h and -5 h; their boundaries lie 216000000000 ticks apart, which
    // is exactly six hours.
    for (const Case& c :
         {Case{0, 0, "---------------_89f7ff5f7b58000"}, Case{1704067200000, 3600, "---------------_8dc0a64fac52800"},
          Case{1704067200000, -5 * 3600, "---------------_8dc0a32b02ab800"}})
        EXPECT_EQ(HttpUtils::BoundaryFor(c.utcMs, c.offsetSeconds), c.boundary) << c.utcMs << " " << c.offsetSeconds;
}

TEST_F(HttpUtilsTest, ServerErrorsCarryTheBodyAndAnErrorRecordOnlyForJsonObjects) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string contentType;
        // Empty when the reply must not produce an error record.
        std::optional<ApiError> apiError;
        std::string logged;  // a line the transport must have written
    };
    const std::string notAllowed = R"({"errorCode": 2, "errorMessage": "x", "httpCode": 401})";
    // The marker token lets the loop below search every log line for a leak.
    const std::string echoed = R"({"errorCode": 2, "errorMessage": "x", "httpCode": 401, "accessToken": "tok-77f3"})";
    // The record is filled from the body and not from the HTTP status: a 400 reply with only
    // errorCode 1 gives Bad_Params with an empty message and code 0. A body that is not an object,
    // or has a code of the wrong type, gives no record at all, but the post still fails and the
    // reason is logged.
    const std::vector<Case> cases = {
        {"401 with an error record", 401, notAllowed, "application/json", ApiError(ApiErrorCode::Not_allowed, "x", 401),
         "[ERROR]: [TWSDK/BremUtils]: Error occured, data  " + TW::BremSerializationUtil::MaskCredentials(notAllowed)},
        {"an error record echoing a token", 401, echoed, "application/json",
         ApiError(ApiErrorCode::Not_allowed, "x", 401),
         R"(Error occured, data  {"errorCode":2,"errorMessage":"x","httpCode":401,"accessToken":"****"})"},
        {"500 with plain text", 500, "Internal trouble", "text/plain", std::nullopt,
         "[ERROR]: [TWSDK/BremUtils]: Unable to read JSON"},
        {"members missing", 400, R"({"errorCode": 1})", "application/json", ApiError(ApiErrorCode::Bad_Params, "", 0),
         "Error occured, data  "},
        {"an array", 400, "[1,2]", "application/json", std::nullopt, "The error body is not a JSON object"},
        {"a code of the wrong type", 400, R"({"errorCode": "two", "errorMessage": "x"})", "application/json",
         std::nullopt, "Unable to read the error body"},
        {"empty body", 502, "", "text/plain", std::nullopt, "[ERROR]: [TWSDK/BremUtils]: Unable to read JSON"},
    };
    for (const Case& c : cases) {
        // Without this, a line from an earlier case could satisfy the log check of this one.
        log().Clear();
        Reply reply = Reply::text(c.body, c.status);
        reply.contentType = c.contentType;
        server.script("/fail", reply);
        TWException error = postFailure(url("/fail"));
        // The text shows the reply as logs show replies; the inner exception keeps it as sent.
        EXPECT_EQ(error.what(),
                  prefix(url("/fail")) + " Failed WebException :" + TW::BremSerializationUtil::MaskCredentials(c.body))
            << c.name;
        for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("tok-77f3"), std::string::npos) << line.text;
        if (c.apiError) {
            ASSERT_NE(error.apiError(), nullptr) << c.name;
            EXPECT_EQ(*error.apiError(), *c.apiError) << c.name;
        } else {
            EXPECT_EQ(error.apiError(), nullptr) << c.name;
        }
        auto inner = InnerWebException(error);
        ASSERT_TRUE(inner) << c.name;
        EXPECT_EQ(inner->status(), c.status) << c.name;
        // Code that reads the inner exception gets the unmasked body, so it must mask that text
        // itself before logging it.
        EXPECT_EQ(inner->body(), c.body) << c.name;
        EXPECT_TRUE(logged(c.logged)) << c.name << ": no line holding " << c.logged;
    }
}

TEST_F(HttpUtilsTest, RefusedAndDroppedConnectionsAreConnectionErrors) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/login";
    Reply drop;
    drop.dropConnection = true;
    server.script("/drop", drop);
    // One target has no listener and the other accepts the request and then drops the connection;
    // both must be reported alike.
    for (const std::string& target : {closed, url("/drop")}) {
        TWException error = postFailure(target);
        // Only the lead is compared, because the rest is the HTTP client's own description of the
        // failure.
        EXPECT_EQ(std::string(error.what()).rfind(prefix(target) + " Failed WebException :", 0), 0u) << error.what();
        ASSERT_NE(error.apiError(), nullptr) << target;
        // The 404 here is a fixed value of the record: no HTTP reply was received in either case.
        EXPECT_EQ(*error.apiError(), ApiError(ApiErrorCode::ConnectionError, "connection Failure", 404));
        EXPECT_TRUE(InnerWebException(error)) << target;
    }
}

TEST_F(HttpUtilsTest, TimeoutIsAnHttpFailureWithoutErrorRecord) {
    // The limit is given in milliseconds as text; 300 ms is far below the 5 s the server waits
    // before it replies.
    UseBackend(server.baseUrl(), "300");
    Reply slow = Reply::text("{}");
    slow.delay = std::chrono::seconds(5);
    server.script("/slow", slow);
    auto started = std::chrono::steady_clock::now();
    TWException error = postFailure(url("/slow"));
    // Measured in real time. Ending in under 4 s shows that the post gave up and did not sit out
    // the 5 s delay.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    // Unlike a refused or dropped connection, a time-out gets no ConnectionError record, so
    // callers have to look at the inner failure to recognise it.
    EXPECT_EQ(error.apiError(), nullptr);
    auto inner = InnerWebException(error);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->failure(), platform::HttpFailure::Timeout);
    EXPECT_EQ(error.what(), prefix(url("/slow")) + " Failed WebException :" + inner->what());
    EXPECT_TRUE(logged(std::string("[ERROR]: [TWSDK/BremUtils]: Error occured, data  ") + inner->what()));
}

TEST_F(HttpUtilsTest, EmptySuccessfulReplyIsTheEmptyText) {
    server.script("/empty", Reply::text("", 200));
    // An empty body with status 200 is a valid answer and must not be taken for a failure.
    EXPECT_EQ(HttpUtils::GetInstance().sendPostRequest(url("/empty"), "{}"), "");
}

TEST_F(HttpUtilsTest, FormsThatCannotBeMadeAreUnknownFailuresAndSendNothing) {
    const std::string file = writeFile("ok.txt", "x");
    struct Case {
        const char* name;
        std::string data;
        TW::FormFiles files;
    };
    // Each case needs a file in its list, since without one the data would be posted as plain JSON
    // and never turned into a form. The last field name contains a quote, which would end the name
    // early in the part's header.
    const std::vector<Case> cases = {
        {"missing file", "{}", Files({FormFileData("f", (dataDir() / "absent.bin").string(), "text/plain")})},
        {"unreadable file (a folder)", "{}", Files({FormFileData("f", dataDir().string(), "text/plain")})},
        {"data not an object", "[1]", Files({FormFileData("f", file, "text/plain")})},
        {"data not JSON", "{oops", Files({FormFileData("f", file, "text/plain")})},
        {"field name that would break the form", R"({"a\"b":1})", Files({FormFileData("f", file, "text/plain")})},
    };
    for (const Case& c : cases) {
        TWException error = postFailure(url("/echo"), c.data, c.files);
        EXPECT_EQ(error.what(), prefix(url("/echo")) + " Failed Unknown Excpetion :") << c.name;
        EXPECT_EQ(error.apiError(), nullptr) << c.name;
        EXPECT_NE(error.inner(), nullptr) << c.name;
    }
    // The fault must be found before anything goes out, so the backend never sees half a form.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpUtilsTest, TimeLimitComesFromTheSettingWithinTheUpperBound) {
    struct Case {
        const char* setting;  // null: no such entry
        long long expected;
        bool complains;
    };
    // The upper bound of 100000 ms is itself allowed and is also the default. Zero, negative,
    // non-numeric and larger values fall back to it with a logged complaint, while a missing entry
    // falls back silently.
    for (const Case& c :
         {Case{nullptr, 100000, false}, Case{"250", 250, false}, Case{"100000", 100000, false}, Case{"0", 100000, true},
          Case{"-5", 100000, true}, Case{"abc", 100000, true}, Case{"100001", 100000, true}}) {
        UseSettings(c.setting ? std::string(R"({"TW_Brem": {"RequestTimeoutMs": ")") + c.setting + "\"}}"
                              : std::string(R"({"TW_Brem": {}})"));
        // The shared client is reset so that the next GetInstance works with the settings just
        // written.
        sdktest::ResetBackendClient();
        log().Clear();
        EXPECT_EQ(HttpUtils::GetInstance().requestTimeout().count(), c.expected) << (c.setting ? c.setting : "none");
        EXPECT_EQ(logged("RequestTimeoutMs"), c.complains) << (c.setting ? c.setting : "none");
    }
}

TEST_F(HttpUtilsTest, ReadFullyReturnsEveryByteOrNothingOnAFailedRead) {
    // 4097 is two blocks of 2048 plus one byte, so a reader that drops a short last block would
    // lose the final byte. The pattern also contains zero bytes, which must not end the text.
    std::string bytes(4097, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::istringstream stream(bytes);
    EXPECT_EQ(HttpUtils::ReadFully(stream), bytes);

    std::istringstream broken("abc");
    // The stream still holds "abc", but its failed state must give no value at all instead of a
    // partial or empty text, which could pass for a real reply.
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(HttpUtils::ReadFully(broken), std::nullopt);
}

TEST_F(HttpUtilsTest, AMalformedUrlIsAnUnknownFailure) {
    TWException error = postFailure("ftp://127.0.0.1/login");
    // The scheme is not HTTP, so the post ends as an unknown failure and not as a connection
    // error, and carries no error record.
    EXPECT_EQ(error.what(), prefix("ftp://127.0.0.1/login") + " Failed Unknown Excpetion :");
    EXPECT_EQ(error.apiError(), nullptr);
}

}  // namespace
