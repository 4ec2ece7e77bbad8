/*
 * Plays coin bursts by pairing particle emitters with force fields that pull them, taking both
 * from idle pools before cloning a template. The overloads that take a single position wrap it in
 * a one-element list and end in the list-to-list ShowCoinVfx. That one takes and places the fields
 * first, because an emitter is linked to its field before it starts, and then schedules a callback
 * that refills the pools. Until that callback runs, an object taken from a pool is in neither
 * pool, so overlapping bursts do not share it.
 */
#include "lobby/CoinVFXController.h"

#include <algorithm>
#include <cstddef>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "frame/AudioController.h"
#include "frame/clog.h"

namespace {

// The first live entry of an idle pool, taken out of it; null when none is left.
template <class T>
T* TakeFirst(std::vector<engine::Ref<T>>& pool) {
    while (!pool.empty()) {
        // The entry leaves the pool before it is tested, so references to destroyed objects are
        // dropped on the way: with two dead entries and one live one, the third is returned and
        // the pool ends empty.
        engine::Ref<T> first = pool.front();
        pool.erase(pool.begin());
        if (auto* live = first.get()) return live;
    }
    return nullptr;
}

// Clones the template under the holder and returns the clone's T component. Null when the template
// is gone; without a holder the clone is made with no parent.
template <class T>
T* CopyOf(const engine::Ref<engine::GameObject>& templ, const engine::Ref<engine::Transform>& holder) {
    auto* original = templ.get();
    if (!original) return nullptr;
    auto* parent = holder ? &holder->gameObject() : nullptr;
    return engine::GameObject::Instantiate(*original, parent).GetComponent<T>();
}

}  // namespace

CoinVFXController& CoinVFXController::Build(engine::GameObject* parent) {
    auto& object = engine::GameObject::Create("CoinVFXController", parent);
    auto& controller = object.AddComponent<CoinVFXController>();
    auto& templates = engine::GameObject::Create("Templates", &object);
    // The inactive parent keeps the templates themselves from playing. Clones go under the two
    // holders instead, so they are not held inactive by it.
    templates.SetActive(false);
    auto& emitter = engine::GameObject::Create("CoinParticle", &templates);
    emitter.AddComponent<ParticleEmitter>();
    auto& field = engine::GameObject::Create("CoinForceField", &templates);
    field.AddComponent<ParticleForceField>();
    controller.coinParticleTemplate = &emitter;
    controller.forceFieldTemplate = &field;
    controller.particleHolderTransform = &engine::GameObject::Create("ParticleHolder", &object).transform();
    controller.forceFieldHolderTransform = &engine::GameObject::Create("ForceFieldHolder", &object).transform();
    return controller;
}

void CoinVFXController::ShowCoinVfx(engine::Vector3 sourcePos, engine::Vector3 destinationPos) {
    ShowCoinVfx(std::vector<engine::Vector3>{sourcePos}, std::vector<engine::Vector3>{destinationPos});
}

void CoinVFXController::ShowCoinVfx(engine::Vector3 sourcePos,
                                    const std::vector<engine::Vector3>& destinationPositions) {
    ShowCoinVfx(std::vector<engine::Vector3>{sourcePos}, destinationPositions);
}

void CoinVFXController::ShowCoinVfx(const std::vector<engine::Vector3>& sourcePositions,
                                    engine::Vector3 destinationPos) {
    ShowCoinVfx(sourcePositions, std::vector<engine::Vector3>{destinationPos});
}

void CoinVFXController::ShowCoinVfx(const std::vector<engine::Vector3>& sourcePositions,
                                    const std::vector<engine::Vector3>& destinationPositions) {
    // Every emitter needs a place to start and a field to fly to.
    if (sourcePositions.empty() || destinationPositions.empty()) {
        clog::warn("ShowCoinVfx without sources or destinations: nothing to show");
        return;
    }
    if (auto* audio = AudioController::getInstance()) audio->PlayCoinBlast();

    // The longer list decides, and the shorter one repeats its last entry. Three sources and one
    // destination give three emitters sharing field 0; one source and three destinations give
    // three emitters starting at source 0, each with its own field.
    const std::size_t emitterCount = std::max(sourcePositions.size(), destinationPositions.size());
    std::vector<engine::Ref<ParticleForceField>> fields;
    for (const auto& destination : destinationPositions) {
        auto* field = TakeForceField();
        // A field that could not be made is left out, so fields can be shorter than the
        // destinations; the index below is therefore clamped to fields.size().
        if (!field) continue;
        Set2DPos(field->gameObject().transform(), destination);
        fields.emplace_back(field);
    }
    std::vector<engine::Ref<ParticleEmitter>> emitters;
    for (std::size_t i = 0; i < emitterCount; ++i) {
        auto* emitter = TakeEmitter();
        if (!emitter) continue;
        // A reused emitter still has the field of its previous burst attached and would be pulled
        // there as well.
        emitter->RemoveAllInfluences();
        if (!fields.empty()) {
            if (auto* field = fields[std::min(i, fields.size() - 1)].get()) emitter->AddInfluence(*field);
        }
        Set2DPos(emitter->gameObject().transform(), sourcePositions[std::min(i, sourcePositions.size() - 1)]);
        emitter->Play();
        emitters.emplace_back(emitter);
    }

    engine::Ref<CoinVFXController> self(this);
    // The callback runs after this call has returned, so it holds its own copies of both lists and
    // tests self, as the controller may be destroyed before the interval ends.
    engine::Sequence::Create().AppendInterval(kReturnSeconds).AppendCallback([self, emitters, fields] {
        if (!self) return;
        for (const auto& emitter : emitters) self->idleParticlePool.push_back(emitter);
        for (const auto& field : fields) self->idleForceFieldPool.push_back(field);
    });
}

ParticleEmitter* CoinVFXController::TakeEmitter() {
    if (auto* idle = TakeFirst(idleParticlePool)) return idle;
    return CopyOf<ParticleEmitter>(coinParticleTemplate, particleHolderTransform);
}

ParticleForceField* CoinVFXController::TakeForceField() {
    if (auto* idle = TakeFirst(idleForceFieldPool)) return idle;
    return CopyOf<ParticleForceField>(forceFieldTemplate, forceFieldHolderTransform);
}

void CoinVFXController::Set2DPos(engine::Transform& objTransform, engine::Vector3 pos) {
    objTransform.SetPosition({pos.x, pos.y, objTransform.position().z});
}
