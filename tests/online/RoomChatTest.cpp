// Emoji, text chat, typing indications and voice control of an online room, through the stand-in
// game server and backend: which seat shows an emoji, the gates that drop records, who starts the
// voice eligibility check and what each voice answer does.
#include "OnlineMatchTestSupport.h"
#include "frame/GlobalObserver.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/solver/CarromPlugin.h"
#include "platform/device/Permissions.h"
#include "realtime/WormHole.h"
#include "realtime/WormHoleMessage.h"
#include "social/AVTalk.h"
#include "social/EmojiConfig.h"
#include "social/TextchatAndEmojiController.h"
#include "social/playerEmoticon.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using namespace onlinetest;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

// StartTable logs in and seats the own client with one scripted opponent. The tests then send
// records either as the server, through ToOwn, or as the opponent over its own connection, and
// watch the seats, the chat panel or the recorded frames. Most helpers need the roomId and
// opponent it sets, so it comes first.
class RoomChatTest : public onlinetest::OnlineMatchTest {
  protected:
    RoomChatTest() { EmojiConfig::Reset(); }
    // The voice channel and both voice flags are static and would carry one test's voice state
    // into the next.
    ~RoomChatTest() override {
        TW::AVTalk::Reset();
        PopupResult::wasLastGameVoiceChatEnabled = false;
        gameScene::isGameVoiceChatEnabled = false;
    }
    // Runs once the own player is logged in, before any table is joined.
    virtual void BeforeStart() {}

    // A two-player table; with opponentFirst the scripted player joins (and so hosts voice) first.
    void StartTable(T type, const std::string& code, bool opponentFirst = false) {
        LogIn();
        // After the login, because an override may need the own pid, and before the layout,
        // because that is where the join begins.
        BeforeStart();
        gameScene::SetGamePlayType(type, code);
        gameScene::SetModeId("2");
        gameScene::SetRoomId("1");
        // The order of the joins decides who hosts voice. The scripted player joins either here,
        // ahead of the own client, or further down, once the own join has been seen.
        if (opponentFirst) {
            opponent = &AddScripted("device-b", "Opponent");
            Join(*opponent, code);
        }
        gameScene::BuildLayout();
        engine().Step();
        engine().StepSeconds(0.4);
        ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) >= 1 && Room() != nullptr; }));
        if (!opponentFirst) {
            opponent = &AddScripted("device-b", "Opponent");
            Join(*opponent, code);
        }
        ASSERT_TRUE(Started());
        roomId = Context()->roomId;
    }
    // Installs a local permission set that holds the microphone. Tests that join a voice channel
    // call it before the table starts.
    void GrantMicrophone() {
        platform::LocalPermissionsSettings settings;
        settings.granted.insert(Globals::kRecordAudioPermission);
        Globals::SetPermissions(std::make_shared<platform::LocalPermissions>(settings));
    }
    // Writes into the loaded response without checking it, so the login has to be done.
    void SetExperiment(const std::string& key, std::int32_t value) {
        auto& experiments = Globals::carromPlayerLoadResponse->bz_experiment;
        if (!experiments) experiments.emplace();
        (*experiments)[key] = value;
    }
    // A record the server sends to the own client only.
    void ToOwn(const std::string& type, nlohmann::json fields) {
        fields["type"] = type;
        fields["gameId"] = "brinzel";
        fields["roomId"] = roomId;
        gameServer.sendRaw(ownPid, fields);
    }
    // The opponent's voice record, relayed by the server to the own client.
    void VoiceFromOpponent(const std::string& msgType) {
        // The last argument addresses the record to the own pid. HostAsksForEligibility leaves it
        // empty, as its question goes to the server and not to one player.
        mg::common::CVoiceChat record(std::string(Gameplay::GAME_ID), opponent->pid, roomId, msgType, ownPid);
        opponent->game->SendMessage(record);
    }
    // The message types in the order they were sent, over the whole test. A test with several
    // tables has to skip the ones from before; a frame without a type gives an empty string.
    std::vector<std::string> VoiceSent(const std::string& pid) const {
        std::vector<std::string> types;
        for (const auto& frame : FramesOf("CVoiceChat", pid)) types.push_back(frame.value("msgType", ""));
        return types;
    }
    CarromPlayer* SeatOf(std::int32_t seat) const { return Match()->GetCarromPlayer(seat); }
    // The scripted player, as the room's voice host, asks the server about the others.
    void HostAsksForEligibility() {
        mg::common::CVoiceChat check(std::string(Gameplay::GAME_ID), opponent->pid, roomId,
                                     "checkForOtherPlayerEligibility", "");
        opponent->game->SendMessage(check);
    }
    // Room records reach the match in order: once a text line sent after them is in the panel,
    // the records before it were handled.
    bool Settle() {
        // Each probe has its own number, so one left in the panel by an earlier call cannot end
        // the wait too soon.
        const std::string probe = "probe-" + std::to_string(++probes);
        const auto saved = Globals::carromPlayerLoadResponse->textChatKillSwitch;
        // The probe is a text line and gets through only while the switch is 0, so it is lowered
        // for the wait and put back afterwards, whether the probe arrived or not. Chat lines still
        // on their way would get through as well, which is why a test of the switch itself uses
        // SettleByEmoji.
        Globals::carromPlayerLoadResponse->textChatKillSwitch = 0;
        ToOwn("STextChat", {{"isAbuseReturn", false},
                            {"textChat",
                             {{"type", "CTextChat"},
                              {"gameId", "brinzel"},
                              {"srcPid", "server"},
                              {"roomId", roomId},
                              {"encodedText", probe}}}});
        auto* panel = TextchatAndEmojiController::instance;
        const bool arrived = PumpStill(
            [&] { return panel && !panel->textChats.empty() && panel->textChats.back().encodedText == probe; });
        // Restored before returning, so the caller goes on with the value it had set.
        Globals::carromPlayerLoadResponse->textChatKillSwitch = saved;
        return arrived;
    }
    // The same through an emoji the top seat shows, for tests of the chat panel itself.
    bool SettleByEmoji() {
        auto* view = SeatOf(Seat::PLAYER_TOP)->playerEmoticonView;
        // Cleared first, since an emoji shown earlier would otherwise end the wait at once. The
        // sender "server" has no seat, and an emoji without a seat is shown on top.
        view->shownText.clear();
        ToOwn("SEmoji", {{"emoji",
                          {{"type", "CEmoji"},
                           {"gameId", "brinzel"},
                           {"srcPid", "server"},
                           {"roomId", roomId},
                           {"emojiid", "Emoticon7"}}}});
        return PumpStill([&] { return !view->shownText.empty(); });
    }
    int probes = 0;

    rttest::Player* opponent = nullptr;
    std::string roomId;
};

