// Shared set-up of the popup tests: a headless lobby laid out as the client's placeholder lobby is
// (a canvas with the popup registry, the shared dialogs and the ribbon, and the tutorial
// controller), the game scene from its own builder, the statistics rows of a test, and a popup
// that records its hooks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "frame/ConfigManager.h"
#include "lobby/IDeviceBackButtonInterface.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupGenericReward.h"
#include "lobby/PopupUnlock.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "story/FtueHandler.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace popuptest {

// A popup that writes its hooks to a journal: "start", "show", "hide", "hide from start",
// "destroy", each with whether the popup was on the stack and active at that moment.
class JournalPopup : public PopupBase {
  public:
    // Shared: the popup may outlive the test's own copy (it is destroyed with the engine).
    std::shared_ptr<std::vector<std::string>> journal;
    bool popable = true;
    bool IsPopableOnDeviceBackBtn() override { return popable; }

  protected:
    void onStartView() override { Write("start"); }
    void onShowView() override { Write("show"); }
    void onHideView(bool calledFromStart) override { Write(calledFromStart ? "hide from start" : "hide"); }
    void onDestroyView() override { Write("destroy"); }

  private:
    void Write(const std::string& hook) {
        if (!journal) return;
        const auto* popups = PopupController::GetInstance();
        bool onStack = false;
        if (popups)
            for (auto* item : popups->allPopups()) onStack = onStack || item == this;
        journal->push_back(hook + (onStack ? " stacked" : "") + (gameObject().activeSelf() ? " active" : ""));
    }
};

// A plain stack item that counts how often the back key closed it, and may push another on close.
struct CountingItem : IDeviceBackButtonInterface {
    std::string name;
    std::vector<std::string>* closed = nullptr;
    bool popable = true;
    IDeviceBackButtonInterface* pushOnClose = nullptr;
    explicit CountingItem(std::string n, std::vector<std::string>* log = nullptr) : name(std::move(n)), closed(log) {}
    void PushToStack() override { PopupController::GetInstance()->Push(this); }
    void PopFromStack() override { PopupController::GetInstance()->Pop(this); }
    void OnDeviceBackButtonPressed() override {
        if (closed) closed->push_back(name);
        if (pushOnClose) PopupController::GetInstance()->Push(pushOnClose);
    }
    bool IsPopableOnDeviceBackBtn() override { return popable; }
};

inline void BuildLobby() {
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& object = engine::GameObject::CreateUI("PopupController", &canvas);
    auto& popups = object.AddComponent<PopupController>();
    popups.popupGenericReward = &PopupGenericReward::Build(&object);
    popups.popupUnlock = &PopupUnlock::Build(&object);
    PopupGeneric::Build(&object);
    RibbonText::Build(&canvas);
    engine::GameObject::Create("FtueHandler").AddComponent<FtueHandler>();
}

class PopupSceneTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    PopupSceneTest() {
        ConfigManager::Init();
        Stats();  // rows sent before the controller exists would be lost
        engine::SceneManager::RegisterScene("lobbyScene", &BuildLobby);
        engine::SceneManager::RegisterScene("gameScene", &gameScene::BuildLayout);
    }

    void Load(const char* scene) {
        engine::SceneManager::LoadScene(scene);
        engine().Step(2);
        MarkRows();
    }
    void LoadGame(Gameplay::GAMEPLAY_TYPE type) {
        gameScene::SetGamePlayType(type, "default");
        Load("gameScene");
    }

    // A logged-in player whose profile carries the story record.
    static bool LogInWithProgression(bool eligible, const std::string& progress) {
        platform::json::Json player = {{"pid", "42"},
                                       {"accessToken", "t"},
                                       {"expiryTime", 5},
                                       {"progression", {{"isEligible", eligible}, {"currentProgress", progress}}}};
        platform::json::Json text = {{"pid", "42"},
                                     {"accessToken", "t"},
                                     {"expiryTime", 1},
                                     {"playerData", player},
                                     {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        return manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)) !=
               nullptr;
    }

    PopupController& Popups() { return *PopupController::GetInstance(); }
    PopupGeneric& Dialog() { return *PopupGeneric::getInstance(); }

    void Back() {
        engine().PressBack();
        engine().Step();
    }

    // Rows of the kingdom sent since the last mark.
    std::vector<TW::StatsRow> RowsOf(const std::string& kingdom) {
        std::vector<TW::StatsRow> rows;
        const auto all = Rows();
        for (std::size_t i = rowsMark_; i < all.size(); ++i)
            if (all[i].kingdom == kingdom) rows.push_back(all[i]);
        return rows;
    }
    void MarkRows() { rowsMark_ = Rows().size(); }

    std::size_t rowsMark_ = 0;
};

}  // namespace popuptest
