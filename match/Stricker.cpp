/*
 * Presents one striker: its art and size, the aiming arrow and power ring, its tints, its sounds
 * and the direction values kept for replays. `loadSprite` picks the art, applies the seat's size
 * to view and solver, and builds the dots that `showDirectionArrow` later spreads out for each
 * aim. `Update` smooths the striker's motion for the drag sound and advances `pulseFactor`, which
 * reaches the beam's material at the next `showDirectionArrow` call. Scene parts are held by
 * references that may be empty, so each use checks its part first.
 */
#include "match/Stricker.h"

#include <algorithm>
#include <cmath>

#include "economy/EquipmentConfig.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "match/CarromPlayer.h"
#include "match/DrawNode.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "sdk/TWSDK.h"

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// Radius in board units at which the striker art is drawn at scale 1.
constexpr float kNominalRadius = 19.0f;

// For a game object reference this plain overload is preferred to the template below, which
// switches the object that owns a component. Empty references are skipped in both.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (auto* o = object.get()) o->SetActive(active);
}

template <class T>
void SetActive(const engine::Ref<T>& component, bool active) {
    if (auto* c = component.get()) c->gameObject().SetActive(active);
}

// An empty reference reads as inactive, so a true answer also means the component exists. `Update`
// relies on this when it uses `aimToolSprite` without a check of its own.
template <class T>
bool Active(const engine::Ref<T>& component) {
    auto* c = component.get();
    return c && c->gameObject().activeSelf();
}

// Zero counts as positive; the callers rule out an unchanged value first.
float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }
}  // namespace

// Passes the scene references through the copy map, so that a copied striker can work on its own
// parts. A new reference field of this kind needs its line here too.
void Stricker::RemapReferences(const engine::CopyMap& map) {
    map.Remap(dotPrefab);
    map.Remap(blackDotPrefab);
    map.Remap(dirArrowSpriteWhiteRoot);
    map.Remap(dirArrowSpriteBlackRoot);
    map.Remap(dirArrowInner);
    map.Remap(dirArrowSpriteEffect);
    map.Remap(moveToolInActionSprite);
    map.Remap(aimToolSprite);
    map.Remap(powerCircle);
    map.Remap(strickerSprite);
    map.Remap(sfxStrickerDrag);
    map.Remap(sfxStrickerShoot);
    map.Remap(strickerShadow);
}

void Stricker::Start() {
    if (auto* beam = dirArrowSpriteEffect.get()) {
        const auto p = beam->gameObject().transform().localPosition();
        // The resting y is needed later, when `showDirectionArrow` works out the beam's length.
        dirArrowSpriteEffectInitialPos = {p.x, p.y};
    }
    if (auto* drag = sfxStrickerDrag.get()) drag->SetPitch(0.63f);
    // Last and current position start equal, so the first `Update` does not take the striker's
    // placement for a movement.
    currentPosition = lastFramePosition = gameObject().transform().localPosition();
    currentXDirection = currentAngleDirection = 0;
    currentAimAngle = aimAngle;
    cntr += 1;
    idIndex = cntr;
}

void Stricker::Update() {
    const auto position = gameObject().transform().localPosition();
    const auto d = lastFramePosition - position;
    // Blends a fifth of the new step with four fifths of the old value, which evens out jerky
    // frames. A single step of 10 from rest gives 2, then 1.6 and 1.28 while the striker stands
    // still, so the sound fades instead of cutting out.
    distance = d * 0.2f + distance * 0.8f;
    // The audio controller is shared, so just the striker whose seat has the turn may drive it; an
    // idle striker would otherwise send stop calls over the active one.
    if (player && player->myTurn) {
        if (auto* audio = AudioController::gameAudioController) {
            if (distance != engine::Vector3{} && isGrabbed) {
                audio->playStrikerMove(distance.magnitude() / maxDistance);
            } else {
                audio->playStrikerStopped();
            }
        }
    }
    lastFramePosition = position;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    if (isAimToolVisible()) {
        auto& t = aimToolSprite->gameObject().transform();
        auto e = t.localEulerAngles();
        e.z += dt * aimToolRotationSpeed;
        t.SetLocalEulerAngles(e);
    } else if (dirArrowSpriteWhiteRoot && dirArrowSpriteWhiteRoot->activeSelf()) {
        // The pulse runs from 1 down to 0 and jumps back to 1, faster for a stronger pull: at
        // `powerScale` 2 it falls by 1.2 a second, a cycle of about 0.83 seconds. It stands still
        // while the aim tool is shown.
        pulseFactor -= dt * powerScale * 0.6f;
        if (pulseFactor < 0) pulseFactor = 1;
    }
}

