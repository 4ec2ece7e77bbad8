// One game-server connection. See MGSocket.h.
#include "realtime/MGSocket.h"

#include <cstdio>
#include <regex>

#include "engine/Time.h"
#include "realtime/MiniGame.h"
#include "sdk/TWLogger.h"
#include "sdk/Utility.h"

namespace mg::sdk {

using namespace mg::common;

namespace {

// Runs one WebSocket connection to the game server: it builds the URL, sends serialised records
// and turns incoming frames into records for the main thread. Start must come before connect,
// SendMessage or disconnect, since it creates the watchdog they use unchecked. An SAuthSuccess
// leaves its token and server id behind tokenMutex_, and the next GenerateUrl, also called by the
// watchdog when it reconnects, puts both into the URL. disconnect clears them again. Listeners and
// send callbacks run on transport threads, so records and the final release of a connection go
// through HandOffToMainThread.
const char* kModule = "Minigames";

std::string boolText(bool value) { return value ? "True" : "False"; }

// Seconds and zero-padded milliseconds of the creation time: 5007 ms gives "5.007". It labels this
// connection in the statistics.
std::string socketIdNow() {
    const std::int64_t ms = engine::Time::UtcNowMilliseconds();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return text;
}

// A frame quoted in a log line keeps no token value (an authentication reply carries one).
std::string redactFrame(const std::string& text) {
    // The value part takes a backslash together with the character after it, so an escaped quote
    // inside a token does not end the match early and leave the rest of the token in the log.
    // Spacing around the colon is kept.
    static const std::regex tokens(R"rx("(authtoken|accessToken)"(\s*):(\s*)"(?:[^"\\]|\\.)*")rx");
    return std::regex_replace(text, tokens, R"("$1"$2:$3"")");
}

std::int64_t monotonicNs() { return engine::Time::clock().NowNanoseconds(); }

}  // namespace

MGSocket::MGSocket(MiniGame& miniGame, std::int32_t requestedHash, const platform::WebSocketSettings& settings)
    : miniGame_(miniGame), socketId_(socketIdNow()), ws_("", settings) {
    // A negative hash means no particular server, and the URL then has no server part until an
    // SAuthSuccess names one. Hash 3 of game "abc" asks for "abc-3".
    if (requestedHash >= 0) {
        requestedServerHashId_ = requestedHash;
        server_id_ = miniGame_.gameId + "-" + std::to_string(requestedHash);
    }
    serDe_ = SerDe(miniGame_.gameHandler->GetMiniGameConfig().messagesNamespace);
}

MGSocket::~MGSocket() {
    // The listeners use the watchdog and the owner: silence them first, then stop the watchdog
    // (whose reconnects now fail at once), then the members go.
    ws_.Shutdown();
    // The watchdog works on ws_ by reference and its destructor joins its threads, so none of them
    // can outlive ws_.
    connectionGaurd_.reset();
}

// Prepares the connection without opening it. The watchdog is made before the listeners are
// attached, because onOpen, onMessage, onError and onClose all dereference it.
void MGSocket::Start() {
    const std::string url = GenerateUrl();
    // Logs and statistics get this redacted copy; the full URL goes to ws_ alone.
    urlAtCreation_ = RedactUrl(url);
    TWLogger::info(kModule, "twl-game-client - mgsdk -Connecting to " + urlAtCreation_);
    ws_.SetUrl(url);
    TW::Utility::sendStats("debug", 1, "MGSocket.connect.init", socketId_, urlAtCreation_,
                           miniGame_.getRoomIdForStats(), "");
    ConnectionGaurd::Hooks hooks;
    hooks.roomId = [this] { return miniGame_.getRoomIdForStats(); };
    hooks.urlGenerate = [this] { return GenerateUrl(); };
    hooks.redact = &MGSocket::RedactUrl;
    auto handler = miniGame_.gameHandler;
    hooks.onHeartBeatStatusUpdate = [handler](HeartBeatStatus status) { handler->OnHeartBeatStatusUpdate(status); };
    connectionGaurd_ = std::make_unique<ConnectionGaurd>(ws_, socketId_, std::move(hooks));

    ws_.OnOpen = [this] { onOpen(); };
    ws_.OnMessage = [this](const std::string& text) { onMessage(text); };
    ws_.OnError = [this](const std::string& message, const std::string& exception) { onError(message, exception); };
    ws_.OnClose = [this](const platform::WebSocketCloseEvent& event) { onClose(event); };
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: a space gives
// "%20", é gives "%C3%A9".
std::string MGSocket::PercentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters: a negative char would make the shift below index before the start of hex.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reads configuration, identity and tokens afresh on each call, so a reconnect carries a renewed
// access token and the latest server id. It may run on the watchdog's thread.
std::string MGSocket::GenerateUrl() {
    auto config = miniGame_.gameHandler->GetMiniGameConfig();
    auto& bridge = *miniGame_.containerBridge;
    std::string url = config.wsUrl;
    auto serverId = this->serverId();
    // Encoded as a single path segment, so a slash inside the id cannot split it.
    if (serverId) url += "/" + PercentEncode(*serverId);
    url += "?pid=" + PercentEncode(bridge.GetPid());
    url += "&accessToken=" + PercentEncode(bridge.GetAccessToken());
    if (auto token = reAuthToken()) url += "&authtoken=" + PercentEncode(*token);
    if (auto v = bridge.GetClientVersion()) url += "&clientversion=" + PercentEncode(*v);
    if (auto v = bridge.GetInstallOs()) url += "&installos=" + PercentEncode(*v);
    if (auto v = bridge.GetSessionId()) url += "&sesssionid=" + PercentEncode(*v);
    return url;
}

// Blanks the values of the two token keys and copies everything else unchanged:
// "?pid=7&accessToken=x" becomes "?pid=7&accessToken=". The keys must match the spelling
// GenerateUrl uses, or a token would reach the logs.
std::string MGSocket::RedactUrl(const std::string& url) {
    auto query = url.find('?');
    if (query == std::string::npos) return url;
    std::string out = url.substr(0, query + 1);
    std::string rest = url.substr(query + 1);
    std::size_t start = 0;
    bool first = true;
    // The bound includes rest.size() so that an empty last pair is still visited and a trailing
    // '&' survives.
    while (start <= rest.size()) {
        auto amp = rest.find('&', start);
        std::string pair = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        // Without '=' eq is npos, and the whole pair is taken as the key.
        std::string key = pair.substr(0, eq);
        if (!first) out += '&';
        first = false;
        if (key == "accessToken" || key == "authtoken")
            out += key + "=";
        else
            out += pair;
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

// Returns a copy, so the caller can use it after the lock is released.
std::optional<std::string> MGSocket::reAuthToken() const {
    std::lock_guard lock(tokenMutex_);
    return reAuthToken_;
}

std::optional<std::string> MGSocket::serverId() const {
    std::lock_guard lock(tokenMutex_);
    return server_id_;
}

// False means the connection was already open; true means an attempt was made, even if it failed.
bool MGSocket::connect() {
    if (ws_.IsOpen()) {
        TWLogger::info(kModule, "twl-game-client - mgsdk - Already started. Running ? : True");
        connectionGaurd_->Gaurd();
        return false;
    }
    const std::int64_t started = monotonicNs();
    auto status = ws_.Connect();
    const auto elapsedMs = static_cast<std::int32_t>((monotonicNs() - started) / 1000000);
    const std::string room = miniGame_.getRoomIdForStats();
    TW::Utility::sendStats("debug", elapsedMs, "MGSocket.connect.finish", socketId_, boolText(ws_.IsOpen()), room, "");
    if (!status) {
        TW::Utility::sendStats("debug", elapsedMs, "MGSocket.connect.finishError", socketId_, status.error(), room, "");
        TWLogger::warn(kModule, "twl-game-client - mgsdk - " + status.error());
    }
    // Started after a failed attempt too: the watchdog is what tries again.
    connectionGaurd_->Gaurd();
    return true;
}

void MGSocket::disconnect() {
    TW::Utility::sendStats("debug", 1, "MGSocket.disconnect", socketId_, "", "", "");
    {
        // Forgotten so that a URL built after this carries neither the old session's token nor its
        // server.
        std::lock_guard lock(tokenMutex_);
        reAuthToken_.reset();
        server_id_.reset();
    }
    // Cancelled before the close; a watchdog still on guard would take the closed connection for a
    // lost one and reconnect it.
    connectionGaurd_->UnGaurd();
    try {
        ws_.CloseAsync();
    } catch (const std::exception& e) {
        TWLogger::warn(kModule, std::string("twl-game-client - mgsdk - Excpetion while closing the ws conn ") + e.what());
    }
}

void MGSocket::SendMessage(const Message& record) {
    std::string text;
    try {
        // A record that cannot be serialised is dropped here. It counts as a send error for the
        // game but not as a send attempt in sendStats_.
        text = SerDe::Serialize(record);
    } catch (const std::exception& e) {
        connectionGaurd_->markHealth(HeartBeatStatus::ERROR_ONSEND);
        TWLogger::error(kModule, std::string("twl-game-client - mgsdk - Unable to send message from client, ") +
                                     e.what() + " :: " + record.FullName());
        return;
    }
    const std::int64_t started = monotonicNs();
    sendStats_.RecordSendAttempt();
    // Weak, so that a pending send does not keep a released connection alive.
    std::weak_ptr<MGSocket> weak = weak_from_this();
    // Copied because the callback may run after the caller's record is gone.
    const std::string type = record.type;
    ws_.SendAsync(std::move(text), [weak, started, type](bool success) {
        auto self = weak.lock();
        if (!self) return;
        // Whole seconds, rounded down: 1.9 s is recorded as 1.
        const std::int64_t seconds = (monotonicNs() - started) / 1000000000;
        self->sendStats_.RecordLatency(seconds, success, type, self->miniGame_.getRoomIdForStats());
        self->connectionGaurd_->markHealth(success ? HeartBeatStatus::CONNECTED : HeartBeatStatus::ERROR_ONSEND);
        // A connection is never destroyed on its own client's thread (that thread would have to
        // join itself): when the client let go of it meanwhile, the main thread drops it.
        if (self.use_count() == 1) MiniGame::HandOffToMainThread([last = std::move(self)] {});
    });
}

void MGSocket::onOpen() {
    TW::Utility::sendStats("debug", 1, "MGSocket.connect.OnOpen", socketId_, urlAtCreation_,
                           miniGame_.getRoomIdForStats(), "");
    TWLogger::info(kModule, "twl-game-client - mgsdk - ws.OnOpen");
    miniGame_.gameHandler->OnSocketConnect();
    connectionGaurd_->markHealth(HeartBeatStatus::CONNECTED);
}

void MGSocket::onMessage(const std::string& text) {
    // Marked before decoding, since even an unreadable frame proves the connection is alive.
    connectionGaurd_->markHealth(HeartBeatStatus::CONNECTED);
    const std::int64_t receivedNs = monotonicNs();
    const std::int64_t receivedUtc = engine::Time::UtcNowMilliseconds();
    std::shared_ptr<Message> record;
    try {
        record = serDe_.Deserialize(text);
    } catch (const std::exception& e) {
        const std::string frame = redactFrame(text);
        TWLogger::error(kModule, std::string("twl-game-client - mgsdk - ERROR !!! Error occurred while deserializing a "
                                             "message ") +
                                     e.what() + "\n :: --> " + frame);
        TWLogger::info(kModule, "twl-game-client - mgsdk - Will not be processing message, deserialize failed " + frame);
        return;
    }
    try {
        // Stored on this thread rather than with the queued record, so a reconnect that starts
        // before the main thread gets to it already uses the new token.
        if (auto auth = std::dynamic_pointer_cast<SAuthSuccess>(record)) {
            std::lock_guard lock(tokenMutex_);
            reAuthToken_ = auth->authtoken;
            server_id_ = auth->server_id;
        }
        std::weak_ptr<MiniGame> game = miniGame_.weak_from_this();
        // Held weakly rather than by address: once the queue runs, a closed connection may be gone
        // and a new one made at the same address, which must not take the old one's records.
        std::weak_ptr<MGSocket> from = weak_from_this();
        MiniGame::HandOffToMainThread([game, record, from] {
            auto strong = game.lock();
            auto socket = from.lock();
            // Both must still exist, or the record is dropped. The locked pointers keep them alive
            // during the call.
            if (strong && socket) strong->OnMessage(record, socket.get());
        });
        std::string roomId;
        if (auto room = std::dynamic_pointer_cast<ServerRoomMessage>(record)) roomId = room->roomId;
        // Covers decoding and queueing only, not the time the game spends on the record.
        const auto handOffMs = static_cast<std::int32_t>((monotonicNs() - receivedNs) / 1000000);
        TW::Utility::sendStats("debug", handOffMs, "MGSocket.onmessage_after_" + std::to_string(record->seq), roomId,
                               "", std::to_string(receivedUtc), record->type);
    } catch (const std::exception& e) {
        TWLogger::error(kModule,
                        std::string("twl-game-client - mgsdk - Exception by game while handling message - ") + e.what());
    }
}

void MGSocket::onError(const std::string& message, const std::string& exception) {
    TW::Utility::sendStats("debug", 1, "MGSocket.connect.OnError", socketId_, message, miniGame_.getRoomIdForStats(),
                           "");
    TWLogger::info(kModule, "twl-game-client - mgsdk - ws.OnError " + message + "  || Exception : " + exception);
    // Only closes and reports; reconnecting is left to the watchdog's next check.
    ws_.Close(platform::WebSocketClient::kAbnormalClosure);
    connectionGaurd_->markHealth(HeartBeatStatus::NOT_CONNECTED);
}

void MGSocket::onClose(const platform::WebSocketCloseEvent& event) {
    TW::Utility::sendStats("debug", 1, "MGSocket.connect.OnClose", socketId_, miniGame_.getRoomIdForStats(),
                           event.reason, boolText(event.wasClean));
    TWLogger::info(kModule, "twl-game-client - mgsdk - ws.OnClose");
    connectionGaurd_->OnClose(event);
    // A clean close, such as one the player asked for, is not announced as unexpected.
    if (!event.wasClean) miniGame_.gameHandler->OnUnExpectedSocketDisconnect();
    // A connection closed by Disconnect waits in the client's list until its close is done.
    std::weak_ptr<MiniGame> game = miniGame_.weak_from_this();
    // Only compared, never dereferenced, so it does no harm if the connection is gone by then.
    const MGSocket* self = this;
    MiniGame::HandOffToMainThread([game, self] {
        auto strong = game.lock();
        if (!strong) return;
        // May release the last reference, which has to happen on the main thread because a client
        // cannot join its own thread. A connection not in closing_ matches nothing and stays.
        std::erase_if(strong->closing_, [self](const auto& socket) { return socket.get() == self; });
    });
}

}  // namespace mg::sdk
