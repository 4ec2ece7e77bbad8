// The shared dialogs and banners: the generic dialog's layouts and back key, a callback that opens
// the next dialog, the ribbon's fade, the tooltip's size, the reward notice's timeout, the unlock
// popup's callback and the level-up popup's timings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/ListenerHelper.h"
#include "lobby/PopupLevelUp.h"
#include "lobby/Tooltip.h"
#include "online/PopupRoomJoin.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

// Drives the dialogs, banners and reward popups with button presses, the back key and stepped
// time, then checks the visible state, the popup stack and the reported rows. Both fixtures load a
// scene first and take the popups from its controller, the lobby for the shared dialogs and an
// offline game for the level-up popup. Many tests call MarkRows just before the action they study,
// so that the rows they read belong to that action. Time moves only when a test steps it, which
// lets the checks sit just before and just after a deadline.
class SharedDialogsTest : public popuptest::PopupSceneTest {
  protected:
    SharedDialogsTest() { Load("lobbyScene"); }
    // The cached coin and the listener state are static, so they outlive the scene and would leak
    // into the next test if not reset here.
    ~SharedDialogsTest() override {
        PopupRoomJoin::ResetCachedCoin();
        ListenerHelper::ResetState();
    }
};

// ---- The generic dialog -----------------------------------------------------------------------

TEST_F(SharedDialogsTest, TheLayoutFollowsTheCallbacksAndTheBackKeyTheCloseButton) {
    struct Case {
        const char* name;
        bool positive, negative;
        const char *positiveText, *negativeText;
        bool closeOnOverlay, closeButton;
        // Shown buttons with their labels, in the order two-button positive, negative, single
        // positive, single negative ("-" for hidden).
        std::vector<std::string> buttons;
        bool overlayCloses;
    };
    // The callbacks pick the layout: two give the button pair, one gives the single button of its
    // kind, none gives no button. An empty label falls back to OKAY or CANCEL, and a text without
    // its callback is not shown. In the last case closeOnOverlay is passed as false but comes out
    // true, since the dialog would otherwise offer no button to leave by.
    const Case cases[] = {
        {"both", true, true, "Yes", "No", false, true, {"Yes", "No", "-", "-"}, false},
        {"both, default labels", true, true, "", "", false, false, {"OKAY", "CANCEL", "-", "-"}, false},
        {"positive only", true, false, "Join", "ignored", false, false, {"-", "-", "Join", "-"}, false},
        {"positive only, default label", true, false, "", "", false, true, {"-", "-", "OKAY", "-"}, false},
        {"negative only", false, true, "", "Leave", true, false, {"-", "-", "-", "Leave"}, true},
        {"none: a tap outside closes", false, false, "a", "b", false, false, {"-", "-", "-", "-"}, true},
    };
    // One dialog serves all the cases in turn, so a button left over from the previous layout
    // would show up as a mismatch.
    auto& dialog = Dialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        dialog.ShowGenericPopup("Title", "Message", c.positiveText, c.negativeText,
                                c.positive ? PopupGeneric::CallBackDelegate_Positive([&] { ++ran; }) : nullptr,
                                c.negative ? PopupGeneric::CallBackDelegate_Negative([&] { ++ran; }) : nullptr,
                                c.closeOnOverlay, false, c.closeButton, "", "", "");
        std::vector<std::string> shown;
        for (auto* button :
             {dialog.positiveBtn, dialog.negativeBtn, dialog.singlePositiveBtn, dialog.singleNegativeBtn})
            shown.push_back(button->gameObject().activeSelf() ? PopupGeneric::LabelOf(button) : "-");
        EXPECT_EQ(shown, c.buttons);
        EXPECT_EQ(dialog.closeBtn->gameObject().activeSelf(), c.closeButton);
        EXPECT_EQ(dialog.closeOnBlackOverlayclick, c.overlayCloses);

        // The back key closes the dialog only while the close button shows, and runs no callback.
        Back();
        EXPECT_EQ(dialog.IsViewVisible(), !c.closeButton);
        EXPECT_EQ(ran, 0);
        // Closes the dialogs that the back key left open. For those already closed it is a second
        // hide, and the popup count must still be zero.
        dialog.HideView();
        EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    }
}