TEST_F(RoomChatTest, AnEmojiShowsOnItsSendersSeatOrOnTopAndOnlyWithTheExperimentOn) {
    StartTable(T::ONLINE_PLAY, "default");
    // Each case names the one seat expected to show the emoji; 4 matches neither of the two seats
    // checked, so both must stay empty.
    struct Case {
        const char* name;
        std::int32_t experiment;
        std::string from;
        std::string emojiId;
        std::int32_t seat;  // 4: no seat shows it
    };
    const Case cases[] = {
        {"own", 2, ownPid, "Emoticon4", Seat::PLAYER_SELF},
        {"opponent", 2, opponent->pid, "Emoticon5", Seat::PLAYER_TOP},
        {"seatless", 2, "stranger", "Emoticon6", Seat::PLAYER_TOP},
        {"experiment off", 1, opponent->pid, "Emoticon4", 4},
        {"unknown id", 2, opponent->pid, "Emoticon99", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetExperiment("bz_chat_emoji_v0", c.experiment);
        // Both seats are emptied before each case, so a text found afterwards belongs to the emoji
        // just sent.
        for (auto seat : {Seat::PLAYER_SELF, Seat::PLAYER_TOP}) SeatOf(seat)->playerEmoticonView->shownText.clear();
        ToOwn("SEmoji", {{"emoji",
                          {{"type", "CEmoji"},
                           {"gameId", "brinzel"},
                           {"srcPid", c.from},
                           {"roomId", roomId},
                           {"emojiid", c.emojiId}}}});
        // Settling makes an empty seat mean something: the record has been handled and dropped,
        // not just delayed. The probe is a text line and leaves the seats' emoji alone.
        ASSERT_TRUE(Settle());
        for (auto seat : {Seat::PLAYER_SELF, Seat::PLAYER_TOP}) {
            const std::string shown = SeatOf(seat)->playerEmoticonView->shownText;
            // One comparison checks both sides: the expected seat must show something and the
            // other one must not.
            EXPECT_EQ(!shown.empty(), seat == c.seat) << "seat " << seat;
        }
    }
    EXPECT_EQ(SeatOf(Seat::PLAYER_SELF)->playerEmoticonView->shownText, "");
}

TEST_F(RoomChatTest, AnAnimatedEmojiFromTheOpponentPlaysOnTop) {
    StartTable(T::ONLINE_PLAY, "default");
    mg::common::CEmoji emoji;
    emoji.roomId = roomId;
    emoji.emojiid = "Emoticon0";
    // Sent over the opponent's own connection, so this one also passes through the server's relay,
    // which ToOwn skips.
    opponent->game->SendMessage(emoji);
    ASSERT_TRUE(Pump([&] { return SeatOf(Seat::PLAYER_TOP)->playerEmoticonView->animatedEmoji.get() != nullptr; }));
    EXPECT_EQ(SeatOf(Seat::PLAYER_SELF)->playerEmoticonView->animatedEmoji.get(), nullptr);
}

TEST_F(RoomChatTest, TextChatReachesThePanelOnlyWhileTheKillSwitchIsZero) {
    StartTable(T::ONLINE_PLAY, "default");
    auto* panel = TextchatAndEmojiController::instance;
    ASSERT_NE(panel, nullptr);
    // Sends a line as the opponent and returns once the server has passed it on to the own client.
    // That proves the line was sent out, not that the client handled it, so each caller still
    // waits for an effect.
    const auto say = [&](const std::string& text) {
        mg::common::CTextChat chat;
        chat.roomId = roomId;
        chat.encodedText = text;
        opponent->game->SendMessage(chat);
        return gameServer.waitForFrame(
            [&](const devserver::GameFrame& f) {
                return f.direction == Dir::Out && f.pid == ownPid && f.text.find(text) != std::string::npos;
            },
            rttest::kBound);
    };
    Globals::carromPlayerLoadResponse->textChatKillSwitch = 1;
    ASSERT_TRUE(say("first"));
    // The line has already left the server, so the emoji sent now comes after it, and once that
    // shows the line has been dealt with. Settle would not do: it lowers the switch and puts its
    // own probe into the panel checked next.
    ASSERT_TRUE(SettleByEmoji());
    EXPECT_TRUE(panel->textChats.empty());
    Globals::carromPlayerLoadResponse->textChatKillSwitch = 0;
    ASSERT_TRUE(say("second"));
    ASSERT_TRUE(Pump([&] { return !panel->textChats.empty(); }));
    // Exactly one line shows that the first was dropped for good and not held back until the
    // switch was lowered.
    ASSERT_EQ(panel->textChats.size(), 1u);
    EXPECT_EQ(panel->textChats[0].encodedText, "second");
    EXPECT_EQ(panel->textChats[0].senderPid, opponent->pid);
}

// The own client's peer channel runs against the stand-in rendezvous from before the room starts;
// the opponent's is one of the test's own, tuned into the room's channel as its client would.
class PeerChatTest : public RoomChatTest {
  protected:
    // Started in the constructor, because BeforeStart needs its endpoint.
    PeerChatTest() { rendezvous.start(); }
    // Both peers are closed before the rendezvous they use is stopped. The opponent's exists only
    // if the test called Pair.
    ~PeerChatTest() override {
        if (theirs) theirs->udpPipe()->ShutdownAndDiscard();
        TW::WormHole::Reset();
        rendezvous.stop();
    }
    // The login has just supplied the own pid, under which the channel is opened.
    void BeforeStart() override { TW::WormHole::Init(rendezvous.endpoint(), "brinzel", ownPid); }
    // Call it after StartTable, since it needs the opponent's pid and the room id, which is also
    // the name of the channel.
    void Pair() {
        theirs = std::make_shared<TW::OperationalWormHole>(
            TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", opponent->pid});
        theirs->udpPipe()->Start();
        theirs->TuneInChannel(roomId, {ownPid}, [](const auto&, const auto&) {});
        // Each side finds the other on its own, so both have to report the pair before a message
        // is sent.
        ASSERT_TRUE(
            Pump([&] { return TW::WormHole::GetSafe()->GetPaired(opponent->pid) && theirs->GetPaired(ownPid); }));
    }
    void Typing(const std::string& type) {
        mg::common::TextChatTypeIndicationMsg message;
        message.ch = roomId;
        message.msgType = type;
        message.senderPid = opponent->pid;
        theirs->Send(message, ownPid);
    }

    // Declared before theirs and so destroyed after it.
    devserver::Rendezvous rendezvous;
    std::shared_ptr<TW::OperationalWormHole> theirs;
};

TEST_F(PeerChatTest, TypingIndicationsOverThePeerChannelReachThePanelUnderTheirSender) {
    StartTable(T::ONLINE_PLAY, "default");
    Pair();
    // A reference to the panel's live map, so each pass of the wait sees the current entries.
    const auto& typing = TextchatAndEmojiController::instance->typingIndications;
    for (const char* type : {"typing", "stopped"}) {
        // The peer channel is plain UDP, whose datagrams a loaded machine can drop or a pair that
        // went quiet can miss: the indication is sent again until it shows, as it would be typed on.
        auto again = std::chrono::steady_clock::now();
        ASSERT_TRUE(Pump([&] {
            // The first pass sends at once, because the time was set to now; after that a repeat
            // goes out at most every 250 milliseconds.
            if (std::chrono::steady_clock::now() >= again) {
                Typing(type);
                again = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            }
            // The count is checked first, since at would throw while the sender has no entry yet.
            return typing.count(opponent->pid) == 1 && typing.at(opponent->pid) == type;
        })) << type;
        // "stopped" replaces "typing" under the same pid, and repeated messages add nothing, so
        // there is one entry in both passes.
        EXPECT_EQ(typing.size(), 1u);
    }
}

TEST_F(RoomChatTest, OnlyThePrivateRoomsVoiceHostAsksForTheOthersEligibility) {
    struct Case {
        const char* name;
        T type;
        const char* code;
        bool opponentFirst;
        bool asks;
    };
    // The three tables separate the two conditions: the room must be private, and the own client
    // must have joined it first. Only the second case meets both.
    const Case cases[] = {{"random table", T::ONLINE_PLAY, "default", false, false},
                          {"private host", T::ONLINE_PVT_PLAY, "2123456", false, true},
                          {"private guest", T::ONLINE_PVT_PLAY, "2123457", true, false}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            engine::SceneManager::LoadScene("lobbyScene");
            engine().Step(2);
            // Drops the last table's scripted player before StartTable adds a new one under the
            // same device id.
            scripted.clear();
        }
        first = false;
        // Switched on for each table, so a missing question is due to the kind of table or the
        // seat and not to voice being off.
        gameScene::isGameVoiceChatEnabled = true;
        // The recorded frames pile up over the passes; this count marks where the present table's
        // part begins.
        const auto before = VoiceSent(ownPid).size();
        StartTable(c.type, c.code, c.opponentFirst);
        // Frames of one socket arrive in order: once a later one is in, a check sent at the room's
        // start would be too.
        mg::common::CEmoji marker;
        marker.roomId = roomId;
        // The code differs from table to table, so a marker from an earlier pass cannot be taken
        // for this one.
        marker.emojiid = "marker-" + std::string(c.code);
        Mg()->SendMessage(marker);
        ASSERT_TRUE(gameServer.waitForFrame(
            [&](const devserver::GameFrame& f) {
                return f.direction == Dir::In && f.pid == ownPid && f.text.find(marker.emojiid) != std::string::npos;
            },
            rttest::kBound));
        const auto sent = VoiceSent(ownPid);
        const std::vector<std::string> expected =
            c.asks ? std::vector<std::string>{"checkForOtherPlayerEligibility"} : std::vector<std::string>{};
        // Compares only the frames added since the count was taken. A guest or a random table must
        // have sent none at all, not just no question.
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()), expected);
    }
}

