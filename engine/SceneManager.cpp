// Scene registry and loading. Loads asked for inside a frame wait for its end, so no hook pass ever
// sees the world change under it; asynchronous loads advance once per frame and queue in order.
#include "engine/SceneManager.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/World.h"

namespace engine {

namespace {

struct SceneState {
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::string active;
    std::vector<std::function<void(const std::string&)>> loadedListeners;
    std::optional<std::string> pendingSync;
    std::deque<std::shared_ptr<AsyncOperation>> asyncLoads;
    int asyncFrames = 3;
    bool insideFrame = false;
};

SceneState& State() {
    static SceneState state;
    return state;
}

void DoLoad(const std::string& name) {
    World* world = World::Current();
    if (!world) {
        Log::Error("Scene '" + name + "' cannot load: no engine is running");
        return;
    }
    auto it = State().builders.find(name);
    if (it == State().builders.end()) return;
    SceneManager::Builder builder = it->second;
    world->UnloadSceneObjects();
    world->BeginScene(name);
    State().active = name;
    try {
        builder();
    } catch (const std::exception& e) {
        Log::Exception(e, "Building scene " + name);
    } catch (...) {
        Log::UnknownException("Building scene " + name);
    }
    auto listeners = State().loadedListeners;
    for (auto& listener : listeners) {
        try {
            listener(name);
        } catch (const std::exception& e) {
            Log::Exception(e, "Scene loaded listener");
        } catch (...) {
            Log::UnknownException("Scene loaded listener");
        }
    }
}

bool Known(std::string_view name) {
    if (State().builders.find(name) != State().builders.end()) return true;
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return false;
}

}  // namespace

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (!callback) return;
    if (done_) {
        callback();
    } else {
        completed_.push_back(std::move(callback));
    }
}

void SceneManager::RegisterScene(std::string name, Builder builder) {
    State().builders[std::move(name)] = std::move(builder);
}

bool SceneManager::HasScene(std::string_view name) { return State().builders.find(name) != State().builders.end(); }

void SceneManager::LoadScene(std::string_view name) {
    BRINZEL_MAIN_THREAD_ONLY("SceneManager::LoadScene");
    if (!Known(name)) return;
    if (State().insideFrame) {
        State().pendingSync = std::string(name);
    } else {
        DoLoad(std::string(name));
    }
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    BRINZEL_MAIN_THREAD_ONLY("SceneManager::LoadSceneAsync");
    if (!Known(name)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::string(name);
    State().asyncLoads.push_back(op);
    return op;
}

const std::string& SceneManager::GetActiveSceneName() { return State().active; }

void SceneManager::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    if (listener) State().loadedListeners.push_back(std::move(listener));
}

void SceneManager::SetAsyncLoadFrames(int frames) { State().asyncFrames = std::max(1, frames); }

void SceneManager::AdvanceAsyncLoads() {
    auto& loads = State().asyncLoads;
    if (loads.empty()) return;
    AsyncOperation& op = *loads.front();
    if (op.progress_ < 0.9f) {
        ++op.framesLoading_;
        float step = 0.9f / static_cast<float>(State().asyncFrames);
        op.progress_ = op.framesLoading_ >= State().asyncFrames ? 0.9f : std::min(0.9f, step * op.framesLoading_);
    }
}

void SceneManager::RunPendingLoads() {
    auto& state = State();
    if (state.pendingSync) {
        std::string name = std::move(*state.pendingSync);
        state.pendingSync.reset();
        DoLoad(name);
    }
    if (!state.asyncLoads.empty()) {
        std::shared_ptr<AsyncOperation> op = state.asyncLoads.front();
        if (op->progress_ >= 0.9f && op->allowSceneActivation_) {
            state.asyncLoads.pop_front();
            DoLoad(op->sceneName_);
            op->progress_ = 1.0f;
            op->done_ = true;
            auto callbacks = std::move(op->completed_);
            op->completed_.clear();
            for (auto& callback : callbacks) {
                try {
                    callback();
                } catch (const std::exception& e) {
                    Log::Exception(e, "Scene load completion");
                } catch (...) {
                    Log::UnknownException("Scene load completion");
                }
            }
        }
    }
}

bool SceneManager::InsideFrame() { return State().insideFrame; }
void SceneManager::SetInsideFrame(bool inside) { State().insideFrame = inside; }

void SceneManager::DropPendingLoads() {
    State().pendingSync.reset();
    State().asyncLoads.clear();
    State().active.clear();
    State().insideFrame = false;
}

void SceneManager::Reset() { State() = SceneState{}; }

}  // namespace engine