TEST_F(SharedDialogsTest, AButtonHidesTheDialogBeforeItsCallbackSoTheNextDialogStaysOpen) {
    auto& dialog = Dialog();
    dialog.ShowGenericPopup(
        "First", "Go on?", "", "",
        [&] {
            // The callback shows the same dialog object again. If the button hid the dialog after
            // running the callback, that hide would close the second message instead of the first.
            dialog.ShowGenericPopup(
                "Second", "Sure?", "", "", [] {}, nullptr, false, false, false, "second", "", "lobby");
        },
        [] {}, false, false, false, "first", "", "");
    MarkRows();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupGeneric/Panel/PositiveButton"));
    EXPECT_TRUE(dialog.IsViewVisible());
    EXPECT_EQ(dialog.titleText->text, "Second");
    // Shown twice and hidden once, the dialog must stand on the popup stack exactly once.
    EXPECT_EQ(Popups().allPopups(), std::vector<IDeviceBackButtonInterface*>{&dialog});
    // The first dialog's hide row, with its own words.
    const auto hides = RowsOf("first");
    // The hide has to be reported before the second showing replaces the dialog's words, or the
    // row would carry "second".
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0].family, "hide");
}

TEST_F(SharedDialogsTest, TheCloseButtonReportsAndRunsNoCallback) {
    auto& dialog = Dialog();
    int ran = 0;
    dialog.ShowGenericPopup(
        "Title", "Message", "", "", [&] { ++ran; }, [&] { ++ran; }, false, false, true, "kingdom", "family", "genus");
    MarkRows();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupGeneric/Panel/CloseButton"));
    EXPECT_FALSE(dialog.IsViewVisible());
    EXPECT_EQ(ran, 0);
    // Closing by the cross gives two rows: the click, filed under "cross" with the dialog's family
    // and genus, and the hide, filed under the dialog's own kingdom with "hide" as its family.
    const auto cross = RowsOf("cross");
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross[0].counter, "button");
    EXPECT_EQ(cross[0].family, "family");
    EXPECT_EQ(cross[0].genus, "genus");
    ASSERT_EQ(RowsOf("kingdom").size(), 1u);
    EXPECT_EQ(RowsOf("kingdom")[0].family, "hide");
}

// ---- Ribbon and tooltip -----------------------------------------------------------------------

TEST_F(SharedDialogsTest, TheRibbonFadesInAndOutOverAFifthOfItsTimeEach) {
    auto& ribbon = *RibbonText::getInstance();
    struct Case {
        double at;
        float alpha;
        bool shown;
    };
    // A 2 s ribbon: transparent when shown, opaque from 0.4 s to 1.6 s, gone after 2 s.
    const Case cases[] = {
        {0.0, 0.0f, true}, {0.2, 0.5f, true}, {1.0, 1.0f, true}, {1.8, 0.5f, true}, {2.05, 0.0f, false}};
    ribbon.ShowRibbon("Your Turn", "Pot", 2.0f);
    double now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // The table holds times since the showing, so each step covers only the difference, as one
        // long frame. From 0.2 s to 1.0 s that is a single step of 0.8 s.
        if (c.at > now) engine().StepWith(c.at - now);
        now = c.at;
        EXPECT_NEAR(ribbon.alpha(), c.alpha, 1e-3);
        EXPECT_NEAR(ribbon.activeImageBg->color.a, c.alpha, 1e-3);
        EXPECT_NEAR(ribbon.activeTooltipTxt->color.a, c.alpha, 1e-3);
        EXPECT_EQ(ribbon.banner->activeSelf(), c.shown);
    }
}

TEST_F(SharedDialogsTest, AFrameThatStepsOverTheFadeInStillLeavesTheRibbonOpaque) {
    auto& ribbon = *RibbonText::getInstance();
    ribbon.ShowRibbon("Your Turn", "", 2.0f);
    engine().StepWith(0.3);  // in the fade-in
    // The first step stops at 0.3 of 0.4 s, with alpha at 0.75. The second lands at 0.6 s, where a
    // fade that wrote alpha only during its own span would leave the ribbon at 0.75.
    engine().StepWith(0.3);  // past it in one step
    EXPECT_FLOAT_EQ(ribbon.alpha(), 1.0f);
}

TEST_F(SharedDialogsTest, ARibbonUntilHiddenIsOpaqueAndStaysUntilHideRibbon) {
    auto& ribbon = *RibbonText::getInstance();
    ribbon.ShowRibbon("Reconnecting", "", RibbonText::kUntilHidden);
    // Checked before any frame runs: a ribbon without an end time skips the fade-in and is opaque
    // from the start.
    EXPECT_FLOAT_EQ(ribbon.alpha(), 1.0f);
    engine().StepSeconds(60);
    EXPECT_TRUE(ribbon.banner->activeSelf());
    EXPECT_FLOAT_EQ(ribbon.alpha(), 1.0f);
    ribbon.HideRibbon();
    EXPECT_FALSE(ribbon.banner->activeSelf());
    EXPECT_FALSE(ribbon.IsShowing());
}

