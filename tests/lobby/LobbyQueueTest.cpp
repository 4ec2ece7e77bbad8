// The lobby's pending-action queue over a headless lobby and the stand-in backend on loopback: the
// server announcement from the stand-in's data file, the deep-linked table, the feedback popup by
// variant, the what's-new note by version, the advisory and the friend-request banner; each popup
// hands the queue on when it hides.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/testing/TestEngine.h"
#include "engine/ui/Canvas.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/loginScene.h"
#include "levels/DeepeningHelper.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupAdvisory.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDailyRewards.h"
#include "lobby/PopupFbLoginPrompt.h"
#include "lobby/PopupFeedback.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupGenericReward.h"
#include "lobby/PopupMigrationPopup.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/PopupWhatsNew.h"
#include "lobby/RateUsManager.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/InAppReview.h"
#include "social/FriendsManager.h"
#include "social/IncomingFreindsNotif.h"
#include "story/PlayerProgressionManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using nlohmann::json;

// Runs the lobby's popups against a backend on loopback whose data file is patched per fixture. A
// fixture logs in over that backend, loads a lobby built here, and lets ListenerHelper fill its
// queue with Init and run it with Execute; hiding a popup starts the next entry. The queue, the
// friend state and the pending flag are statics, so the base fixture resets them around each test.
// Settings and patched data have to be in place before the login, since the replies decide which
// entries are queued.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serves as the builder of "lobbyScene", so loading that scene lays out new popups. No lobby
// controller is created by this function, which is why the tests fill and start the queue
// themselves.
void BuildLobby() {
    engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
    auto& bars = engine::GameObject::CreateUI("LobbyCanvas");
    bars.AddComponent<engine::ui::Canvas>();
    LobbyMainHUD::Build(&bars);
    ItemEffectFactory::Build(nullptr);
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& object = engine::GameObject::CreateUI("PopupController", &canvas);
    auto& popups = object.AddComponent<PopupController>();
    popups.popupPlayWithFriends = &PopupPlayWithFriends::Build(&object, nullptr);
    popups.popupGenericReward = &PopupGenericReward::Build(&object);
    popups.popupMigrationPopup = &PopupMigrationPopup::Build(&object);
    popups.popupWhatsNew = &PopupWhatsNew::Build(&object);
    popups.popupDailyRewards = &PopupDailyRewards::Build(&object);
    popups.rateUsManager = &RateUsManager::Build(&object);
    // These popups get no slot in the controller here; the tests reach the ones they need through
    // the class's own GetInstance.
    PopupFbLoginPrompt::Build(&object);
    PopupAdvisory::Build(&object);
    PopupFeedback::Build(&object);
    PopupGeneric::Build(&object);
    RibbonText::Build(&canvas);
    IncomingFreindsNotif::Build(&canvas);
}

// The record is applied through merge_patch, where a null means removal: imageUrl ends up absent
// from the served data, not stored as null.
json AnnouncementRecord(bool soft, const std::string& url = "https://example.invalid/new") {
    return {{"show", true},       {"title", "Moving"},   {"message", "We are moving"},
            {"buttonText", "Go"}, {"imageUrl", nullptr}, {"buttonClickRedirectUrl", url},
            {"isSoft", soft}};
}

class LobbyQueueTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    explicit LobbyQueueTest(const json& changes = json::object()) : backend(server, Options(changes)) {
        // Runs before the test body as well as in the destructor, so entries left by an earlier
        // test in the same process cannot start here.
        ResetQueueState();
        std::string settings = ReadText(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config");
        const std::string packaged = "http://127.0.0.1:18080";
        const std::string base = server.baseUrl();
        // Points the settings at this test's server. The search resumes behind the inserted
        // address; if the server happened to get the packaged port, resuming at the same place
        // would find the same text again and never end.
        for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
            settings.replace(at, packaged.size(), base), at += base.size();
        UseSettings(settings);
        sdktest::ResetBackendClient();
        // The lobby is real enough to show popups, while the game scene is empty: a join is seen
        // just by the active scene's name.
        engine::SceneManager::RegisterScene("lobbyScene", &BuildLobby);
        engine::SceneManager::RegisterScene("gameScene", [] {});
    }
    ~LobbyQueueTest() override { ResetQueueState(); }

