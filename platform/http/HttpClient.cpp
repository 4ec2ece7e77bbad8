// libcurl behind platform/http/HttpClient.h: one easy handle per request, workers as threads.
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/file/AtomicFile.h"

namespace platform {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool hasHeader(const std::vector<HttpHeader>& headers, const std::string& name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return equalsIgnoreCase(h.name, name); });
}

HttpFailure classify(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpFailure::None;
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::ConnectFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return HttpFailure::ConnectionDropped;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::NameResolution;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_USE_SSL_FAILED:
            return HttpFailure::Tls;
        case CURLE_SEND_ERROR:
            return HttpFailure::SendFailed;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpFailure::InvalidRequest;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpFailure::Cancelled;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpFailure::TooLarge;
        default:
            return HttpFailure::Other;
    }
}

// State one curl transfer shares with its callbacks.
struct Exchange {
    const std::atomic<bool>* cancelled = nullptr;
    std::size_t maxBytes = 0;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;

    std::string* body = nullptr;       // a body kept in memory, or
    AtomicFileWriter* file = nullptr;  // one streamed to a file
    std::vector<HttpHeader> headers;

    const std::string* upload = nullptr;  // chunked upload source
    std::size_t uploaded = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    if (ex.maxBytes != 0 && ex.received + n > ex.maxBytes) {
        ex.tooLarge = true;
        return 0;
    }
    ex.received += n;
    if (ex.file) {
        if (!ex.file->write(std::string_view(data, n))) {
            ex.writeFailed = true;
            return 0;
        }
    } else if (ex.body) {
        ex.body->append(data, n);
    }
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        ex.headers.clear();  // a new reply begins (after a redirect or an interim 100)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        ex.headers.push_back({line.substr(0, colon), value});
    }
    return n;
}

size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    size_t n = std::min(size * count, ex.upload->size() - ex.uploaded);
    std::copy_n(ex.upload->data() + ex.uploaded, n, buffer);
    ex.uploaded += n;
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& ex = *static_cast<Exchange*>(user);
    return ex.cancelled && ex.cancelled->load() ? 1 : 0;
}

// The scheme as curl reads the URL (lower case, http when none is written), or empty when curl
// cannot read it (the request then fails in curl anyway).
std::string schemeOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string scheme;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) {
        scheme = part;
    }
    curl_free(part);
    curl_url_cleanup(parsed);
    return scheme;
}

struct Outcome {
    HttpFailure failure = HttpFailure::None;
    std::string error;
    int status = 0;
    std::vector<HttpHeader> headers;
};

Outcome perform(const HttpSettings& settings, const HttpRequest& request, Exchange& ex) {
    initCurlOnce();
    Outcome out;
    for (const auto& h : request.headers)
        if (h.name.empty() || (h.name + h.value).find_first_of("\r\n") != std::string::npos) {
            // A line break would let a header value write further headers or a body of its own.
            out.failure = HttpFailure::InvalidRequest;
            out.error = "header '" + h.name.substr(0, h.name.find_first_of("\r\n")) + "' holds a line break";
            return out;
        }
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.failure = HttpFailure::Other;
        out.error = "curl_easy_init failed";
        return out;
    }
    char errorText[CURL_ERROR_SIZE] = {0};

    auto timeout = request.timeout;
    if (timeout.count() <= 0 || timeout > settings.timeoutBound) timeout = settings.timeoutBound;
    auto connectTimeout = std::min(settings.connectTimeout, timeout);

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocolsFor(request.url));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const bool hasBody = !request.body.empty() || request.method == "POST" || request.method == "PUT";
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        if (hasBody) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            if (request.chunked) {
                ex.upload = &request.body;
                curl_easy_setopt(curl, CURLOPT_READFUNCTION, onUpload);
                curl_easy_setopt(curl, CURLOPT_READDATA, &ex);
            } else {
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            }
        }
        if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, (h.name + ": " + h.value).c_str());
    // No "Expect: 100-continue" round trip, and no form type the caller did not ask for.
    headers = curl_slist_append(headers, "Expect:");
    if (hasBody && !hasHeader(request.headers, "Content-Type")) headers = curl_slist_append(headers, "Content-Type:");
    if (request.chunked && hasBody) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    out.status = static_cast<int>(status);
    out.headers = std::move(ex.headers);
    out.failure = classify(code);
    if (code == CURLE_WRITE_ERROR) out.failure = ex.tooLarge ? HttpFailure::TooLarge : HttpFailure::LocalFile;
    if (code == CURLE_ABORTED_BY_CALLBACK && !(ex.cancelled && ex.cancelled->load())) out.failure = HttpFailure::Other;
    if (code != CURLE_OK) {
        out.error = errorText[0] ? errorText : curl_easy_strerror(code);
        if (out.failure == HttpFailure::TooLarge)
            out.error = "reply is larger than " + std::to_string(ex.maxBytes) + " bytes";
    }
    return out;
}

}  // namespace

const char* redirectProtocolsFor(const std::string& url) {
    // Anything but a plain http URL gets the strict list: a URL curl cannot read fails anyway.
    return schemeOf(url) == "http" ? "http,https" : "https";
}

