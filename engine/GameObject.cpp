// GameObject: the public face over the world's bookkeeping (engine/World.cpp), plus paths and
// searches, which only need the tree.
#include "engine/GameObject.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace engine {

namespace {

World& RequireWorld() {
    World* world = World::Current();
    if (!world) throw std::logic_error("No engine is running: create an engine::Engine before making game objects");
    return *world;
}

std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

GameObject* Descend(GameObject* from, const std::vector<std::string_view>& parts, std::size_t i, bool activeOnly) {
    if (i == parts.size()) return from;
    for (auto* child : from->children()) {
        if (child->IsDestroying() || child->name() != parts[i]) continue;
        if (activeOnly && !child->activeInHierarchy()) continue;
        if (auto* found = Descend(child, parts, i + 1, activeOnly)) return found;
    }
    return nullptr;
}

}  // namespace

GameObject* FindInWorld(std::string_view path, bool activeOnly) {
    World* world = World::Current();
    if (!world) return nullptr;
    bool fromRoot = !path.empty() && path.front() == '/';
    auto parts = Split(path);
    if (parts.empty()) return nullptr;
    auto candidates = fromRoot ? world->Roots() : world->AllObjects();
    for (auto* object : candidates) {
        if (object->IsDestroying() || object->name() != parts[0]) continue;
        if (activeOnly && !object->activeInHierarchy()) continue;
        if (auto* found = Descend(object, parts, 1, activeOnly)) return found;
    }
    return nullptr;
}

GameObject& GameObject::Create(std::string name, GameObject* parent) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::Create");
    return RequireWorld().CreateObject(std::move(name), parent);
}

GameObject& GameObject::CreateUI(std::string name, GameObject* parent) {
    GameObject& object = Create(std::move(name), parent);
    object.AddRectTransform();
    return object;
}

namespace {

std::string TypeName(const Component& component) {
    const char* mangled = typeid(component).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

struct CopyPlan {
    const GameObject* original = nullptr;
    std::vector<std::pair<const Component*, std::unique_ptr<Component>>> components;
    std::vector<CopyPlan> children;
};

// Clones every component first, so that a tree that cannot be copied makes nothing.
CopyPlan PlanCopy(const GameObject& original) {
    CopyPlan plan;
    plan.original = &original;
    for (const auto& c : original.components()) {
        if (c->IsDestroying()) continue;
        auto copy = c->Clone();
        if (!copy)
            throw std::logic_error("Cannot copy " + original.path() + ": its component " + TypeName(*c) +
                                   " cannot be copied");
        plan.components.emplace_back(c.get(), std::move(copy));
    }
    for (const GameObject* child : original.children())
        if (!child->IsDestroying()) plan.children.push_back(PlanCopy(*child));
    return plan;
}

}  // namespace

GameObject& GameObject::Instantiate(const GameObject& original, GameObject* parent, KeepWorld keepWorld) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::Instantiate");
    World& world = RequireWorld();
    CopyPlan plan = PlanCopy(original);
    CopyMap map;
    std::vector<std::pair<GameObject*, CopyPlan*>> made;
    // Built inactive at the root, so that no hook runs on a half-made tree.
    auto build = [&](auto& self, CopyPlan& node, GameObject* under, bool root) -> GameObject& {
        GameObject& copy = world.CreateObject(node.original->name_, under);
        copy.tag = node.original->tag;
        copy.activeSelf_ = root ? false : node.original->activeSelf_;
        copy.transform_->CopyValuesFrom(*node.original->transform_);
        map.Add(*node.original, copy);
        map.Add(*node.original->transform_, *copy.transform_);
        made.emplace_back(&copy, &node);
        for (auto& child : node.children) self(self, child, &copy, false);
        return copy;
    };
    GameObject& root = build(build, plan, parent, true);
    if (keepWorld == KeepWorld::Yes) {
        root.transform_->SetRotation(original.transform_->rotation());
        root.transform_->SetPosition(original.transform_->position());
        Vector3 world = original.transform_->lossyScale();
        Vector3 above = parent ? parent->transform_->lossyScale() : Vector3::one();
        auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
        root.transform_->SetLocalScale({divide(world.x, above.x), divide(world.y, above.y), divide(world.z, above.z)});
    }
    std::vector<Component*> copies;
    for (auto& [copy, node] : made) {
        for (auto& [from, component] : node->components) {
            Component* raw = component.get();
            map.Add(*from, *raw);
            world.Attach(*copy, std::move(component));
            copies.push_back(raw);
        }
    }
    for (Component* c : copies) c->RemapReferences(map);
    if (original.activeSelf_) world.SetActive(root, true);
    return root;
}

