// The result popup's answers: play again only when the match offers it, with the rematch flag by
// table size and hiding only on a yes; the exit button and the device back key; the one-winner
// banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "lobby/PopupController.h"
#include "match/CarromPlayer.h"
#include "match/gameScene.h"
#include "online/PopupResult.h"
#include "platform/device/ShareSheet.h"
#include "sdk/TWRecorder.h"
#include "sdk/TWSDK.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// An item of the back-key stack that counts how often the key closed it.
struct CountingItem : IDeviceBackButtonInterface {
    // Stays 0 until a back key is delivered to this item, which is how a test tells which item got
    // the press.
    int closed = 0;
    void PushToStack() override {}
    void PopFromStack() override {}
    void OnDeviceBackButtonPressed() override { ++closed; }
    bool IsPopableOnDeviceBackBtn() override { return true; }
};

// Compares addresses, so it finds this very object at any depth of the stack. It says nothing
// about which item is on top; the tests learn that by pressing the back key.
bool OnStack(const PopupController& popups, IDeviceBackButtonInterface* item) {
    const auto& all = popups.allPopups();
    return std::find(all.begin(), all.end(), item) != all.end();
}

// Googletest builds a new fixture for each test, so every test starts with its own popup under its
// own controller, no recorded asks and a zero exit count.
class PopupResultTest : public sdktest::SdkTest {
  protected:
    PopupResultTest() {
        // The selected mode is static and outlives a test. It is reset before and after, so a mode
        // id set in one test cannot decide the layout or the rematch flag in the next.
        gameScene::ResetSelection();
        auto& root = engine::GameObject::CreateUI("PopupController");
        popups = &root.AddComponent<PopupController>();
        popup = &PopupResult::Build(&root);
        engine().Step();
    }
    ~PopupResultTest() override { gameScene::ResetSelection(); }

    // Shows the popup with a play-again answer that records its flags and says answer.
    void ShowWithPlayAgain(bool answer) {
        // Both lambdas capture the fixture, so they are valid while the test lives. Nothing is
        // cleared here: asks from several showings pile up in asked unless the test clears it.
        popup->ShowResult(
            nullptr,
            [this, answer](bool rematch, bool playNext) {
                asked.emplace_back(rematch, playNext);
                return answer;
            },
            [this] { ++exits; }, nullptr, nullptr);
    }

    PopupController* popups = nullptr;
    PopupResult* popup = nullptr;
    // One entry for each time the popup asked, with the rematch flag first and playNext second.
    std::vector<std::pair<bool, bool>> asked;
    int exits = 0;
};

TEST_F(PopupResultTest, PlayAgainShowsOnlyWithAnAnswerToGive) {
    // The second argument is the play-again answer. Passing null is how a match says it offers
    // none, and the button is hidden for it while the exit stays.
    popup->ShowResult(
        nullptr, nullptr, [this] { ++exits; }, nullptr, nullptr);
    ASSERT_TRUE(popup->IsViewVisible());
    EXPECT_TRUE(OnStack(*popups, popup));
    EXPECT_FALSE(popup->playAgainBtn->gameObject().activeSelf());
    EXPECT_TRUE(popup->exitToLobbyBtn->gameObject().activeSelf());

    // The same popup shown again with an answer brings the button back, so each showing decides
    // afresh.
    ShowWithPlayAgain(true);
    EXPECT_TRUE(popup->playAgainBtn->gameObject().activeSelf());
}

TEST_F(PopupResultTest, PlayAgainAsksForARematchExceptAtTheFourPlayerTableAndHidesOnYes) {
    struct Case {
        const char* modeId;
        bool answer;
        bool rematch;
        bool visibleAfter;
    };
    // Read as mode, answer, expected rematch flag, still visible. A yes at "2" asks with (true,
    // false) and closes; a yes at "4" asks with (false, false) and closes; a no at "2" asks with
    // (true, false) and stays open and on the stack.
    const Case cases[] = {{"2", true, true, false}, {"4", true, false, false}, {"2", false, true, true}};
    for (const auto& c : cases) {
        gameScene::modeId = c.modeId;
        // Without this the second case would find two entries and fail the size check.
        asked.clear();
        ShowWithPlayAgain(c.answer);
        popup->playAgainBtn->onClick.Invoke();
        ASSERT_EQ(asked.size(), 1u) << c.modeId;
        EXPECT_EQ(asked[0], std::make_pair(c.rematch, false)) << c.modeId;
        EXPECT_EQ(popup->IsViewVisible(), c.visibleAfter) << c.modeId;
        EXPECT_EQ(OnStack(*popups, popup), c.visibleAfter) << c.modeId;
    }
    // Closing on a yes does not go through the exit callback.
    EXPECT_EQ(exits, 0);
}

