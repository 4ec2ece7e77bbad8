// The game-server records on the wire: decoding each server record by its "type", the envelope
// rules (local seq, server sendTime, bases), the frames that are refused, and the client records'
// JSON; the peer serialiser's ASCII text.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/testing/TestEngine.h"
#include "realtime/JSONSerDe.h"
#include "realtime/SerDe.h"
#include "realtime/WormHoleMessage.h"

using namespace mg::common;
using mg::sdk::MgUnExpectedError;
using mg::sdk::SerDe;

namespace {

// The parse result is dereferenced without a check, so pass only well-formed JSON here. Malformed
// text belongs in a test that hands it straight to Deserialize, as the refused frames do.
Json parse(const std::string& text) { return *platform::json::parse(text); }

// One board state shared by the reconnect, game state and turn reject frames below. It has no
// "type" key because it is always nested inside a record. The checks quote its values, such as
// turnCntr 3 and coininfo[3] at -4096, so change both together. As it is a plain pointer, each
// frame that appends it must start from a std::string.
const char* kState =
    R"({"carromPlayers":[{"pid":"p1","myturn":true,"mycoins":["c3"],"score":2,"redPotted":1,"returnCoinsToBoard":[],"flags":0}],)"
    R"("isFirst":true,"coins":["c0","c1"],"coininfo":[0,1,4096,-4096],"turnCntr":3,"turnTimeRemain":15000,"maxTime":20000,)"
    R"("lastValidChecksum":"CARROM_OKEY","startangle":90})";

// Pairs one frame with the check of its decoded form. The frame's own "type" also supplies the
// expected FullName, so that name is not repeated here.
struct Fixture {
    std::string frame;
    // Gets the record as its base class. Each check casts down to the type it expects, which also
    // proves that the decoder built that type.
    std::function<void(const Message&)> check;
};

}  // namespace

