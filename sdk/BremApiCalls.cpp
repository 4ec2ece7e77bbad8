// The backend API client: request filling, the generic post, the login and game-data rules. See
// BremApiCalls.h.
#include "sdk/BremApiCalls.h"

#include <exception>
#include <mutex>

#include "sdk/ApiError.h"
#include "sdk/ConfigFile.h"
#include "sdk/HttpUtils.h"
#include "sdk/InMemCacheHandler.h"
#include "sdk/TWLogger.h"
#include "sdk/TWServerConfigMgr.h"

namespace TW {

namespace {

using platform::json::Json;

constexpr const char* kModule = "BremUtils";
constexpr const char* kResponseModule = "BremUtil";
// The in-memory cache key of the remembered game data.
constexpr const char* kRememberedKey = "playerData";

std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<BremApiCalls>& InstanceSlot() {
    static std::unique_ptr<BremApiCalls> instance;
    return instance;
}

std::mutex& SourcesMutex() {
    static std::mutex mutex;
    return mutex;
}
BremApiCalls::LoginSources& SourcesSlot() {
    static BremApiCalls::LoginSources sources;
    return sources;
}

// Guards every read and write of the remembered game data (the cache itself guards only its map).
std::mutex& RememberedMutex() {
    static std::mutex mutex;
    return mutex;
}

// The last non-empty game data per call family, with the player it came with. Stored immutable:
// each change stores a new copy.
struct RememberedGameData {
    struct Entry {
        std::string pid;
        Json data;
    };
    std::map<int, Entry> byFamily;
};

}  // namespace

void BremApiCalls::SetLoginSources(LoginSources sources) {
    std::lock_guard lock(SourcesMutex());
    SourcesSlot() = std::move(sources);
}

BremApiCalls::LoginSources BremApiCalls::CurrentLoginSources() {
    LoginSources sources;
    {
        std::lock_guard lock(SourcesMutex());
        sources = SourcesSlot();
    }
    if (!sources.configVersions) {
        sources.configVersions = [] {
            try {
                return TWServerConfigMgr::getInstance().getCurrentConfigVersions();
            } catch (const TWException& error) {
                // The login goes on without versions: the server then sends every document.
                TWLogger::error(kModule, TWException::FullText(error));
                return std::map<std::string, std::int32_t>();
            }
        };
    }
    return sources;
}

BremApiCalls& BremApiCalls::GetInstance() {
    std::lock_guard lock(InstanceMutex());
    auto& slot = InstanceSlot();
    if (!slot) slot.reset(new BremApiCalls(ConfigFile::getInstance().Value("TW_Brem", "CurrentServerDetails")));
    return *slot;
}

void BremApiCalls::Reset() {
    {
        std::lock_guard lock(InstanceMutex());
        InstanceSlot().reset();
    }
    SetLoginSources({});
    ClearRememberedGameData();
}

void BremApiCalls::ClearRememberedGameData() {
    std::lock_guard lock(RememberedMutex());
    InMemCacheHandler::SetCachedData(kRememberedKey, std::any());
}

void BremApiCalls::LogCalled(const std::string& methodUrl) { TWLogger::debug(kModule, "Called Brem " + methodUrl); }

std::string BremApiCalls::bremPostGenericRequest(const std::string& json, const std::string& bremUrl,
                                                 const FormFiles& files) {
    try {
        return HttpUtils::GetInstance().sendPostRequest(bremUrl, json, files);
    } catch (const TWException& error) {
        throw TWException(error.what(), std::current_exception(), error.apiError());
    } catch (const std::exception& error) {
        TWLogger::error(kModule, "Exception found " + TWException::FullText(error));
        throw TWException("User Mgr Exception found", std::current_exception());
    }
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::ReadPlayerReply(const std::string& reply) {
    Json parsed = Utils::JsonConvert::DeserializeObject(reply);
    if (!parsed.is_object()) throw TWException("The backend reply is not a JSON object");
    auto response = BremSerializationUtil::CreateBremResponseFromJSONValue(parsed);
    if (!response) {
        auto record = platform::json::fromJson<PlayerLoadResponse>(parsed, Utils::JsonConvert::kReadOptions);
        throw TWException("Unable to read the backend reply: " + Utils::JsonConvert::DescribeError(record.error()));
    }
    return response;
}

void BremApiCalls::ApplyGameDataRule(PlayerLoadResponse& response, CallFamily family) {
    if (!response.data || !response.data->is_object())
        throw TWException("The backend reply carries no game data object");
    const int key = static_cast<int>(family);
    const std::string pid = response.pid.value_or("");
    std::lock_guard lock(RememberedMutex());
    auto remembered = InMemCacheHandler::GetCached<const RememberedGameData>(kRememberedKey);
    if (!response.data->empty()) {
        auto next = std::make_shared<RememberedGameData>(remembered ? *remembered : RememberedGameData{});
        next->byFamily[key] = RememberedGameData::Entry{pid, *response.data};
        InMemCacheHandler::SetCachedData(kRememberedKey, std::shared_ptr<const RememberedGameData>(std::move(next)));
        return;
    }
    // Only data this same player received may stand in for it: data of the same kind of call, and
    // for a game-method reply with no method data of this player, the player's last login data (so
    // a method answered right after a login keeps the player load). A login reply never takes a
    // method's data.
    if (remembered) {
        for (int stored : {key, static_cast<int>(CallFamily::Login)}) {
            auto it = remembered->byFamily.find(stored);
            if (it != remembered->byFamily.end() && it->second.pid == pid) {
                response.data = it->second.data;
                return;
            }
        }
    }
    response.data.reset();
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::bremPostUserLoadOrCreateRequest(const std::string& json,
                                                                                  const std::string& bremUrl) {
    std::string reply;
    try {
        reply = bremPostGenericRequest(json, bremUrl, nullptr);
    } catch (const TWException& error) {
        TWLogger::error(kModule, TWException::FullText(error));
        const auto& apiError = error.apiError();
        if (!apiError) throw;
        if (apiError->errorCode == ApiErrorCode::ConnectionError)
            throw TWException(error.what(), std::current_exception(), apiError);
        return nullptr;
    }
    TWLogger::info(kResponseModule,
                   "RESPONSE of bremPostUserLoadOrCreateRequest " + BremSerializationUtil::MaskCredentials(reply));
    auto response = ReadPlayerReply(reply);
    ApplyGameDataRule(*response, CallFamily::Login);
    return response;
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::bremMethodCall(const std::string& json, const FormFiles& files) {
    std::string reply = bremPostGenericRequest(json, bremServerDetails_ + "/methodCall", files);
    auto response = ReadPlayerReply(reply);
    ApplyGameDataRule(*response, CallFamily::GameMethod);
    return response;
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::bremPaymentRequest(const std::string& json,
                                                                     const std::string& bremUrl) {
    std::string reply = bremPostGenericRequest(json, bremUrl, nullptr);
    TWLogger::info(kResponseModule, "RESPONSE of bremPaymentRequest " + BremSerializationUtil::MaskCredentials(reply));
    return ReadPlayerReply(reply);
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::bremFriendsRequest(const std::string& json,
                                                                        const std::string& bremUrl) {
    std::string reply = bremPostGenericRequest(json, bremUrl, nullptr);
    Json parsed = Utils::JsonConvert::DeserializeObject(reply);
    // A JSON null is no reply, as on the generic calls.
    if (parsed.is_null()) return nullptr;
    if (!parsed.is_object()) throw TWException("The friends reply is not a JSON object");
    auto record = platform::json::fromJson<PlayerFriendsResponse>(parsed, Utils::JsonConvert::kReadOptions);
    if (!record)
        throw TWException("Unable to read the friends reply: " + Utils::JsonConvert::DescribeError(record.error()));
    return std::make_shared<PlayerFriendsResponse>(std::move(record).value());
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::userLoadOrCreate(const std::string& duid, const std::string& snid,
                                                                   LoginModes snidType,
                                                                   const std::optional<std::string>& sn_data,
                                                                   const std::optional<std::string>& fb_auth_data,
                                                                   std::shared_ptr<AuditInfo> auditInfo, Json gameData,
                                                                   Json installReferrerDetails) {
    BremUserLoadOrCreateRequest request(std::move(auditInfo));
    request.duid = duid;
    request.snid = snid;
    request.snidType = std::to_string(static_cast<std::int32_t>(snidType));
    if (snidType == LoginModes::LOGIN_FACEBOOK) {
        request.fbData = sn_data;
        request.fbAuthData = fb_auth_data;
    } else if (snidType == LoginModes::LOGIN_APPLE) {
        request.appleUserData = sn_data;
    }
    LoginSources sources = CurrentLoginSources();
    if (sources.attributionId) request.attributionId = sources.attributionId();
    if (sources.configVersions) request.configVersions = sources.configVersions();
    if (!gameData.is_null()) request.gameData = std::move(gameData);
    request.installReferrerDetails = std::move(installReferrerDetails);
    return bremPostUserLoadOrCreateRequest(BremSerializationUtil::ToJson(request),
                                           bremServerDetails_ + "/userLoadOrCreate");
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::userLogin(const std::string& pid, const std::string& duid,
                                                            const std::string& accessToken,
                                                            std::shared_ptr<AuditInfo> auditInfo, bool appLoadEvent) {
    BremUserLogin request(std::move(auditInfo));
    request.pid = pid;
    request.accessToken = accessToken;
    request.duid = duid;
    request.appLoadEvent = appLoadEvent;
    LoginSources sources = CurrentLoginSources();
    if (sources.attributionId) request.attributionId = sources.attributionId();
    if (sources.configVersions) request.configVersions = sources.configVersions();
    return bremPostUserLoadOrCreateRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/login");
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::userCallMethods(
    const std::string& method, Json JsonObj, const std::string& pid, const std::string& accessToken,
    const std::string& duid, const std::string& snid, std::shared_ptr<AuditInfo> auditInfo, const FormFiles& files) {
    BremUserCallMethod request(std::move(auditInfo));
    request.pid = pid;
    request.accessToken = accessToken;
    request.duid = duid;
    request.snid = snid;
    request.method = method;
    request.payload = std::move(JsonObj);
    return bremMethodCall(BremSerializationUtil::ToJson(request), files);
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::fetchFriends(const std::string& accessToken,
                                                                  const std::string& pid) {
    BremFetchFriends request{pid, accessToken};
    return bremFriendsRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/fetchFriends");
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::sendFriendRequest(const std::string& accessToken,
                                                                       const std::string& pidSender,
                                                                       const std::string& pidReceiver) {
    BremFriendRequest request{pidSender, pidReceiver, accessToken};
    return bremFriendsRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/sendFriendRequest");
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::acceptFriendRequest(const std::string& accessToken,
                                                                         const std::string& pidSender,
                                                                         const std::string& pidReceiver) {
    BremFriendRequest request{pidSender, pidReceiver, accessToken};
    return bremFriendsRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/acceptFriendRequest");
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::cancelFriendRequest(const std::string& accessToken,
                                                                         const std::string& pidSender,
                                                                         const std::string& pidReceiver) {
    BremFriendRequest request{pidSender, pidReceiver, accessToken};
    return bremFriendsRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/cancelFriendRequest");
}

std::shared_ptr<PlayerFriendsResponse> BremApiCalls::removeFriend(const std::string& accessToken,
                                                                  const std::string& pidSelf,
                                                                  const std::string& pidToRemove) {
    BremRemoveFriend request{pidSelf, pidToRemove, accessToken};
    return bremFriendsRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/removeFriend");
}

std::shared_ptr<PlayerLoadResponse> BremApiCalls::processPayment(
    const std::string& pid, const std::string& duid, const std::string& accessToken, const std::string& purchaseToken,
    const std::string& productId, const std::string& transaction_id, const std::string& store,
    const std::string& localPrice, const std::string& ISOCurrencyCode) {
    BremPaymentRequest request;
    request.pid = pid;
    request.duid = duid;
    request.accessToken = accessToken;
    request.store = store;
    request.productId = productId;
    request.purchaseToken = purchaseToken;
    request.transactionId = transaction_id;
    request.localPrice = localPrice;
    request.ISOCurrencyCode = ISOCurrencyCode;
    return bremPaymentRequest(BremSerializationUtil::ToJson(request), bremServerDetails_ + "/processPayment");
}

}  // namespace TW
