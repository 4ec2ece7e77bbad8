// The event hub without a backend: one hub per process, keyed callbacks and their equality, the
// challenge timer and the ad-push wait under the manual clock, the energy watch, the routing of
// push, local-notification and friends events (raised on a worker they are handled on the main
// thread; bad push data is dropped) and the deferred voice join.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/LoadingPanel.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/ListenerHelper.h"
#include "platform/device/Permissions.h"
#include "sdk/NotifRecords.h"
#include "sdk/TWObservable.h"
#include "services/LnHandler.h"
#include "social/FriendMessages.h"
#include "social/FriendsManager.h"
#include "social/IncomingChallenge.h"
#include "social/VoiceChatManager.h"
#include "story/FtueHandler.h"
#include "tests/frame/GlobalObserverTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;
using Context = GlobalObserver::GlobalObserverContext;
using Callback = GlobalObserver::CallbackDelegate_GlobalObserver;

int staticCalls = 0;
void StaticCallback(const std::string&, const Context&) { ++staticCalls; }

struct Listener {
    std::vector<std::string> keys;
    void OnEvent(const std::string& key, const Context&) { keys.push_back(key); }
};

class GlobalObserverTest : public frametest::HubFixture<sdktest::SdkTest> {
  protected:
    GlobalObserverTest() { staticCalls = 0; }

    // Raises an SDK event from a worker thread and waits for the worker (not for the handling).
    static void RaiseOnWorker(std::any payload, TW::TWObservableType type) {
        std::thread worker([&] { TW::TWObservable::Instance().ExecuteListener(payload, type); });
        worker.join();
    }
    static void RaiseHere(std::any payload, TW::TWObservableType type) {
        TW::TWObservable::Instance().ExecuteListener(std::move(payload), type);
    }
    static std::shared_ptr<TW::PNBackgroundMsgCls> Push(const std::string& data) {
        return std::make_shared<TW::PNBackgroundMsgCls>(TW::PNBackgroundMsgCls{data});
    }

    LoadingPanel& MakePanel() {
        GameObject& object = GameObject::CreateUI("LoadingPanel");
        LoadingPanel& panel = object.AddComponent<LoadingPanel>();
        panel.msgText = &GameObject::CreateUI("Message", &object).AddComponent<engine::ui::Text>();
        return panel;
    }

    // A player in the story chapters with the lobby still closed (progress 2 of variant 2).
    void LobbyClosed() {
        CacheReply(R"({"bz_experiment": {"bz_progression_v2_profile": "2"}})");
        PlayerProgressionManager::SetAllScenes(std::map<std::string, PlayerProgressionData>{}, "2", true);
        ASSERT_FALSE(PlayerProgressionManager::IsLobbyAccessible());
    }
};

TEST_F(GlobalObserverTest, TheFirstHubWinsAndALaterOneDestroysItself) {
    GlobalObserver& first = MakeHub("first");
    EXPECT_EQ(GlobalObserver::GetInstance(), &first);
    GameObject& second = GameObject::Create("second");
    second.AddComponent<GlobalObserver>();
    engine().Step();
    EXPECT_EQ(Lines("Global observer already exist. Deleting new instance !!!"), 1u);
    EXPECT_EQ(engine::GameObject::Find("second"), nullptr);
    EXPECT_EQ(GlobalObserver::GetInstance(), &first);

    // It is kept across scene loads.
    LoadScene("lobbyScene");
    EXPECT_EQ(GlobalObserver::GetInstance(), &first);
}