// ---- Set-up ----------------------------------------------------------------------------------------

void Stricker::loadSprite() {
    const auto meta = EquipmentConfig::GetInstance().GetStrikerMeta(strickerID, strickerLevel);
    engine::SpritePtr art;
    if (meta.resourceName) {
        art = TW::TWSDK::LoadAsset<engine::Sprite>("equipments/strickers/" + *meta.resourceName + "/Striker");
    }
    // Covers both a striker without a resource name and an asset that could not be loaded.
    if (!art) art = defaultSprite;
    if (auto* sprite = strickerSprite.get()) sprite->sprite = art;
    // Size comes from the seat, so without one the scale and the solver's radius stay as they are.
    // The dots are rebuilt afterwards in either case, because their number depends on the seat as
    // well.
    if (player) ChangeStrikerSize(player->strikerSize, player->whichPlayer);
    CreateDirectionArrow();
}

// Changes sprite, shadow and solver radius together, so that what the player sees matches what
// collides. `size` is the radius in fixed point: 77824 is 19 units and gives scale 1, 86016 is 21
// units and gives about 1.105. Zero or less is refused before anything changes.
void Stricker::ChangeStrikerSize(std::int32_t size, std::int32_t turnPlayer) {
    if (size <= 0) {
        clog::error("Striker size " + std::to_string(size) + " refused for " + id);
        return;
    }
    const float k = (static_cast<float>(size) / 4096.0f) / kNominalRadius;
    if (auto* sprite = strickerSprite.get()) sprite->gameObject().transform().SetLocalScale({k, k, k});
    if (auto* shadow = strickerShadow.get()) shadow->gameObject().transform().SetLocalScale({k, k, k});
    CarromPlugin::PluginCarrom_setStrickerRadiusx(turnPlayer, size);
}

// Safe to repeat: the old dots are destroyed before new ones are made, so they do not pile up. The
// white count follows the seat's aim length, or 10 without a seat; the black count is fixed. All
// dots start at their root's origin and are spread out by the next `showDirectionArrow` with a
// scale above 1.
void Stricker::CreateDirectionArrow() {
    for (auto& dot : whiteDots_) engine::GameObject::Destroy(dot.get());
    for (auto& dot : blackDots_) engine::GameObject::Destroy(dot.get());
    whiteDots_.clear();
    blackDots_.clear();
    const int white = player ? player->strikerAimLength : 10;
    if (dotPrefab && dirArrowSpriteWhiteRoot) {
        for (int i = 0; i < white; ++i) {
            auto& dot = engine::GameObject::Instantiate(*dotPrefab, dirArrowSpriteWhiteRoot.get());
            dot.transform().SetLocalScale({1, 1, 1});
            dot.transform().SetLocalPosition({0, 0, 0});
            whiteDots_.emplace_back(&dot);
        }
    }
    if (blackDotPrefab && dirArrowSpriteBlackRoot) {
        for (int i = 0; i < kBlackDots; ++i) {
            auto& dot = engine::GameObject::Instantiate(*blackDotPrefab, dirArrowSpriteBlackRoot.get());
            if (auto* renderer = dot.GetComponent<engine::SpriteRenderer>()) {
                renderer->color = blackDotColor;
                renderer->sortingLayerName = "PuckStrickerBottom";
            }
            dot.transform().SetLocalScale({1, 1, 1});
            dot.transform().SetLocalPosition({0, 0, 0});
            blackDots_.emplace_back(&dot);
        }
    }
}

// ---- Decorations -----------------------------------------------------------------------------------------

void Stricker::hideAllDecorations() {
    hideDirectionArrow();
    hideMovetoolInAction();
    hideAimTool();
}

void Stricker::hideDirectionArrow() {
    SetActive(dirArrowSpriteWhiteRoot, false);
    SetActive(dirArrowSpriteBlackRoot, false);
    SetActive(dirArrowInner, false);
    SetActive(powerCircle, false);
}

// Maps the pull to a share of full power: scale 1 gives the minimum, scale 2 the maximum, and
// anything beyond is capped. With smin 2 and smax 10, scale 1 gives 0.2, 1.5 gives 0.6 and 3 gives
// 1. A zero maximum, as when there is no seat, answers 0 instead of dividing by it.
float Stricker::PowerFraction(float scale, float smin, float smax) {
    if (smax == 0) return 0;
    return std::min(smin + (scale - 1) * (smax - smin), smax) / smax;
}

