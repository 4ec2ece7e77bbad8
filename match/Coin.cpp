/*
 * Dresses one coin with its art and carries it through its endings once it leaves play. Start
 * picks the sprites through loadSprite, which also records the faded colour that the later
 * animations blend towards. The start... methods only set flags and targets; FixedUpdate reads
 * them each physics step and does the moving, scaling and fading. Pocketing works in local
 * coordinates and a flight in world coordinates, and starting a flight switches pocketing off so
 * the two never pull on the coin together. Scene references are tested before use, so a coin
 * without a glow, shine, mask or drag sound still works.
 */
#include "match/Coin.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "economy/EquipmentConfig.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "sdk/TWSDK.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

const std::string kLuckyShotQueen = "equipments/pucks/luckyShotPuck/red";
const std::string kLuckyShotGlow = "equipments/pucks/luckyShotPuck/luckyShotPuckGlow";
const std::string kCoinShadow = "equipments/pucks/CoinShadow";
constexpr float kBlackShadowAlpha = 200.0f / 255.0f;

void SetShown(const engine::Ref<engine::SpriteRenderer>& renderer, bool shown) {
    if (renderer) renderer->SetEnabled(shown);
}

void SetAlpha(const engine::Ref<engine::SpriteRenderer>& renderer, float alpha) {
    if (renderer) renderer->color = renderer->color.WithAlpha(alpha);
}

// The coroutine outlives the call that starts it, and the coin may be destroyed during the wait.
// The reference alone cannot show that, so the Ref is tested before the coin is touched.
engine::Routine DestroyAfter(Coin& coin, engine::Ref<Coin> alive, float seconds) {
    co_await engine::WaitForSeconds(seconds);
    if (alive) coin.scheduledDestroy();
}

}  // namespace

