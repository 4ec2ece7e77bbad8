// The backend API client. For each backend path it fills the request record, posts its JSON to the
// base URL followed by the path (setting "TW_Brem"/"CurrentServerDetails", read once; nothing is
// added or removed between the two) and reads the reply record. Login paths give a null reply when
// the backend refuses the login and throw on connection failures; every other path throws on every
// failure. Replies that leave out the game data ("data": {}) get game data remembered for the same
// player: a login reply the last login data, a game-method reply the last method data, or when
// there is none for that player, the last login data; logout forgets it (ClearRememberedGameData).
// A friends reply that is JSON null gives null.
// Depends on sdk/HttpUtils.h (transport), sdk/ConfigFile.h, sdk/InMemCacheHandler.h, sdk/TWLogger.h,
// sdk/TWServerConfigMgr.h (configuration versions), the record headers and engine/Task.h (callAsync).
//
// Thread safety: any thread; operations may run on several worker tasks at once. The base URL is
// read-only after creation; the remembered game data is guarded by a lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/Task.h"
#include "platform/json/JsonRecord.h"
#include "sdk/AuditInfo.h"
#include "sdk/BremRequests.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/FormFileData.h"
#include "sdk/JsonConvert.h"
#include "sdk/LoginModes.h"
#include "sdk/PlayerFriendsResponse.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWException.h"

namespace TW {

class BremApiCalls {
  public:
    // What the login requests carry from services built elsewhere: the attribution id of this
    // install (unset: "") and the key and version of every registered server configuration (unset:
    // those of TW::TWServerConfigMgr).
    struct LoginSources {
        std::function<std::string()> attributionId;
        std::function<std::map<std::string, std::int32_t>()> configVersions;
    };
    static void SetLoginSources(LoginSources sources);

    // The client, made on first use. Throws TW::TWException when the base URL setting is missing
    // (no instance is kept then).
    static BremApiCalls& GetInstance();

    const std::string& bremServerDetails() const { return bremServerDetails_; }

    // "/userLoadOrCreate". sn_data and fb_auth_data go to fbData and fbAuthData for a Facebook
    // login, sn_data to appleUserData for an Apple one; gameData null sends the empty text. Null
    // when the backend refused the login.
    std::shared_ptr<PlayerLoadResponse> userLoadOrCreate(const std::string& duid, const std::string& snid,
                                                         LoginModes snidType, const std::optional<std::string>& sn_data,
                                                         const std::optional<std::string>& fb_auth_data,
                                                         std::shared_ptr<AuditInfo> auditInfo,
                                                         platform::json::Json gameData,
                                                         platform::json::Json installReferrerDetails);
    // "/login". Null when the backend refused the login.
    std::shared_ptr<PlayerLoadResponse> userLogin(const std::string& pid, const std::string& duid,
                                                  const std::string& accessToken, std::shared_ptr<AuditInfo> auditInfo,
                                                  bool appLoadEvent);
    // "/methodCall"; with files the request goes as a multipart form.
    std::shared_ptr<PlayerLoadResponse> userCallMethods(const std::string& method, platform::json::Json JsonObj,
                                                        const std::string& pid, const std::string& accessToken,
                                                        const std::string& duid, const std::string& snid,
                                                        std::shared_ptr<AuditInfo> auditInfo,
                                                        const FormFiles& files = nullptr);

    std::shared_ptr<PlayerFriendsResponse> fetchFriends(const std::string& accessToken, const std::string& pid);
    std::shared_ptr<PlayerFriendsResponse> sendFriendRequest(const std::string& accessToken,
                                                             const std::string& pidSender,
                                                             const std::string& pidReceiver);
    std::shared_ptr<PlayerFriendsResponse> acceptFriendRequest(const std::string& accessToken,
                                                               const std::string& pidSender,
                                                               const std::string& pidReceiver);
    std::shared_ptr<PlayerFriendsResponse> cancelFriendRequest(const std::string& accessToken,
                                                               const std::string& pidSender,
                                                               const std::string& pidReceiver);
    std::shared_ptr<PlayerFriendsResponse> removeFriend(const std::string& accessToken, const std::string& pidSelf,
                                                        const std::string& pidToRemove);

    // "/processPayment"
    std::shared_ptr<PlayerLoadResponse> processPayment(const std::string& pid, const std::string& duid,
                                                       const std::string& accessToken, const std::string& purchaseToken,
                                                       const std::string& productId, const std::string& transaction_id,
                                                       const std::string& store, const std::string& localPrice,
                                                       const std::string& ISOCurrencyCode);

    // Any record to any path (methodUrl is appended to the base URL). A JSON null reply gives null.
    template <class Rq, class Rs>
    std::shared_ptr<Rs> call(const Rq& request, const std::string& methodUrl) {
        std::string reply =
            bremPostGenericRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + methodUrl, nullptr);
        LogCalled(methodUrl);
        platform::json::Json parsed = Utils::JsonConvert::DeserializeObject(reply);
        if (parsed.is_null()) return nullptr;
        if constexpr (std::is_same_v<Rs, PlayerLoadResponse>) {
            auto response = BremSerializationUtil::CreateBremResponseFromJSONValue(parsed);
            if (!response) throw TWException("Unable to read the reply of " + methodUrl);
            return response;
        }
        auto record = platform::json::fromJson<Rs>(parsed, Utils::JsonConvert::kReadOptions);
        if (!record)
            throw TWException("Unable to read the reply of " + methodUrl + ": " +
                              Utils::JsonConvert::DescribeError(record.error()));
        return std::make_shared<Rs>(std::move(record).value());
    }

    // call on a worker task; the task ends with the record or fails with the failure, and the
    // awaiting coroutine resumes on the main thread.
    template <class Rq, class Rs>
    engine::Task<std::shared_ptr<Rs>> callAsync(Rq request, std::string methodUrl) {
        return engine::RunOnWorker([this, request = std::move(request), methodUrl = std::move(methodUrl)]() {
            return call<Rq, Rs>(request, methodUrl);
        });
    }

    // Forgets the remembered game data of every player and call family. Logout calls it, so a
    // later player's reply is never completed with an earlier player's data.
    static void ClearRememberedGameData();

    // Drops the instance, the login sources and the remembered game data (tests).
    static void Reset();

  private:
    enum class CallFamily { Login, GameMethod };

    explicit BremApiCalls(std::string bremServerDetails) : bremServerDetails_(std::move(bremServerDetails)) {}

    std::string bremPostGenericRequest(const std::string& json, const std::string& bremUrl, const FormFiles& files);
    std::shared_ptr<PlayerLoadResponse> bremPostUserLoadOrCreateRequest(const std::string& json,
                                                                        const std::string& bremUrl);
    std::shared_ptr<PlayerLoadResponse> bremMethodCall(const std::string& json, const FormFiles& files);
    std::shared_ptr<PlayerLoadResponse> bremPaymentRequest(const std::string& json, const std::string& bremUrl);
    std::shared_ptr<PlayerFriendsResponse> bremFriendsRequest(const std::string& json, const std::string& bremUrl);

    static std::shared_ptr<PlayerLoadResponse> ReadPlayerReply(const std::string& reply);
    static void ApplyGameDataRule(PlayerLoadResponse& response, CallFamily family);
    static LoginSources CurrentLoginSources();
    static void LogCalled(const std::string& methodUrl);

    const std::string bremServerDetails_;
};

}  // namespace TW