TEST_F(PopupResultTest, TheExitButtonAndTheBackKeyLeave) {
    ShowWithPlayAgain(true);
    // The button runs the exit callback but leaves the popup on the stack, which is why the back
    // key below still reaches it and raises the count from 1 to 2.
    popup->exitToLobbyBtn->onClick.Invoke();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(asked.empty());

    // One back key leaves once, and takes the popup off the stack.
    engine::Input::PressBackKey();
    engine().Step();
    EXPECT_EQ(exits, 2);
    EXPECT_FALSE(OnStack(*popups, popup));
    // A further frame with no new press must change nothing: the key is used up by the frame that
    // handled it.
    engine().Step();
    EXPECT_EQ(exits, 2);

    // Another item on top takes the back key.
    ShowWithPlayAgain(true);
    CountingItem other;
    // Pushed after the popup was shown, so it lies above it. The key closes this item and the
    // popup beneath is neither told nor removed.
    popups->Push(&other);
    engine::Input::PressBackKey();
    engine().Step();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(other.closed, 1);
    EXPECT_TRUE(OnStack(*popups, popup));
}

TEST_F(PopupResultTest, TheOneWinnerBannerHidesTheOpponentAndLiftsTheAvatarOnce) {
    // Taken before the first call, because the rise is checked relative to the starting height.
    // Two calls must give y plus one rise, not two.
    const float y = popup->leftAvatar->transform().localPosition().y;
    popup->NewModeWinBanner();
    popup->NewModeWinBanner();
    EXPECT_FALSE(popup->vsText->activeSelf());
    EXPECT_FALSE(popup->playerRightObject->activeSelf());
    EXPECT_TRUE(popup->rushModeLegendText->gameObject().activeSelf());
    EXPECT_EQ(popup->rushModeLegendText->text, "You are a Legend");
    EXPECT_FLOAT_EQ(popup->leftAvatar->transform().localPosition().y, y + PopupResult::kBannerAvatarRise);
}

TEST_F(PopupResultTest, SeatLookupPlayAgainSwitchAndTheVoiceFlagGoingWithThePopup) {
    struct Case {
        const char* modeId;
        bool lookedUpInFourLayout;
    };
    for (const Case& c : {Case{"2", false}, Case{"4", true}}) {
        SCOPED_TRACE(c.modeId);
        gameScene::SetModeId(c.modeId);
        // The same pid is seated in both layouts, so the pointer that comes back shows which
        // layout's views were searched for the current mode.
        auto& two = engine::GameObject::CreateUI("Right", &popup->gameObject()).AddComponent<CarromPlayer>();
        auto& four = engine::GameObject::CreateUI("LoserRight", &popup->gameObject()).AddComponent<CarromPlayer>();
        mg::common::PlayerDisplayInfo other;
        other.pid = "7";
        two.SetSDKPlayer(other);
        four.SetSDKPlayer(other);
        popup->playerRight = &two;
        popup->player2vs2LoserRight = &four;
        EXPECT_EQ(popup->GetCPlayerInstanceOfResultScreen("7"), c.lookedUpInFourLayout ? &four : &two);
        // An unknown pid gives null, so callers have to check the result.
        EXPECT_EQ(popup->GetCPlayerInstanceOfResultScreen("8"), nullptr);

        ShowWithPlayAgain(false);
        // Switching off depends on the table: at "2" the button stays in view but cannot be
        // pressed, at "4" it disappears.
        popup->SetActivePlayAgainBtn(false);
        EXPECT_EQ(popup->playAgainBtn->gameObject().activeSelf(), !c.lookedUpInFourLayout);
        // At "4" the second operand is false, so this checks interactable for mode "2" alone.
        EXPECT_FALSE(popup->playAgainBtn->interactable && !c.lookedUpInFourLayout);
        popup->SetActivePlayAgainBtn(true);
        EXPECT_EQ(popup->playAgainBtn->interactable, true);
    }
    popup->isVoiceChatSelected = true;
    EXPECT_TRUE(popup->GetVoiceChatStatus());
    PopupResult::wasLastGameVoiceChatEnabled = true;
    // The flag is static and outlives the popup, so its teardown has to clear it. DestroyImmediate
    // makes that happen before the next line reads it; popup must not be used afterwards.
    engine::GameObject::DestroyImmediate(&popup->gameObject());
    EXPECT_FALSE(PopupResult::wasLastGameVoiceChatEnabled);
}

