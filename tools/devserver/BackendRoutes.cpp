// The stand-in backend's routes: login, game methods, friends and payments. See BackendRoutes.h.
#include "tools/devserver/BackendRoutes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace devserver {

namespace {

using nlohmann::json;

// The values go into the reply's "errorCode". The helpers below tie them to HTTP statuses:
// Bad_Params to 400, Not_allowed to 401 and Invalid_State to 409.
enum ErrorCode { Bad_Params = 1, Not_allowed = 2, Invalid_State = 3 };

// The status is given twice, as the HTTP status of the reply and as "httpCode" in its body.
Reply Error(int code, const std::string& message, int httpCode) {
    return Reply::json({{"errorCode", code}, {"errorMessage", message}, {"httpCode", httpCode}}, httpCode);
}
Reply BadParams(const std::string& message) { return Error(Bad_Params, message, 400); }
// For a request that is well formed but that the player's stored state does not allow, such as too
// few gems. BadParams is for a request that is malformed or names something unknown.
Reply InvalidState(const std::string& message) { return Error(Invalid_State, message, 409); }

// Turns a failed token check into its reply. The switch has no default, so a compiler can warn
// when a new TokenCheck value is not handled; Accepted falls through to the general refusal at the
// end.
Reply Refused(TokenCheck check) {
    switch (check) {
        case TokenCheck::UnknownPlayer:
            return Error(Not_allowed, "Unknown player", 401);
        case TokenCheck::WrongToken:
            return Error(Not_allowed, "Access token not accepted", 401);
        case TokenCheck::Expired:
            return Error(Not_allowed, "Access token expired", 401);
        case TokenCheck::Accepted:
            break;
    }
    return Error(Not_allowed, "Not allowed", 401);
}

// A missing key and a value that is not a text both give an empty text, so callers test for
// emptiness alone.
std::string Text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Changes ASCII letters one for one, so the length stays the same and a position found in the
// result is valid in the original text. FormFields depends on that.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The form fields of a multipart body as one JSON object: values that are JSON objects or arrays
// (the client writes those indented) are read back as JSON, True and False as booleans, the rest
// as texts. File parts are left out.
std::optional<json> FormFields(const std::string& contentType, const std::string& body) {
    // The search runs on the lowered copy because parameter names ignore case, but the boundary is
    // cut from the original, where its case matters. The 9 skips "boundary=".
    auto at = Lower(contentType).find("boundary=");
    if (at == std::string::npos) return std::nullopt;
    std::string boundary = contentType.substr(at + 9);
    // Strips the quotes of a quoted boundary: for "abc" in quotes the closing quote is at 4, so 3
    // characters are taken from position 1.
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    // The line break in front of the boundary belongs to the delimiter, so it does not end up at
    // the end of a field's value.
    const std::string delimiter = "\r\n--" + boundary;
    json fields = json::object();
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        std::size_t start = pos + delimiter.size();
        if (body.compare(start, 2, "--") == 0) break;  // closing delimiter
        start += 2;                                    // CR LF after the delimiter
        std::size_t next = body.find(delimiter, start);
        // A part that no further delimiter ends means a cut-off body. The whole form is refused
        // rather than read in part.
        if (next == std::string::npos) return std::nullopt;
        std::string part = body.substr(start, next - start);
        // An empty line separates a part's headers from its content; the 4 added below skips its
        // two CR LF pairs.
        std::size_t headersEnd = part.find("\r\n\r\n");
        if (headersEnd == std::string::npos) return std::nullopt;
        std::string headers = part.substr(0, headersEnd);
        std::string content = part.substr(headersEnd + 4);
        auto name = headers.find("name=\"");
        if (name != std::string::npos && headers.find("filename=") == std::string::npos) {
            // The 6 is the length of name=" and the key runs up to the next quote. A part with the
            // header name="pid" therefore gives the key pid.
            std::string key = headers.substr(name + 6, headers.find('"', name + 6) - name - 6);
            json value = content;
            // Tested on the exact spelling, so "true" in lower case stays a text.
            if (content == "True" || content == "False") {
                value = content == "True";
            } else if (!content.empty() && (content.front() == '{' || content.front() == '[')) {
                // Content that merely starts like JSON and does not parse stays the text it was,
                // so a chat line such as "[hi" is not lost.
                json parsed = parseJson(content);
                if (!parsed.is_discarded()) value = std::move(parsed);
            }
            fields[key] = std::move(value);
        }
        // The delimiter that ended this part also opens the next one, so the loop goes on from it
        // and not from behind it.
        pos = next;
    }
    return fields;
}

