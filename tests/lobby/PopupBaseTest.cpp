// The popup base: the order of a show and a hide against the stack and the object, the hide a
// popup's own start performs, the destroy breadcrumbs, and the close-button statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "levels/DeepeningHelper.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using popuptest::JournalPopup;

// Records what popups do, and in which order, by letting JournalPopup objects write to one journal
// that the tests compare entry by entry. The lobby scene is loaded first, and popups are created
// under the object that holds the popup stack. An entry's words tell whether the popup was on the
// stack and active when its hook ran, so a wrong order inside a show changes the text. The last
// test follows the shared dialog to the statistics rows its close button sends.
class PopupBaseTest : public popuptest::PopupSceneTest {
  protected:
    PopupBaseTest() { Load("lobbyScene"); }
    // The level to play is static and would otherwise carry over into later tests.
    ~PopupBaseTest() override { DeepeningHelper::Reset(); }

    JournalPopup& MakePopup(const char* name, bool hideOnStart) {
        auto& object = engine::GameObject::CreateUI(name, &Popups().gameObject());
        auto& popup = object.AddComponent<JournalPopup>();
        popup.journal = log_;
        // Setting this after AddComponent is early enough, because a popup's start runs in the
        // next engine step.
        popup.hideOnStart = hideOnStart;
        return popup;
    }

    // Shared ownership lets a popup destroyed late in teardown still write its entry. The
    // reference below is initialised from this pointer, so the pointer has to be declared first.
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
    std::vector<std::string>& journal = *log_;
};

TEST_F(PopupBaseTest, ShowPushesBeforeActivatingAndHideDeactivatesBeforePopping) {
    auto& popup = MakePopup("Journal", false);
    engine().Step();
    EXPECT_EQ(journal, std::vector<std::string>{"start active"}) << "starts visible, off the stack";
    journal.clear();
    popup.HideView();
    popup.ShowView();
    popup.HideView();
    // "stacked active" in the show entry means that both the push and the activation had happened
    // by the time the hook ran. The first hide meets a popup that was never pushed and still
    // leaves an entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"hide", "show stacked active", "hide"}));
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
}

TEST_F(PopupBaseTest, APopupThatHidesOnStartStaysOffTheStackAndSaysSo) {
    auto& other = MakePopup("Other", false);
    other.ShowView();
    auto& popup = MakePopup("Journal", true);
    engine().Step();
    // Both popups write here: Other shows at once, then the step starts both in the order they
    // were made. Only Other starts stacked, and hiding Journal from its start must not pop Other.
    EXPECT_EQ(journal, (std::vector<std::string>{"show stacked active", "start stacked active", "start active",
                                                 "hide from start"}));
    EXPECT_FALSE(popup.IsViewVisible());
    EXPECT_EQ(Popups().allPopups(), std::vector<IDeviceBackButtonInterface*>{&other});
}

TEST_F(PopupBaseTest, DestroyingLeavesBreadcrumbsAroundTheHookAndTheStackWithoutTheFreedPopup) {
    auto& popup = MakePopup("Journal", false);
    popup.ShowView();
    // The second show of a visible popup must not leave an extra stack entry behind once the popup
    // is destroyed.
    popup.ShowView();
    engine::GameObject::Destroy(&popup.gameObject());
    engine().Step();
    const auto crumbs = Breadcrumbs();
    const auto at = std::find(crumbs.begin(), crumbs.end(), "JournalOndestroy_start");
    // Each of these two checks guards the next use of the iterator: at + 1 needs a real position,
    // and reading it needs another crumb after it.
    ASSERT_NE(at, crumbs.end());
    ASSERT_NE(at + 1, crumbs.end());
    EXPECT_EQ(*(at + 1), "JournalOndestroy_end");
    EXPECT_EQ(journal.back().rfind("destroy", 0), 0u);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    // The back key meets an empty stack, not a freed popup.
    Back();
    EXPECT_TRUE(Dialog().IsViewVisible());
}

TEST_F(PopupBaseTest, ATapOutsideClosesOnlyWhenThePopupSaysSo) {
    auto& popup = MakePopup("Journal", false);
    // The same popup serves both rounds. The false round leaves it open, so the true round shows
    // it again while it is still visible and then has to close it.
    for (bool closes : {false, true}) {
        popup.closeOnBlackOverlayclick = closes;
        popup.ShowView();
        popup.OnPointerClickOnBlackOverlayInternal();
        EXPECT_EQ(popup.IsViewVisible(), !closes);
    }
}

TEST_F(PopupBaseTest, TheSharedDialogsCloseButtonRowsFollowTheSceneAndTheDeepeningLevel) {
    struct Case {
        const char* scene;
        Gameplay::GAMEPLAY_TYPE type;
        std::vector<std::string> families;  // of the "cross" rows, in order
        std::vector<std::string> genera;
    };
    const Case cases[] = {
        {"lobbyScene",
         Gameplay::GAMEPLAY_TYPE::OFFLINE,
         {"insufficient_coins_popup", "exit_popup"},
         {"room_screen", "lobby_screen"}},
        {"gameScene",
         Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING,
         {"", "exit_popup_gameplay_screen", "exit_popup"},
         {"exit_popup", "no-room", "gameplay_screen"}},
    };
    DeepeningHelper::levelToPlay = "70000";  // counts as the 16-bit number it is read as
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Game type and scene are both set before the dialog opens, since the expected rows depend
        // on them.
        gameScene::SetGamePlayType(c.type, "default");
        Load(c.scene);
        Dialog().ShowGenericPopup("t", "m", "", "", nullptr, nullptr, true, false, true, "", "", "");
        // Marks the present rows as seen, so that the rows read below come from this click and not
        // from an earlier case.
        MarkRows();
        Dialog().CrossButtonClicked();
        EXPECT_FALSE(Dialog().IsViewVisible());
        std::vector<std::string> families, genera;
        for (const auto& row : RowsOf("cross")) {
            families.push_back(row.family);
            genera.push_back(row.genus);
        }
        EXPECT_EQ(families, c.families);
        EXPECT_EQ(genera, c.genera);
        // 70000 - 65536 = 4464. Using at(0) makes a missing row throw instead of reading past the
        // end.
        if (c.type == Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING) EXPECT_EQ(RowsOf("cross").at(0).count, 4464);
    }
}

}  // namespace