TEST_F(SharedDialogsTest, TheTooltipIsSizedByItsLongestLineAndLineCount) {
    auto& seat = engine::GameObject::CreateUI("Seat", &Popups().gameObject());
    auto& tooltip = Tooltip::Build(seat, true);
    // Read before the first message, because a message with several lines changes this height.
    const float lineHeight = tooltip.leftImageBg->rectTransform().sizeDelta().y;
    struct Case {
        std::string msg;
        float width, height;
    };
    const Case cases[] = {
        {std::string(10, 'a'), 220, lineHeight},
        {std::string(20, 'a'), 300, lineHeight},
        {std::string(40, 'a'), 450, lineHeight},
        {"Sorry, I can\u2019t\nplay now", 220, 2 * 0.65f * lineHeight},
        // A second multi-line message starts from the laid-out height, not the enlarged one.
        {"one\ntwo\nthree", 220, 3 * 0.65f * lineHeight},
        {"back to one line", 240, lineHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        // The tooltip is not hidden between messages, so each showing must work out its size
        // afresh.
        tooltip.ShowToolTip(c.msg, 3, nullptr, false);
        const auto size = tooltip.activeImageBg->rectTransform().sizeDelta();
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.height);
        EXPECT_EQ(tooltip.activeTooltipTxt->text, c.msg);
    }
    EXPECT_EQ(tooltip.activeImageBg, tooltip.leftImageBg);
}

TEST_F(SharedDialogsTest, TheTooltipHidesAfterItsTimeAndACallbackMayShowTheNext) {
    auto& seat = engine::GameObject::CreateUI("Seat", &Popups().gameObject());
    auto& tooltip = Tooltip::Build(seat, false);
    int hides = 0;
    // The callback shows the same tooltip again while the first hide is being handled. The hide
    // must therefore be finished before the callback runs, or it would take "second" away too.
    tooltip.ShowToolTip("first", 1.0f, [&] {
        ++hides;
        tooltip.ShowToolTip("second", 1.0f, [&] { ++hides; });
    });
    EXPECT_TRUE(tooltip.IsTooltipActive());
    EXPECT_EQ(tooltip.activeImageBg, tooltip.rightImageBg);
    // This passes the first deadline at 1 s by a tenth, so the second message still has most of
    // its own second left.
    engine().StepSeconds(1.1);
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(tooltip.IsTooltipActive());
    EXPECT_EQ(tooltip.message, "second");
    tooltip.ResetTooltip();
    EXPECT_FALSE(tooltip.IsTooltipActive());
    // A reset hides the tooltip without running the callback, so the count stays at one.
    EXPECT_EQ(hides, 1);
}

// ---- Reward notice, unlock and level-up ---------------------------------------------------------

TEST_F(SharedDialogsTest, TheRewardNoticeClosesAfterItsViewTimeAndRunsTheNextPendingAction) {
    auto& notice = *Popups().popupGenericReward;
    int callbacks = 0;
    notice.ShowView("Login reward", 500, 4.0f, [&] { ++callbacks; });
    EXPECT_EQ(notice.rewardText->text, "500 Coins");
    Back();
    EXPECT_TRUE(notice.IsViewVisible()) << "the back key leaves it open";
    // 3.8 s is still inside the 4 s view time; the 0.3 s that follow bring it to 4.1 s, just past
    // it.
    engine().StepSeconds(3.8);
    EXPECT_TRUE(notice.IsViewVisible());
    MarkRows();
    engine().StepSeconds(0.3);
    EXPECT_FALSE(notice.IsViewVisible());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    const auto rows = RowsOf("close");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].counter, "button");
    EXPECT_EQ(rows[0].family, "fb_reward_popup");
    ASSERT_EQ(RowsOf("fb_reward_popup").size(), 1u);
    EXPECT_EQ(RowsOf("fb_reward_popup")[0].family, "hide");
    // Longer than a whole view time, so a timer left running would show up as a second callback.
    engine().StepSeconds(5);
    EXPECT_EQ(callbacks, 1) << "closed once";
}

TEST_F(SharedDialogsTest, TheUnlockPopupKeepsAnEarlierCallbackAndRunsItAfterHiding) {
    auto& unlock = *Popups().popupUnlock;
    std::vector<std::string> ran;
    unlock.Show(
        nullptr, "New Room Unlocked", "Mumbai", "Okay", [&] { ran.push_back("first"); }, "mumbai");
    // Hiding from code does not run the callback. It stays stored, and the next showing passes
    // null, which does not overwrite it.
    unlock.HideView();
    unlock.Show(nullptr, "New Room Unlocked", "Delhi", "Okay", nullptr, "delhi");
    Back();
    EXPECT_TRUE(unlock.IsViewVisible()) << "the back key leaves it open";
    MarkRows();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupUnlock/Button"));
    EXPECT_FALSE(unlock.IsViewVisible());
    // The callback comes from the first showing, while the row below carries "delhi" from the
    // second: only the callback is kept over.
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    const auto rows = RowsOf("room_unlock");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].classs, "delhi");
    EXPECT_EQ(rows[0].family, "hide");
    EXPECT_EQ(rows[0].genus, "game_result_screen");
}