// The request's fields: a JSON object, or a multipart form read as one.
std::optional<json> Body(const RecordedRequest& request) {
    // A request without a Content-Type is read as JSON. Both forms end as one object, or as
    // nullopt, which the routes answer with BadParams.
    std::string type = request.header("Content-Type").value_or("");
    if (Lower(type).rfind("multipart/form-data", 0) == 0) return FormFields(type, request.body);
    json parsed = parseJson(request.body);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty: an empty text is found at every position and the
// loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The game's record of a player as a friend sees it.
json FriendRecord(const BackendPlayer& player) {
    // Fields the profile lacks get a default, so a sparse profile still gives a record with the
    // full set of keys.
    const json& profile = player.profile;
    const json stats = profile.value("game_stats", json::object());
    return {
        {"pid", player.pid},
        {"snid", player.snid},
        {"username", profile.value("username", "")},
        {"skills", profile.value("skills", json::object())},
        {"coins", profile.value("economy", json::object()).value("coins", 0)},
        {"url", ""},
        {"serverCountryCode", profile.value("audit", json::object()).value("serverCountryCode", "")},
        {"granted_permissions", json::array()},
        {"gamesPlayed", stats.value("gamesPlayed", 0)},
        {"gamesWon", stats.value("gamesWon", 0)},
        {"bestWinStreak", stats.value("bestWinStreak", 0)},
        {"currentWinStreak", stats.value("currentWinStreak", 0)},
        {"totalWinnings", stats.value("totalWinnings", 0)},
    };
}

// One game-method call: the caller's stored player (changed in place, under the store's lock),
// the payload, the data file, and what the handler answers: the reply's game data ({}: the client
// keeps the game data it has) or a refusal.
struct GameMethodCall {
    // Refers to the stored player itself, so it is valid only while the store's update() runs. A
    // handler must not keep it.
    BackendPlayer& player;
    const json& payload;
    const json& document;
    std::int64_t now;
    // Handlers are free functions without access to BackendRoutes; this lets them ask for the full
    // game data, which is built only when they call it.
    std::function<json()> loadData;
    json replyData = json::object();
    // When set, methodCall sends it and drops replyData. It does not undo changes already made to
    // the player, so a handler has to make its checks before it writes.
    std::optional<Reply> refusal;
    // methodCall sets this pointer and the next before it runs a handler, so the handlers use them
    // without a null test.
    const BackendEquipment* equipment = nullptr;
    const BackendChests* chests = nullptr;
};

using GameMethodHandler = void (*)(GameMethodCall&);

// Buys, with gems, the coins the room's bet still needs.
void ConvertGemToCoin(GameMethodCall& call) {
    // Looks up the bet of the room, works out the missing coins and buys enough whole gems' worth
    // to cover them. The player is written to after the last check, so a refusal leaves both
    // balances alone.
    json& economy = call.player.profile["economy"];
    const json& payload = call.payload;
    std::string modeId = payload.is_object() ? Text(payload, "modeId") : "";
    std::string roomId = payload.is_object() ? Text(payload, "roomId") : "";
    std::optional<std::int64_t> bet;
    for (const auto& mode : call.document["data"].value("gameModes", json::array()))
        if (mode.value("modeId", "") == modeId)
            for (const auto& room : mode.value("rooms", json::array()))
                if (room.value("roomid", "") == roomId) bet = room.value("betamount", std::int64_t{0});
    if (!bet) {
        call.refusal = BadParams("Unknown room " + modeId + "/" + roomId);
        return;
    }
    std::int64_t coins = economy.value("coins", std::int64_t{0});
    std::int64_t gems = economy.value("gems", std::int64_t{0});
    // Enough coins already: the call succeeds, buys nothing and leaves the reply's game data
    // empty.
    if (coins >= *bet) return;
    // At least 1, so a rate of zero or below in the data file cannot cause a division by zero.
    std::int64_t perGem = std::max<std::int64_t>(1, call.document.value("coinsPerGem", std::int64_t{100}));
    // Rounds up to whole gems. With a bet of 1000, 250 coins and 100 coins per gem, (750 + 99) /
    // 100 gives 8 gems; the player then holds 1050 coins, the surplus staying with them.
    std::int64_t needed = (*bet - coins + perGem - 1) / perGem;
    if (needed > gems) {
        call.refusal = InvalidState("Not enough gems");
        return;
    }
    economy["gems"] = gems - needed;
    economy["coins"] = coins + needed * perGem;
}

// Uses one voice pack unless the player has a subscription.
void HandleVoicePackConsumption(GameMethodCall& call) {
    BackendPlayer& p = call.player;
    // The first use copies the data file's voice record into the player; from then on the player's
    // own copy counts, and the shared document is left unchanged.
    if (!p.features.contains("voice"))
        p.features["voice"] = call.document["data"].value("voiceChatClientData", json::object());
    json& voice = p.features["voice"];
    // A subscriber skips the count entirely, so a subscription works with zero packs and does not
    // use up any that are left.
    if (!voice.value("hasVoicePackSubscription", false)) {
        int packs = voice.value("numberOfActiveVoicePack", 0);
        if (packs <= 0) {
            call.refusal = InvalidState("No voice pack left");
            return;
        }
        voice["numberOfActiveVoicePack"] = packs - 1;
    }
    call.replyData = voice;
}

// Gives the player's level-mode record, creating it with no data and a "cas" of "0" on first use.
// The reference points into the stored player, so writing through it changes the store.
json& DeepeningRecord(BackendPlayer& p) {
    if (!p.features.contains("deepening"))
        p.features["deepening"] = {{"id", p.pid + "_deepening"}, {"data", nullptr},
                                   {"mutation", json::array()},  {"pid", p.pid},
                                   {"featureName", "deepening"}, {"cas", "0"}};
    return p.features["deepening"];
}

// Even this read can change the player, since it creates the record when there is none.
void GetDeepeningPlayerProgress(GameMethodCall& call) { call.replyData = DeepeningRecord(call.player); }

// Stores the level-mode data; every save raises the record's "cas".
void SaveDeepeningPlayerProgress(GameMethodCall& call) {
    json& stored = DeepeningRecord(call.player);
    if (!call.payload.is_object() || !call.payload.contains("data")) {
        call.refusal = BadParams("data is missing");
        return;
    }
    stored["data"] = call.payload["data"];
    // The counter is kept as text, so it is turned into a number and back: "0" becomes "1" on the
    // first save. The reply carries the new value.
    stored["cas"] = std::to_string(std::stoll(stored.value("cas", "0")) + 1);
    call.replyData = stored;
}

// "luckyShot" stands at the top level of the data file, beside "data" and not inside it. Without
// it the answer is an empty object.
void ProcessLuckyShotLogin(GameMethodCall& call) { call.replyData = call.document.value("luckyShot", json::object()); }

// Changes the name or preferences the player record has, keeping each preference's JSON type.
// Takes the client's preference record {"preference": {...}} (the settings views send it whole)
// and the older flat keys; every key must be one the stored record holds, with a value of its type
// (any number for a number). Nothing is stored when one key is refused.
void PreferenceUpdate(GameMethodCall& call) {
    json& profile = call.player.profile;
    const json& payload = call.payload;
    if (!payload.is_object()) {
        call.refusal = BadParams("payload is missing");
        return;
    }
    // The loop works on this copy, and the name waits in username, so an early return on a refused
    // key leaves the stored record as it was.
    json preference = profile["preference"];
    std::optional<json> username;
    auto take = [&](const std::string& key, const json& value) {
        if (!preference.contains(key)) return false;
        const json& stored = preference[key];
        // The JSON library has separate types for signed, unsigned and floating numbers, so 1 and
        // 0.5 differ in type. The second test lets one number replace another; a text for a
        // boolean is still refused.
        if (stored.type() != value.type() && !(stored.is_number() && value.is_number())) return false;
        preference[key] = value;
        return true;
    };
    // A "username" that is not a text, or a "preference" that is not an object, falls to the last
    // branch and is treated as an ordinary preference key.
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (it.key() == "username" && it->is_string()) {
            username = *it;
        } else if (it.key() == "preference" && it->is_object()) {
            for (auto field = it->begin(); field != it->end(); ++field) {
                if (!take(field.key(), *field)) {
                    call.refusal = BadParams("Unknown preference " + field.key());
                    return;
                }
            }
        } else if (!take(it.key(), *it)) {
            call.refusal = BadParams("Unknown preference " + it.key());
            return;
        }
    }
    // Reached when the loop has accepted the whole payload; name and preferences are stored
    // together here.
    profile["preference"] = std::move(preference);
    if (username) profile["username"] = *username;
    call.replyData = call.loadData();
}