    // Clears the static queue, friend, progression and deep-link state that outlives a fixture
    // object. A new static that feeds the queue needs its reset here too, or the tests start to
    // depend on their order.
    static void ResetQueueState() {
        ListenerHelper::ResetState();
        FriendsManager::ResetState();
        PlayerProgressionManager::ResetState();
        DeepeningHelper::Reset();
        Utils::listenerCheckPending = false;
    }

    // Writes a patched copy of the default data file into the test's own directory and leaves the
    // original as it is. It runs while the backend member is being initialised, so it may use the
    // base class but not members of this one.
    devserver::BackendOptions Options(const json& changes) {
        devserver::BackendOptions options;
        json document = json::parse(ReadText(devserver::BackendRoutes::DefaultDataFile()));
        // Objects merge member by member: {"data": {"bz_experiment": {"bz_feedback": 3}}} changes
        // that one variant and keeps the other experiments.
        document.merge_patch(changes);
        options.dataFile = dataDir() / "playerload.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the backend opens it.
        std::ofstream(options.dataFile) << document.dump();
        return options;
    }

    // The login is asynchronous and goes over loopback, so frames are stepped until it completes.
    // A failed ASSERT leaves this helper only, not the test that called it.
    void LogIn() {
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
        // The mode table comes from the reply just received, so this has to follow the completed
        // login; without a load response the table is left alone.
        if (auto load = Globals::getCarromPlayerLoadResponse()) GameModeConfig::init(load->gameModes);
    }
    void Load(const char* scene) {
        engine::SceneManager::LoadScene(scene);
        engine().Step(2);
    }
    // The lobby after a match of this run: the queue filled and started as the lobby does.
    void ArriveInLobby() {
        Load("lobbyScene");
        // Set ahead of Init, to stand for an arrival from a match; ResetQueueState clears it
        // between tests.
        Utils::listenerCheckPending = true;
        // Init only fills the queue; Execute starts its first entry. Tests that check what is
        // queued can therefore stop after Init.
        ListenerHelper::Init();
        ListenerHelper::Execute();
        engine().Step();
    }
    // The key press needs a frame to be handled, so the step belongs to it.
    void Back() {
        engine().PressBack();
        engine().Step();
    }

    // Looked up at each call because a lobby load builds new popups: a reference kept across Load
    // would point at the old scene's object. The slot has a wider type, hence the cast.
    PopupMigrationPopup& Announcement() {
        return *dynamic_cast<PopupMigrationPopup*>(PopupController::GetInstance()->popupMigrationPopup);
    }
    PopupFeedback& Feedback() { return *PopupFeedback::GetInstance(); }
    PopupWhatsNew& WhatsNew() { return *dynamic_cast<PopupWhatsNew*>(PopupController::GetInstance()->popupWhatsNew); }
    std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }

    // Gathers the payloads of the savePlayerFeedback calls the server has received, in the order
    // it recorded them. Calls arrive some frames after the button press, so a test that expects
    // one has to step the engine first.
    std::vector<json> Feedbacks() {
        std::vector<json> sent;
        for (const auto& request : server.requests()) {
            // Both spellings count: a base address ending in a slash, joined to a path that begins
            // with one, gives the double slash.
            if (request.path != "/methodCall" && request.path != "//methodCall") continue;
            // With exceptions turned off, a body that is not JSON gives a discarded value, which
            // the is_object check below drops.
            json body = json::parse(request.body, nullptr, false);
            if (body.is_object() && body.value("method", "") == "savePlayerFeedback") sent.push_back(body["payload"]);
        }
        return sent;
    }

    // Built after the base class's server, which it is given, and destroyed before it.
    devserver::BackendRoutes backend;
};

// Adds an announcement to the served data, a hard one unless told otherwise. Subclasses choose the
// soft kind or another address through the constructor, because the data has to be written before
// the backend starts.
class AnnouncedLobbyTest : public LobbyQueueTest {
  protected:
    explicit AnnouncedLobbyTest(bool soft = false, const std::string& url = "https://example.invalid/new")
        : LobbyQueueTest({{"genericPopupData", AnnouncementRecord(soft, url)}}) {}
};

