// Deep-link routing. See URIHandler.h.
#include "sdk/URIHandler.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/device/LaunchIntent.h"
#include "platform/json/JsonRecord.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"

namespace TW {

namespace {

std::unique_ptr<URIHandler>& Slot() {
    static std::unique_ptr<URIHandler> instance;
    return instance;
}
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string MapJson(const std::optional<URIHandler::QueryMap>& map) {
    if (!map) return "null";
    platform::json::Json object = platform::json::Json::object();
    for (const auto& [key, value] : *map) object[key] = value;
    return object.dump();
}

const std::string& Required(const URIHandler::QueryMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) throw std::runtime_error("no \"" + key + "\" in the parameters");
    return it->second;
}

// A link's path: after the scheme and authority when it has them, up to the query or fragment.
std::string LinkPath(std::string_view link) {
    std::string_view rest = link.substr(0, link.find_first_of("?#"));
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        auto slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    return std::string(rest);
}

}  // namespace

URIHandler& URIHandler::getInstance() {
    std::lock_guard lock(SlotMutex());
    if (!Slot()) Slot() = std::make_unique<URIHandler>();
    return *Slot();
}

void URIHandler::Reset() {
    std::lock_guard lock(SlotMutex());
    Slot().reset();
}

void URIHandler::registerPathPrefixAndCallback(const std::string& route, Callback callback) {
    std::lock_guard lock(mutex_);
    pathPrefixCallbackMap_[route] = std::move(callback);
}

void URIHandler::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::DeepLink);
}

std::optional<URIHandler::QueryMap> URIHandler::pendingParameters() const {
    std::lock_guard lock(mutex_);
    return queryParams_;
}

void URIHandler::checkAndParseURIAttribution(const std::optional<QueryMap>& parameters) {
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        if (parameters && !parameters->empty() && !queryParams_) {
            queryParams_ = parameters;
            stored = true;
        }
    }
    if (!stored) {
        TWLogger::info("URIHandler", "URI is null");
        return;
    }
    TWObservable::Instance().ExecuteListener(*parameters, TWObservableType::DeepLink);
}

void URIHandler::checkAndParseURI() {
    std::optional<QueryMap> pending = pendingParameters();
    TWLogger::error("URIHandler", "queryParams: " + MapJson(pending));
    if (pending) {
        try {
            TWLogger::error("URIHandler", "deep_link_value" + Required(*pending, "deep_link_value"));
            const std::string& campaign = Required(*pending, "campaign");
            Callback callback;
            {
                std::lock_guard lock(mutex_);
                auto route = pathPrefixCallbackMap_.find(campaign);
                if (route == pathPrefixCallbackMap_.end() || !route->second)
                    throw std::runtime_error("no route for campaign \"" + campaign + "\"");
                callback = route->second;
            }
            callback(*pending);
            std::lock_guard lock(mutex_);
            queryParams_.reset();
        } catch (const std::exception& error) {
            TWLogger::info("URIHandler", std::string("[Ignore]: failed to parse URI ") + error.what());
        }
        return;
    }
    auto intent = TWSDK::LaunchIntentInstance();
    const std::string link = intent->link();
    if (link.empty()) {
        TWLogger::info("URIHandler", "URI is null");
        return;
    }
    try {
        auto question = link.find('?');
        if (question == std::string::npos) throw std::runtime_error("the link has no query: \"" + link + "\"");
        std::string_view query = std::string_view(link).substr(question + 1);
        query = query.substr(0, query.find('#'));
        QueryMap parameters = ParseQueryParams(query);
        const std::string path = LinkPath(link);
        intent->clearLink();
        Callback callback;
        {
            std::lock_guard lock(mutex_);
            auto route = pathPrefixCallbackMap_.find(path);
            if (route == pathPrefixCallbackMap_.end() || !route->second)
                throw std::runtime_error("no route for path \"" + path + "\"");
            callback = route->second;
        }
        callback(parameters);
    } catch (const std::exception& error) {
        TWLogger::info("URIHandler", std::string("[Ignore]: failed to parse URI ") + error.what());
    }
}

URIHandler::QueryMap URIHandler::ParseQueryParams(std::string_view query) {
    QueryMap parameters;
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        auto equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        parameters[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
    }
    return parameters;
}

}  // namespace TW