TEST_F(GlobalObserverTest, KeyedCallbacksRefuseEqualOnesAndRaiseInOrder) {
    GlobalObserver& hub = MakeHub();
    const std::string key = GlobalObserver::FB_PIC_FETCH;
    EXPECT_TRUE(hub.RegisterObserver(key, Callback::Function(StaticCallback)));
    EXPECT_FALSE(hub.RegisterObserver(key, Callback::Function(StaticCallback)));
    EXPECT_EQ(Lines("Observer already exists in the list. Ignoring !!!"), 1u);
    EXPECT_EQ(hub.ObserverCount(key), 1u);

    // The same method on two targets is two callbacks; on one target it is one.
    Listener a, b;
    EXPECT_TRUE(hub.RegisterObserver(key, Callback::Method(&a, &Listener::OnEvent)));
    EXPECT_TRUE(hub.RegisterObserver(key, Callback::Method(&b, &Listener::OnEvent)));
    EXPECT_FALSE(hub.RegisterObserver(key, Callback::Method(&a, &Listener::OnEvent)));

    hub.TriggerEventForKey(key, Context{});
    EXPECT_EQ(staticCalls, 1);
    EXPECT_EQ(a.keys, std::vector<std::string>{key});
    EXPECT_EQ(b.keys, std::vector<std::string>{key});

    hub.UnRegisterObserver(key, Callback::Method(&a, &Listener::OnEvent));
    hub.TriggerEventForKey(key, Context{});
    EXPECT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(b.keys.size(), 2u);
}

TEST_F(GlobalObserverTest, UnknownKeysAndCallbacksOnlyWarn) {
    GlobalObserver& hub = MakeHub();
    hub.TriggerEventForKey("nobody", Context{});
    EXPECT_EQ(Lines("Global observer event trigger"), 0u);

    hub.UnRegisterObserver("nobody", Callback::Function(StaticCallback));
    EXPECT_EQ(Lines("UnRegisterObserver failed. Couldn't find the key - nobody"), 1u);
    hub.RegisterObserver("key", Callback::Function(StaticCallback));
    Listener a;
    hub.UnRegisterObserver("key", Callback::Method(&a, &Listener::OnEvent));
    EXPECT_EQ(Lines("UnRegisterObserver failed. Couldn't find observer in the list."), 1u);
    EXPECT_EQ(hub.ObserverCount("key"), 1u);
}

TEST_F(GlobalObserverTest, ThePictureCallbackOfGlobalsStoresThePictureUnderItsPid) {
    GlobalObserver& hub = MakeHub();
    EXPECT_TRUE(hub.RegisterObserver(GlobalObserver::FB_PIC_FETCH, Callback::Function(Globals::ListenToFBPicFetch)));
    EXPECT_FALSE(hub.RegisterObserver(GlobalObserver::FB_PIC_FETCH, Callback::Function(Globals::ListenToFBPicFetch)));
    auto picture = engine::Sprite::Create("pic", {50, 50});
    Context context;
    context.userdata = FbProfilePicContext{"p7", picture};
    hub.TriggerEventForKey(GlobalObserver::FB_PIC_FETCH, context);
    EXPECT_EQ(Globals::GetFbProfilePic("p7"), picture);
    hub.TriggerEventForKey(GlobalObserver::FB_PIC_FETCH, Context{std::string("not a picture")});
    EXPECT_EQ(Globals::fbProfilePic.size(), 1u);
}

TEST_F(GlobalObserverTest, DestroyAllChildrenEmptiesTheParentAtOnce) {
    GameObject& parent = GameObject::Create("List");
    for (const char* name : {"a", "b", "c"}) GameObject::Create(name, &parent);
    GlobalObserver::DestroyAllChildren(&parent);
    EXPECT_EQ(parent.transform().childCount(), 0);
    GlobalObserver::DestroyAllChildren(nullptr);
}

TEST_F(GlobalObserverTest, TheChallengeTimerShowsTheWaitAtTheUiTimeAndFailsAtTheWaitTime) {
    GlobalObserver& hub = MakeHub();
    LoadingPanel& panel = MakePanel();
    GameObject::Create("BottomHUD").AddComponent<LobbyBottomHUD>();
    GameObject::Create("Incoming").AddComponent<IncomingChallenge>().challengeRoomCode = "2123456";
    engine().Step();
    FriendsManager::acceptedChallenge = AcceptedChallenge{"challenger", "2123456"};

    hub.StartChallengeTimer(10, 2);
    EXPECT_TRUE(hub.isChallengeTimerRunning);
    engine().StepSeconds(1.9);
    EXPECT_FALSE(panel.IsVisible());
    engine().StepSeconds(0.2);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.msgText->text, "Accepting the challenge");
    auto rows = RowsOf("popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_EQ(rows[0].kingdom, "friends_loading");
    EXPECT_EQ(rows[0].phylum, "carrom");
    EXPECT_EQ(rows[0].genus, "2123456");

    engine().StepSeconds(7.8);
    EXPECT_EQ(Lines("Challenge failed : challenger : 2123456"), 0u);
    engine().StepSeconds(0.3);
    EXPECT_EQ(Lines("Challenge failed : challenger : 2123456"), 1u);
    EXPECT_FALSE(FriendsManager::acceptedChallenge);
    EXPECT_FALSE(hub.isChallengeTimerRunning);
    EXPECT_EQ(RowsOf("popup").size(), 1u);
}