// Moves the uncollected reward coins into the economy.
void CollectRewards(GameMethodCall& call) {
    json& profile = call.player.profile;
    // Both references stay valid together because the library keeps object members in a std::map,
    // where adding a key does not move the others.
    json& economy = profile["economy"];
    json& rewards = profile["rewards"];
    std::int64_t coins = rewards.value("uncollectedRewardsCoins", std::int64_t{0});
    economy["coins"] = economy.value("coins", std::int64_t{0}) + coins;
    // Setting the amount to zero after adding it keeps a repeated call from paying again. Such a
    // call adds 0 coins but still succeeds and renews "lastCollectedOn".
    rewards["uncollectedRewardsCoins"] = 0;
    rewards["lastCollectedOn"] = call.now;
    call.replyData = call.loadData();
}

// Takes a striker to its next level for its fragments and the price in coins or gems.
void UpgradeStriker(GameMethodCall& call) {
    // A missing id becomes an empty text, which the equipment rules refuse as unknown, so it needs
    // no check of its own here.
    const std::string id = call.payload.is_object() ? Text(call.payload, "strikerId") : "";
    if (auto refused = call.equipment->upgradeStriker(call.player.profile, id)) {
        call.refusal = refused->unknownItem ? BadParams(refused->message) : InvalidState(refused->message);
        return;
    }
    call.replyData = call.loadData();
}

// Reads one number from the data file's conversion values; a missing table, a missing key or a
// value that is not a whole number gives 0.
std::int64_t ConversionValue(const GameMethodCall& call, const char* key) {
    const json values = call.document["data"].value("premiumCurrencyConversionValues", json::object());
    return values.is_object() && values.value(key, json()).is_number_integer() ? values[key].get<std::int64_t>() : 0;
}

void RefuseChest(GameMethodCall& call, const std::optional<BackendChests::Refusal>& refused) {
    if (refused) call.refusal = refused->unknownChest ? BadParams(refused->message) : InvalidState(refused->message);
}

// Unlocks a chest at once for its gem price.
void UnlockChestWithGem(GameMethodCall& call) {
    // The chest rules get the clock value and the price rate as arguments, so the time and the
    // data file are read here and not by them.
    const std::string id = call.payload.is_object() ? Text(call.payload, "chestId") : "";
    RefuseChest(
        call, call.chests->unlockWithGem(call.player.profile, id, call.now, ConversionValue(call, "perGemTimeValue")));
    if (!call.refusal) call.replyData = call.loadData();
}