const char* toString(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::None:
            return "none";
        case HttpFailure::ConnectFailed:
            return "connect failed";
        case HttpFailure::ConnectionDropped:
            return "connection dropped";
        case HttpFailure::Timeout:
            return "timeout";
        case HttpFailure::NameResolution:
            return "name resolution";
        case HttpFailure::Tls:
            return "tls";
        case HttpFailure::SendFailed:
            return "send failed";
        case HttpFailure::Cancelled:
            return "cancelled";
        case HttpFailure::TooLarge:
            return "too large";
        case HttpFailure::LocalFile:
            return "local file";
        case HttpFailure::HttpStatus:
            return "http status";
        case HttpFailure::InvalidRequest:
            return "invalid request";
        case HttpFailure::Other:
            return "other";
    }
    return "other";
}

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::postJson(std::string url, std::string json) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = std::move(json);
    return r;
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

struct HttpTransfer::State {
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    bool done = false;
};

void HttpTransfer::cancel() {
    if (state_) state_->cancelled = true;
}

bool HttpTransfer::wait(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    return state_->finished.wait_for(lock, timeout, [&] { return state_->done; });
}

bool HttpTransfer::done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

struct HttpClient::Worker {
    std::shared_ptr<HttpTransfer::State> state;
    std::thread thread;
};

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) { initCurlOnce(); }

HttpClient::~HttpClient() {
    // Repeats until no worker is left, in case a callback started another request meanwhile.
    for (;;) {
        std::vector<std::unique_ptr<Worker>> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        if (workers.empty()) break;
        for (auto& w : workers) w->state->cancelled = true;
        for (auto& w : workers)
            if (w->thread.joinable()) w->thread.join();
    }
}

void HttpClient::reapFinished() {
    // Called with mutex_ held; a finished worker has returned from its callback, so joining is quick.
    for (auto it = workers_.begin(); it != workers_.end();) {
        bool done;
        {
            std::lock_guard lock((*it)->state->mutex);
            done = (*it)->state->done;
        }
        if (done && (*it)->thread.get_id() != std::this_thread::get_id()) {
            (*it)->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

HttpTransfer HttpClient::startWorker(std::function<void(const std::atomic<bool>&)> work) {
    auto worker = std::make_unique<Worker>();
    worker->state = std::make_shared<HttpTransfer::State>();
    auto state = worker->state;
    worker->thread = std::thread([state, work = std::move(work)] {
        work(state->cancelled);
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->finished.notify_all();
    });
    std::lock_guard lock(mutex_);
    reapFinished();
    workers_.push_back(std::move(worker));
    return HttpTransfer(state);
}

namespace {

HttpResponse sendWith(const HttpSettings& settings, const HttpRequest& request, const std::atomic<bool>* cancelled) {
    HttpResponse response;
    Exchange ex;
    ex.cancelled = cancelled;
    ex.maxBytes = request.maxReplyBytes ? request.maxReplyBytes : settings.maxReplyBytes;
    ex.body = &response.body;
    Outcome out = perform(settings, request, ex);
    response.failure = out.failure;
    response.error = std::move(out.error);
    response.status = out.status;
    response.headers = std::move(out.headers);
    return response;
}

DownloadResult downloadWith(const HttpSettings& settings, const HttpRequest& request,
                            const std::filesystem::path& target, const std::atomic<bool>* cancelled) {
    DownloadResult result;
    result.path = target;
    auto file = AtomicFileWriter::open(target, {.access = FileAccess::Shared});
    if (!file) {
        result.failure = HttpFailure::LocalFile;
        result.error = file.error();
        return result;
    }
    Exchange ex;
    ex.cancelled = cancelled;
    ex.maxBytes = request.maxReplyBytes ? request.maxReplyBytes : static_cast<std::size_t>(settings.maxDownloadBytes);
    ex.file = &*file;
    Outcome out = perform(settings, request, ex);
    result.status = out.status;
    result.bytes = ex.received;
    result.failure = out.failure;
    result.error = std::move(out.error);
    if (result.ok() && (out.status < 200 || out.status >= 300)) {
        result.failure = HttpFailure::HttpStatus;
        result.error = "server answered " + std::to_string(out.status);
    }
    // Only a complete 2xx reply replaces the target; otherwise the writer's temporary goes.
    if (result.ok()) {
        if (auto committed = file->commit(); !committed) {
            result.failure = HttpFailure::LocalFile;
            result.error = "cannot move the download to " + target.string() + ": " + committed.error();
        }
    } else {
        file->discard();
    }
    return result;
}

}  // namespace

HttpResponse HttpClient::send(const HttpRequest& request) { return sendWith(settings_, request, nullptr); }

HttpTransfer HttpClient::sendAsync(HttpRequest request, std::function<void(HttpResponse)> done) {
    return startWorker([this, request = std::move(request), done = std::move(done)](
                           const std::atomic<bool>& cancelled) { done(sendWith(settings_, request, &cancelled)); });
}

DownloadResult HttpClient::download(const HttpRequest& request, const std::filesystem::path& target) {
    return downloadWith(settings_, request, target, nullptr);
}

HttpTransfer HttpClient::downloadAsync(HttpRequest request, std::filesystem::path target,
                                       std::function<void(DownloadResult)> done) {
    return startWorker([this, request = std::move(request), target = std::move(target),
                        done = std::move(done)](const std::atomic<bool>& cancelled) {
        done(downloadWith(settings_, request, target, &cancelled));
    });
}

HttpResponse HttpClient::downloadImage(const std::string& url) { return send(HttpRequest::get(url)); }

HttpTransfer HttpClient::downloadImageAsync(const std::string& url, std::function<void(HttpResponse)> done) {
    return sendAsync(HttpRequest::get(url), std::move(done));
}

}  // namespace platform
