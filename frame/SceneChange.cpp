// The splash: a held background load of the login scene, released after the delay.
#include "frame/SceneChange.h"

#include "engine/GameObject.h"
#include "frame/Globals.h"
#include "frame/clog.h"

void SceneChange::Start() {
    clog::log("Splash");
    asyncLoad = engine::SceneManager::LoadSceneAsync(kNextScene);
    if (asyncLoad) {
        asyncLoad->SetAllowSceneActivation(false);
        StartCoroutine([](SceneChange* self, std::shared_ptr<engine::AsyncOperation> load) -> engine::Routine {
            co_await engine::WaitForSeconds(self->delay);
            while (!load->isDone()) {
                if (load->progress() >= 0.9f) load->SetAllowSceneActivation(true);
                co_await engine::NextFrame();
            }
        }(this, asyncLoad));
    }
    StartCoroutine([](SceneChange* self) -> engine::Routine {
        co_await engine::WaitForSeconds(0.2);
        self->PlaySplashScreenSound();
    }(this));
}

void SceneChange::PlaySplashScreenSound() {
    if (!Globals::Cache_IsSoundOn() || !splashSfxSource) return;
    if (splashSfxSource->clip) splashSfxSource->Play();
}

void SceneChange::BuildLayout() {
    auto& root = engine::GameObject::Create("SceneChange");
    auto& sound = root.AddComponent<engine::AudioSource>();
    auto& change = root.AddComponent<SceneChange>();
    change.splashSfxSource = &sound;
}