// Takes a rewarded ad's skip time off a chest.
void UnlockChestWithRewardAd(GameMethodCall& call) {
    // Works as UnlockChestWithGem does, but passes the ad's skip time instead of the gem rate.
    const std::string id = call.payload.is_object() ? Text(call.payload, "chestId") : "";
    RefuseChest(call, call.chests->unlockWithRewardAd(call.player.profile, id, call.now,
                                                      ConversionValue(call, "chestAdSkipTime")));
    if (!call.refusal) call.replyData = call.loadData();
}

void ResetAdsProperty(GameMethodCall& call) {
    // The game data has to be loaded first, because the next call receives it as an argument. In
    // the other order it would be handed an empty object, and the load would then overwrite the
    // result.
    call.replyData = call.loadData();
    ResetPlayerAdsProperty(call.player, call.now, call.replyData);
}

// The purchase writes its answer straight into replyData. A refusal here is a plain text and is
// reported as a state error.
void PurchaseVoicePack(GameMethodCall& call) {
    if (auto refused = PurchaseVoicePackWithGem(call.player, call.document["data"], call.replyData))
        call.refusal = InvalidState(*refused);
}

// The methods the client calls that need nothing beyond an answer.
void AnswerOnly(GameMethodCall&) {}

// One handler per game method; a method not in the table is Bad_Params.
const std::map<std::string, GameMethodHandler, std::less<>>& GameMethods() {
    // Built on the first call and shared afterwards. Names must match exactly, letter case
    // included, so an entry has to be spelled just as the client sends it. Rows with AnswerOnly
    // leave the game data empty and the player unchanged.
    static const std::map<std::string, GameMethodHandler, std::less<>> methods = {
        {"convertGemToCoin", ConvertGemToCoin},
        {"handleVoicePackConsumption", HandleVoicePackConsumption},
        {"getDeepeningPlayerProgress", GetDeepeningPlayerProgress},
        {"saveDeepeningPlayerProgress", SaveDeepeningPlayerProgress},
        {"processLuckyShotLogin", ProcessLuckyShotLogin},
        {"preferenceUpdate", PreferenceUpdate},
        {"collectRewards", CollectRewards},
        {"checkAndGrantFBEquipment", AnswerOnly},
        {"checksumFailLogFrames", AnswerOnly},
        {"collectLoginReward", AnswerOnly},
        {"savePlayerFeedback", AnswerOnly},
        {"purchaseVoicePackWithGem", PurchaseVoicePack},
        {"resetPlayderAdsProperty", ResetAdsProperty},
        {"unlockChestWithGem", UnlockChestWithGem},
        {"unlockChestWithRewardAd", UnlockChestWithRewardAd},
        {"upgradeStriker", UpgradeStriker},
        {"playDeepeningLevel", AnswerOnly},
        {"getUpdatedDeepeningEnergy", AnswerOnly},
        {"buyDeepeningEnergy", AnswerOnly},
        {"collectDeepeningRewards", AnswerOnly},
        {"processLuckyShot", AnswerOnly},
        {"assignLbRuntime", AnswerOnly},
        {"collectAllLbReward", AnswerOnly},
        {"sendChallengePN", AnswerOnly},
        {"getPlayerByRefCode", AnswerOnly},
        {"savePlayerProgression", AnswerOnly},
    };
    return methods;
}

}  // namespace

// A path set at build time wins. Otherwise the file is looked for beside this source file, which
// works while the source tree is still where it was compiled.
std::filesystem::path BackendRoutes::DefaultDataFile() {
#ifdef BRINZEL_DEVSERVER_PLAYER_LOAD
    return BRINZEL_DEVSERVER_PLAYER_LOAD;
#else
    return std::filesystem::path(__FILE__).parent_path() / "playerload.json";
#endif
}

// The configs a default BackendOptions holds, with the equipment catalogue added. Throws when the
// catalogue file cannot be read.
json BackendRoutes::DefaultServerConfigs() {
    json configs = BackendOptions{}.serverConfigs;
    configs["equipmentStoreV2"] = BackendEquipment::DefaultCatalogue();
    return configs;
}

