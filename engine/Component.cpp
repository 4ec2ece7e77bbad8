// Component: thin calls into the world for enabling, routines and messages.
#include "engine/Component.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::name() const { return gameObject_->name(); }

void Component::SetEnabled(bool enabled) {
    if (World* world = World::Current(); world && gameObject_) {
        world->SetEnabled(*this, enabled);
    } else {
        enabled_ = enabled;
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

Coroutine Component::StartCoroutine(Routine routine) {
    BRINZEL_MAIN_THREAD_ONLY("Component::StartCoroutine");
    World* world = World::Current();
    if (!world) throw std::logic_error("No engine is running: routines need an engine::Engine");
    return world->StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(const Coroutine& coroutine) {
    if (World* world = World::Current(); world && coroutine) world->StopRoutine(coroutine.id());
}

void Component::StopAllCoroutines() {
    if (World* world = World::Current()) world->StopRoutinesOf(*this);
}

void Component::RegisterMessageHandler(const std::string& handlerName,
                                       std::function<void(const std::string&)> handler) {
    if (handler) {
        messageHandlers_[handlerName] = std::move(handler);
    } else {
        messageHandlers_.erase(handlerName);
    }
}

bool Component::HasMessageHandler(const std::string& handlerName) const {
    return messageHandlers_.find(handlerName) != messageHandlers_.end();
}

bool Component::ReceiveMessage(const std::string& handlerName, const std::string& argument) {
    auto it = messageHandlers_.find(handlerName);
    if (it == messageHandlers_.end()) return false;
    auto handler = it->second;  // the handler may re-register itself
    handler(argument);
    return true;
}

bool Coroutine::running() const {
    World* world = World::Current();
    return world && id_ != 0 && world->RoutineRunning(id_);
}

}  // namespace engine