void GameObject::Destroy(GameObject* object) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::Destroy");
    if (object) RequireWorld().MarkDestroy(object);
}

void GameObject::Destroy(Component* component) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::Destroy");
    if (component) RequireWorld().MarkDestroy(component);
}

void GameObject::DestroyImmediate(GameObject* object) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::DestroyImmediate");
    if (object) RequireWorld().DestroyNow(object);
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (object) RequireWorld().KeepOnLoad(*object);
}

GameObject* GameObject::Find(std::string_view path) { return FindInWorld(path, true); }

std::vector<GameObject*> GameObject::FindAll(std::string_view name) {
    std::vector<GameObject*> found;
    World* world = World::Current();
    if (!world) return found;
    for (auto* object : world->AllObjects())
        if (!object->IsDestroying() && object->name() == name && object->activeInHierarchy()) found.push_back(object);
    return found;
}

GameObject::~GameObject() = default;

Transform& GameObject::transform() const { return *transform_; }

RectTransform* GameObject::rectTransform() const { return transform_->isRect() ? transform_.get() : nullptr; }

RectTransform& GameObject::AddRectTransform() {
    transform_->BecomeRect();
    return *transform_;
}

int GameObject::GetSiblingIndex() const {
    if (parent_) {
        auto& siblings = parent_->children_;
        return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    }
    World* world = World::Current();
    if (!world) return 0;
    auto roots = world->Roots();
    return static_cast<int>(std::find(roots.begin(), roots.end(), this) - roots.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;  // roots keep their creation order
    auto& siblings = parent_->children_;
    std::erase(siblings, this);
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

const std::string& GameObject::scene() const {
    static const std::string none;
    World* world = World::Current();
    return world ? world->SceneName(sceneHandle_) : none;
}

bool GameObject::dontDestroyOnLoad() const { return sceneHandle_ == 0; }

GameObject& GameObject::root() {
    GameObject* object = this;
    while (object->parent_) object = object->parent_;
    return *object;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("Cannot put " + path() + " under itself or one of its children");
            return;
        }
    }
    bool wasActive = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        SetSceneOfSubtree(*this, parent->sceneHandle_);
    }
    if (World* world = World::Current()) world->HierarchyActivationChanged(*this, wasActive);
}

void GameObject::SetSceneOfSubtree(GameObject& object, int handle) {
    object.sceneHandle_ = handle;
    for (auto* child : object.children_) SetSceneOfSubtree(*child, handle);
}

std::string GameObject::path() const {
    std::string result = name_;
    for (GameObject* p = parent_; p; p = p->parent_) result = p->name_ + "/" + result;
    return result;
}

GameObject* GameObject::FindChild(std::string_view relativePath) const {
    auto parts = Split(relativePath);
    if (parts.empty()) return nullptr;
    return Descend(const_cast<GameObject*>(this), parts, 0, false);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::SetActive");
    World* world = World::Current();
    if (world) {
        world->SetActive(*this, active);
    } else {
        activeSelf_ = active;
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    BRINZEL_MAIN_THREAD_ONLY("GameObject::AddComponent");
    RequireWorld().Attach(*this, std::move(component));
}

}  // namespace engine