TEST_F(AnnouncedLobbyTest, TheJoinWaitsForTheAnnouncementAndTheFeedbackCheckWaitsForTheJoin) {
    LogIn();
    // One finished match, together with the pending flag set by ArriveInLobby, brings the feedback
    // entry into the queue behind the announcement and the join.
    Globals::gameCount = 1;
    ListenerHelper::deepLinkRoomCode = "2000001";
    ArriveInLobby();

    ASSERT_TRUE(Announcement().IsViewVisible());
    // The running entry is named by currentAction, while HasAction finds the ones still waiting
    // behind it.
    EXPECT_EQ(ListenerHelper::currentAction, "twGenericPopup");
    EXPECT_TRUE(ListenerHelper::HasAction("deepLinkChallenge"));
    EXPECT_TRUE(ListenerHelper::HasAction("feedback"));
    EXPECT_FALSE(PopupController::GetInstance()->popupPlayWithFriends->IsViewVisible());

    // Hard: no close control, the back key leaves it and the queue behind it waits.
    EXPECT_FALSE(Announcement().CloseButton->gameObject().activeSelf());
    Back();
    EXPECT_TRUE(Announcement().IsViewVisible());
    EXPECT_TRUE(ListenerHelper::HasAction("deepLinkChallenge"));
    // A hard announcement does not set the shown flag, which is what lets a later lobby arrival
    // queue it again.
    EXPECT_FALSE(ListenerHelper::hasShownMigrationPopup);

    // Hidden by a direct call, as the player has no control for it. The next entry starts within
    // this call: the checks below pass without a frame in between.
    Announcement().HideGenericPopup();
    EXPECT_EQ(ListenerHelper::currentAction, "deepLinkChallenge");
    // The join hands the code over to the game scene and empties its own copy, so the same link is
    // not joined again on the next visit.
    EXPECT_EQ(gameScene::roomCode, "2000001");
    EXPECT_TRUE(ListenerHelper::deepLinkRoomCode.empty());
    // The join leaves for the game; the feedback check waits for the next lobby visit.
    engine().Step(2);
    EXPECT_EQ(Scene(), "gameScene");
    EXPECT_TRUE(ListenerHelper::HasAction("feedback"));
    // The missing key shows that the feedback popup was never displayed, rather than displayed and
    // closed.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("feedBackPopupShow"));
}

TEST_F(AnnouncedLobbyTest, AHardAnnouncementIsQueuedAgainAtTheNextLobbyArrival) {
    LogIn();
    ArriveInLobby();
    ASSERT_TRUE(Announcement().IsViewVisible());
    // The second visit is loaded without hiding the popup first, and Init alone is enough to see
    // the entry return.
    Load("lobbyScene");
    ListenerHelper::Init();
    EXPECT_TRUE(ListenerHelper::HasAction("twGenericPopup"));
}

// The same announcement with isSoft true, so it can be closed and counts as shown.
class SoftAnnouncementTest : public AnnouncedLobbyTest {
  protected:
    SoftAnnouncementTest() : AnnouncedLobbyTest(true) {}
};

TEST_F(SoftAnnouncementTest, TheBackKeyClosesItAndItShowsOncePerRun) {
    LogIn();
    ArriveInLobby();
    ASSERT_TRUE(Announcement().IsViewVisible());
    EXPECT_TRUE(Announcement().CloseButton->gameObject().activeSelf());
    // The flag is set by showing the popup, before it is closed. Closing is therefore not what
    // keeps it from returning on the second arrival below.
    EXPECT_TRUE(ListenerHelper::hasShownMigrationPopup);

    Back();
    EXPECT_FALSE(Announcement().IsViewVisible());

    ArriveInLobby();
    EXPECT_FALSE(Announcement().IsViewVisible());
    EXPECT_FALSE(ListenerHelper::HasAction("twGenericPopup"));
}

// Opening the address does not hide the popup, so the queue behind it does not move on either.
TEST_F(SoftAnnouncementTest, TheActionButtonOpensAWebAddressAndKeepsThePopup) {
    LogIn();
    ArriveInLobby();
    Announcement().ActionButton->onClick.Invoke();
    EXPECT_EQ(engine::Application::openedUrls(), (std::vector<std::string>{"https://example.invalid/new"}));
    EXPECT_TRUE(Announcement().IsViewVisible());
}