// Reads the number after the first character: "B12" gives 12. The four listed ids give -1. An id
// that is too short, has trailing text such as "B1x", or overflows int gives 0, so 0 can also mean
// an unreadable id.
int Coin::GetCoinValue(std::string_view coinID) {
    if (coinID == "O" || coinID == "P" || coinID == "O2" || coinID == "O3") return -1;
    if (coinID.size() < 2) return 0;
    const std::string_view digits = coinID.substr(1);
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

// ---- Art -----------------------------------------------------------------------------------------

engine::SpritePtr Coin::TemplateSprite() const {
    if (IsQueen()) return defaultCoinRed;
    if (tagName == "CB") return defaultCoinBlack;
    return defaultCoinWhite;
}

engine::SpritePtr Coin::LoadArt(const std::string& path) const {
    return TW::TWSDK::LoadAsset<engine::Sprite>(path);
}

void Coin::loadSprite() {
    // Tags starting with "OB" keep the art, glow and scale they have in the scene, and no fade
    // colour is recorded for them.
    if (tagName.rfind("OB", 0) == 0) return;

    engine::SpritePtr chosen;
    const auto type = gameScene::selectedGamePlayType;
    // In Rush and Arena the queen asks the catalogue for the white picture. Both fallbacks below
    // still give her the red template.
    const bool whiteQueen = type == Gameplay::GAMEPLAY_TYPE::Rush || type == Gameplay::GAMEPLAY_TYPE::Arena;
    const std::string colour = IsQueen() ? (whiteQueen ? "white" : "red") : tagName == "CB" ? "black" : "white";
    const float glowAlpha = colour == "black" ? 1.0f : 0.3f;
    try {
        const auto art = EquipmentConfig::GetInstance().GetPuckArt(puckID, puckLevel, colour);
        chosen = LoadArt(art.path);
        // One picture for every seat: the queen keeps its red.
        if (!art.perColour && chosen && IsQueen()) chosen = defaultCoinRed;
    } catch (const std::exception& error) {
        // A catalogue that cannot name the puck leaves the coin on the scene's own art.
        clog::error(error, "Coin " + id + " could not read its puck " + puckID);
    }
    // Reached with no sprite when the catalogue threw or the picture did not load. The tag then
    // decides the template, so the coin is not left blank.
    if (!chosen) chosen = TemplateSprite();
    if (coinGlow) coinGlow->color = Color::white().WithAlpha(glowAlpha);
    if (coinSprite) coinSprite->sprite = chosen;

    // Runs after the general choice because Lucky Shot replaces the queen's sprite. The other
    // branch restores full scale and the plain shadow, which undoes the Lucky Shot look if the
    // sprite is loaded again.
    if (IsQueen()) {
        if (gameScene::selectedGamePlayType == Gameplay::GAMEPLAY_TYPE::OFFLINE_LUCKY_SHOT) {
            if (coinSprite) {
                if (auto art = LoadArt(kLuckyShotQueen)) coinSprite->sprite = art;
                coinSprite->gameObject().transform().SetLocalScale({0.5f, 0.5f, 0.5f});
            }
            PlaceShadow(kLuckyShotGlow, {0, 2, 0}, 0.8f, true);
        } else {
            if (coinSprite) coinSprite->gameObject().transform().SetLocalScale({1, 1, 1});
            PlaceShadow(kCoinShadow, {0, 0.7f, 0}, 1.0f, false);
        }
    }
    if (tagName == "CB") SetAlpha(shadowSprite, kBlackShadowAlpha);
    // Keeps the current tint at half opacity. Pocketing and shrinking therefore fade to half
    // transparent, not to invisible.
    if (coinSprite) selfDestructionColorFade = coinSprite->color.WithAlpha(0.5f);
}

// If the picture fails to load, the old one stays, but position, scale and spin still change. An
// existing spinner is reused, so repeated calls do not stack several on one shadow.
void Coin::PlaceShadow(const std::string& path, Vector3 localPosition, float scale, bool spin) {
    if (!shadowSprite) return;
    if (auto art = LoadArt(path)) shadowSprite->sprite = art;
    engine::GameObject& shadow = shadowSprite->gameObject();
    shadow.transform().SetLocalPosition(localPosition);
    shadow.transform().SetLocalScale({scale, scale, scale});
    CoinSpin* spinner = shadow.GetComponent<CoinSpin>();
    if (spin) {
        if (!spinner) spinner = &shadow.AddComponent<CoinSpin>();
        spinner->speed = 40;
    } else if (spinner) {
        engine::GameObject::Destroy(spinner);
    }
}

// ---- Looks ---------------------------------------------------------------------------------------

void Coin::showCoinSprite(bool disabled) {
    disabledState = disabled;
    hideAll();
    SetShown(coinSprite, true);
    SetShown(shadowSprite, true);
    if (coinSprite) coinSprite->color = disabled ? coinSprite->color.WithAlpha(0.5f) : Color::white();
}

void Coin::hideAll() {
    SetShown(coinSprite, false);
    SetShown(coinGlow, false);
    SetShown(shadowSprite, false);
}

// Unlike showCoinSprite, this leaves the colour, the glow and the disabled state as they are.
void Coin::ShowAll() {
    SetShown(coinSprite, true);
    SetShown(shadowSprite, true);
}

void Coin::ShakeMe() {
    if (coinSprite) engine::Tween::ShakeScale(coinSprite->gameObject().transform(), 1.2f, 2, 15, 90, true);
    SetShown(coinGlow, true);
}

void Coin::SetShineActive(bool active) {
    if (coinShine) coinShine->SetActive(active);
}

void Coin::SetCoinShine(bool flag) {
    if (!coinShine) return;
    // In freestyle modes requests for coins other than the queen are dropped, including requests
    // to switch the shine off. Code that must switch it off regardless calls SetShineActive
    // directly.
    if (Gameplay::IsFreeStyleMode() && !IsQueen()) return;
    SetShineActive(flag);
}

void Coin::SetSxfSprites(bool) {
    SetShown(coinGlow, false);
    SetShown(shadowSprite, false);
}

// ---- Endings of a pocketed coin ------------------------------------------------------------------

void Coin::startPocketingAnimation(Vector3 hole) {
    if (startedPocketingAnimation) {
        clog::warn("Already in self destruction mode. Canceling self destruction !!!");
        return;
    }
    holePos = {hole.x, hole.y, 0};
    startedPocketingAnimation = true;
    // The starting distance is the yardstick for the fade in FixedUpdate, so it has to be measured
    // before the coin moves.
    initialDiffToHoleWhenPocketed = Vector3::Distance(gameObject().transform().localPosition(), holePos);
}

void Coin::StartLerping() {
    timeStartedLerping = engine::Time::time();
    shouldLerp = true;
}

void Coin::startFlyToPlayer(Vector3 targetPos, CallBack_FlyTargetEnd flyEnd, float speed) {
    if (startedFlyToTargetAnimation) {
        clog::warn("Already in startFlyToPlayer mode. Canceling !!!");
        return;
    }
    // Everything is set before the coin is activated. showCoinSprite(false) then restores the full
    // colour that pocketing may have faded.
    flyEndCallback = std::move(flyEnd);
    flySpeed = speed;
    flyTargetPos = {targetPos.x, targetPos.y, 0};
    flyLerpRatio = 0;
    startedFlyToTargetAnimation = true;
    gameObject().SetActive(true);
    showCoinSprite(false);
    disablePocketingAnimation = true;
}

void Coin::startSelfDestructionAnimation() {
    startedSelfDestruction = true;
    StartCoroutine(DestroyAfter(*this, engine::Ref<Coin>(this), 0.25f));
}

void Coin::scheduledDestroy() {
    // Detaching first takes the coin out of its parent's children before the destruction is
    // requested.
    gameObject().SetParent(nullptr);
    engine::GameObject::Destroy(&gameObject());
}

Vector3 Coin::Lerp(Vector3 start, Vector3 end, float started, float duration) {
    // A zero or negative duration counts as finished, which avoids dividing by zero and yields the
    // end value.
    const float t = duration > 0 ? (engine::Time::time() - started) / duration : 1.0f;
    return Vector3::Lerp(start, end, t);
}

void Coin::FixedUpdate() {
    const float step = engine::Time::fixedDeltaTime();
    engine::Transform& transform = gameObject().transform();

    if (shouldLerp) {
        // startPosition and endPosition hold x and y scales here, not places on the board.
        const Vector3 scale = Lerp({startPosition.x, startPosition.y, 0}, {endPosition.x, endPosition.y, 0},
                                   timeStartedLerping, lerpTime);
        transform.SetLocalScale({scale.x, scale.y, 0});
        if (coinSprite) coinSprite->color = Color::Lerp(coinSprite->color, selfDestructionColorFade, 0.25f);
    }

    if (startedPocketingAnimation && !disablePocketingAnimation) {
        const Vector3 position = transform.localPosition();
        const float distance = Vector3::Distance(position, holePos);
        if (distance > 0) {
            // The same number is the snapping distance and the share of the remaining way covered
            // per step. With a step of 0.02 it is 0.2: the coin covers a fifth of what is left
            // each time, then jumps onto the hole once 0.2 or less remains. The jump matters
            // because the approach alone would never bring the distance to exactly zero, which is
            // what ends the animation.
            const float move = 10 * step;
            if (distance > move)
                transform.SetLocalPosition(position + (holePos - position) * move);
            else
                transform.SetLocalPosition(holePos);
            // Progress uses the distance before this step's move: starting 2 away with 0.5 left
            // gives 0.75.
            const float t =
                initialDiffToHoleWhenPocketed > 0 ? 1 - distance / initialDiffToHoleWhenPocketed : 1.0f;
            if (coinSprite)
                coinSprite->color = Color::Lerp(coinSprite->color, selfDestructionColorFade, engine::Mathf::Clamp01(t));
            SetShineActive(false);
        } else {
            SetShineActive(false);
            disablePocketingAnimation = true;
        }
    }

    if (startedFlyToTargetAnimation) {
        const Vector3 position = transform.position();
        // The ratio is a share of the remaining way and starts at 0, so the first step does not
        // move the coin and later ones pull harder. Clamping keeps it from overshooting the
        // target.
        transform.SetPosition(position + (flyTargetPos - position) * engine::Mathf::Clamp01(flyLerpRatio));
        flyLerpRatio += step * flySpeed;
        if (flyLerpRatio >= 0.32f && shouldPlay && !coinCountedPlayed_) {
            coinCountedPlayed_ = true;
            PlayCoinCountedSound();
        }
        // The end is tied to the ratio, not to arrival. With a step of 0.02 and a speed of 1, the
        // ratio passes 0.29 on the fifteenth step, at 0.30. The callback is the last thing done
        // here, so no member is used after it.
        if (flyLerpRatio > 0.29f && flyEndCallback) {
            // Cleared before the call: the callback may destroy this view or start another flight.
            CallBack_FlyTargetEnd callback = std::move(flyEndCallback);
            flyEndCallback = nullptr;
            callback(*this);
        }
    }
}

void Coin::PlayCoinCountedSound() {
    if (AudioController* audio = AudioController::getInstance()) audio->playAddPuckToCounter(1.0f);
}

// ---- Sounds --------------------------------------------------------------------------------------

void Coin::StartDragSfx() {
    if (sfxPuckDrag && Globals::isSFX()) sfxPuckDrag->Play();
}

void Coin::StopDragSfx() {
    if (sfxPuckDrag && Globals::isSFX()) sfxPuckDrag->Stop();
}

void Coin::SfxDragVolume(std::int32_t velx, std::int32_t maxVelx) {
    if (!sfxPuckDrag || !Globals::isSFX()) return;
    // A zero ceiling (unset physics) counts any movement as full speed.
    const float ratio = maxVelx > 0 ? static_cast<float>(velx) / static_cast<float>(maxVelx) : (velx > 0 ? 1.0f : 0.0f);
    // Speed 30 against a ceiling of 40 plays at 0.75 of the multiplier; speeds above the ceiling
    // count as 1.
    sfxPuckDrag->SetVolume(std::min(ratio, 1.0f) * sfxDragVolumeMultiplier);
}

// ---- Crack mask ----------------------------------------------------------------------------------

void Coin::InitializeCrack() {
    if (!maskRT) return;
    engine::GameObject* parent = maskRT->parent();
    // Records the full size that SetObstacleLife scales from, so this must run first. The mask's
    // first child gets that size while the mask itself starts at zero.
    if (auto* renderer = parent ? parent->GetComponent<engine::SpriteRenderer>() : nullptr) size = renderer->size;
    if (!maskRT->children().empty()) maskRT->children().front()->AddRectTransform().SetSizeDelta(size);
    maskRT->AddRectTransform().SetSizeDelta({0, 0});
}

void Coin::SetObstacleLife(int life) {
    // Lives count from 1 and index the factors from 0; values outside the table are ignored. A
    // factor of 0.5 on a 2 by 2 size grows or shrinks the mask to 1 by 1.
    if (!maskRT || life < 1 || static_cast<std::size_t>(life) > obstacleCrackFactors.size()) return;
    maskRT->SetActive(true);
    const float factor = obstacleCrackFactors[static_cast<std::size_t>(life) - 1];
    engine::Tween::SizeDelta(maskRT->AddRectTransform(), {size.x * factor, size.y * factor}, 0.15f);
}

// ---- Lifecycle -----------------------------------------------------------------------------------

void Coin::Start() {
    loadSprite();
    // disabledState is passed back in so that a state set before Start survives. A coin that has a
    // glow keeps its current visibility.
    if (hideOnStart)
        hideAll();
    else if (!coinGlow)
        showCoinSprite(disabledState);
    if (sfxPuckDrag) sfxPuckDrag->SetPitch(0.38f);
}

// Points a copied coin at its own parts instead of those of the coin it was copied from. A new
// scene reference in Coin needs a line here too.
void Coin::RemapReferences(const engine::CopyMap& map) {
    map.Remap(coinSprite);
    map.Remap(shadowSprite);
    map.Remap(coinGlow);
    map.Remap(coinShine);
    map.Remap(maskRT);
    map.Remap(sfxPuckDrag);
}

void CoinSpin::Update() {
    // Scaling by the frame time makes speed a per-second rate: at 40, a frame of 0.05 seconds
    // turns the shadow by 2.
    gameObject().transform().Rotate({0, 0, speed * engine::Time::deltaTime()});
}