// The equipment rules are built from serverConfigs_, and the chest rules from both, so the class
// must declare serverConfigs_, equipment_ and chests_ in that order. Using the served catalogue
// keeps the rules in step with what the client is sent; a packaged one serves when the configs
// have none.
BackendRoutes::BackendRoutes(DevServer& server, BackendOptions options)
    : server_(server),
      serverConfigs_(std::move(options.serverConfigs)),
      equipment_(serverConfigs_.is_object() && serverConfigs_.contains("equipmentStoreV2")
                     ? serverConfigs_["equipmentStoreV2"]
                     : BackendEquipment::DefaultCatalogue()),
      chests_(serverConfigs_.is_object() && serverConfigs_.contains("clientChestRewardConfigs")
                  ? serverConfigs_["clientChestRewardConfigs"]
                  : BackendChests::PackagedRewardTable(),
              equipment_.catalogue()),
      players_(std::move(options.nowMilliseconds), options.tokenLifetime, options.idLengthLimit) {
    std::filesystem::path file = options.dataFile.empty() ? DefaultDataFile() : options.dataFile;
    std::ifstream in(file);
    if (!in) throw std::runtime_error("devserver: cannot read the player-load data file " + file.string());
    document_ = json::parse(in, nullptr, false);
    // The routes index "data" and copy "newPlayer" without further tests, so a document lacking
    // either is refused here, before a route is mounted.
    if (document_.is_discarded() || !document_.is_object() || !document_.contains("data") ||
        !document_["data"].is_object() || !document_.contains("newPlayer") || !document_["newPlayer"].is_object())
        throw std::runtime_error("devserver: the player-load data file " + file.string() +
                                 " needs the objects \"data\" and \"newPlayer\"");

    // Registers a handler under its path and again with a second slash in front, so "/login" and
    // "//login" reach the same code.
    auto mount = [&](const std::string& path, std::function<Reply(const RecordedRequest&)> handler) {
        server_.route("POST", path, handler);
        server_.route("POST", "/" + path, handler);
    };
    // The handlers hold this, so the object must stay alive and in place for as long as the server
    // can call them.
    mount("/userLoadOrCreate", [this](const RecordedRequest& r) { return userLoadOrCreate(r); });
    mount("/login", [this](const RecordedRequest& r) { return login(r); });
    mount("/methodCall", [this](const RecordedRequest& r) { return methodCall(r); });
    mount("/processPayment", [this](const RecordedRequest& r) { return processPayment(r); });
    mount("/upgradeEquipment", [this](const RecordedRequest& r) { return upgradeEquipment(r); });
    // Unlocking and opening share one function; the flag is true for opening.
    mount("/unlockChest", [this](const RecordedRequest& r) { return chestCall(false, r); });
    mount("/openChest", [this](const RecordedRequest& r) { return chestCall(true, r); });
    mount("/adRewardVerify", [this](const RecordedRequest& r) { return adRewardVerify(r); });
    for (const char* path :
         {"/fetchFriends", "/sendFriendRequest", "/acceptFriendRequest", "/cancelFriendRequest", "/removeFriend"}) {
        std::string name = path;
        // The name is captured by value because the loop variable is gone by the time a request
        // arrives.
        mount(name, [this, name](const RecordedRequest& r) { return friends(name, r); });
    }
}

// The server is stopped before the members go away, as a request handled later would use a
// destroyed object.
BackendRoutes::~BackendRoutes() { server_.stop(); }

// Gives a fresh copy of the data file's "data" with the server's own address filled in. It does
// not touch the player store, so handlers may call it while the store's lock is held.
json BackendRoutes::loadData() const {
    // baseUrl() is "http://<host>:<port>".
    std::string base = server_.baseUrl();
    std::string authority = base.substr(base.find("://") + 3);
    std::string host = authority.substr(0, authority.rfind(':'));
    std::string port = std::to_string(server_.port());
    json data = document_["data"];
    for (const char* key : {"gsRoot", "whEndpoint"}) {
        // A data file without these keys, or with other types in them, is served as it is.
        if (!data.contains(key) || !data[key].is_string()) continue;
        std::string text = data[key].get<std::string>();
        ReplaceAll(text, "{{host}}", host);
        ReplaceAll(text, "{{port}}", port);
        data[key] = text;
    }
    return data;
}

// Builds the reply the client takes as its player load. The caller passes a copy from the store,
// made after its changes, and the game data to send; an empty object is allowed there.
json BackendRoutes::playerReply(const BackendPlayer& player, bool isNewUser, json data) const {
    json playerData = player.profile;
    // The login fields are set after the profile is copied, so they replace fields of the same
    // name in it.
    playerData["pid"] = player.pid;
    playerData["snid"] = player.snid;
    playerData["duid"] = player.duid;
    playerData["accessToken"] = player.accessToken;
    // The expiry is a 64-bit number in the player record as in the reply; the client's player
    // record keeps it as text, converted when read.
    playerData["expiryTime"] = player.expiryTime;
    // Only the copy in the reply is converted, for the present time; the stored chests keep their
    // own form.
    if (playerData.contains("chests"))
        playerData["chests"] = BackendChests::ForReply(playerData["chests"], players_.now());
    return {
        {"pid", player.pid},
        {"isNewUser", isNewUser},
        {"accessToken", player.accessToken},
        {"avTalkAppId", ""},
        {"updateType", 0},
        {"expiryTime", player.expiryTime},
        {"bremData", json::object()},
        {"cohortsData", json::object()},
        {"expVariantData", json::object()},
        {"configs", json::object()},
        {"playerData", std::move(playerData)},
        {"data", std::move(data)},
        // The data file's announcement; none without one (a record, whatever its "show", is an
        // announcement to the client).
        {"genericPopupData", document_.value("genericPopupData", json())},
    };
}

