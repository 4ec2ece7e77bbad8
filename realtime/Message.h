// The game-server wire records: the envelope every record carries (mg::common::Message), its
// layers, every client and server record and the plain nested records, each declared once for
// JSON through platform/json/JsonRecord.h. Keys are the field names; a derived record writes its
// own fields, then its base's.
//
// Creating any record object (for sending, or by the decoder for a received frame) stamps the
// envelope in this order: sendTime (UTC ms now), src and gameId from the constructor, seq from the
// process-wide counter (then advanced), type (the short class name), bases (the class chain, from a
// cache filled on the first record of each type). Copies keep the original's envelope.
//
// Thread safety: records are plain values; the sequence counter is atomic and the bases cache is
// guarded, so records may be made on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/json/JsonRecord.h"

namespace mg::common {

using Json = platform::json::Json;

// Defines the records exchanged with the game server as a class tree in which each layer adds the
// fields its descendants share. A concrete record passes its own TypeInfo up through the layer
// constructors to Message, which stamps the envelope, while the client and server layers choose
// src on the way. Callers then fill in the public fields and use the virtual ToJson, ReadJson and
// Clone through a Message reference without knowing the concrete class. The nested structs are
// plain data without an envelope. The field lists at the end decide what is written and read, so a
// new field has to be added there as well as in its class.
struct SrcConst {
    // Stamped by the client layer; a plain Message or a UDPMessage starts with an empty src
    // instead.
    static constexpr const char* SRC_CLIENT = "C";
    static constexpr const char* SRC_SERVER = "S";
};

// The static description of one record class: its short name and its parent's.
struct TypeInfo {
    // Not owned: the text has to outlive the description, which holds for the string literals used
    // by the Type() functions. It is also the key of the bases cache, so two classes with the same
    // short name would share one chain.
    const char* name;
    const TypeInfo* parent;  // null above Message
    // For CPingMg this gives "mg.common.CPingMg", while the type field of the envelope carries
    // only "CPingMg".
    std::string fullName() const { return std::string("mg.common.") + name; }
};

// Declares the type description, the JSON hooks and the constructor chain of one record class.
#define MG_RECORD_CLASS(Self)                                                        \
  public:                                                                            \
    static const ::mg::common::TypeInfo& Type();                                     \
    ::mg::common::Json ToJson() const override;                                      \
    ::platform::Status ReadJson(const ::mg::common::Json& json) override;            \
    std::shared_ptr<::mg::common::Message> Clone() const override;                   \
    const ::mg::common::TypeInfo& Info() const override { return Self::Type(); }

// Common base of all records, normally handled by pointer or reference. The C++ class is what
// Info() reports; the text in type is ordinary data that ReadJson can replace, so the two may
// differ after reading a frame.
class Message {
  public:
    std::string type;
    std::string src;
    std::string gameId;
    // Nearest class first: a CPingMg holds "CPingMg", "ClientMessage". A frame that carries this
    // key replaces the list.
    std::vector<std::string> bases;
    // Milliseconds. After ReadJson this is the sender's time if the frame had the key, otherwise
    // the local creation time remains.
    std::int64_t sendTime = 0;
    // Counts records made in this process, received ones included, so the numbers of sent records
    // can have gaps.
    std::int64_t seq = 0;

    // Virtual so that deleting a record through a Message pointer also destroys the fields of the
    // derived class.
    virtual ~Message() = default;
    static const TypeInfo& Type();
    // Do not rely on this inside a constructor of a layer: there it names the layer under
    // construction, not the final class.
    virtual const TypeInfo& Info() const { return Type(); }
    // "mg.common." + the short name of the concrete class.
    std::string FullName() const { return Info().fullName(); }
    // Each class overrides this with its own field list, so a call through Message still writes
    // the fields of the concrete record. Message's own version writes just the six envelope
    // fields.
    virtual Json ToJson() const;
    // Assigns every key that names a field; missing keys keep their values; a wrong type fails and
    // changes nothing.
    virtual platform::Status ReadJson(const Json& json);
    // Copies the concrete class, where copying through a Message value would cut off the derived
    // fields. Fields held by shared_ptr are copied as pointers, so the clone refers to the same
    // nested record.
    virtual std::shared_ptr<Message> Clone() const;

