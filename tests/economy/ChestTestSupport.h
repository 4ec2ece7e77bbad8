// Shared set-up for the chest tests: the stand-in backend on loopback on the engine's manual
// clock, a guest logged in, chests granted into its stored record, and counters of the error rows,
// breadcrumbs and requests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "economy/ChestManager.h"
#include "economy/ClientChestRewardConfigs.h"
#include "engine/Time.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendChests.h"
#include "tools/devserver/BackendRoutes.h"

namespace chesttest {

// The lambda reads the engine clock on each call instead of capturing a time, so AdvanceMs and
// SetNow move the backend's time along with the client's.
inline devserver::BackendOptions OnTheEngineClock() {
    devserver::BackendOptions options;
    options.serverConfigs = devserver::BackendRoutes::DefaultServerConfigs();
    options.nowMilliseconds = [] { return engine::Time::UtcNowMilliseconds(); };
    return options;
}

// Tests call GuestLogin first, then Grant, Stored or Reload, since those work on the logged-in
// player.
class ChestFixture : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    ChestFixture() : backend(server, OnTheEngineClock()) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        // The caches are static and outlive the fixture, so they are cleared here and again in the
        // destructor to keep one test's rewards out of the next.
        ClientChestRewardConfigs::ResetCaches();
        Stats();  // rows sent before the controller exists would be lost
    }
    ~ChestFixture() override { ClientChestRewardConfigs::ResetCaches(); }

    template <class T>
    T Await(engine::Task<T> task) {
        // A wait that ends without completion is only a non-fatal failure, and Result() is still
        // called after it.
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    void GuestLogin() {
        auto reply = Await(TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr));
        // ASSERT_NE returns from this helper only; the calling test goes on, with pid still empty.
        ASSERT_NE(reply, nullptr);
        pid = *reply->pid;
    }
    // Grants a chest into the stored record (as a match end does) and reloads the player.
    std::string Grant(const std::string& type, const std::string& modeId = "2", std::int32_t bucketId = 0) {
        std::string id;
        // The update writes id by reference. An empty id means the grant returned no value, which
        // a test can check.
        backend.players().update(pid, [&](devserver::BackendPlayer& p) {
            id = devserver::BackendChests::Grant(p.profile, type, modeId, bucketId, 1,
                                                 engine::Time::UtcNowMilliseconds())
                     .value_or("");
        });
        // The grant touched only the backend's record, so the client has to load the player again
        // before it can see the chest.
        Reload();
        return id;
    }
    void Reload() { EXPECT_NE(Await(TW::TWSDK::GetUserMgr()->ReloadUser()), nullptr); }
    nlohmann::json Stored() { return backend.players().find(pid)->profile; }

    std::size_t ErrorRows(const std::string& kingdom) {
        std::size_t count = 0;
        // The country is copied from the row under test, so it always matches; the remaining
        // fields must equal the literal exactly.
        for (const auto& row : Rows())
            count += row == TW::StatsRow{"TWSDK.error", 1, kingdom, "", "", "", "", false, row.country};
        return count;
    }
    std::size_t Crumbs(const std::string& text) {
        std::size_t count = 0;
        for (const auto& crumb : Breadcrumbs()) count += crumb.find(text) != std::string::npos;
        return count;
    }
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }
    std::size_t MethodCalls(const std::string& method) {
        std::size_t count = 0;
        // The quotes around the name make it match as a whole JSON string, so a method whose name
        // merely starts the same is not counted.
        for (const auto& request : server.requests())
            count += request.path == "/methodCall" && request.body.find("\"" + method + "\"") != std::string::npos;
        return count;
    }
    void AdvanceMs(std::int64_t ms) { engine().clock().AdvanceMilliseconds(ms); }
    void SetNow(std::int64_t utcMs) { engine().clock().SetUtcMilliseconds(utcMs); }

    // Bound before the constructor body runs, so the manager is fetched before the settings are
    // applied.
    TW::ChestManager& chests = TW::ChestManager::Get();
    devserver::BackendRoutes backend;
    std::string pid;
};

}  // namespace chesttest