// Validates the ids, prepares a profile in case the player is new, then lets the store find or
// create the player and issue a token. Load times are stamped before the reply is built, so the
// reply shows them.
Reply BackendRoutes::userLoadOrCreate(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    std::string duid = Text(*body, "duid");
    std::string snid = Text(*body, "snid");
    std::string snidType = Text(*body, "snidType");
    // A client that sends no type is treated as a guest.
    if (snidType.empty()) snidType = "0";
    if (duid.empty()) return BadParams("duid is missing");
    const std::size_t idLimit = players_.idLengthLimit();
    // The store would throw std::length_error for such an id; testing here first turns that into
    // an ordinary 400 reply.
    if (duid.size() > idLimit || snid.size() > idLimit || snidType.size() > idLimit)
        return BadParams("An id is longer than " + std::to_string(idLimit) + " characters");
    if (snidType != "0" && snidType != "1" && snidType != "2") return BadParams("Unknown snidType " + snidType);
    if (snidType != "0" && snid.empty()) return BadParams("snid is missing");

    // A copy of the template, which the store uses only for a new player. The name and social data
    // put into it below therefore do not change a known player.
    json profile = document_["newPlayer"];
    // A social login names the player after the profile it brings.
    auto profileText = [&](const char* key) {
        // The social profile arrives as JSON text inside a text field, so it is parsed a second
        // time. Text that is missing or is not a JSON object gives null, and the template's name
        // stays.
        json parsed = parseJson(Text(*body, key));
        return parsed.is_object() ? parsed : json();
    };
    if (snidType == "1") {
        json fb = profileText("fbData");
        if (fb.is_object()) {
            std::string name = fb.value("first_name", "");
            std::string last = fb.value("last_name", "");
            // Joins both parts with one space, and leaves the space out when there is no first
            // name.
            if (!last.empty()) name += (name.empty() ? "" : " ") + last;
            if (!name.empty()) profile["username"] = name;
            profile["fbData"] = fb;
        }
    } else if (snidType == "2") {
        json apple = profileText("appleUserData");
        if (apple.is_object() && apple.value("displayName", "") != "") profile["username"] = apple["displayName"];
    }
    // No structured binding: clang 14 cannot capture one in the lambda below.
    auto loaded = players_.loadOrCreate(duid, snid, snidType, profile);
    BackendPlayer player = std::move(loaded.first);
    const bool made = loaded.second;
    const std::int64_t now = players_.now();
    const json audit = body->value("auditInfo", json::object());
    players_.update(player.pid, [&](BackendPlayer& p) {
        json& stored = p.profile["audit"];
        // Set once, when the player is made; later logins move just the two times below.
        if (made) stored["firstLoadTime"] = now;
        stored["lastLoadTime"] = now;
        stored["lastUpdated"] = now;
        // The client's audit fields are copied one by one and by type, so other keys it sends, or
        // values of a wrong type, do not reach the record.
        if (audit.is_object()) {
            if (audit.contains("lastLoadDevice") && audit["lastLoadDevice"].is_string())
                stored["lastLoadDevice"] = audit["lastLoadDevice"];
            if (audit.contains("lastLoadOS") && audit["lastLoadOS"].is_string())
                stored["lastLoadOS"] = audit["lastLoadOS"];
            if (audit.contains("lastLoadAppVersion") && audit["lastLoadAppVersion"].is_number())
                stored["lastLoadAppVersion"] = audit["lastLoadAppVersion"];
        }
        // Takes the copy again, since the one from loadOrCreate was made before these changes.
        player = p;
    });
    json reply = playerReply(player, made, loadData());
    // Configs are filled in for the two login routes; the other replies keep the empty object from
    // playerReply.
    reply["configs"] = configsFor(*body);
    return Reply::json(reply);
}

// Loads a known player with the token it already has. No new token is issued and the expiry is not
// extended, so an expired one is refused and the client has to go through userLoadOrCreate.
Reply BackendRoutes::login(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    std::string pid = Text(*body, "pid");
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Refused(check);
    BackendPlayer player;
    const std::int64_t now = players_.now();
    // Stamps the time and takes the copy under one lock, so the reply shows the record just as
    // this login left it.
    players_.update(pid, [&](BackendPlayer& p) {
        p.profile["audit"]["lastLoadTime"] = now;
        player = p;
    });
    json reply = playerReply(player, false, loadData());
    reply["configs"] = configsFor(*body);
    return Reply::json(reply);
}

// Picks the configs the client lacks or holds in an older version, so an up-to-date client gets an
// empty object.
json BackendRoutes::configsFor(const json& body) const {
    json configs = json::object();
    if (!serverConfigs_.is_object()) return configs;
    const json versions = body.value("configVersions", json::object());
    for (const auto& [key, document] : serverConfigs_.items()) {
        // A config without a version counts as version 0. It goes to a client that does not list
        // it, but not to one that lists it with 0.
        const std::int64_t version = document.is_object() ? document.value("version", std::int64_t{0}) : 0;
        const bool known = versions.is_object() && versions.contains(key) && versions[key].is_number_integer();
        // With version 5 here, a client that lists 4 gets the document and one that lists 5 does
        // not. A listed version that is not a whole number counts as not listed.
        if (!known || versions[key].get<std::int64_t>() < version) configs[key] = document;
    }
    return configs;
}

