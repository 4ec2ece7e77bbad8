// `Stricker`: the view of one striker body ("P", "O", "O2", "O3"). Shows the seat's equipped striker
// scaled to the seat's striker size (and tells the solver that radius), the move tool while it is
// dragged along its bar, the turning aim tool while it waits to be aimed, the power circle and the
// dotted arrow while it is aimed, greys it off turn or fouled, tints it while it overlaps a coin,
// and plays the striker's own sounds. The online match keeps the last replayed position and aim of
// a remote striker here.
// Depends on match/Ball.h, match/DrawNode.h, match/CarromPlayer.h, the engine's renderers and audio,
// economy/EquipmentConfig.h and the frame's sounds (in the .cpp).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/SpriteRenderer.h"
#include "match/Ball.h"

class CarromPlayer;
class DrawNode;

class Stricker : public Ball {
    BRINZEL_COPYABLE_COMPONENT(Stricker)

  public:
    static constexpr float STRICKER_SIZE = 19.55f;
    static constexpr float STRICKER_GRAB_INNER_RADIUS_SCALE = 3.0f;
    static constexpr const char* DEFAULT_STRICKERID = "default_striker";
    static constexpr std::int32_t DEFAULT_STRICKER_LEVEL = 0;
    static constexpr const char* DEFAULT_STRICKER_PHYSICS_ID = "default";
    // Black dots of the arrow behind the striker.
    static constexpr int kBlackDots = 7;
    // Striker views started so far in the process.
    static inline int cntr = 0;

    Stricker() = default;

    int idIndex = 0;
    engine::Ref<engine::GameObject> dotPrefab;
    engine::Ref<engine::GameObject> blackDotPrefab;
    engine::Ref<engine::GameObject> dirArrowSpriteWhiteRoot;
    engine::Ref<engine::GameObject> dirArrowSpriteBlackRoot;
    engine::Ref<engine::GameObject> dirArrowInner;
    engine::Ref<engine::SpriteRenderer> dirArrowSpriteEffect;
    engine::Ref<engine::SpriteRenderer> moveToolInActionSprite;
    engine::Ref<engine::SpriteRenderer> aimToolSprite;
    float aimToolRotationSpeed = 60;
    engine::Ref<DrawNode> powerCircle;
    engine::Vector2 dirArrowSpriteEffectInitialPos;
    float powerScale = 1;
    engine::Color powerLowColor{1, 0.92156863f, 0.015686275f, 1};
    engine::Color powerHiColor{1, 0, 0, 1};
    float pulseFactor = 0;
    engine::Ref<engine::SpriteRenderer> strickerSprite;
    float movetoolArrowAnimation = 0;
    engine::Color coinOverlapColor{1, 0, 0, 1};
    engine::Color foulColor{0.5f, 0.5f, 0.5f, 1};
    engine::Color blackDotColor{0.5f, 0.5f, 0.5f, 1};
    engine::Color disableStrickerColor{0.5f, 0.5f, 0.5f, 1};
    engine::Color whiteColor{1, 1, 1, 1};
    float aimAngle = 0;
    float powerLength = 0;
    engine::Ref<engine::AudioSource> sfxStrickerDrag;
    engine::Ref<engine::AudioSource> sfxStrickerShoot;
    float sfxDragVolumeMultiplier = 0.8f;
    engine::Ref<engine::SpriteRenderer> strickerShadow;
    std::string strickerID = DEFAULT_STRICKERID;
    std::int32_t strickerLevel = DEFAULT_STRICKER_LEVEL;
    engine::SpritePtr defaultSprite;
    engine::Vector3 currentPosition;
    engine::Vector3 lastFramePosition;
    float currentXDirection = 0;
    float currentAimAngle = 0;
    float currentAngleDirection = 0;
    engine::Vector3 distance;
    CarromPlayer* player = nullptr;
    bool isGrabbed = false;
    float maxDistance = 7;

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override;

    // Set-up by the board.
    void loadSprite();
    void setPlayer(CarromPlayer* owner) { player = owner; }
    // Art and shadow at (size / 4096) / 19; the solver gets the radius. A size of 0 is refused (a
    // striker of radius 0 cannot be hit or placed): the size stays as it was.
    void ChangeStrikerSize(std::int32_t size, std::int32_t turnPlayer);
    void CreateDirectionArrow();

    // Decorations.
    void hideAllDecorations();
    void hideDirectionArrow();
    void showDirectionArrow(float angle, float scale, float length);
    void showMovetoolInAction();
    void hideMovetoolInAction();
    bool isMoveToolInAction() const;
    void showAimTool();
    void hideAimTool();
    bool isAimToolVisible() const;
    std::tuple<float, float, float> getAimParams() const { return {aimAngle, powerScale, powerLength}; }
    void SetDebugLabelText(const std::string&) {}

    // Looks.
    void hideStricker();
    void showStricker();
    engine::Color setStrickerAlpha(float alpha);
    void setAsOverlapped();
    void setAsFoul();
    void setAsNotOverlapped();

    // Sounds and motion.
    void StartDragSfx();
    void StopDragSfx();
    void SfxDragVolume(float velx, float maxVelx);
    void OnGrabbed() { isGrabbed = true; }
    void OnGrabRelease() { isGrabbed = false; }
    void OnStartedToMove();
    void OnStopedMove();
    void setMoveVeloicty(float vel, float maxVel);

    // Replay bookkeeping of the online match.
    void SetCurrentStrikerPosition(engine::Vector3 pos);
    void SetCurrentStrikerAimAngle(float angle);
    engine::Vector3 GetCurrentStrikerPosition() const { return currentPosition; }
    float GetCurrentStrikerXDirection() const { return currentXDirection; }
    float GetCurrentStrikerAngleDirection() const { return currentAngleDirection; }
    float GetAimAngle() const { return aimAngle; }

    // The share of the power range a power scale gives: with smin and smax the owner's strike power
    // range, min(smin + (scale - 1) × (smax - smin), smax) / smax. A zero maximum (the all-zero
    // default physics) gives 0 instead of dividing by it.
    static float PowerFraction(float scale, float smin, float smax);

    // The arrow dots made by CreateDirectionArrow (tests and the arrangement).
    const std::vector<engine::Ref<engine::GameObject>>& whiteDots() const { return whiteDots_; }
    const std::vector<engine::Ref<engine::GameObject>>& blackDots() const { return blackDots_; }

  private:
    Stricker(const Stricker&) = default;
    void arrangeDirectionArrowWhite(float p);
    void arrangeDirectionArrowBlack(float r);

    std::vector<engine::Ref<engine::GameObject>> whiteDots_;
    std::vector<engine::Ref<engine::GameObject>> blackDots_;
};