    // The next sequence number, without taking it (tests and statistics).
    static std::int64_t PeekSeq() { return currentSeq.load(); }
    // The class chain of a type, own name first, nearest ancestor next, stopping before "Message"
    // and never longer than 10 names; cached by type name.
    static std::vector<std::string> BasesOf(const TypeInfo& info);

    // Even a bare Message takes a sequence number and a timestamp. Its bases list is empty, since
    // the chain stops at Message.
    Message() : Message(Type(), "", "") {}
    // With the copy operations and the destructor declared, Message gets no move operations.
    // Moving a derived record therefore still copies the envelope strings.
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;

  protected:
    // Protected so that only derived classes can choose the description and src. A class that
    // passed on its parent's description would be sent under the parent's name.
    Message(const TypeInfo& info, const char* srcValue, std::string gameIdValue);

  private:
    // inline gives the whole program a single counter although the header is included in many
    // places.
    static inline std::atomic<std::int64_t> currentSeq{0};
};

// ---- layers ----

class ClientMessage : public Message {
    // The macro opens a public section, so the fields that follow are public even though this is a
    // class.
    MG_RECORD_CLASS(ClientMessage)
    std::string srcPid;
    // Called without arguments it describes a ClientMessage; a derived class passes its own
    // description instead. CPingMg, for example, arrives here with its own Type() and ends with
    // type "CPingMg" and src "C". srcPid stays empty until the caller sets it.
    explicit ClientMessage(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : Message(info, SrcConst::SRC_CLIENT, std::move(gameIdValue)) {}
};

// Base of client records tied to a room. The constructor takes no room, so roomId is empty until
// the caller assigns it.
class ClientRoomMessage : public ClientMessage {
    MG_RECORD_CLASS(ClientRoomMessage)
    std::string roomId;
    explicit ClientRoomMessage(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : ClientMessage(info, std::move(gameIdValue)) {}
};

// Adds no field, only a name in bases. Unlike BZSrMsg it leaves gameId empty by default, so a
// sender has to supply it.
class BZClMsg : public ClientRoomMessage {
    MG_RECORD_CLASS(BZClMsg)
    explicit BZClMsg(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : ClientRoomMessage(info, std::move(gameIdValue)) {}
};

// Adds the turn counter for client records that belong to one turn. There is no matching server
// layer: SIssueInput and SCoinChecksumFailure declare a turnCntr of their own.
class BZClTurnMsg : public BZClMsg {
    MG_RECORD_CLASS(BZClTurnMsg)
    std::int32_t turnCntr = 0;
    explicit BZClTurnMsg(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : BZClMsg(info, std::move(gameIdValue)) {}
};

// Sets src to "S" when the object is made, before any frame is read into it. A src key in the
// frame then replaces that value.
class ServerMessage : public Message {
    MG_RECORD_CLASS(ServerMessage)
    explicit ServerMessage(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : Message(info, SrcConst::SRC_SERVER, std::move(gameIdValue)) {}
};

// Server counterpart of ClientRoomMessage. roomId is declared separately in both, so code handling
// either kind cannot reach it through Message.
class ServerRoomMessage : public ServerMessage {
    MG_RECORD_CLASS(ServerRoomMessage)
    std::string roomId;
    explicit ServerRoomMessage(const TypeInfo& info = Type(), std::string gameIdValue = "")
        : ServerMessage(info, std::move(gameIdValue)) {}
};

// The default gameId is "brinzel", and the records derived from it pass only their description, so
// they start with that value. A gameId in the frame overrides it.
class BZSrMsg : public ServerRoomMessage {
    MG_RECORD_CLASS(BZSrMsg)
    explicit BZSrMsg(const TypeInfo& info = Type(), std::string gameIdValue = "brinzel")
        : ServerRoomMessage(info, std::move(gameIdValue)) {}
};

// Belongs to neither side: src and gameId start empty, and the constructor offers no way to pass
// them.
class UDPMessage : public Message {
    MG_RECORD_CLASS(UDPMessage)
    explicit UDPMessage(const TypeInfo& info = Type()) : Message(info, "", "") {}
};

// ---- nested records (no envelope) ----

enum class STRICKER_INPUT_TYPE : std::int32_t {
    // The numbers are fixed explicitly, so reordering the names does not change them. 0 is also
    // the initial value in StrikeAttribute, which makes an unset input look like GRAB.
    GRAB = 0,
    RELEASE_GRAB = 1,
    // MOVE and MOVING, like AIM and AIMING, are separate values, so StrikeAttribute::IsEqual
    // treats them as different inputs.
    MOVE = 2,
    AIM = 3,
    MOVING = 4,
    AIMING = 5,
    FIRE = 6
};
// 0 is the initial reason of STurnReject, so a frame without the key reads as WRNG_TURN_CNTR.
enum class RejectReason : std::int32_t { WRNG_TURN_CNTR = 0, TIMER_EXPIRED = 1, NOT_MY_TURN = 2 };

// Plain value without an envelope, so creating one takes no sequence number. It appears in the
// login, join, start and end records; a change to its fields affects them all.
struct PlayerDisplayInfo {
    std::string pid;
    std::string name;
    std::int64_t mgChips = 0;
    // Values are strings here and in GameStartInfo, whereas gameData of SJoinRoomAckMg can hold
    // any JSON.
    std::map<std::string, std::string> gameData;
};
// The names listed are both C++ fields and JSON keys, so renaming a field changes the wire format.
// A field missing from the list is neither written nor read.
BRINZEL_JSON_RECORD(PlayerDisplayInfo, pid, name, mgChips, gameData)

struct RoomInfo {
    std::string modeId;
    std::vector<std::int32_t> boot;
    std::vector<std::int32_t> reward_mx;
    std::int32_t bucketId = 0;
    std::string roomCode;
    std::map<std::string, std::string> labels;
};
BRINZEL_JSON_RECORD(RoomInfo, modeId, boot, reward_mx, bucketId, roomCode, labels)

struct GameStartInfo {
    std::map<std::string, std::string> gameData;
};
BRINZEL_JSON_RECORD(GameStartInfo, gameData)

struct PlayerPositon {
    std::int32_t pos = 0;
    // Embedded by value, so it is present even when the frame had no player; the pid is then
    // empty.
    PlayerDisplayInfo player;
    std::int64_t winnings = 0;
    std::int64_t xp = 0;
    std::int64_t level = 0;
    std::int64_t levelUpBonus = 0;
    std::string chestRewardType;
};
BRINZEL_JSON_RECORD(PlayerPositon, pos, player, winnings, xp, level, levelUpBonus, chestRewardType)

struct GameEndResult {
    std::vector<PlayerPositon> playerPositions;
};
BRINZEL_JSON_RECORD(GameEndResult, playerPositions)

struct PlayerState {
    std::string pid;
    // Kept for each player separately. Nothing here ensures that exactly one entry of
    // carromPlayers has it set.
    bool myturn = false;
    std::vector<std::string> mycoins;
    std::int32_t score = 0;
    std::int32_t redPotted = 0;
    std::vector<std::string> returnCoinsToBoard;
    std::int32_t flags = 0;
};
BRINZEL_JSON_RECORD(PlayerState, pid, myturn, mycoins, score, redPotted, returnCoinsToBoard, flags)

struct CarromGameState {
    // This state is carried by SBrinzelReconnectMg, SGameStateMessage and STurnReject, so a change
    // to its fields alters all three records.
    std::vector<PlayerState> carromPlayers;
    bool isFirst = false;
    std::vector<std::string> coins;
    std::vector<std::int32_t> coininfo;
    // The counter of the state itself, separate from the turnCntr that the input and checksum
    // records carry.
    std::int32_t turnCntr = 0;
    std::int32_t turnTimeRemain = 0;
    std::int32_t maxTime = 0;
    std::string lastValidChecksum;
    std::int32_t startangle = 0;
};
BRINZEL_JSON_RECORD(CarromGameState, carromPlayers, isFirst, coins, coininfo, turnCntr, turnTimeRemain, maxTime,
                    lastValidChecksum, startangle)

struct StrikeAttribute {
    // 6144 stands for 1.5 and -2048 for -0.5. With 32 bits the values run from -524288 to just
    // below 524288, so larger ones must not be converted.
    std::vector<std::int32_t> args;  // fixed point, 4096 = 1.0
    STRICKER_INPUT_TYPE typeofinput = STRICKER_INPUT_TYPE::GRAB;
    // Same input type and the same args, element by element; false for an absent other.
    bool IsEqual(const StrikeAttribute* other) const {
        // The null test comes first so that the later comparisons never follow a null pointer.
        // Args are compared as raw integers without tolerance: 4096 and 4097 differ, and so do
        // lists of different length.
        return other && other->typeofinput == typeofinput && other->args == args;
    }
};
BRINZEL_JSON_RECORD(StrikeAttribute, args, typeofinput)

struct Result {
    // Starts at 0, so a 0 alone does not show whether the value was ever set. tie is independent
    // and does not clear it.
    std::int32_t winner = 0;
    bool tie = false;
};
BRINZEL_JSON_RECORD(Result, winner, tie)

// ---- client records ----

class CJoinRoomMg : public ClientMessage {
    // Not a room record: it has no roomId, and the room is described by modeId, roomCode,
    // roomJoinSpec and labels. gameId and srcPid also start empty and are left to the caller.
    MG_RECORD_CLASS(CJoinRoomMg)
    std::int64_t betAmt = 0;
    std::string modeId;
    std::string roomCode;
    std::string roomJoinSpec;
    std::optional<std::string> rematchRoomId;  // null unless a rematch
    std::map<std::string, std::string> labels;
    explicit CJoinRoomMg(const TypeInfo& info = Type()) : ClientMessage(info) {}
};

// Derives from ClientMessage, so the room it refers to travels as oldRoomId and there is no roomId
// key.
class CRejectRematch : public ClientMessage {
    MG_RECORD_CLASS(CRejectRematch)
    std::string oldRoomId;
    explicit CRejectRematch(const TypeInfo& info = Type()) : ClientMessage(info) {}
};

// Has no payload of its own; the inherited roomId tells which room is meant and must be set before
// sending.
class CLeaveRoomMg : public ClientRoomMessage {
    MG_RECORD_CLASS(CLeaveRoomMg)
    explicit CLeaveRoomMg(const TypeInfo& info = Type()) : ClientRoomMessage(info) {}
};

class CGetReconnectMg : public ClientRoomMessage {
    MG_RECORD_CLASS(CGetReconnectMg)
    bool roomStarted = false;
    explicit CGetReconnectMg(const TypeInfo& info = Type()) : ClientRoomMessage(info) {}
};

// One input for one turn: the inherited roomId and turnCntr say where it belongs, and attribute
// holds the input. SIssueInput carries the same attribute type from the server.
class CIssueInput : public BZClTurnMsg {
    MG_RECORD_CLASS(CIssueInput)
    StrikeAttribute attribute;
    explicit CIssueInput(const TypeInfo& info = Type()) : BZClTurnMsg(info) {}
};

class CCoinChecksum : public BZClTurnMsg {
    // The checksum is stored as given. Nothing here derives it from coininfo or pottedCoins, so
    // the caller has to keep the three consistent.
    MG_RECORD_CLASS(CCoinChecksum)
    std::string checksum;
    std::vector<std::string> pottedCoins;
    std::vector<std::int32_t> coininfo;
    explicit CCoinChecksum(const TypeInfo& info = Type()) : BZClTurnMsg(info) {}
};

// A complete record with its own envelope. The server sends it back nested in SEmoji, so its
// fields also shape that frame.
class CEmoji : public BZClMsg {
    MG_RECORD_CLASS(CEmoji)
    std::string emojiid;
    explicit CEmoji(const TypeInfo& info = Type()) : BZClMsg(info) {}
};

// The text is carried unchanged; encoding and decoding it is left to the code that fills and reads
// the record.
class CTextChat : public BZClMsg {
    MG_RECORD_CLASS(CTextChat)
    std::string encodedText;
    explicit CTextChat(const TypeInfo& info = Type()) : BZClMsg(info) {}
};

class CVoiceChat : public BZClMsg {
    MG_RECORD_CLASS(CVoiceChat)
    std::string msgType;  // "eligible", "notEligible", "mute", "unMute", "voiceChatEnabled", ...
    std::string destinationPid;
    explicit CVoiceChat(const TypeInfo& info = Type()) : BZClMsg(info) {}
    // All five parameters are strings, so swapped arguments compile without complaint; the order
    // is game, sender, room, message type, destination. This constructor uses CVoiceChat's own
    // Type(), so a class derived through it would be stamped as CVoiceChat.
    CVoiceChat(std::string gameIdValue, std::string srcPidValue, std::string roomIdValue, std::string msgTypeValue,
               std::string destinationPidValue)
        : BZClMsg(Type(), std::move(gameIdValue)) {
        // srcPid and roomId belong to base classes and cannot appear in this initializer list, so
        // they are assigned after the envelope has been stamped.
        srcPid = std::move(srcPidValue);
        roomId = std::move(roomIdValue);
        msgType = std::move(msgTypeValue);
        destinationPid = std::move(destinationPidValue);
    }
};

// Only envelope and srcPid are sent. Each ping made has its own seq and sendTime; a copied one
// repeats those of the original.
class CPingMg : public ClientMessage {
    MG_RECORD_CLASS(CPingMg)
    explicit CPingMg(const TypeInfo& info = Type()) : ClientMessage(info) {}
};

class CBGFGEvent : public ClientRoomMessage {
    // isFg starts false, so a record sent without setting it reports false.
    MG_RECORD_CLASS(CBGFGEvent)
    bool isFg = false;
    explicit CBGFGEvent(const TypeInfo& info = Type()) : ClientRoomMessage(info) {}
};

// ---- server records, not bound to a room ----

class SAuthSuccess : public ServerMessage {
    MG_RECORD_CLASS(SAuthSuccess)
    std::string pid;
    // The spelling with an underscore is the wire key, as is the lower-case authtoken; changing
    // either name would stop the value from being read.
    std::string server_id;
    std::string authtoken;
    // A frame without this key leaves it false, the same as an explicit false.
    bool isReconnect = false;
    PlayerDisplayInfo playerInfo;
    std::map<std::string, std::int32_t> experimentVariantMap;
    std::vector<RoomInfo> roomInfos;
    std::map<std::string, std::string> cohortMap;
    // Unlike gameData in SJoinRoomAckMg this does not start as an empty object, so check its kind
    // before looking up keys.
    Json configs;  // any JSON value (an object is expected)
    explicit SAuthSuccess(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

// Carries the reason as text only; there is no error code to branch on as in SBetReject.
class SAuthFail : public ServerMessage {
    MG_RECORD_CLASS(SAuthFail)
    std::string pid;
    std::string message;
    explicit SAuthFail(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SBetAccept : public ServerMessage {
    MG_RECORD_CLASS(SBetAccept)
    std::string pid;
    std::int64_t betAmt = 0;
    // The spelling is part of the wire format and has to stay as it is for the value to be read.
    std::int64_t currentAmoutInHand = 0;
    explicit SBetAccept(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

// Both helpers look only at errorCode, not at errMsg. An errorCode of -1 satisfies the first, -2
// and -3 the second, and the initial 0 neither, so other codes need their own handling.
class SBetReject : public ServerMessage {
    MG_RECORD_CLASS(SBetReject)
    static constexpr std::int32_t ERR_CODE_INSUFFICIENT_COINS = -1;
    static constexpr std::int32_t ERR_CODE_REMATCH_ROOM_NOT_AVAILABLE = -2;
    static constexpr std::int32_t ERR_CODE_REMATCH_ROOM_NOT_AVAILABLE_BET_REFUNDED = -3;
    std::string pid;
    std::int64_t betAmt = 0;
    std::int32_t errorCode = 0;
    std::string errMsg;
    explicit SBetReject(const TypeInfo& info = Type()) : ServerMessage(info) {}
    bool isError_InsufficientChips() const { return errorCode == ERR_CODE_INSUFFICIENT_COINS; }
    bool isError_ReMatchRoomNotAvailable() const {
        // Both codes count as an unavailable rematch room; code that must tell whether the bet was
        // refunded has to compare errorCode with -3 itself.
        return errorCode == ERR_CODE_REMATCH_ROOM_NOT_AVAILABLE ||
               errorCode == ERR_CODE_REMATCH_ROOM_NOT_AVAILABLE_BET_REFUNDED;
    }
};

// Links two rooms, so it derives from ServerMessage and names both explicitly instead of using a
// single roomId.
class SRematchRequestMg : public ServerMessage {
    MG_RECORD_CLASS(SRematchRequestMg)
    std::string pid;
    std::string oldRoomId;
    std::string newRoomId;
    explicit SRematchRequestMg(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SRejectRematch : public ServerMessage {
    MG_RECORD_CLASS(SRejectRematch)
    std::string pid;
    std::string oldRoomId;
    explicit SRejectRematch(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SKickPlayerMg : public ServerMessage {
    MG_RECORD_CLASS(SKickPlayerMg)
    std::string pid;
    explicit SKickPlayerMg(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SPongMg : public ServerMessage {
    MG_RECORD_CLASS(SPongMg)
    explicit SPongMg(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SUnSupportedClient : public ServerMessage {
    MG_RECORD_CLASS(SUnSupportedClient)
    explicit SUnSupportedClient(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

class SGenericMessageReq : public ServerMessage {
    MG_RECORD_CLASS(SGenericMessageReq)
    explicit SGenericMessageReq(const TypeInfo& info = Type()) : ServerMessage(info) {}
};

// ---- server room records ----

class SJoinRoomAckMg : public ServerRoomMessage {
    MG_RECORD_CLASS(SJoinRoomAckMg)
    std::string pid;
    std::vector<PlayerDisplayInfo> playerDisplayInfo;
    RoomInfo roomInfo;
    std::int32_t timeRemaining = 0;
    // Taken from the frame and not computed by comparing pid with the local player; false when the
    // key is absent.
    bool isSelf = false;
    std::map<std::string, std::string> avTalkKeys;
    // Starts as an empty object, so looking for a key works even when the frame had no gameData.
    Json gameData = Json::object();
    explicit SJoinRoomAckMg(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

class SRoomLeaveMg : public ServerRoomMessage {
    MG_RECORD_CLASS(SRoomLeaveMg)
    std::string pid;
    explicit SRoomLeaveMg(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

// Repeats the player list in the form used by SJoinRoomAckMg, but gameStartInfo holds string
// values only.
class SGameStartMg : public ServerRoomMessage {
    MG_RECORD_CLASS(SGameStartMg)
    std::vector<PlayerDisplayInfo> playerDisplayInfo;
    GameStartInfo gameStartInfo;
    explicit SGameStartMg(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

// The outcome is a list of positions, each embedding the player; an empty list is what remains if
// the frame had no result.
class SGameEndMg : public ServerRoomMessage {
    MG_RECORD_CLASS(SGameEndMg)
    GameEndResult result;
    explicit SGameEndMg(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

class SReconnectMg : public ServerRoomMessage {
    MG_RECORD_CLASS(SReconnectMg)
    std::string srcPid;
    // False when the key is absent, so a missing value cannot be told from a room that is still
    // valid.
    bool roomExpired = false;
    explicit SReconnectMg(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

// Derives from SReconnectMg and not from BZSrMsg, so its gameId starts empty rather than
// "brinzel". Its bases are SBrinzelReconnectMg, SReconnectMg, ServerRoomMessage and ServerMessage,
// which lets a reader recognise it as a reconnect.
class SBrinzelReconnectMg : public SReconnectMg {
    MG_RECORD_CLASS(SBrinzelReconnectMg)
    CarromGameState gameState;
    // Holds GRAB with no args when the frame had no last strike, so check args before using them.
    StrikeAttribute lastStrikeAttr;
    explicit SBrinzelReconnectMg(const TypeInfo& info = Type()) : SReconnectMg(info) {}
};

// Adds the pid, since the server layers have no srcPid to tell whose event it is.
class SBGFGEvent : public ServerRoomMessage {
    MG_RECORD_CLASS(SBGFGEvent)
    bool isFg = false;
    std::string pid;
    explicit SBGFGEvent(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

class SPlayerConnectionIssue : public ServerRoomMessage {
    MG_RECORD_CLASS(SPlayerConnectionIssue)
    std::string pid;
    explicit SPlayerConnectionIssue(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

class SPlayerReconnected : public ServerRoomMessage {
    MG_RECORD_CLASS(SPlayerReconnected)
    std::string pid;
    explicit SPlayerReconnected(const TypeInfo& info = Type()) : ServerRoomMessage(info) {}
};

class SGameStateMessage : public BZSrMsg {
    MG_RECORD_CLASS(SGameStateMessage)
    CarromGameState state;
    explicit SGameStateMessage(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

class SIssueInput : public BZSrMsg {
    MG_RECORD_CLASS(SIssueInput)
    StrikeAttribute attribute;
    // Declared here because the server side has no turn layer; it has the same key and type as in
    // BZClTurnMsg.
    std::int32_t turnCntr = 0;
    std::string pid;
    explicit SIssueInput(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

class SCoinChecksumFailure : public BZSrMsg {
    MG_RECORD_CLASS(SCoinChecksumFailure)
    std::int32_t turnCntr = 0;
    std::int32_t attempt = 0;
    std::vector<std::int32_t> coininfo;
    explicit SCoinChecksumFailure(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

// Brings a whole CarromGameState along with the reason, in the same form as SGameStateMessage.
class STurnReject : public BZSrMsg {
    MG_RECORD_CLASS(STurnReject)
    CarromGameState gameState;
    RejectReason reason = RejectReason::WRNG_TURN_CNTR;
    explicit STurnReject(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

// The nested record is null until it is read or set, so test it before use. It has an envelope of
// its own, separate from the outer one, and is shared with any clone.
class SEmoji : public BZSrMsg {
    MG_RECORD_CLASS(SEmoji)
    std::shared_ptr<CEmoji> emoji;
    explicit SEmoji(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

// Wraps a client record like SEmoji does. Here the outer src starts as "S" and the inner one as
// "C", so take the speaker's srcPid from voiceChatMsg after checking it for null.
class SVoiceChat : public BZSrMsg {
    MG_RECORD_CLASS(SVoiceChat)
    std::shared_ptr<CVoiceChat> voiceChatMsg;
    explicit SVoiceChat(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

class STextChat : public BZSrMsg {
    MG_RECORD_CLASS(STextChat)
    std::shared_ptr<CTextChat> textChat;
    // Belongs to the outer record, so it can be read even when textChat is null. It stays false if
    // the frame lacks the key.
    bool isAbuseReturn = false;
    explicit STextChat(const TypeInfo& info = Type()) : BZSrMsg(info) {}
};

// ---- JSON field lists ----

BRINZEL_JSON_RECORD(Message, type, src, gameId, bases, sendTime, seq)
BRINZEL_JSON_RECORD_DERIVED(ClientMessage, Message, srcPid)
BRINZEL_JSON_RECORD_DERIVED(ClientRoomMessage, ClientMessage, roomId)
BRINZEL_JSON_RECORD_DERIVED(BZClTurnMsg, BZClMsg, turnCntr)
BRINZEL_JSON_RECORD_DERIVED(ServerRoomMessage, ServerMessage, roomId)
// Records without fields of their own write exactly their base's.
#define MG_RECORD_NO_OWN_FIELDS(Type, Base) \
    [[maybe_unused]] inline auto brinzelJsonFields(const Type*) { return brinzelJsonFields(static_cast<const Base*>(nullptr)); }
MG_RECORD_NO_OWN_FIELDS(BZClMsg, ClientRoomMessage)
MG_RECORD_NO_OWN_FIELDS(ServerMessage, Message)
MG_RECORD_NO_OWN_FIELDS(BZSrMsg, ServerRoomMessage)
MG_RECORD_NO_OWN_FIELDS(UDPMessage, Message)
MG_RECORD_NO_OWN_FIELDS(CLeaveRoomMg, ClientRoomMessage)
MG_RECORD_NO_OWN_FIELDS(CPingMg, ClientMessage)
MG_RECORD_NO_OWN_FIELDS(SPongMg, ServerMessage)
MG_RECORD_NO_OWN_FIELDS(SUnSupportedClient, ServerMessage)
MG_RECORD_NO_OWN_FIELDS(SGenericMessageReq, ServerMessage)
BRINZEL_JSON_RECORD_DERIVED(CJoinRoomMg, ClientMessage, betAmt, modeId, roomCode, roomJoinSpec, rematchRoomId, labels)
BRINZEL_JSON_RECORD_DERIVED(CRejectRematch, ClientMessage, oldRoomId)
BRINZEL_JSON_RECORD_DERIVED(CGetReconnectMg, ClientRoomMessage, roomStarted)
BRINZEL_JSON_RECORD_DERIVED(CIssueInput, BZClTurnMsg, attribute)
BRINZEL_JSON_RECORD_DERIVED(CCoinChecksum, BZClTurnMsg, checksum, pottedCoins, coininfo)
BRINZEL_JSON_RECORD_DERIVED(CEmoji, BZClMsg, emojiid)
BRINZEL_JSON_RECORD_DERIVED(CTextChat, BZClMsg, encodedText)
BRINZEL_JSON_RECORD_DERIVED(CVoiceChat, BZClMsg, msgType, destinationPid)
BRINZEL_JSON_RECORD_DERIVED(CBGFGEvent, ClientRoomMessage, isFg)
BRINZEL_JSON_RECORD_DERIVED(SAuthSuccess, ServerMessage, pid, server_id, authtoken, isReconnect, playerInfo,
                            experimentVariantMap, roomInfos, cohortMap, configs)
BRINZEL_JSON_RECORD_DERIVED(SAuthFail, ServerMessage, pid, message)
BRINZEL_JSON_RECORD_DERIVED(SBetAccept, ServerMessage, pid, betAmt, currentAmoutInHand)
BRINZEL_JSON_RECORD_DERIVED(SBetReject, ServerMessage, pid, betAmt, errorCode, errMsg)
BRINZEL_JSON_RECORD_DERIVED(SRematchRequestMg, ServerMessage, pid, oldRoomId, newRoomId)
BRINZEL_JSON_RECORD_DERIVED(SRejectRematch, ServerMessage, pid, oldRoomId)
BRINZEL_JSON_RECORD_DERIVED(SKickPlayerMg, ServerMessage, pid)
BRINZEL_JSON_RECORD_DERIVED(SJoinRoomAckMg, ServerRoomMessage, pid, playerDisplayInfo, roomInfo, timeRemaining, isSelf,
                            avTalkKeys, gameData)
BRINZEL_JSON_RECORD_DERIVED(SRoomLeaveMg, ServerRoomMessage, pid)
BRINZEL_JSON_RECORD_DERIVED(SGameStartMg, ServerRoomMessage, playerDisplayInfo, gameStartInfo)
BRINZEL_JSON_RECORD_DERIVED(SGameEndMg, ServerRoomMessage, result)
BRINZEL_JSON_RECORD_DERIVED(SReconnectMg, ServerRoomMessage, srcPid, roomExpired)
BRINZEL_JSON_RECORD_DERIVED(SBrinzelReconnectMg, SReconnectMg, gameState, lastStrikeAttr)
BRINZEL_JSON_RECORD_DERIVED(SBGFGEvent, ServerRoomMessage, isFg, pid)
BRINZEL_JSON_RECORD_DERIVED(SPlayerConnectionIssue, ServerRoomMessage, pid)
BRINZEL_JSON_RECORD_DERIVED(SPlayerReconnected, ServerRoomMessage, pid)
BRINZEL_JSON_RECORD_DERIVED(SGameStateMessage, BZSrMsg, state)
BRINZEL_JSON_RECORD_DERIVED(SIssueInput, BZSrMsg, attribute, turnCntr, pid)
BRINZEL_JSON_RECORD_DERIVED(SCoinChecksumFailure, BZSrMsg, turnCntr, attempt, coininfo)
BRINZEL_JSON_RECORD_DERIVED(STurnReject, BZSrMsg, gameState, reason)
BRINZEL_JSON_RECORD_DERIVED(SEmoji, BZSrMsg, emoji)
BRINZEL_JSON_RECORD_DERIVED(SVoiceChat, BZSrMsg, voiceChatMsg)
BRINZEL_JSON_RECORD_DERIVED(STextChat, BZSrMsg, textChat, isAbuseReturn)

}  // namespace mg::common