// Checks the token, finds the handler, runs it on the stored player and answers with the player as
// it stands afterwards.
Reply BackendRoutes::methodCall(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string pid = Text(*body, "pid");
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Refused(check);
    const std::string method = Text(*body, "method");
    const auto handler = GameMethods().find(method);
    if (handler == GameMethods().end()) return BadParams("Unknown method " + method);
    // Null when the request has no payload; handlers that need one test for an object themselves.
    const json payload = body->value("payload", json());

    std::optional<Reply> refusal;
    json replyData;
    const std::int64_t now = players_.now();
    // The handler runs with the store's lock held, which makes its reads and writes one step to
    // other requests. It must not call players_ methods that lock, or it would block itself.
    bool found = players_.update(pid, [&](BackendPlayer& p) {
        GameMethodCall call{p, payload, document_, now, [this] { return loadData(); }};
        call.equipment = &equipment_;
        call.chests = &chests_;
        handler->second(call);
        // The results are moved out because call ends with this function, while the reply is built
        // after the lock is released.
        refusal = std::move(call.refusal);
        replyData = std::move(call.replyData);
    });
    if (!found) return Refused(TokenCheck::UnknownPlayer);
    if (refusal) return *refusal;
    // Read again so that the reply carries the handler's changes. The store has no way to remove a
    // player, so the result is not empty.
    auto player = players_.find(pid);
    return Reply::json(playerReply(*player, false, std::move(replyData)));
}

Reply BackendRoutes::processPayment(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string pid = Text(*body, "pid");
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Refused(check);
    const std::string productId = Text(*body, "productId");
    // The token is only tested for being present here; the grant below gets it along with the
    // product.
    if (productId.empty() || Text(*body, "purchaseToken").empty()) return BadParams("purchase is missing");
    PaymentGrant grant;
    // The grant changes the player under the lock and leaves its outcome in grant, which decides
    // the status further down.
    players_.update(pid, [&](BackendPlayer& p) {
        grant = payments_.Grant(p, serverConfigs_, productId, Text(*body, "purchaseToken"),
                                document_["data"].value("voiceChatClientData", json::object()));
    });
    json reply = playerReply(*players_.find(pid), false, loadData());
    // Replaces the empty "bremData" of the player reply. Its status values are the texts "true"
    // and "false", not booleans.
    reply["bremData"] = {{"productId", productId}, {"transactionId", Text(*body, "transactionId")}};
    // An unknown product is reported inside the reply, together with the player record, and not
    // through Error as other refusals are.
    if (grant.outcome == PaymentGrant::Outcome::UnknownProduct) {
        reply["bremData"]["status"] = "false";
        reply["bremData"]["error"] = "Unknown product " + productId;
    } else {
        reply["bremData"]["status"] = "true";
        // A purchase granted earlier still has the status "true", so a client that repeats it sees
        // success, with a mark that it was not granted anew.
        if (grant.outcome == PaymentGrant::Outcome::AlreadyGranted) reply["bremData"]["alreadyGranted"] = "true";
    }
    return Reply::json(reply);
}

// Raises an item for its fragments alone; a price in coins or gems applies just to the
// "upgradeStriker" game method, which methodCall handles.
Reply BackendRoutes::upgradeEquipment(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string pid = Text(*body, "pid");
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Refused(check);
    std::optional<BackendEquipment::Refusal> refused;
    players_.update(pid, [&](BackendPlayer& p) {
        refused = equipment_.upgradeWithFragments(p.profile, Text(*body, "equipmentId"));
    });
    // An item the catalogue does not know is the request's mistake and gives 400; too few
    // fragments or a top level gives 409.
    if (refused) return refused->unknownItem ? BadParams(refused->message) : InvalidState(refused->message);
    return Reply::json(playerReply(*players_.find(pid), false, loadData()));
}

Reply BackendRoutes::chestCall(bool open, const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string pid = Text(*body, "pid");
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Refused(check);
    const std::string chestId = Text(*body, "chestId");
    const std::int64_t now = players_.now();
    std::optional<BackendChests::Refusal> refused;
    // Only opening fills this in; for an unlock it stays null and is not sent.
    json opened;
    players_.update(pid, [&](BackendPlayer& p) {
        refused = open ? chests_.open(p.profile, chestId, now, opened) : chests_.unlock(p.profile, chestId, now);
    });
    // Tested before the reply is built, so a refused call sends no player record.
    if (refused) return refused->unknownChest ? BadParams(refused->message) : InvalidState(refused->message);
    json reply = playerReply(*players_.find(pid), false, loadData());
    // The two routes answer in different shapes: an unlock returns the player reply itself, while
    // an opening wraps it as "playerLoadResponse" beside the chest's contents.
    if (!open) return Reply::json(reply);
    return Reply::json({{"playerLoadResponse", std::move(reply)}, {"openedChest", std::move(opened)}});
}