// The aim values are stored before the early return, since `Update` reads `powerScale` for the
// pulse even when just the ring is drawn.
void Stricker::showDirectionArrow(float angle, float scale, float length) {
    aimAngle = angle;
    powerScale = scale;
    powerLength = length;
    const float r = scale * STRICKER_SIZE * STRICKER_GRAB_INNER_RADIUS_SCALE;
    if (auto* circle = powerCircle.get()) {
        circle->gameObject().SetActive(true);
        circle->gameObject().transform().SetLocalScale({2 * r, 2 * r, 1});
    }
    // Up to scale 1 only the ring follows the pull. Arrow parts that are already visible are left
    // alone; `hideDirectionArrow` is what removes them.
    if (scale <= 1) return;
    SetActive(dirArrowSpriteWhiteRoot, true);
    SetActive(dirArrowSpriteBlackRoot, true);
    SetActive(dirArrowInner, true);
    if (auto* root = dirArrowSpriteWhiteRoot.get()) {
        const auto e = root->transform().eulerAngles();
        root->transform().SetEulerAngles({e.x, e.y, angle});
        if (auto* inner = dirArrowInner.get()) inner->transform().SetEulerAngles({e.x, e.y, angle});
        // The black dots point the opposite way from the white ones, hence the half turn.
        if (auto* black = dirArrowSpriteBlackRoot.get()) black->transform().SetEulerAngles({e.x, e.y, angle + 180});
    }
    if (auto* beam = dirArrowSpriteEffect.get()) {
        beam->size = {beam->size.x, r - dirArrowSpriteEffectInitialPos.y};
        beam->material.SetFloat("_tileOffset2Y", pulseFactor);
        beam->material.SetFloat("_strength", scale * 0.5f);
        beam->color = powerHiColor;
    }
    if (auto* root = dirArrowSpriteWhiteRoot.get()) {
        // Puts the white dots' root on the circle of radius r. Angle 0 is straight up, (0, r), and
        // angles grow counterclockwise: 90 gives (-r, 0).
        root->transform().SetLocalPosition({-r * std::sin(angle * kDegToRad), r * std::cos(angle * kDegToRad), 0});
    }
    float smin = 0;
    float smax = 0;
    if (player) {
        smin = static_cast<float>(player->myStrickerPhysics.sminpower) / 4096.0f;
        smax = static_cast<float>(player->myStrickerPhysics.smaxpower) / 4096.0f;
    }
    arrangeDirectionArrowWhite(PowerFraction(scale, smin, smax));
    arrangeDirectionArrowBlack(r);
}

// More power spreads the dots and enlarges them, with floors that keep them visible on weak pulls.
// At p = 1 the spacing is 15 and sizes fall from 1.2 towards 0.6, the last of ten dots getting
// 0.66; at p = 0.5 the spacing is 12.5 and both floors apply, 0.8 and 0.5.
void Stricker::arrangeDirectionArrowWhite(float p) {
    const float spacing = 5 * p + 10;
    const float smallest = std::max(0.6f * p, 0.5f);
    const float largest = std::max(1.2f * p, 0.8f);
    const auto n = static_cast<float>(whiteDots_.size());
    for (std::size_t i = 0; i < whiteDots_.size(); ++i) {
        auto* dot = whiteDots_[i].get();
        if (!dot) continue;
        const float fi = static_cast<float>(i);
        const float s = largest - (largest - smallest) * fi / n;
        dot->transform().SetLocalPosition({0, fi * spacing, 0});
        dot->transform().SetLocalScale({s, s, 0});
    }
}

// Their number is fixed, so a longer pull stretches the gaps. Dividing by the count leaves the end
// free: four dots would lie at 0, r/4, r/2 and 3r/4.
void Stricker::arrangeDirectionArrowBlack(float r) {
    const auto n = static_cast<float>(blackDots_.size());
    for (std::size_t i = 0; i < blackDots_.size(); ++i) {
        if (auto* dot = blackDots_[i].get()) {
            dot->transform().SetLocalPosition({0, r * static_cast<float>(i) / n, 0});
        }
    }
}

void Stricker::showMovetoolInAction() { SetActive(moveToolInActionSprite, true); }
void Stricker::hideMovetoolInAction() { SetActive(moveToolInActionSprite, false); }
bool Stricker::isMoveToolInAction() const { return Active(moveToolInActionSprite); }
void Stricker::showAimTool() { SetActive(aimToolSprite, true); }
void Stricker::hideAimTool() { SetActive(aimToolSprite, false); }
bool Stricker::isAimToolVisible() const { return Active(aimToolSprite); }

// ---- Looks ------------------------------------------------------------------------------------------------

void Stricker::hideStricker() {
    const auto type = gameScene::selectedGamePlayType;
    // In these two modes the striker stays on the board and is only tinted; this call even
    // activates one that was inactive.
    const bool keepShown = type == Gameplay::GAMEPLAY_TYPE::Rush || type == Gameplay::GAMEPLAY_TYPE::Arena;
    gameObject().SetActive(keepShown);
    if (auto* sprite = strickerSprite.get()) sprite->color = disableStrickerColor;
}

