#include "online/WifiBlink.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void WifiBlink::Start() {
    if (instance && instance != this) engine::GameObject::Destroy(&instance->gameObject());
    instance = this;
    HideWifiBlink();
}

void WifiBlink::Update() {
    if (visible_ && duration_ >= 0 && engine::Time::time() - shownAt_ > duration_) HideWifiBlink();
}

void WifiBlink::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WifiBlink::ShowWifiBlink(float duration) {
    shownAt_ = engine::Time::time();
    duration_ = duration;
    visible_ = true;
    gameObject().SetActive(true);
}

void WifiBlink::HideWifiBlink() {
    visible_ = false;
    gameObject().SetActive(false);
}