Reply BackendRoutes::adRewardVerify(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string pid = Text(*body, "user_id");
    // The reward's parameters come packed in one text field; if it cannot be taken apart, no
    // player is looked up.
    auto params = ParseAdCustomData(Text(*body, "custom_data"));
    if (!params) return BadParams("custom_data is malformed");
    // The push names the unit the network showed, as the device's mediator expects it back.
    auto unit = params->find("TWSDK_ADID");
    // The unit is named twice, in the parameters and in "ad_unit"; a missing or different one ends
    // the call before a reward is given.
    if (unit == params->end() || unit->second != Text(*body, "ad_unit")) return BadParams("TWSDK_ADID does not match");
    AdGrant grant;
    const json data = loadData();
    // update() returns false for an unknown pid, in which case grant was not filled in and must
    // not be read.
    if (!players_.update(pid, [&](BackendPlayer& p) { grant = GrantAdReward(p, *params, data); }))
        return Refused(TokenCheck::UnknownPlayer);
    if (!grant.granted) return InvalidState(grant.refusal);
    json reply = {{"granted", true}};
    // Withholding the push changes the reply only; the reward has been given by then and "granted"
    // stays true.
    if (!adRewards_.withholdPush()) reply["push"] = {{"pnType", "adReward"}, {"TWSDK_ADID", unit->second}};
    return Reply::json(reply);
}

// Builds the friend lists as this player sees them. It locks the store once per lookup, so it must
// not run inside update().
json BackendRoutes::friendsReply(const std::string& pid) const {
    // Used below without a test, so callers have to pass a pid whose token was accepted.
    auto self = players_.find(pid);
    auto entries = [&](const std::map<std::string, bool>& pids) {
        json map = json::object();
        // The maps serve as sets: the pid is what counts and the flag is ignored. A pid without a
        // player is left out of the reply.
        for (const auto& [other, unused] : pids)
            if (auto friendPlayer = players_.find(other))
                map[other] = {{"pid", other}, {"isOnline", false}, {"friendData", FriendRecord(*friendPlayer)}};
        return map;
    };
    return {
        {"pid", pid},
        {"friends",
         {{"fbFriends", json::object()},
          {"guestFriends", entries(self->friends)},
          {"friendRequests", {{"sent", entries(self->sentRequests)}, {"received", entries(self->receivedRequests)}}}}},
    };
}

// Handles the five friend routes. It works out the two players and which of them is acting, checks
// that one's token, then changes both records so that they mirror each other.
Reply BackendRoutes::friends(const std::string& path, const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return BadParams("The request is not a JSON object");
    const std::string token = Text(*body, "accessToken");
    if (path == "/fetchFriends") {
        const std::string pid = Text(*body, "pid");
        TokenCheck check = players_.check(pid, token);
        if (check != TokenCheck::Accepted) return Refused(check);
        return Reply::json(friendsReply(pid));
    }
    // Removal names its two players with other field names than the request routes do; from here
    // on they are first and second for all of them.
    const bool removal = path == "/removeFriend";
    const std::string first = Text(*body, removal ? "pidSelf" : "pidSender");
    const std::string second = Text(*body, removal ? "pidToRemove" : "pidReceiver");
    // Who acts: the sender sends, the receiver accepts, either side may cancel, oneself removes.
    std::string actor = path == "/acceptFriendRequest" ? second : first;
    // Either side may cancel, so the receiver's token is tried first. If it does not fit, the
    // sender stays the actor and is checked below.
    if (path == "/cancelFriendRequest" && players_.check(second, token) == TokenCheck::Accepted) actor = second;
    TokenCheck check = players_.check(actor, token);
    if (check != TokenCheck::Accepted) return Refused(check);
    // The token proves only the actor, so the other player is looked up too. Two equal pids are
    // refused, since nobody can befriend themselves.
    if (first == second || !players_.find(first) || !players_.find(second)) return BadParams("Unknown friend");

    // The two sides are changed in separate calls, one after the other; nesting them would lock
    // the store's mutex twice.
    auto link = [&](const std::string& pid, const std::function<void(BackendPlayer&)>& change) {
        players_.update(pid, change);
    };
    if (path == "/sendFriendRequest") {
        // Between players who are already friends nothing is recorded, but the reply is the usual
        // one. Sending twice sets the same entries again and has no further effect.
        if (!players_.find(first)->friends.count(second)) {
            link(first, [&](BackendPlayer& p) { p.sentRequests[second] = true; });
            link(second, [&](BackendPlayer& p) { p.receivedRequests[first] = true; });
        }
    } else if (path == "/acceptFriendRequest") {
        // Accepting needs an open request in the receiver's record; otherwise a player could make
        // a friendship that the other never asked for.
        if (!players_.find(second)->receivedRequests.count(first)) return InvalidState("No such friend request");
        // On both sides the request is erased and the friendship entered in the same update, so
        // neither record holds both for this request.
        link(first, [&](BackendPlayer& p) {
            p.sentRequests.erase(second);
            p.friends[second] = true;
        });
        link(second, [&](BackendPlayer& p) {
            p.receivedRequests.erase(first);
            p.friends[first] = true;
        });
    } else if (path == "/cancelFriendRequest") {
        // Erasing an entry that is not there does nothing, so cancelling a request that does not
        // exist still gets a normal reply. Removing a friend works the same way.
        link(first, [&](BackendPlayer& p) { p.sentRequests.erase(second); });
        link(second, [&](BackendPlayer& p) { p.receivedRequests.erase(first); });
    } else {
        link(first, [&](BackendPlayer& p) { p.friends.erase(second); });
        link(second, [&](BackendPlayer& p) { p.friends.erase(first); });
    }
    // The lists are those of the player who acted: the receiver after accepting, or the sender
    // after sending.
    return Reply::json(friendsReply(actor));
}

}  // namespace devserver