class LevelUpTest : public popuptest::PopupSceneTest {
  protected:
    LevelUpTest() {
        LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE);
        popup = Popups().popupLevelUp;
        PopupRoomJoin::SetCachedCoin(1000);
    }
    ~LevelUpTest() override { PopupRoomJoin::ResetCachedCoin(); }
    PopupLevelUp* popup = nullptr;
};

TEST_F(LevelUpTest, ShowsAfterItsDelayCountsTheRewardIntoTheWalletAndClosesOnATapAfterThePrompt) {
    ASSERT_NE(popup, nullptr);
    int hidden = 0;
    popup->onHideCallback.AddListener([&] { ++hidden; });
    popup->ShowLevelUp(5, 250, true, 100, true, 0.5f);
    // The level texts are filled in at the call, before the delay has passed and the popup is
    // visible.
    EXPECT_EQ(popup->currentLevelText->text, "4");
    EXPECT_EQ(popup->nextLevelText->text, "5");
    // 0.4 s is short of the 0.5 s delay; another 0.2 s makes 0.6 s, so the popup has then been up
    // for about 0.1 s.
    engine().StepSeconds(0.4);
    EXPECT_FALSE(popup->IsViewVisible());
    engine().StepSeconds(0.2);
    // Shown; from here the times below count from the showing (now about 0.1 s).
    ASSERT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(popup->rewardCoinText->text, "250");
    // The label still shows the old balance while the cache below already holds 1000 + 250, so the
    // later count-up is display only.
    EXPECT_EQ(popup->playerCoinWalletCountText->text, "1,000");
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), 1250) << "the cached balance is raised at once";
    EXPECT_FLOAT_EQ(popup->TapToContinueText->color.a, 0);
    EXPECT_FLOAT_EQ(popup->coinWalletCanvasGroup->alpha(), 0);

    // Before the prompt a tap does nothing; the back key takes the popup off the stack only.
    MarkRows();
    popup->TappedToContinue();
    Back();
    EXPECT_TRUE(popup->IsViewVisible());
    // The back key empties the popup stack although the popup stays visible; from here it closes
    // through the tap.
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);

    // 3.2 s: collected at 2.5 s, the wallet faded in over 0.6 s; no count-up and no prompt yet.
    engine().StepSeconds(3.1);
    ASSERT_EQ(RowsOf("collect").size(), 1u);
    EXPECT_EQ(RowsOf("collect")[0].family, "level_up_popup");
    EXPECT_NEAR(popup->coinWalletCanvasGroup->alpha(), 1, 1e-3);
    EXPECT_FALSE(popup->isAbleToContinue);
    EXPECT_EQ(popup->playerCoinWalletCountText->text, "1,000");

    // 4.1 s: the prompt from 4 s, the count-up under way.
    engine().StepSeconds(0.9);
    EXPECT_TRUE(popup->isAbleToContinue);
    EXPECT_NE(popup->playerCoinWalletCountText->text, "1,000");
    EXPECT_NE(popup->playerCoinWalletCountText->text, "1,250");
    // 5 s: the prompt opaque (0.8 s fade), the count-up done (0.5 s).
    engine().StepSeconds(0.9);
    EXPECT_FLOAT_EQ(popup->TapToContinueText->color.a, 1);
    EXPECT_EQ(popup->playerCoinWalletCountText->text, "1,250");
    // With a count-up from about 4 s to 4.5 s, the wallet's fade runs from about 5.3 s to 5.9 s.
    // It is therefore still opaque at 5 s and gone at 6 s.
    EXPECT_NEAR(popup->coinWalletCanvasGroup->alpha(), 1, 1e-3);
    // 6 s: 0.8 s after the count-up the wallet faded out over 0.6 s.
    engine().StepSeconds(1.0);
    EXPECT_NEAR(popup->coinWalletCanvasGroup->alpha(), 0, 1e-3);

    MarkRows();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupLevelUp/TouchBlocker"));
    // Sent while the closing is still playing. The single hidden event and the single row below
    // show that the closing was not started twice.
    popup->TappedToContinue();  // a second tap while closing changes nothing
    EXPECT_TRUE(popup->IsViewVisible()) << "the closing plays first";
    engine().StepSeconds(PopupLevelUp::closingDuration + 0.05);
    EXPECT_FALSE(popup->IsViewVisible());
    EXPECT_EQ(hidden, 1);
    const auto rows = RowsOf("level_up");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].classs, "5");
    EXPECT_EQ(rows[0].family, "hide");
}

}  // namespace
