// The backend's player reply (of login, game methods, payments and some generic calls) with its
// two typed views: the player record ("playerData") and the game part ("data"), each converted
// once per type and kept for the life of the reply object. Also the reply's popup record.
// Depends on the platform JSON record helper, sdk/JsonConvert.h and sdk/TWException.h.
//
// Thread safety: the fields are plain values, filled before a reply is handed on. The views may be
// taken from any thread: each cache is guarded, and playerData is read and replaced under the
// player cache's lock (setPlayerData).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"

namespace TW {

struct GenericPopupData {
    bool show = false;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> buttonText;
    std::optional<std::string> imageUrl;
    std::optional<std::string> buttonClickRedirectUrl;
    bool isSoft = false;
};
BRINZEL_JSON_RECORD(GenericPopupData, show, title, message, buttonText, imageUrl, buttonClickRedirectUrl, isSoft)

namespace detail {

// Converted views by type name. A copy of a reply starts with no views: the views belong to the
// reply object that made them.
class ResponseViewCache {
  public:
    ResponseViewCache() = default;
    ResponseViewCache(const ResponseViewCache&) {}
    ResponseViewCache& operator=(const ResponseViewCache& other) {
        if (this != &other) clear();
        return *this;
    }

    std::mutex& mutex() const { return mutex_; }
    // Callers hold mutex().
    std::shared_ptr<void> find(const std::string& type) const {
        auto it = views_.find(type);
        return it == views_.end() ? nullptr : it->second;
    }
    void store(const std::string& type, std::shared_ptr<void> view) { views_[type] = std::move(view); }
    void clearLocked() { views_.clear(); }
    void clear() {
        std::lock_guard lock(mutex_);
        views_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<void>> views_;
};

}  // namespace detail

class PlayerLoadResponse {
  public:
    std::optional<std::string> pid;
    bool isNewUser = false;
    // Overwritten from the player record when a login or game-method reply is taken in.
    std::optional<std::string> accessToken;
    std::optional<std::string> avTalkAppId;
    // 1 asks for an immediate in-app update, 2 for a flexible one, anything else for none.
    std::int32_t updateType = 0;
    std::int64_t expiryTime = 0;
    std::optional<std::map<std::string, std::string>> bremData;
    std::optional<std::map<std::string, std::string>> cohortsData;
    std::optional<std::map<std::string, std::string>> expVariantData;
    // Server configuration documents by key; null when the reply had none. Never written when a
    // reply is turned into JSON.
    platform::json::Json configs;
    // The player record and the game part. nullopt: the reply had no such member (a view of it is a
    // failure); a JSON null: the member was null (its views are null).
    std::optional<platform::json::Json> playerData;
    std::optional<platform::json::Json> data;
    std::shared_ptr<GenericPopupData> genericPopupData;

    // playerData as a T, converted on the first call per T and then the same object.
    template <class T>
    std::shared_ptr<T> getPlayer() const {
        return View<T>(playerViews_, playerData, "playerData");
    }
    // data as a T, the same way, with a cache of its own.
    template <class T>
    std::shared_ptr<T> getResponseData() const {
        return View<T>(dataViews_, data, "data");
    }
    // Replaces playerData and forgets its views; the data views stay.
    void setPlayerData(platform::json::Json token) {
        std::lock_guard lock(playerViews_.mutex());
        playerData = std::move(token);
        playerViews_.clearLocked();
    }

  private:
    template <class T>
    static std::shared_ptr<T> View(detail::ResponseViewCache& cache, const std::optional<platform::json::Json>& token,
                                   const char* member) {
        std::lock_guard lock(cache.mutex());
        if (!token) throw TWException(std::string("The reply has no ") + member);
        if (token->is_null()) return nullptr;
        const std::string type = typeid(T).name();
        if (auto kept = cache.find(type)) return std::static_pointer_cast<T>(kept);
        auto converted = platform::json::fromJson<T>(*token, Utils::JsonConvert::kReadOptions);
        if (!converted)
            throw TWException(std::string("Unable to read the reply's ") + member + ": " +
                              Utils::JsonConvert::DescribeError(converted));
        auto view = std::make_shared<T>(std::move(converted).value());
        cache.store(type, view);
        return view;
    }

    mutable detail::ResponseViewCache playerViews_;
    mutable detail::ResponseViewCache dataViews_;
};
// configs is left out on purpose: it is never written.
BRINZEL_JSON_RECORD(PlayerLoadResponse, pid, isNewUser, accessToken, avTalkAppId, updateType, expiryTime, bremData,
                    cohortsData, expVariantData, playerData, data, genericPopupData)

}  // namespace TW
