// Shared set-up for the event hub's tests: every holder the hub routes to reset before and after,
// the statistics controller made, a main-thread dispatcher and helpers to make the hub and read the
// rows it sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "frame/GlobalObserver.h"
#include "frame/MainThreadDispatcher.h"
#include "levels/DeepeningHelper.h"
#include "lobby/ListenerHelper.h"
#include "sdk/LocalNotif.h"
#include "sdk/PushNotif.h"
#include "social/FriendsManager.h"
#include "story/PlayerProgressionManager.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace frametest {

inline void ResetHubState() {
    GlobalObserver::ResetState();
    FriendsManager::ResetState();
    ListenerHelper::ResetState();
    PlayerProgressionManager::ResetState();
    DeepeningHelper::Reset();
    TW::PushNotif::Reset();
    TW::LocalNotif::Reset();
    TW::FriendsManager::Reset();
    MainThreadDispatcher::ResetState();
    Globals::SetPermissions(nullptr);
}

template <class Base>
class HubFixture : public GlobalsFixture<Base> {
  protected:
    template <class... Args>
    explicit HubFixture(Args&&... args) : GlobalsFixture<Base>(std::forward<Args>(args)...) {
        ResetHubState();
        this->Stats();
        engine::GameObject& dispatcher = engine::GameObject::Create("MainThreadDispatcher");
        dispatcher.AddComponent<MainThreadDispatcher>();
        for (const char* scene : {"lobbyScene", "gameScene", "loginScene"})
            engine::SceneManager::RegisterScene(scene, [] {});
    }
    ~HubFixture() override { ResetHubState(); }

    // A hub, started.
    GlobalObserver& MakeHub(const std::string& name = "GlobalObserver") {
        GlobalObserver& hub = engine::GameObject::Create(name).AddComponent<GlobalObserver>();
        this->engine().Step();
        return hub;
    }

    void LoadScene(const std::string& name) {
        engine::SceneManager::LoadScene(name);
        this->engine().Step();
    }

    std::vector<TW::StatsRow> RowsOf(const std::string& counter) {
        std::vector<TW::StatsRow> found;
        for (const auto& row : this->Rows())
            if (row.counter == counter) found.push_back(row);
        return found;
    }
};

}  // namespace frametest