TEST_F(GlobalObserverTest, AStoppedChallengeTimerNeitherShowsNorFailsAndKeepsTheChallenge) {
    GlobalObserver& hub = MakeHub();
    LoadingPanel& panel = MakePanel();
    engine().Step();
    FriendsManager::acceptedChallenge = AcceptedChallenge{"challenger", "2123456"};
    hub.StartChallengeTimer(10, 2);
    engine().StepSeconds(1.5);
    hub.StopChallengeTimer();
    engine().StepSeconds(12);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_FALSE(hub.isChallengeTimerRunning);
    EXPECT_EQ(Lines("Challenge failed"), 0u);
    ASSERT_TRUE(FriendsManager::acceptedChallenge);
    EXPECT_EQ(FriendsManager::acceptedChallenge->pid, "challenger");
}

TEST_F(GlobalObserverTest, AChallengeTimerWithoutAnAcceptedChallengeWarns) {
    GlobalObserver& hub = MakeHub();
    hub.StartChallengeTimer(1, 0.5);
    engine().StepSeconds(1.2);
    EXPECT_EQ(Lines("Accepted challenge was not SET!!!"), 1u);
}

TEST_F(GlobalObserverTest, TheAdPushWaitCallsBackAfterItsDelayUnlessStopped) {
    GlobalObserver& hub = MakeHub();
    int calls = 0;
    hub.StopAdsPnCheckCoroutine();  // nothing pending: nothing happens
    hub.StartAdsPnCheckCoroutine(3, [&] { ++calls; });
    engine().StepSeconds(2.9);
    EXPECT_EQ(calls, 0);
    engine().StepSeconds(0.2);
    EXPECT_EQ(calls, 1);

    hub.StartAdsPnCheckCoroutine(3, [&] { ++calls; });
    engine().StepSeconds(1);
    hub.StopAdsPnCheckCoroutine();
    engine().StepSeconds(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(GlobalObserverTest, TheEnergyWatchAsksForARefillOnceItsDeadlinePassesBelowTheCap) {
    CacheReply(R"({"deepeningConversionValues": {"deepeningMaxEnergyCap": 5}})");
    GlobalObserver& hub = MakeHub();
    struct Case {
        bool armed;
        std::int32_t energy;
        std::int64_t deadlineFromNow;
        int requests;
    };
    for (const Case& c : {Case{true, 2, 1000, 0}, Case{false, 2, -1, 0}, Case{true, 5, -1, 0}, Case{true, 4, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.energy) + " " + std::to_string(c.deadlineFromNow));
        DeepeningHelper::Reset();
        hub.startDeepeningEnergyTimer = c.armed;
        hub.deepeingEnergyCountCache = c.energy;
        hub.freeDeepeningEnergyRemainingTime = Globals::timeNow() + c.deadlineFromNow;
        engine().Step(3);
        EXPECT_EQ(DeepeningHelper::energyUpdateRequests, c.requests);
        EXPECT_EQ(hub.startDeepeningEnergyTimer, c.armed && c.requests == 0);
    }
}

TEST_F(GlobalObserverTest, APushRaisedOnAWorkerIsHandledOnTheMainThread) {
    MakeHub();
    RaiseOnWorker(Push(R"({"pnType": "challenge_pn", "playerId": "p9", "roomId": "2123456"})"),
                  TW::TWObservableType::PushNotif);
    // Nothing touched the game state on the worker.
    EXPECT_FALSE(FriendsManager::pnAcceptedChallenge);
    engine().Step();
    ASSERT_TRUE(FriendsManager::pnAcceptedChallenge);
    EXPECT_EQ(FriendsManager::pnAcceptedChallenge->pid, "p9");
    EXPECT_EQ(FriendsManager::pnAcceptedChallenge->roomCode, "2123456");
}

TEST_F(GlobalObserverTest, ALaunchPushReachesTheFriendsDuringTheHubsStart) {
    TW::PushNotif::SetAppLaunchData(Push(R"({"pnType": "challenge_pn", "playerId": "p1", "roomId": "2000001"})"));
    GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
    EXPECT_FALSE(FriendsManager::pnAcceptedChallenge);
    engine().Step();  // the start
    ASSERT_TRUE(FriendsManager::pnAcceptedChallenge);
    EXPECT_EQ(FriendsManager::pnAcceptedChallenge->pid, "p1");
    EXPECT_EQ(Lines("Interact with PN"), 1u);
}

TEST_F(GlobalObserverTest, PushesAreRoutedByTypeAndBadDataIsDropped) {
    MakeHub();
    struct Case {
        const char* name;
        std::string data;
        std::size_t uninstallRows, friendRows;
        bool challenge, friendRequest;
    };
    const std::string stat = R"({\"p_count\": 3, \"p_kingdom\": \"k\", \"p_class\": \"c\", \"p_pid\": \"x\"})";
    const std::vector<Case> cases = {
        {"uninstall", R"({"pnType": "uninstall", "uninstallStatObject": ")" + stat + R"("})", 1, 0, false, false},
        {"uninstall without its stat", R"({"pnType": "uninstall"})", 0, 0, false, false},
        {"uninstall with a bad stat", R"({"pnType": "uninstall", "uninstallStatObject": "{oops"})", 0, 0, false, false},
        {"friend request",
         R"({"pnType": "friendRequest", "notifType": "request", "playerId": "f1", "receiverId": "me", "playerName": "Fay"})",
         0, 1, false, true},
        {"friend request without a name", R"({"pnType": "friendRequest", "notifType": "request", "playerId": "f1"})",
         0, 0, false, false},
        {"challenge without a room", R"({"pnType": "challenge_pn", "playerId": "p9"})", 0, 0, false, false},
        {"unknown type", R"({"pnType": "promo"})", 0, 0, false, false},
        {"no type", R"({"playerId": "p9"})", 0, 0, false, false},
        {"not JSON", "pnType=challenge_pn", 0, 0, false, false},
        {"not an object", R"(["challenge_pn"])", 0, 0, false, false},
        {"nested value", R"({"pnType": {"x": 1}})", 0, 0, false, false},
        {"empty", "", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FriendsManager::ResetState();
        EXPECT_NO_THROW(RaiseHere(Push(c.data), TW::TWObservableType::PushNotif));
        engine().Step();
        EXPECT_EQ(FriendsManager::pnAcceptedChallenge.has_value(), c.challenge);
        EXPECT_EQ(FriendsManager::friendRequestNotif.has_value(), c.friendRequest);
    }
    auto uninstall = RowsOf("push_notif_interact");
    ASSERT_EQ(uninstall.size(), 1u);
    EXPECT_EQ(uninstall[0].count, 3);
    EXPECT_EQ(uninstall[0].kingdom, "k");
    EXPECT_EQ(uninstall[0].classs, "c");
    auto friends = RowsOf("push_notif");
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].kingdom, "in_game_friend");
    EXPECT_EQ(friends[0].phylum, "receive");
    EXPECT_EQ(friends[0].classs, "f1");
    EXPECT_EQ(friends[0].family, "client");
}

TEST_F(GlobalObserverTest, AForegroundPushIsHandledOnlyForFriendRequests) {
    MakeHub();
    auto foreground = [](const std::string& type) {
        auto message = std::make_shared<TW::PNForegroundMsgCls>();
        message->args = platform::json::Json::parse(R"({"Message": {"Data": {"pnType": ")" + type +
                                                    R"(", "notifType": "accept", "playerId": "f2", "receiverId": "me",
                                                    "playerName": "Gil", "roomId": "2000001"}}})");
        return message;
    };
    RaiseHere(foreground("challenge_pn"), TW::TWObservableType::PushNotif);
    EXPECT_FALSE(FriendsManager::pnAcceptedChallenge);
    RaiseHere(foreground("friendRequest"), TW::TWObservableType::PushNotif);
    ASSERT_TRUE(FriendsManager::friendRequestNotif);
    EXPECT_EQ(FriendsManager::friendRequestNotif->friendName, "Gil");
    EXPECT_EQ(Lines("FG PN"), 2u);
    auto missing = std::make_shared<TW::PNForegroundMsgCls>();
    missing->args = platform::json::Json::parse(R"({"Message": "none"})");
    EXPECT_NO_THROW(RaiseHere(missing, TW::TWObservableType::PushNotif));
}

