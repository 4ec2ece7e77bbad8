// Main-thread checks (debug and sanitizer builds): a call of a main-thread-only entry point from
// another thread fails loudly, naming the entry point, and changes nothing; the same calls on the
// main thread, or posted to it, work.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Input.h"
#include "engine/MainThread.h"
#include "engine/SceneManager.h"
#include "engine/testing/TestEngine.h"

namespace {

using engine::GameObject;

// The error text of fn run on a thread of its own, or "" when it did not throw.
std::string ErrorOnWorker(const std::function<void()>& fn) {
    std::string error;
    std::thread worker([&] {
        try {
            fn();
        } catch (const std::logic_error& e) {
            error = e.what();
        }
    });
    worker.join();
    return error;
}

class MainThreadCheck : public ::testing::Test {
  protected:
    void SetUp() override {
#if !BRINZEL_MAIN_THREAD_CHECKS
        GTEST_SKIP() << "main-thread checks are compiled in debug and sanitizer builds only";
#endif
    }
    engine::testing::TestEngine t;
};

TEST_F(MainThreadCheck, AWorkerThreadCreatingAnObjectFailsNamingTheEntryPoint) {
    EXPECT_EQ(ErrorOnWorker([] { GameObject::Create("FromWorker"); }), "GameObject::Create called off the main thread");
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "GameObject::Create called off the main thread"));
    EXPECT_EQ(t.Find("FromWorker"), nullptr);

    // Posted to the main thread, the same creation works.
    std::thread worker([] { engine::PostToMainThread([] { GameObject::Create("Posted"); }); });
    worker.join();
    t.Step();
    EXPECT_NE(t.Find("Posted"), nullptr);
}

TEST_F(MainThreadCheck, EveryMainThreadOnlyEntryPointIsGuarded) {
    GameObject& object = GameObject::Create("Target");
    engine::SceneManager::RegisterScene("empty", [] {});
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"GameObject::Destroy", [&] { GameObject::Destroy(&object); }},
        {"GameObject::DestroyImmediate", [&] { GameObject::DestroyImmediate(&object); }},
        {"GameObject::Instantiate", [&] { GameObject::Instantiate(object); }},
        {"GameObject::SetActive", [&] { object.SetActive(false); }},
        {"GameObject::AddComponent", [&] { object.AddComponent<engine::Component>(); }},
        {"SceneManager::LoadScene", [] { engine::SceneManager::LoadScene("empty"); }},
        {"SceneManager::LoadSceneAsync", [] { (void)engine::SceneManager::LoadSceneAsync("empty"); }},
        {"Input::BeginTouch",
         [] {
             engine::Input::BeginTouch(1, {10, 10});
         }},
        {"Input::PressBackKey", [] { engine::Input::PressBackKey(); }},
        {"Engine::Step (component hooks)", [&] { t.Step(); }},
    };
    for (const auto& [name, call] : cases)
        EXPECT_EQ(ErrorOnWorker(call), std::string(name) + " called off the main thread") << name;
    EXPECT_NE(t.Find("Target"), nullptr);
    EXPECT_TRUE(object.activeSelf());
}

}  // namespace