// A soft announcement whose button carries a file address, to check the press itself and not just
// the address test.
class FileAnnouncementTest : public AnnouncedLobbyTest {
  protected:
    FileAnnouncementTest() : AnnouncedLobbyTest(true, "file:///etc/passwd") {}
};

TEST_F(FileAnnouncementTest, AnAddressThatIsNotAWebAddressIsNotOpened) {
    LogIn();
    ArriveInLobby();
    // The popup still appears with such an address; the refusal happens at the button press.
    ASSERT_TRUE(Announcement().IsViewVisible());
    Announcement().ActionButton->onClick.Invoke();
    EXPECT_TRUE(engine::Application::openedUrls().empty());
}

TEST(AnnouncementAddressTest, OnlyWebAddressesCount) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.invalid/a", true}, {"HTTP://example.invalid", true},   {"http://", false},
        {"file:///etc/passwd", false},       {"javascript:alert(1)", false},     {"", false},
        {"market://details?id=x", false},    {" https://example.invalid", false}};
    for (const auto& [url, web] : cases) EXPECT_EQ(PopupMigrationPopup::IsWebAddress(url), web) << url;
}

TEST_F(LobbyQueueTest, ADeepLinkDuringAPushedChallengeOnlyStoresItsCode) {
    LogIn();
    Load("lobbyScene");
    // A challenge accepted through a push is waiting before the queue is filled, so Init finds it
    // and the challenge entry becomes the running one.
    FriendsManager::pnAcceptedChallenge = AcceptedChallenge{"p1", "2000001"};
    Utils::listenerCheckPending = true;
    ListenerHelper::Init();
    // The announcement entry finds none and moves on to the challenge.
    ListenerHelper::Execute();
    EXPECT_EQ(ListenerHelper::currentAction, "challengePn");
    ASSERT_TRUE(FriendsManager::acceptedChallenge);
    EXPECT_EQ(*FriendsManager::acceptedChallenge, (AcceptedChallenge{"p1", "2000001", "2"}));

    // The link arrives while the challenge is running: its code is kept but no entry is added. The
    // next Init turns the stored code into an entry, so the link is delayed and not lost.
    loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "2000002"}});
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "2000002");
    EXPECT_FALSE(ListenerHelper::HasAction("deepLinkChallenge"));
    ListenerHelper::Init();
    EXPECT_TRUE(ListenerHelper::HasAction("deepLinkChallenge"));
}

TEST_F(LobbyQueueTest, TheFriendRequestBannerDoesNotHoldTheQueue) {
    LogIn();
    Load("lobbyScene");
    // The request runs from "p9" to the logged-in player, and the banner is expected to name the
    // sender's pid.
    FriendsManager::friendRequestNotif = FriendRequestNotif{"received", "p9", Globals::getPlayerPID(), "Ada"};
    ListenerHelper::Init();
    ListenerHelper::Execute();
    // The banner is still on screen although the queue has already reached its end, unlike a
    // popup, which holds the queue until it hides.
    ASSERT_TRUE(IncomingFreindsNotif::instance->isNotifOngoing);
    EXPECT_EQ(IncomingFreindsNotif::instance->friendPid, "p9");
    EXPECT_EQ(IncomingFreindsNotif::instance->friendNameNotifTxt->text, "Ada");
    EXPECT_FALSE(FriendsManager::IsFriendRequestNotifPending());
    // Moved on past the banner to the end of the queue.
    EXPECT_EQ(ListenerHelper::currentAction, "");
}

// The feedback variant of the stand-in's data, in a lobby reached after a match.
class FeedbackVariantTest : public LobbyQueueTest, public ::testing::WithParamInterface<int> {
  protected:
    // The test parameter becomes the bz_feedback variant in the served data, so the login reply
    // brings it in like a real experiment.
    FeedbackVariantTest() : LobbyQueueTest({{"data", {{"bz_experiment", {{"bz_feedback", GetParam()}}}}}}) {}
};