TEST_F(RoomChatTest, TheServersEligibleJoinsTheRoomsVoiceChannelAndAnnouncesIt) {
    // Comes before the table starts, so the permission is in place by the time the answer lets the
    // client join the channel.
    GrantMicrophone();
    engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
    gameScene::isGameVoiceChatEnabled = true;
    // The opponent joins first and so hosts voice, which makes it the one who may ask about the
    // own player.
    StartTable(T::ONLINE_PVT_PLAY, "2123456", true);
    auto* voice = TW::AVTalk::instance();
    ASSERT_NE(voice, nullptr);
    // The local provider records its calls and the keys it was given. It has to be set before the
    // question is asked, because the answer leads to the join.
    auto provider = std::make_shared<TW::LocalVoiceProvider>();
    voice->SetProvider(provider);

    HostAsksForEligibility();
    // The whole list is compared, so the own client must announce itself once and send no other
    // voice record.
    ASSERT_TRUE(Pump([&] { return VoiceSent(ownPid) == std::vector<std::string>{"voiceChatEnabled"}; }));
    EXPECT_TRUE(PopupResult::wasLastGameVoiceChatEnabled);
    // The voice pack is taken at the backend, then the room's channel is joined with its keys.
    ASSERT_TRUE(Pump([&] { return voice->currentChannel() == roomId; }));
    EXPECT_EQ(provider->calls().back(), "join:" + roomId);
    EXPECT_EQ(provider->lastJoinKeys().at("token"), "av-" + ownPid);
    // The pack counts as taken when a single request to the backend names both the consumption
    // call and this room.
    bool consumed = false;
    for (const auto& request : server.requests())
        consumed = consumed || (request.path == "/methodCall" &&
                                request.body.find("handleVoicePackConsumption") != std::string::npos &&
                                request.body.find(roomId) != std::string::npos);
    EXPECT_TRUE(consumed);
    // The opponent hears the announcement.
    EXPECT_TRUE(gameServer.waitForFrame(
        [&](const devserver::GameFrame& f) {
            return f.direction == Dir::Out && f.pid == opponent->pid &&
                   f.text.find("voiceChatEnabled") != std::string::npos;
        },
        rttest::kBound));
}

