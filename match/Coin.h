// `Coin`: the view of one coin, the queen or an obstacle piece on the board. It shows the art of its
// owner's puck (or the scene template's sprites when that art is missing), the enabled or greyed
// look, the shine marker and the glow, and animates the endings of a pocketed coin on the engine's
// fixed step: the slide into the hole, the flight to a seat panel or back to the board (its end
// callback runs once), the shrink, and the self-destruction. Also the drag sound of a moving coin
// and the crack mask of a destructible obstacle piece.
// Views are engine objects: the board holds them by engine::Ref, so a view that destroyed itself
// reads as gone and a second destroy is harmless.
// Depends on match/Ball.h, the engine's renderers, tweens and audio, economy/EquipmentConfig.h, the
// game frame's switches and the SDK's asset loader.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/SpriteRenderer.h"
#include "match/Ball.h"

class Coin : public Ball {
    BRINZEL_COPYABLE_COMPONENT(Coin)

  public:
    static constexpr std::string_view DEFAULT_PUCKID = "default_puck";
    static constexpr std::int32_t DEFAULT_PUCK_LEVEL = 0;
    static constexpr std::string_view DEFAULT_PUCK_PHYSICS_ID = "default";

    // Runs once when a flight has come close enough to its target.
    using CallBack_FlyTargetEnd = std::function<void(Coin&)>;

    Coin() = default;

    // The value of a body name: -1 for the striker names "O", "P", "O2" and "O3", else the number
    // after the first character (0 for the queen, odd white, even black; 0 when it is no number).
    static int GetCoinValue(std::string_view coinID);

    // Picks the art of (puckID, puckLevel) and puts it on the sprite, the shadow and the glow.
    void loadSprite();
    // Shows the sprite and its shadow, white, or greyed at half alpha when disabled.
    void showCoinSprite(bool disabled);
    void hideAll();
    void ShowAll();
    void unHide() { showCoinSprite(disabledState); }
    void setHideOnStart(bool flag) { hideOnStart = flag; }
    // A short shake of the sprite, with the glow shown: a coin that just appeared.
    void ShakeMe();

    // The slide into a pocket (board-local position); refused while one runs.
    void startPocketingAnimation(engine::Vector3 holePos);
    // The shrink and fade after pocketing.
    void StartLerping();
    // The flight to a world position; refused while one runs. Stops a running slide.
    void startFlyToPlayer(engine::Vector3 targetPos, CallBack_FlyTargetEnd flyEnd, float flySpeed);
    // Destroys the view a quarter second later.
    void startSelfDestructionAnimation();
    void scheduledDestroy();
    static engine::Vector3 Lerp(engine::Vector3 start, engine::Vector3 end, float timeStartedLerping, float lerpTime);

    // The shine marker; in freestyle only the queen's changes.
    void SetCoinShine(bool flag);
    // Hides the glow and the shadow (the flag is not read).
    void SetSxfSprites(bool flag);

    void StartDragSfx();
    void StopDragSfx();
    // Drag volume from the solver's speed and speed ceiling.
    void SfxDragVolume(std::int32_t velx, std::int32_t maxVelx);

    // The crack mask of a destructible obstacle piece: sized from the piece's sprite, then opened by
    // the factor of each life lost (factors: the level mode's table).
    void InitializeCrack();
    void SetObstacleLife(int life);
    static inline std::vector<float> obstacleCrackFactors;

    // ---- Scene and state -----------------------------------------------------------------------
    engine::Ref<engine::SpriteRenderer> coinSprite;
    engine::Ref<engine::SpriteRenderer> shadowSprite;
    engine::Ref<engine::SpriteRenderer> coinGlow;
    engine::Ref<engine::GameObject> coinShine;
    engine::Ref<engine::GameObject> maskRT;

    bool startedSelfDestruction = false;
    bool startedPocketingAnimation = false;
    bool startedFlyToTargetAnimation = false;

    engine::Vector3 holePos;
    engine::Vector3 flyTargetPos;
    float flyLerpRatio = 50;
    float flySpeed = 1;
    CallBack_FlyTargetEnd flyEndCallback;
    engine::Color selfDestructionColorFade = engine::Color::clear();
    float initialDiffToHoleWhenPocketed = 0;

    bool hideOnStart = false;
    bool disabledState = false;

    engine::Ref<engine::AudioSource> sfxPuckDrag;
    float sfxDragVolumeMultiplier = 0.9f;

    std::string puckID = std::string(DEFAULT_PUCKID);
    std::int32_t puckLevel = DEFAULT_PUCK_LEVEL;

    engine::SpritePtr defaultCoinWhite;
    engine::SpritePtr defaultCoinRed;
    engine::SpritePtr defaultCoinBlack;

    bool disablePocketingAnimation = false;
    bool shouldLerp = false;
    bool shouldPlay = true;

    float timeStartedLerping = 0;
    float lerpTime = 1;
    engine::Vector2 endPosition;
    engine::Vector2 startPosition{1, 1};

    std::int32_t holeIndex = -1;
    engine::Vector2 size;

    void Start() override;
    void FixedUpdate() override;
    void RemapReferences(const engine::CopyMap& map) override;

  protected:
    Coin(const Coin&) = default;

  private:
    bool IsQueen() const { return tagName == "CQ"; }
    engine::SpritePtr TemplateSprite() const;
    engine::SpritePtr LoadArt(const std::string& path) const;
    void PlaceShadow(const std::string& path, engine::Vector3 localPosition, float scale, bool spin);
    void SetShineActive(bool active);
    void PlayCoinCountedSound();
    bool coinCountedPlayed_ = false;
};

// Turns its object about z at a steady rate (the Lucky Shot queen's glow).
class CoinSpin : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(CoinSpin)

  public:
    CoinSpin() = default;
    explicit CoinSpin(float degreesPerSecond) : speed(degreesPerSecond) {}
    float speed = 40;
    void Update() override;

  protected:
    CoinSpin(const CoinSpin&) = default;
};