TEST_F(GlobalObserverTest, ATappedLocalNotificationWhileTheLobbyIsClosedSendsOnlyItsRow) {
    LobbyClosed();
    MakeHub();
    LoadScene("lobbyScene");
    LnHandler& handler = GameObject::Create("LnHandler").AddComponent<LnHandler>();
    engine().Step();
    const std::string stat = R"({"counter": "c", "count": 4, "kingdom": "daily", "phylum": "p", "clazz": "z",
                                 "family": "f", "genus": "g"})";
    RaiseOnWorker(std::make_shared<TW::LNBackgroundMsgCls>(TW::LNBackgroundMsgCls{stat}), TW::TWObservableType::LocalNotif);
    engine().Step();
    auto rows = RowsOf("local_notif_interact");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count, 4);
    EXPECT_EQ(rows[0].kingdom, "open");
    EXPECT_EQ(rows[0].phylum, "daily");
    EXPECT_EQ(rows[0].classs, "android");
    EXPECT_EQ(rows[0].family, "local");
    EXPECT_EQ(handler.freeRewardShows, 0);
    EXPECT_FALSE(GlobalObserver::GetInstance()->isLnCallbackPending);
    EXPECT_EQ(Lines("Player progression OnGoing"), 1u);
}

TEST_F(GlobalObserverTest, ATappedLocalNotificationOpensTheRewardOrWaitsForTheLobby) {
    GlobalObserver& hub = MakeHub();
    const auto tapped = std::make_shared<TW::LNBackgroundMsgCls>(
        TW::LNBackgroundMsgCls{R"({"counter": "c", "count": 1, "kingdom": "k"})"});

    // Outside the lobby it waits.
    LoadScene("gameScene");
    RaiseHere(tapped, TW::TWObservableType::LocalNotif);
    EXPECT_TRUE(hub.isLnCallbackPending);
    EXPECT_EQ(RowsOf("local_notif_interact").size(), 1u);

    // In the lobby during a tutorial it is queued, without a row.
    hub.isLnCallbackPending = false;
    LoadScene("lobbyScene");
    LnHandler& handler = GameObject::Create("LnHandler").AddComponent<LnHandler>();
    FtueHandler& ftue = GameObject::Create("Ftue").AddComponent<FtueHandler>();
    ftue.currentFtue = "Ftue3";
    engine().Step();
    RaiseHere(tapped, TW::TWObservableType::LocalNotif);
    EXPECT_TRUE(hub.isLnCallbackPending);
    EXPECT_TRUE(ListenerHelper::HasAction("ln"));
    EXPECT_EQ(RowsOf("local_notif_interact").size(), 1u);
    EXPECT_EQ(handler.freeRewardShows, 0);
    // The queue later runs it and clears the flag; the reward opens 0.3 s after.
    ListenerHelper::Execute();
    EXPECT_EQ(ListenerHelper::currentAction, "ln");
    EXPECT_FALSE(hub.isLnCallbackPending);
    EXPECT_EQ(handler.freeRewardShows, 0);
    engine().StepSeconds(0.35);
    EXPECT_EQ(handler.freeRewardShows, 1);

    // In the lobby without a tutorial the reward opens at once.
    ftue.currentFtue.clear();
    RaiseHere(tapped, TW::TWObservableType::LocalNotif);
    EXPECT_EQ(handler.freeRewardShows, 2);
    EXPECT_EQ(RowsOf("local_notif_interact").size(), 2u);
}

