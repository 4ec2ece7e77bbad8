// Shared set-up of the shop tests: a guest logged in at the stand-in backend on loopback, the local
// billing stand-in as the store, and headless lobby and game scenes laid out as the client's are
// (top bar, page navigation with the shop page, the popup registry with the purchase popups, the
// shared dialog, the ribbon and the flying icons).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "economy/IAPControlManager.h"
#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "frame/ConfigManager.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "levels/DeepeningHelper.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "platform/device/Billing.h"
#include "sdk/TWSDK.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/UserManager.h"
#include "story/FtueHandler.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/PaymentRoutes.h"

namespace shoptest {

inline void BuildLobby() {
    auto& bars = engine::GameObject::CreateUI("LobbyCanvas");
    bars.AddComponent<engine::ui::Canvas>();
    auto& top = LobbyMainHUD::Build(&bars);
    LobbyBottomHUD::Build(&bars, top);
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& object = engine::GameObject::CreateUI("PopupController", &canvas);
    auto& popups = object.AddComponent<PopupController>();
    popups.popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&object);
    popups.paymentSuccessfulPopup = &PaymentSuccessfulPopup::Build(&object);
    PopupGeneric::Build(&object);
    RibbonText::Build(&canvas);
    ItemEffectFactory::Build(nullptr);
    engine::GameObject::Create("FtueHandler").AddComponent<FtueHandler>();
}

class ShopTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    ShopTest() : backend(server) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        ConfigManager::Init();
        Stats();
        auto& sdk = engine::GameObject::Create("TWSDK");
        sdk.AddComponent<TW::TWSDK>();
        engine::GameObject::DontDestroyOnLoad(&sdk);
        TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("PaymentConfig", 0);
        IAPControlManager::Reset();
        LuckyShotHelper::Reset();
        DeepeningHelper::Reset();
        network = TW::TWSDK::platformSpecificNetworkState.load();
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        engine::SceneManager::RegisterScene("lobbyScene", &BuildLobby);
        engine::SceneManager::RegisterScene("gameScene", &gameScene::BuildLayout);
    }
    ~ShopTest() override {
        IAPControlManager::Reset();
        LuckyShotHelper::Reset();
        DeepeningHelper::Reset();
        TW::TWIAPManager::Reset();
        TW::TWSDK::platformSpecificNetworkState = network;
    }

    void LogIn() {
        auto task = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        login = task.Result();
        ASSERT_NE(login, nullptr);
        // The login scene's part of a login: the room table.
        if (auto reply = Globals::getCarromPlayerLoadResponse()) GameModeConfig::init(reply->gameModes);
    }

    // The player's balance at the backend, then reloaded by the client.
    void SetBalance(const char* currency, std::int64_t amount) {
        backend.players().update(*login->pid,
                                 [&](devserver::BackendPlayer& p) { p.profile["economy"][currency] = amount; });
        auto reload = Globals::ReloadUserInBg();
        ASSERT_TRUE(engine().StepUntil([&] { return reload.IsCompleted(); }));
    }

    // Sets the store up with the catalogue's dollar prices and starts the purchase side; an unset
    // outcome leaves purchases to answerPurchase().
    IAPControlManager& StartStore(std::optional<platform::BillingOutcome> outcome = platform::BillingOutcome::Paid()) {
        platform::LocalBillingSettings settings;
        const nlohmann::json catalogue = devserver::DefaultPaymentConfig();
        for (const auto& [id, pack] : catalogue["config"]["gplay"].items())
            settings.prices[id] = pack["price"][0].get<double>();
        settings.onPurchase = outcome;
        billing = platform::LocalBilling::Make(settings);
        TW::TWIAPManager::SetBilling(billing);
        auto& manager = engine::GameObject::Create("IAPControlManager").AddComponent<IAPControlManager>();
        engine().Step();
        billing->settle();
        EXPECT_TRUE(engine().StepUntil([&] { return manager.isInitialisationSuccesful; }));
        return manager;
    }

    void Load(const char* scene) {
        engine::SceneManager::LoadScene(scene);
        engine().Step(2);
    }
    void LoadGame(Gameplay::GAMEPLAY_TYPE type) {
        gameScene::SetGamePlayType(type, "default");
        Load("gameScene");
    }

    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            if (request.path == path) ++count;
        return count;
    }
    std::size_t MethodCalls(const std::string& method) {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            if (request.path == "/methodCall" && nlohmann::json::parse(request.body).value("method", "") == method)
                ++count;
        return count;
    }

    static PopupController& Popups() { return *PopupController::GetInstance(); }
    static PopupGeneric& Dialog() { return *PopupGeneric::getInstance(); }
    static LobbyBottomHUD& Nav() { return *LobbyBottomHUD::getInstance(); }

    devserver::BackendRoutes backend;
    engine::NetworkReachability network{};
    std::shared_ptr<TW::PlayerLoadResponse> login;
    std::shared_ptr<platform::LocalBilling> billing;
};

}  // namespace shoptest