// Plays three lobby visits per variant. Variant 2 shows the popup on the first visit only, variant
// 3 returns after a close until it is submitted, and variant 4 does not show it.
TEST_P(FeedbackVariantTest, FeedbackShowsOnceEverUntilSubmittedOrNever) {
    LogIn();
    Globals::gameCount = 1;
    const int variant = GetParam();
    // Three visits; the player closes the popup on the first two and submits on the third.
    std::vector<bool> shown;
    for (int visit = 0; visit < 3; ++visit) {
        ArriveInLobby();
        // While a feedback entry waits, neither the advisory nor the what's-new note is queued.
        const bool visible = Feedback().IsViewVisible();
        shown.push_back(visible);
        // With no popup to hold it, the queue must have run to its end by now.
        if (!visible) {
            EXPECT_EQ(ListenerHelper::currentAction, "") << "visit " << visit;
            continue;
        }
        EXPECT_FALSE(ListenerHelper::HasAction("whatsNew"));
        EXPECT_FALSE(ListenerHelper::HasAction("advisory"));
        if (visit < 2)
            Feedback().CloseView();
        else
            Feedback().OnSubmitButton();
    }
    // Variant 3 shows three times because the first two visits end in a close; the submit comes on
    // the third. Variant 2 is already used up by the first close.
    const std::vector<bool> expected = variant == 2   ? std::vector<bool>{true, false, false}
                                       : variant == 3 ? std::vector<bool>{true, true, true}
                                                      : std::vector<bool>{false, false, false};
    EXPECT_EQ(shown, expected);
    // The submit on the third visit is what ends variant 3, so a fourth arrival stays quiet.
    if (variant == 3) {
        ArriveInLobby();
        EXPECT_FALSE(Feedback().IsViewVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FeedbackVariantTest, ::testing::Values(2, 3, 4));

// Closing with the back key sends the texts as well as keeping them, so reopening and submitting
// sends the same pair a second time.
TEST_F(LobbyQueueTest, AClosedFeedbackKeepsItsTextsAndBothWaysSendThem) {
    LogIn();
    Globals::gameCount = 1;
    ArriveInLobby();
    ASSERT_TRUE(Feedback().IsViewVisible());
    Feedback().feedback->SetText("too slow");
    Feedback().phoneNumber->SetText("5550100");
    Back();
    EXPECT_FALSE(Feedback().IsViewVisible());

    Feedback().ShowView();
    EXPECT_EQ(Feedback().feedback->text(), "too slow");
    EXPECT_EQ(Feedback().phoneNumber->text(), "5550100");
    // With text there the keyboard stays shut.
    EXPECT_EQ(Feedback().keyboard, nullptr);
    Feedback().OnSubmitButton();
    // Both calls travel over loopback, so frames are stepped until the server has recorded two.
    // The comparison below then needs exactly two equal payloads.
    EXPECT_TRUE(engine().StepUntil([&] { return Feedbacks().size() >= 2; }));
    const json sent = {{"feedback", "too slow"}, {"phoneNumber", "5550100"}};
    EXPECT_EQ(Feedbacks(), (std::vector<json>{sent, sent}));
}

// The what's-new note by the configured version and message and the stored version.
struct WhatsNewCase {
    // Used as the suffix of the generated test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* version;
    const char* message;
    int stored;  // -1: none stored
    // True leaves the profile as the login delivered it; false gives it some xp and level 2 first.
    bool newPlayer;
    bool shown;
    // The version expected in PlayerPrefs after the arrival, read before the note is dismissed.
    int storedAfter;
};

class WhatsNewTest : public LobbyQueueTest, public ::testing::WithParamInterface<WhatsNewCase> {
  protected:
    // A waiting feedback entry keeps the what's-new note out of the queue, so the feedback variant
    // is set to 0 here.
    WhatsNewTest() : LobbyQueueTest({{"data", {{"bz_experiment", {{"bz_feedback", 0}}}}}}) {}
};

TEST_P(WhatsNewTest, TheNoteShowsOncePerVersion) {
    const WhatsNewCase& c = GetParam();
    LogIn();
    // The profile is edited after the login, which would overwrite it, and before the arrival,
    // which reads it.
    if (!c.newPlayer) {
        auto profile = Globals::getCarromPlayerProfile();
        ASSERT_TRUE(profile && profile->skills);
        profile->skills->xp = 120;
        profile->skills->level = 2;
    }
    TW::ConfigFile::getInstance().UpdateData("Whats_New", "version", c.version);
    TW::ConfigFile::getInstance().UpdateData("Whats_New", "msg", c.message);
    // With -1 the key stays absent, which is a different start from a stored number: the "absent"
    // case shows the note for version 3.
    if (c.stored >= 0) engine::PlayerPrefs::SetInt("whatsNewPopup", c.stored);
    ArriveInLobby();
    EXPECT_EQ(WhatsNew().IsViewVisible(), c.shown);
    // Checked before OnOkButton, so the version is stored when the note is shown and not when it
    // is dismissed.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("whatsNewPopup", -1), c.storedAfter);
    if (c.shown) {
        EXPECT_EQ(WhatsNew().msgTxt->text, c.message);
        WhatsNew().OnOkButton();
    }
    // Shown and confirmed or skipped, the note leaves the queue empty in all the cases.
    EXPECT_EQ(ListenerHelper::currentAction, "");
}

// A stored 3 against a configured 4 shows the note and stores 4; against 2 it stays hidden and 3
// remains. An empty message shows nothing and leaves 3 stored, even for version 4. A new player
// sees no note, yet 3 is stored, so that version counts as seen.
INSTANTIATE_TEST_SUITE_P(Versions, WhatsNewTest,
                         ::testing::Values(WhatsNewCase{"absent", "3", "Faster boards", -1, false, true, 3},
                                           WhatsNewCase{"equal", "3", "Faster boards", 3, false, false, 3},
                                           WhatsNewCase{"newer", "4", "Faster boards", 3, false, true, 4},
                                           WhatsNewCase{"older", "2", "Faster boards", 3, false, false, 3},
                                           WhatsNewCase{"emptyMessage", "4", "", 3, false, false, 3},
                                           WhatsNewCase{"newPlayer", "3", "Faster boards", -1, true, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

class RatingTest : public LobbyQueueTest {
  protected:
    // The review flow is static, so the destructor takes it out again. The member below has its
    // initial value before this body runs, so the flow set here is not null.
    RatingTest() { TW::InAppReview::SetFlow(review); }
    ~RatingTest() override { TW::InAppReview::SetFlow(nullptr); }
    RateUsManager& Rating() { return *dynamic_cast<RateUsManager*>(PopupController::GetInstance()->rateUsManager); }
    // Overrides the reachability the SDK reads, so a test can go offline while the loopback server
    // keeps running.
    void Online(bool online) {
        TW::TWSDK::platformSpecificNetworkState = online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                         : engine::NetworkReachability::NotReachable;
    }
    // Shows the rating popup directly, without the queue or the day rule. The network is set to
    // reachable first, because the submit and later buttons check it.
    void Open() {
        LogIn();
        Load("lobbyScene");
        Online(true);
        Rating().ShowPopUp();
    }
    std::shared_ptr<platform::LocalInAppReview> review = std::make_shared<platform::LocalInAppReview>();
};

// Three stars go to the backend and not to the store. The untouched text fields are sent as empty
// strings, and "submitted" is written by the press without waiting for the reply.
TEST_F(RatingTest, FewerThanFourStarsSendTheTextEvenEmpty) {
    Open();
    Rating().RateUs(3);
    Rating().OnSubmitButton();
    EXPECT_FALSE(Rating().IsViewVisible());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("submitted", 0), 1);
    ASSERT_TRUE(engine().StepUntil([&] { return !Feedbacks().empty(); }));
    EXPECT_EQ(Feedbacks(), (std::vector<json>{{{"feedback", ""}, {"phoneNumber", ""}}}));
    EXPECT_EQ(review->launched(), 0);
}

TEST_F(RatingTest, FourStarsOpenTheStoreReviewAndSendNothing) {
    Open();
    Rating().feedback->SetText("great");
    Rating().RateUs(4);
    Rating().OnSubmitButton();
    EXPECT_EQ(review->launched(), 1);
    // Thirty frames give a wrongly sent call time to reach the server; checking at once would pass
    // even if one were on its way.
    engine().Step(30);
    EXPECT_TRUE(Feedbacks().empty());
}

TEST_F(RatingTest, OfflineNeitherSubmitNorLaterClosesIt) {
    Open();
    Rating().RateUs(2);
    // The network goes away only after the popup is open and rated, so it is the buttons that are
    // tested and not the opening.
    Online(false);
    Rating().OnLaterButton();
    EXPECT_TRUE(Rating().IsViewVisible());
    EXPECT_EQ(RibbonText::getInstance()->message, "No Internet");
    EXPECT_EQ(RibbonText::getInstance()->secondaryMessage, "Please Check Your Internet");
    Rating().OnSubmitButton();
    EXPECT_TRUE(Rating().IsViewVisible());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("submitted"));
    // The cross does not ask for the network, so an offline player can still leave the popup.
    Rating().onCrossButtonClicked();
    EXPECT_FALSE(Rating().IsViewVisible());
}

TEST_F(RatingTest, ALowerRatingUnselectsTheStarsAbove) {
    Open();
    Rating().RateUs(5);
    Rating().RateUs(2);
    // Star i stands for a rating of i + 1: after RateUs(2) the indexes 0 and 1 are selected, and 2
    // to 4 have lost the selection RateUs(5) gave them.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Rating().allStars[i]->sprite, i < 2 ? Rating().selectedStar : Rating().nonSelectedStar) << i;
    // Changing the stars does not count as another showing: the popup was opened once.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("popupCount"), 1);
}

TEST(InAppReviewTest, AFailedRequestIsLoggedWithItsCode) {
    engine::testing::TestEngine engine;
    // The request is set up to fail with code 7, the number the log line has to carry.
    auto flow = std::make_shared<platform::LocalInAppReview>(platform::LocalInAppReviewSettings{7, 0});
    TW::InAppReview::SetFlow(flow);
    TW::InAppReview::ShowTheReview();
    // The static flow is removed before the checks; the local pointer keeps the object alive for
    // them.
    TW::InAppReview::SetFlow(nullptr);
    EXPECT_EQ(flow->launched(), 0);
    bool logged = false;
    for (const auto& line : engine.log().lines())
        logged = logged || line.text.find("error code 7") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(LobbyQueueTest, TheSocialLoginInvitationLogsOutToTheLoginSceneAndItsHideMovesTheQueueOn) {
    // The fixture registers the lobby and game scenes only, and the login button below needs this
    // one to load.
    engine::SceneManager::RegisterScene("loginScene", [] {});
    LogIn();
    Load("lobbyScene");
    bool ran = false;
    // The entry is a probe placed in the queue by hand. It captures a local by reference, so it
    // has to run before the test ends, which the hide below brings about.
    ListenerHelper::AddAction("advisory", [&] { ran = true; });
    PopupFbLoginPrompt& prompt = *PopupFbLoginPrompt::GetInstance();
    prompt.ShowView();
    EXPECT_EQ(prompt.loginRewardText->text, std::to_string(Globals::GetFbLoginReward()) + " coins");
    prompt.HideView();
    EXPECT_TRUE(ran);

    prompt.ShowView();
    prompt.OnFBLogin();
    engine().Step(2);
    EXPECT_EQ(Scene(), "loginScene");
    EXPECT_TRUE(Globals::didLogout);
}

TEST(DailyRewardTimeTest, TheCountdownReadsHoursMinutesAndSeconds) {
    // Milliseconds are cut to whole seconds, so 999 reads as zero. 18429000 is 18429 seconds: 5
    // hours, 7 minutes and 9 seconds. Hours are not wrapped into days, so 360000000 reads 100.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {3661000, "01 : 01 : 01"}, {18429000, "05 : 07 : 09"}, {999, "00 : 00 : 00"}, {360000000, "100 : 00 : 00"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(PopupDailyRewards::GetTimeFormated(ms), text) << ms;
}

class DailyRewardTest : public LobbyQueueTest {
  protected:
    // Returns a reference so the tests can move the deadline. Despite its name the field holds a
    // point in time in milliseconds, comparable with Globals::timeNow(), and not a remaining span.
    static std::int64_t& Deadline() { return GlobalObserver::GetInstance()->freeRewardRemainingTime; }
    // Reads the coins on the server side, so a check proves that the collect reached the backend
    // and not just the screen. A player the backend does not know gives -1, distinct from a
    // balance of 0.
    std::int64_t StoredCoins() {
        auto player = backend.players().find(Globals::getPlayerPID());
        return player ? player->profile["economy"].value("coins", std::int64_t{0}) : -1;
    }
    bool Collecting() const { return Reward().collectBtn->gameObject().activeSelf(); }
    PopupDailyRewards& Reward() const {
        return *dynamic_cast<PopupDailyRewards*>(PopupController::GetInstance()->popupDailyRewards);
    }
};

TEST_F(DailyRewardTest, CollectingSendsTheCallFliesTheCoinsAndStartsTheNewCountdown) {
    LogIn();
    Load("lobbyScene");
    // One millisecond in the past is enough for both the button and GetCurrentState to count the
    // reward as due.
    Deadline() = Globals::timeNow() - 1;
    Reward().ShowView();
    ASSERT_TRUE(Collecting());
    EXPECT_EQ(Reward().GetCurrentState(), "claim_now");
    EXPECT_EQ(Reward().rewardCoinsInt, 500);
    const std::int64_t before = StoredCoins();

    Reward().collectBtn->onClick.Invoke();
    // The button disappears once the reply has been handled, so this also waits for the network
    // call.
    ASSERT_TRUE(engine().StepUntil([&] { return !Collecting(); }));
    EXPECT_EQ(StoredCoins(), before + 500);
    // The new deadline lies 14400000 milliseconds ahead, which is 4 hours and matches the text
    // below.
    EXPECT_EQ(Deadline() - Globals::timeNow(), 14400000);
    EXPECT_EQ(Reward().readyBtnText->text, "04 : 00 : 00");

    // The countdown follows the clock every frame, and turns into the collect button when due.
    engine().AdvanceTime(1);
    engine().Step();
    // Only the tens digit of the seconds is compared, because the stepped frames add some time of
    // their own to the second advanced.
    EXPECT_EQ(Reward().readyBtnText->text.rfind("03 : 59 : 5", 0), 0u) << Reward().readyBtnText->text;
    // Half a second ahead, so advancing one second passes it and the change comes from the clock,
    // not from opening the view again.
    Deadline() = Globals::timeNow() + 500;
    engine().AdvanceTime(1);
    engine().Step();
    EXPECT_TRUE(Collecting());
}

TEST_F(DailyRewardTest, DueToTheMillisecondShowsCollectWhileTheStateReadsWait) {
    LogIn();
    Load("lobbyScene");
    Deadline() = Globals::timeNow() + 60000;
    Reward().ShowView();
    EXPECT_FALSE(Collecting());
    // The deadline equals the present moment. The view treats that as due, while GetCurrentState
    // needs it to be past, so the two differ for this one millisecond.
    Deadline() = Globals::timeNow();
    // Called directly instead of stepping a frame, which would move the clock beyond the deadline
    // and hide the difference.
    Reward().UpdateView();
    EXPECT_TRUE(Collecting());
    EXPECT_EQ(Reward().GetCurrentState(), "wait");
}

TEST_F(DailyRewardTest, AFailedCollectKeepsTheCollectState) {
    LogIn();
    Load("lobbyScene");
    Deadline() = Globals::timeNow() - 1;
    Reward().ShowView();
    // Stopped after the login and the opening of the popup, so the collect call is the one that
    // fails.
    server.stop();
    Reward().collectBtn->onClick.Invoke();
    EXPECT_TRUE(engine().StepUntil([&] { return Collecting(); }, 900));
    // The deadline was not moved forward, so the reward is still due and the player can try again.
    EXPECT_LT(Deadline(), Globals::timeNow());
}

TEST_F(DailyRewardTest, WithoutRewardDataItWaitsAndSaysSo) {
    // No login comes first, so there is no reward data; the view must open with 0 coins and the
    // wait state instead of failing.
    Load("lobbyScene");
    Reward().ShowView();
    EXPECT_FALSE(Collecting());
    EXPECT_EQ(Reward().rewardCoinsInt, 0);
    EXPECT_EQ(Reward().GetCurrentState(), "wait");
    bool logged = false;
    for (const auto& line : log().lines())
        logged = logged || line.text.find("rewards not available !!!") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