TEST_F(GlobalObserverTest, LocalNotificationsThatDoNotParseSendNothing) {
    MakeHub();
    RaiseHere(std::make_shared<TW::LNForegroundMsgCls>(TW::LNForegroundMsgCls{R"({"count": 2, "kingdom": "k",
        "clazz": "z", "family": "f", "genus": "g"})"}), TW::TWObservableType::LocalNotif);
    auto shown = RowsOf("local_notif");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kingdom, "foreground");
    EXPECT_EQ(shown[0].phylum, "k");
    EXPECT_EQ(shown[0].classs, "z");

    RaiseHere(std::make_shared<TW::LNForegroundMsgCls>(TW::LNForegroundMsgCls{std::nullopt}),
              TW::TWObservableType::LocalNotif);
    RaiseHere(std::make_shared<TW::LNBackgroundMsgCls>(TW::LNBackgroundMsgCls{"{not json"}),
              TW::TWObservableType::LocalNotif);
    EXPECT_EQ(RowsOf("local_notif").size(), 1u);
    EXPECT_EQ(RowsOf("local_notif_interact").size(), 0u);
    EXPECT_EQ(Lines("Forground Exception: "), 1u);
    EXPECT_EQ(Lines("Exception Occured while deserializing"), 1u);
}

TEST_F(GlobalObserverTest, FriendEventsFromTheWorkerAreHandledOnTheMainThread) {
    MakeHub();
    RaiseOnWorker(std::make_shared<Challenge>(Challenge{"p3", "2000003", "hi"}), TW::TWObservableType::Friends);
    RaiseOnWorker(std::make_shared<TW::OnlineStatusChangeMessage>(TW::OnlineStatusChangeMessage{{{"p3", true}}}),
                  TW::TWObservableType::Friends);
    RaiseOnWorker(std::string("something else"), TW::TWObservableType::Friends);
    EXPECT_TRUE(FriendsManager::allChallenges.empty());
    engine().Step();
    ASSERT_EQ(FriendsManager::allChallenges.size(), 1u);
    EXPECT_EQ(FriendsManager::allChallenges.front().roomCode, "2000003");
    EXPECT_TRUE(FriendsManager::friendsOnline.at("p3"));
    EXPECT_EQ(Lines("Not recognizing msg"), 1u);

    // A challenge during a tutorial is dropped.
    GameObject::Create("Ftue").AddComponent<FtueHandler>().currentFtue = "Ftue3";
    engine().Step();
    RaiseOnWorker(std::make_shared<Challenge>(Challenge{"p4", "2000004", "hi"}), TW::TWObservableType::Friends);
    engine().Step();
    EXPECT_EQ(FriendsManager::allChallenges.size(), 1u);
    EXPECT_EQ(Lines("Ftue running"), 1u);
}

TEST_F(GlobalObserverTest, LeavingTheVoiceChannelInTheSameFrameCancelsTheJoin) {
    auto permissions = std::make_shared<platform::LocalPermissions>(
        platform::LocalPermissionsSettings{{"android.permission.RECORD_AUDIO"}, {}, platform::PermissionChoice::Deny});
    Globals::SetPermissions(permissions);
    GlobalObserver& hub = MakeHub();
    VoiceChatManager& voice = GameObject::Create("Voice").AddComponent<VoiceChatManager>();
    engine().Step();

    hub.JoinHostedVoiceChannel();
    hub.LeaveVoiceChannel();
    engine().Step(2);
    EXPECT_EQ(voice.joinRequests, 0);

    hub.JoinHostedVoiceChannel();
    engine().Step();
    EXPECT_EQ(voice.joinRequests, 1);
    hub.LeaveVoiceChannel();  // after the join: changes nothing
    EXPECT_EQ(voice.joinRequests, 1);

    // Without the microphone permission there is no join.
    Globals::SetPermissions(std::make_shared<platform::LocalPermissions>());
    hub.JoinHostedVoiceChannel();
    engine().Step();
    EXPECT_EQ(voice.joinRequests, 1);
}

}  // namespace