// Recolours the striker's own renderer and those of its active descendants with `whiteColor` at
// the given alpha, replacing an overlap or foul tint on the way.
engine::Color Stricker::setStrickerAlpha(float alpha) {
    engine::Color color = whiteColor;
    color.a = alpha;
    for (auto* renderer : {gameObject().GetComponent<engine::SpriteRenderer>()}) {
        if (renderer) renderer->color = color;
    }
    std::vector<engine::GameObject*> pending(gameObject().children().begin(), gameObject().children().end());
    while (!pending.empty()) {
        auto* child = pending.back();
        pending.pop_back();
        // An inactive child is skipped with everything below it, so hidden decorations keep their
        // colours.
        if (!child->activeSelf()) continue;
        for (auto* renderer : child->GetComponents<engine::SpriteRenderer>()) renderer->color = color;
        pending.insert(pending.end(), child->children().begin(), child->children().end());
    }
    return strickerSprite ? strickerSprite->color : color;
}

void Stricker::showStricker() {
    gameObject().SetActive(true);
    setStrickerAlpha(1);
    // Set directly because `setStrickerAlpha` passes over inactive children and uses the
    // `whiteColor` field, which need not be pure white.
    if (auto* sprite = strickerSprite.get()) sprite->color = {1, 1, 1, 1};
    if (auto* shadow = strickerShadow.get()) shadow->color = {1, 1, 1, 1};
}

void Stricker::setAsOverlapped() {
    if (auto* sprite = strickerSprite.get()) sprite->color = coinOverlapColor;
}

void Stricker::setAsFoul() {
    if (auto* sprite = strickerSprite.get()) sprite->color = foulColor;
}

// Clears the tints of `setAsOverlapped`, `setAsFoul` and `hideStricker`, but does not activate a
// hidden striker.
void Stricker::setAsNotOverlapped() {
    if (auto* sprite = strickerSprite.get()) sprite->color = {1, 1, 1, 1};
    if (auto* shadow = strickerShadow.get()) shadow->color = {1, 1, 1, 1};
}

// ---- Sounds and motion ----------------------------------------------------------------------------------

void Stricker::StartDragSfx() {
    if (!Globals::isSFX()) return;
    if (auto* shoot = sfxStrickerShoot.get(); shoot && shoot->clip) shoot->PlayOneShot(shoot->clip);
}

void Stricker::StopDragSfx() {
    if (!Globals::isSFX()) return;
    if (auto* drag = sfxStrickerDrag.get()) drag->Stop();
}

// Volume follows the share of top speed: 50 of 200 gives a quarter of `sfxDragVolumeMultiplier`. A
// zero maximum leaves the volume unchanged.
void Stricker::SfxDragVolume(float velx, float maxVelx) {
    if (!Globals::isSFX() || maxVelx == 0) return;
    if (auto* drag = sfxStrickerDrag.get()) drag->SetVolume(velx / maxVelx * sfxDragVolumeMultiplier);
}

void Stricker::OnStartedToMove() {
    if (auto* audio = AudioController::gameAudioController) audio->playStrikerBoardMove();
}

void Stricker::OnStopedMove() {
    if (auto* audio = AudioController::gameAudioController) audio->stopStikerBoardMoveSfx();
}

// Passes speed as a share of the maximum; a zero maximum is ignored to avoid the division.
void Stricker::setMoveVeloicty(float vel, float maxVel) {
    if (maxVel == 0) return;
    if (auto* audio = AudioController::gameAudioController) audio->setStrikerBoardMoveVolume(vel / maxVel);
}

// ---- Replay bookkeeping -------------------------------------------------------------------------------------

void Stricker::SetCurrentStrikerPosition(engine::Vector3 pos) {
    // Compared before the position is overwritten. An unchanged x keeps the last direction: 10 to
    // 14 gives 1, staying at 14 keeps 1, and 14 to 9 gives -1.
    if (pos.x != currentPosition.x) currentXDirection = Sign(pos.x - currentPosition.x);
    currentPosition = pos;
}

// Just the sign of the step is kept. From 359 to 2 the difference is -357, which is flipped to 357
// and recorded as a positive turn; a repeated angle keeps the earlier direction.
void Stricker::SetCurrentStrikerAimAngle(float angle) {
    float d = angle - currentAimAngle;
    // A step across 0°/360° is a small turn the other way.
    if (std::fabs(d) > 354) d = -d;
    if (d != 0) currentAngleDirection = Sign(d);
    currentAimAngle = angle;
}