TEST_F(RoomChatTest, TheServersNotEligibleSwitchesVoiceOffAndSaysSo) {
    gameScene::isGameVoiceChatEnabled = true;
    // Set to true beforehand, so that finding it false below shows the refusal cleared it.
    PopupResult::wasLastGameVoiceChatEnabled = true;
    // The server's answer is fixed before the table starts and long before the question is asked.
    gameServer.setVoiceEligible(false);
    StartTable(T::ONLINE_PVT_PLAY, "2123456", true);
    HostAsksForEligibility();
    ASSERT_TRUE(Pump([&] { return Dialog()->IsViewVisible(); }));
    EXPECT_EQ(Dialog()->title, "Oops!");
    EXPECT_EQ(Dialog()->msgText->text, "Voice chat not available for opponent.");
    EXPECT_FALSE(PopupResult::wasLastGameVoiceChatEnabled);
    EXPECT_FALSE(gameScene::isGameVoiceChatEnabled);
    // The popup is recorded as soon as it shows, the button only after the click, so the second
    // row is looked for after the handler has run.
    EXPECT_TRUE(HasRow("popup", "vc_unsupported"));
    Dialog()->OnPositiveBtnClick();
    EXPECT_TRUE(HasRow("button", "okay"));
}

TEST_F(RoomChatTest, AMuteShowsWhoMutedYouForThreeSeconds) {
    StartTable(T::ONLINE_PVT_PLAY, "2123456");
    // Both words go through the same steps; each pass waits for its own full text, so the tooltip
    // of the pass before cannot satisfy it.
    for (auto [type, word] : {std::pair{"mute", "Muted"}, std::pair{"unMute", "Unmuted"}}) {
        SCOPED_TRACE(type);
        VoiceFromOpponent(type);
        // The message appears on the own seat but names the player on top, who did the muting.
        Tooltip* tooltip = SeatOf(Seat::PLAYER_SELF)->tooltip;
        const std::string expected = SeatOf(Seat::PLAYER_TOP)->GetDisplayName() + " has " + word + " you";
        ASSERT_TRUE(PumpStill([&] { return tooltip->message == expected; }));
        // The two steps bracket the three seconds: the text is still there after 2.9 and gone
        // after 3.1.
        engine().StepSeconds(2.9);
        EXPECT_EQ(tooltip->message, expected);
        engine().StepSeconds(0.2);
        EXPECT_EQ(tooltip->message, "");
    }
}

TEST_F(RoomChatTest, VoiceChatEnabledChangesNothingWhileTheVoiceKillSwitchIsOn) {
    StartTable(T::ONLINE_PVT_PLAY, "2123456");
    // Raised after the start, in the response already loaded, so the switch has to be read when
    // the record arrives.
    Globals::carromPlayerLoadResponse->voiceChatClientData->killSwitchTurnedOn = true;
    VoiceFromOpponent("voiceChatEnabled");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(gameScene::isGameVoiceChatEnabled);
    EXPECT_FALSE(PopupResult::wasLastGameVoiceChatEnabled);
    // The same record is sent again with only the switch changed, so the flags turning on now show
    // that it was the switch that held the first one back.
    Globals::carromPlayerLoadResponse->voiceChatClientData->killSwitchTurnedOn = false;
    VoiceFromOpponent("voiceChatEnabled");
    ASSERT_TRUE(Pump([&] { return gameScene::isGameVoiceChatEnabled; }));
    EXPECT_TRUE(PopupResult::wasLastGameVoiceChatEnabled);
}

}  // namespace