// Each frame is decoded, its FullName is compared with the frame's "type", and then its own check
// runs on the fields. To cover another server record, add one more entry to the list.
TEST(SerDe, EveryServerRecordDecodesWithItsNestedRecords) {
    engine::testing::TestEngine t;
    // The mgChips value is above 4294967295, the largest unsigned 32-bit number, so it survives
    // only in a wider field.
    const std::string player = R"({"pid":"p1","name":"Ann","mgChips":9000000000,"gameData":{"level":"4"}})";
    const std::string room =
        R"({"modeId":"2","boot":[100],"reward_mx":[2],"bucketId":1,"roomCode":"default","labels":{"roomCardId":"r1"}})";
    // The frames are assembled at run time because several embed the same player, room or board
    // state text.
    std::vector<Fixture> fixtures = {
        {R"({"type":"SAuthSuccess","pid":"p1","server_id":"brinzel-2","authtoken":"a","isReconnect":true,"playerInfo":)" +
             player + R"(,"experimentVariantMap":{"x":2},"roomInfos":[)" + room + R"(],"cohortMap":{"c":"d"},"configs":{"k":1}})",
         [](const Message& m) {
             // A reference cast throws std::bad_cast when the record is of another type, so a
             // wrong type fails the test before a field is read. Records without fields to check
             // use the pointer cast and compare it with nullptr instead.
             auto& r = dynamic_cast<const SAuthSuccess&>(m);
             EXPECT_EQ(r.server_id, "brinzel-2");
             EXPECT_TRUE(r.isReconnect);
             EXPECT_EQ(r.playerInfo.mgChips, 9000000000);
             EXPECT_EQ(r.playerInfo.gameData.at("level"), "4");
             EXPECT_EQ(r.experimentVariantMap.at("x"), 2);
             // ASSERT returns only from this lambda, which is enough to guard the index on the
             // next line. The loop over the fixtures then goes on.
             ASSERT_EQ(r.roomInfos.size(), 1u);
             EXPECT_EQ(r.roomInfos[0].labels.at("roomCardId"), "r1");
             // The configs stay raw JSON and are looked up by key, unlike the typed maps above.
             EXPECT_EQ(r.configs["k"], 1);
         }},
        {R"({"type":"SAuthFail","pid":"p1","message":"bad token"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SAuthFail&>(m).message, "bad token"); }},
        {R"({"type":"SBetAccept","pid":"p1","betAmt":100,"currentAmoutInHand":900})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SBetAccept&>(m).currentAmoutInHand, 900); }},
        {R"({"type":"SBetReject","pid":"p1","betAmt":100,"errorCode":-3,"errMsg":"gone"})",
         [](const Message& m) {
             // The frame's errorCode of -3 must satisfy the rematch predicate and not the chips
             // one, so the two codes stay distinct.
             auto& r = dynamic_cast<const SBetReject&>(m);
             EXPECT_TRUE(r.isError_ReMatchRoomNotAvailable());
             EXPECT_FALSE(r.isError_InsufficientChips());
         }},
        {R"({"type":"SRematchRequestMg","pid":"p2","oldRoomId":"r1","newRoomId":"r2"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SRematchRequestMg&>(m).newRoomId, "r2"); }},
        {R"({"type":"SRejectRematch","pid":"p2","oldRoomId":"r1"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SRejectRematch&>(m).oldRoomId, "r1"); }},
        {R"({"type":"SKickPlayerMg","pid":"p2"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SKickPlayerMg&>(m).pid, "p2"); }},
        {R"({"type":"SPongMg","extra":{"ignored":true}})",
         [](const Message& m) { EXPECT_NE(dynamic_cast<const SPongMg*>(&m), nullptr); }},
        {R"({"type":"SUnSupportedClient","x":1})",
         [](const Message& m) { EXPECT_NE(dynamic_cast<const SUnSupportedClient*>(&m), nullptr); }},
        {R"({"type":"SGenericMessageReq","y":[1]})",
         [](const Message& m) { EXPECT_NE(dynamic_cast<const SGenericMessageReq*>(&m), nullptr); }},
        {R"({"type":"SJoinRoomAckMg","roomId":"r1","pid":"p1","playerDisplayInfo":[)" + player + R"(],"roomInfo":)" + room +
             R"(,"timeRemaining":30,"isSelf":true,"avTalkKeys":{"k":"v"},"gameData":{"a":[1]}})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SJoinRoomAckMg&>(m);
             EXPECT_EQ(r.roomId, "r1");
             // Size first, since the next line reads element 0.
             ASSERT_EQ(r.playerDisplayInfo.size(), 1u);
             EXPECT_EQ(r.playerDisplayInfo[0].name, "Ann");
             EXPECT_EQ(r.roomInfo.boot, std::vector<std::int32_t>{100});
             EXPECT_EQ(r.avTalkKeys.at("k"), "v");
             EXPECT_EQ(r.gameData["a"][0], 1);
         }},
        {R"({"type":"SRoomLeaveMg","roomId":"r1","pid":"p2"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SRoomLeaveMg&>(m).pid, "p2"); }},
        {R"({"type":"SGameStartMg","roomId":"r1","playerDisplayInfo":[)" + player +
             R"(],"gameStartInfo":{"gameData":{"gameStartPhysicsContext":"{\"solverVersion\":2}"}}})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SGameStartMg&>(m);
             // The context travels as a string that happens to hold JSON. Decoding removes the
             // escaping of the outer frame, so \" becomes a plain quote, but the text must stay a
             // string and not turn into an object.
             EXPECT_EQ(r.gameStartInfo.gameData.at("gameStartPhysicsContext"), R"({"solverVersion":2})");
         }},
        {R"({"type":"SGameEndMg","roomId":"r1","result":{"playerPositions":[{"pos":1,"player":)" + player +
             R"(,"winnings":200,"xp":10,"level":3,"levelUpBonus":0,"chestRewardType":"SILVER"}]}})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SGameEndMg&>(m);
             // Guards the two reads of element 0, which reach through the result, its positions
             // and the player inside.
             ASSERT_EQ(r.result.playerPositions.size(), 1u);
             EXPECT_EQ(r.result.playerPositions[0].player.pid, "p1");
             EXPECT_EQ(r.result.playerPositions[0].chestRewardType, "SILVER");
         }},
        {R"({"type":"SReconnectMg","roomId":"r1","srcPid":"p1","roomExpired":true})",
         [](const Message& m) { EXPECT_TRUE(dynamic_cast<const SReconnectMg&>(m).roomExpired); }},
        {std::string(R"({"type":"SBrinzelReconnectMg","roomId":"r1","srcPid":"p1","roomExpired":false,"gameState":)") +
             kState + R"(,"lastStrikeAttr":{"args":[1,2,3,4],"typeofinput":6}})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SBrinzelReconnectMg&>(m);
             EXPECT_EQ(r.gameState.turnCntr, 3);
             // Input types travel as numbers: the 6 in this frame must come out as FIRE, as the 5
             // in the SIssueInput frame comes out as AIMING. Renumbering the enum would break the
             // exchange with the server.
             EXPECT_EQ(r.lastStrikeAttr.typeofinput, STRICKER_INPUT_TYPE::FIRE);
             // Also the base reconnect reply, which the room context routes on.
             EXPECT_NE(dynamic_cast<const SReconnectMg*>(&m), nullptr);
             EXPECT_EQ(dynamic_cast<const SReconnectMg&>(m).srcPid, "p1");
         }},
        {R"({"type":"SBGFGEvent","roomId":"r1","isFg":true,"pid":"p2"})",
         [](const Message& m) { EXPECT_TRUE(dynamic_cast<const SBGFGEvent&>(m).isFg); }},
        {R"({"type":"SPlayerConnectionIssue","roomId":"r1","pid":"p2"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SPlayerConnectionIssue&>(m).pid, "p2"); }},
        {R"({"type":"SPlayerReconnected","roomId":"r1","pid":"p2"})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SPlayerReconnected&>(m).pid, "p2"); }},
        {std::string(R"({"type":"SGameStateMessage","roomId":"r1","state":)") + kState + "}",
         [](const Message& m) {
             auto& r = dynamic_cast<const SGameStateMessage&>(m);
             ASSERT_EQ(r.state.carromPlayers.size(), 1u);
             EXPECT_TRUE(r.state.carromPlayers[0].myturn);
             // A negative entry must keep its sign.
             EXPECT_EQ(r.state.coininfo[3], -4096);
             EXPECT_EQ(r.state.lastValidChecksum, "CARROM_OKEY");
         }},
        {R"({"type":"SIssueInput","roomId":"r1","attribute":{"args":[5],"typeofinput":5},"turnCntr":4,"pid":"p2"})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SIssueInput&>(m);
             EXPECT_EQ(r.attribute.typeofinput, STRICKER_INPUT_TYPE::AIMING);
             EXPECT_EQ(r.turnCntr, 4);
         }},
        {R"({"type":"SCoinChecksumFailure","roomId":"r1","turnCntr":4,"attempt":1,"coininfo":[1,2,3]})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SCoinChecksumFailure&>(m).attempt, 1); }},
        {std::string(R"({"type":"STurnReject","roomId":"r1","gameState":)") + kState + R"(,"reason":2})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const STurnReject&>(m).reason, RejectReason::NOT_MY_TURN); }},
        {R"({"type":"SEmoji","roomId":"r1","emoji":{"type":"CEmoji","srcPid":"p2","roomId":"r1","emojiid":"e7"}})",
         [](const Message& m) {
             auto& r = dynamic_cast<const SEmoji&>(m);
             // The nested emoji is held through a pointer, so it is tested before the lines below
             // dereference it.
             ASSERT_TRUE(r.emoji);
             EXPECT_EQ(r.emoji->emojiid, "e7");
             EXPECT_EQ(r.emoji->srcPid, "p2");
         }},
        {R"({"type":"SVoiceChat","roomId":"r1","voiceChatMsg":{"msgType":"mute","destinationPid":"p1","srcPid":"p2"}})",
         [](const Message& m) { EXPECT_EQ(dynamic_cast<const SVoiceChat&>(m).voiceChatMsg->msgType, "mute"); }},
        {R"({"type":"STextChat","roomId":"r1","textChat":{"encodedText":"aGk="},"isAbuseReturn":true})",
         [](const Message& m) {
             // The nested textChat object has no "type" key, so the record to build follows from
             // the field it sits in. The encoded text is kept as received: "aGk=" is not turned
             // into its Base64 content.
             auto& r = dynamic_cast<const STextChat&>(m);
             EXPECT_EQ(r.textChat->encodedText, "aGk=");
             EXPECT_TRUE(r.isAbuseReturn);
         }},
    };
    SerDe serde;
    for (const auto& f : fixtures) {
        // Adds the frame to every failure reported in this round, including those inside the
        // check, which would otherwise not say which frame was being decoded.
        SCOPED_TRACE(f.frame);
        // Declared outside the macro below because the record is still needed after that
        // statement.
        std::shared_ptr<Message> record;
        // A fatal assertion, because the record stays null when decoding throws and the next two
        // lines dereference it. The remaining frames are then not tried.
        ASSERT_NO_THROW(record = serde.Deserialize(f.frame));
        // The full name is the wire "type" behind a fixed prefix, so "SPongMg" gives
        // "mg.common.SPongMg".
        EXPECT_EQ(record->FullName(), "mg.common." + parse(f.frame)["type"].get<std::string>());
        f.check(*record);
    }
}

// Counts sequence numbers exactly, so no other message may be constructed between PeekSeq and the
// last check. If the next number is 10, the decoded pong takes 10, the local record 11 and the
// second decoded record 12.
TEST(SerDe, ReceivedEnvelopeKeepsLocalSeqAndServerSendTime) {
    engine::testing::TestEngine t;
    SerDe serde;
    // Peeking does not use the number up: the first record created afterwards receives it.
    const std::int64_t next = Message::PeekSeq();
    auto record = serde.Deserialize(
        R"({"type":"SPongMg","seq":500,"sendTime":1234,"src":"S","gameId":"brinzel","bases":["SPongMg","ServerMessage"]})");
    // The 500 in the frame is ignored. Received records are numbered in the same local sequence as
    // the ones built here.
    EXPECT_EQ(record->seq, next);
    // Unlike seq, the server's time replaces the local one when the frame has it.
    EXPECT_EQ(record->sendTime, 1234);
    EXPECT_EQ(record->gameId, "brinzel");
    // Built only to show that decoding the pong used up one sequence number and no more.
    CLeaveRoomMg built;
    EXPECT_EQ(built.seq, next + 1);
    // Without the keys the local values stay: now on the engine's clock.
    auto bare = serde.Deserialize(R"({"type":"SKickPlayerMg"})");
    // An exact comparison works because the test clock stands still unless a test advances it.
    EXPECT_EQ(bare->sendTime, t.clock().UtcMilliseconds());
    EXPECT_EQ(bare->src, "S");
    // Without "bases" in the frame the list comes from the record's own class, starting with the
    // class itself and ending with its root.
    EXPECT_EQ(bare->bases, (std::vector<std::string>{"SKickPlayerMg", "ServerMessage"}));
    EXPECT_EQ(bare->seq, next + 2);
}

// Each refusal must surface as the one decoder error type, whether the text is no JSON, the type
// is unusable or a field has the wrong kind of value.
TEST(SerDe, RefusedFramesThrowTheDecoderError) {
    engine::testing::TestEngine t;
    struct Case {
        const char* frame;
        // A fragment the error text must contain. An empty fragment is found in any message, so it
        // leaves just the exception type under test.
        const char* textPart;
    };
    // The type has to be present, a string and a known server record: even the base class name
    // "Message" is refused. Numbers are not converted to fit. A quoted "100" and a fractional 1.5
    // are errors, and so is 4294967296, which is 2 to the 32nd power and would wrap to 0 in 32
    // bits.
    const Case cases[] = {
        {"[1,2]", "Expected a JSON object"},
        {"\"SPongMg\"", "Expected a JSON object"},
        {"not json", ""},
        {R"({"roomId":"r1","state":{}})", "type"},
        {R"({"type":7})", "type"},
        {R"({"type":"SNoSuchRecord"})", " No type available for SNoSuchRecord"},
        {R"({"type":"PlayerDisplayInfo"})", " No type available for PlayerDisplayInfo"},
        {R"({"type":"Message"})", " No type available for Message"},
        {R"({"type":"SBetAccept","betAmt":"100"})", ""},
        {R"({"type":"SGameStateMessage","state":{"turnCntr":1.5}})", ""},
        {R"({"type":"SIssueInput","turnCntr":4294967296})", ""},
    };
    SerDe serde;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        try {
            serde.Deserialize(std::string_view(c.frame));
            // Reached only when nothing was thrown. It records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const MgUnExpectedError& e) {
            EXPECT_NE(std::string(e.what()).find(c.textPart), std::string::npos) << e.what();
        }
    }
}

// Serialize is static and needs no SerDe instance. The text is parsed again and compared key by
// key, so the order of the keys does not matter.
TEST(SerDe, ClientRecordsJson) {
    engine::testing::TestEngine t;
    CJoinRoomMg join;
    join.gameId = "brinzel";
    join.srcPid = "p1";
    join.betAmt = 100;
    join.modeId = "2";
    join.roomCode = "default";
    auto json = parse(SerDe::Serialize(join));
    // An unset rematch room is written as an explicit null, not left out. Here at() would throw if
    // the key were missing.
    EXPECT_TRUE(json.at("rematchRoomId").is_null());
    EXPECT_EQ(json.at("roomJoinSpec"), "");
    EXPECT_EQ(json.at("type"), "CJoinRoomMg");
    EXPECT_EQ(json.at("src"), "C");
    EXPECT_EQ(json.at("bases"), Json::parse(R"(["CJoinRoomMg","ClientMessage"])"));
    EXPECT_EQ(json.at("sendTime"), t.clock().UtcMilliseconds());

    CIssueInput input;
    // The two values are placeholders for the strike. What matters below is the class chain and
    // the number written for the type.
    input.attribute.args = {1, 2};
    input.attribute.typeofinput = STRICKER_INPUT_TYPE::MOVE;
    auto inputJson = parse(SerDe::Serialize(input));
    // The list runs from the record's own class up through every parent to ClientMessage, so
    // inserting a class into this hierarchy changes what is sent.
    EXPECT_EQ(inputJson.at("bases"),
              Json::parse(R"(["CIssueInput","BZClTurnMsg","BZClMsg","ClientRoomMessage","ClientMessage"])"));
    // The enum goes out as its number, not as a name.
    EXPECT_EQ(inputJson.at("attribute").at("typeofinput"), 2);

    SAuthSuccess local;
    // A server record built locally carries the same kind of list that a decoded one gets when its
    // frame has no "bases".
    EXPECT_EQ(local.bases, (std::vector<std::string>{"SAuthSuccess", "ServerMessage"}));
    // The game id comes from the constructor here, while the join request above had to set it.
    BZSrMsg base;
    EXPECT_EQ(base.gameId, "brinzel");
}

// Get decodes a value into the type named by the caller, so the object needs no "type" key. Null,
// an array and a mistyped field all end in the same exception as a refused frame.
TEST(SerDe, GetNeedsAnObject) {
    engine::testing::TestEngine t;
    auto value = parse(R"({"pid":"p9","message":"m"})");
    EXPECT_EQ(SerDe::Get<SAuthFail>(value).pid, "p9");
    EXPECT_THROW(SerDe::Get<SAuthFail>(nullptr), MgUnExpectedError);
    EXPECT_THROW(SerDe::Get<SAuthFail>(parse("[1]")), MgUnExpectedError);
    EXPECT_THROW(SerDe::Get<SAuthFail>(parse(R"({"pid":3})")), MgUnExpectedError);
}

// Each variant differs from the first strike in one respect only, so a failing line tells which
// part of the comparison broke.
TEST(StrikeAttribute, EqualityNeedsSameTypeAndArgs) {
    StrikeAttribute a{{1, 2}, STRICKER_INPUT_TYPE::AIM};
    StrikeAttribute sameLengthDiffers{{1, 3}, STRICKER_INPUT_TYPE::AIM};
    // Begins with the same two values, which catches a comparison that stops at the end of the
    // shorter list.
    StrikeAttribute longer{{1, 2, 0}, STRICKER_INPUT_TYPE::AIM};
    StrikeAttribute otherType{{1, 2}, STRICKER_INPUT_TYPE::MOVE};
    EXPECT_TRUE(a.IsEqual(&a));
    EXPECT_FALSE(a.IsEqual(&sameLengthDiffers));
    EXPECT_FALSE(a.IsEqual(&longer));
    EXPECT_FALSE(a.IsEqual(&otherType));
    // A null pointer is a legal argument and equals nothing.
    EXPECT_FALSE(a.IsEqual(nullptr));
}

namespace {

// A small message family private to this test. The virtual destructor makes it polymorphic, which
// the dynamic_cast in the round trip depends on.
struct PeerMsg {
    virtual ~PeerMsg() = default;
    std::string ch;
    std::string ty;
};
BRINZEL_JSON_RECORD(PeerMsg, ch, ty)
struct PeerStrike : PeerMsg {
    StrikeAttribute attr;
    std::int32_t turnCntr = 0;
};
// Names the parent as well and lists only the fields that PeerStrike adds.
BRINZEL_JSON_RECORD_DERIVED(PeerStrike, PeerMsg, attr, turnCntr)
struct Unregistered : PeerMsg {};

}  // namespace

// Registration must come before the first use of the type: Serialize looks up the name by the
// object's type, and DeSerialize finds the type by that name.
TEST(JSONSerDe, RoundTripsByRegisteredFullName) {
    TW::JSONSerDe<PeerMsg>::Register<PeerStrike>("mg.common.StrkAttrWHMsg");
    TW::JSONSerDe<PeerMsg> serde("ty");
    PeerStrike strike;
    strike.ch = "room1";
    strike.attr = {{7, 8}, STRICKER_INPUT_TYPE::FIRE};
    strike.turnCntr = 5;
    const std::string text = serde.Serialize(strike);
    // The test never fills in this field on the strike. The serialiser writes the registered name
    // there, under the key given to its constructor.
    EXPECT_EQ(parse(text).at("ty"), "mg.common.StrkAttrWHMsg");
    auto back = serde.DeSerialize(text);
    // DeSerialize hands back the base type, and the cast shows that the registered subclass was
    // really built.
    auto* typed = dynamic_cast<PeerStrike*>(back.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->turnCntr, 5);
    EXPECT_TRUE(typed->attr.IsEqual(&strike.attr));

    const std::string unknown = R"({"ch":"x","ty":"mg.common.Nope"})";
    try {
        serde.DeSerialize(unknown);
        ADD_FAILURE();
    } catch (const TW::JSONSerDeError& e) {
        // The whole message is compared, so it has to quote both the unknown name and the complete
        // input.
        EXPECT_EQ(std::string(e.what()), "Unable to find type mg.common.Nope for data " + unknown);
    }
    // A missing type name, a number sent as a string and broken JSON must all reach the caller as
    // the same exception type.
    EXPECT_THROW(serde.DeSerialize(R"({"ch":"x"})"), TW::JSONSerDeError);
    EXPECT_THROW(serde.DeSerialize(R"({"ty":"mg.common.StrkAttrWHMsg","turnCntr":"5"})"), TW::JSONSerDeError);
    EXPECT_THROW(serde.DeSerialize("{"), TW::JSONSerDeError);
    // Deriving from the family's base is not enough to be serialised, because the type itself
    // needs a registered name.
    EXPECT_THROW(serde.Serialize(Unregistered{}), TW::JSONSerDeError);
}

// Each text is sent through a real peer message: the wire form must be pure ASCII with the
// expected escape in it, and reading it back must restore the same bytes.
TEST(JSONSerDe, PeerTextIsWrittenAsAsciiEscapesAndReadBackEqual) {
    struct Case {
        const char* name;
        std::string text;
        const char* escaped;  // how the text's first non-ASCII character is written
    };
    const std::vector<Case> cases = {
        {"a Latin letter", "caf\xC3\xA9", "caf\\u00e9"},
        {"beyond the BMP, as a surrogate pair", "\xF0\x9F\x98\x80", "\\ud83d\\ude00"},
        {"a control character",
         "a\x01"
         "b",
         "a\\u0001b"},
        {"plain ASCII", "plain \"quoted\" \\ text", "plain \\\"quoted\\\" \\\\ text"},
    };
    for (const auto& k : cases) {
        mg::common::TextChatTypeIndicationMsg message;
        message.ch = "room-1";
        message.msgType = k.text;
        message.senderPid = "p1";
        const std::string text = message.Serialize();
        // The bytes are taken as unsigned char on purpose. Where char is signed, a byte of 0x80 or
        // more is negative and would pass the comparison.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x7F; })) << k.name;
        EXPECT_NE(text.find(k.escaped), std::string::npos) << k.name << ": " << text;
        auto back = TW::WormHoleMessage::Deserialize(text);
        auto* typed = dynamic_cast<mg::common::TextChatTypeIndicationMsg*>(back.get());
        ASSERT_NE(typed, nullptr) << k.name;
        // Compares bytes, so a surrogate pair must have been joined again into its four-byte UTF-8
        // form.
        EXPECT_EQ(typed->msgType, k.text) << k.name;
    }
    // Bytes that are no UTF-8 cannot be escaped: they become U+FFFD rather than failing the send.
    mg::common::TextChatTypeIndicationMsg broken;
    broken.msgType = "a\xFF";
    EXPECT_NE(broken.Serialize().find("a\\ufffd"), std::string::npos);
}