// The voice choice for the next private match and the highlight share, with a reply in Globals.
class PopupResultChoicesTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    PopupResultChoicesTest() {
        auto& root = engine::GameObject::CreateUI("PopupController");
        popups = &root.AddComponent<PopupController>();
        popup = &PopupResult::Build(&root);
        sharing = &PopupHighlightSharing::Build(&root);
        popups->popupResult = popup;
        popups->popupHighlightSharing = sharing;
        engine().Step();
        reply = std::make_shared<CarromPlayerLoadResponse>();
        reply->voiceChatClientData = std::make_shared<VoiceChatClientData>();
        reply->voiceChatClientData->numberOfActiveVoicePack = 3;
        // The fixture keeps its own pointer to the reply, and tests later change the kill switch
        // and share texts in place without setting it again.
        Globals::setCarromPlayerLoadResponse(reply);
        Stats();
        sheet = std::make_shared<platform::LocalShareSheet>();
        TW::TWSDK::SetShareSheet(sheet);
    }
    ~PopupResultChoicesTest() override { TW::TWSDK::SetShareSheet(nullptr); }

    void Show() {
        popup->ShowResult(
            nullptr, nullptr, [] {}, nullptr, nullptr);
    }
    bool HasRow(const std::string& counter, const std::string& kingdom) {
        for (const auto& row : Rows())
            if (row.counter == counter && row.kingdom == kingdom) return true;
        return false;
    }

    PopupController* popups = nullptr;
    PopupResult* popup = nullptr;
    PopupHighlightSharing* sharing = nullptr;
    std::shared_ptr<CarromPlayerLoadResponse> reply;
    std::shared_ptr<platform::LocalShareSheet> sheet;
};

TEST_F(PopupResultChoicesTest, APrivateResultOffersVoiceChosenAndTheToggleFlipsIt) {
    gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY, "2123456");
    Show();
    EXPECT_TRUE(popup->voiceChatHolder->activeSelf());
    EXPECT_TRUE(popup->GetVoiceChatStatus());
    // The label names what a press would do, so it reads "Disable" while voice is on.
    EXPECT_EQ(popup->voiceChatText->text, "Disable");
    EXPECT_FLOAT_EQ(popup->voiceChatToogle->value(), 1.0f);

    popup->voiceChatToogle->SetValue(0.0f);
    EXPECT_FALSE(popup->GetVoiceChatStatus());
    EXPECT_TRUE(popup->isVoiceChatTogglePressed);
    EXPECT_EQ(popup->voiceChatText->text, "Enable");
    EXPECT_FLOAT_EQ(popup->voiceChatToogle->value(), 0.0f);
    // An assert, because the loop below would pass without checking anything if the row were
    // missing.
    ASSERT_TRUE(HasRow("button", "disable_vc"));
    for (const auto& row : Rows())
        if (row.kingdom == "disable_vc") EXPECT_EQ(row.family, "3g");

    // With the voice kill switch on the holder goes and the choice is cleared.
    reply->voiceChatClientData->killSwitchTurnedOn = true;
    // The toggle above left the choice false, so it is set back to true to prove that the showing
    // clears it.
    popup->isVoiceChatSelected = true;
    Show();
    EXPECT_FALSE(popup->voiceChatHolder->activeSelf());
    EXPECT_FALSE(popup->GetVoiceChatStatus());
    EXPECT_EQ(popup->voiceChatText->text, "Enable");
}

TEST_F(PopupResultChoicesTest, TheHighlightShareUsesTheServersTextsAndSharesAMissingOneEmpty) {
    struct Case {
        std::map<std::string, std::string> config;
        const char* title;
        const char* message;
    };
    const Case cases[] = {{{{"title", "My shot"}, {"message", "Look at this"}}, "My shot", "Look at this"},
                          {{{"title", "My shot"}}, "My shot", ""},
                          {{}, "", ""}};
    std::size_t shown = 0;
    for (const auto& c : cases) {
        reply->highlightShareConfig = c.config;
        popup->OnGIFShareButtonClicked();
        ASSERT_TRUE(sharing->IsVisible());
        EXPECT_TRUE(sharing->previewPlaying);
        sharing->shareButton->onClick.Invoke();
        const auto sheets = sheet->shown();
        // The sheet keeps every share, so the expected size grows 1, 2, 3 over the cases, the last
        // of which shares two empty texts.
        ASSERT_EQ(sheets.size(), ++shown);
        EXPECT_EQ(sheets.back().subject, c.title);
        EXPECT_EQ(sheets.back().message, c.message);
        // Hiding has to stop the preview; otherwise the next case's check that it is playing would
        // prove nothing.
        sharing->HideView();
        EXPECT_FALSE(sharing->previewPlaying);
    }
    EXPECT_TRUE(HasRow("gifshare", "sent_share_gif"));
}

}  // namespace
