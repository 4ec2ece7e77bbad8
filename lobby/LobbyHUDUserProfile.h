// `LobbyHUDUserProfile`: the user panel of the lobby top bar (picture, name, level, experience bar),
// also the header of the profile page (`isInUserProfile`). The bar moves to a new experience over
// 2 s; a dummy level and bar stand in during the level-mode level-up sequence.
// Depends on engine/Component.h and engine/Sprite.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine
namespace engine::ui {
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine::ui

class LobbyHUDUserProfile : public engine::Component {
  public:
    engine::ui::Image* profilePic = nullptr;
    engine::ui::Text* xpLevelText = nullptr;
    // Carries a text below it; may be absent.
    engine::GameObject* deepeningDummyXpLevelGO = nullptr;
    // "Level: " and the level, outside the profile page; may be absent.
    engine::ui::Text* xpLevelTextForUserProfile = nullptr;
    bool isInUserProfile = false;
    // Interactable only on the profile page.
    engine::ui::Button* invisibleButton = nullptr;
    // May be absent.
    engine::RectTransform* starRect = nullptr;
    engine::ui::Text* xpText = nullptr;
    engine::ui::Text* userName = nullptr;
    engine::ui::Slider* xpBar = nullptr;
    // Carries a slider below it.
    engine::GameObject* deepeningDummyXpBarGO = nullptr;
    // Negative: none.
    std::int32_t avatarID = 0;
    std::string avatarURL;
    // Avatar id k >= 1 is entry k - 1; id 0 is entry 0 as well.
    std::vector<engine::SpritePtr> avatars;
    float elapsedPendingXPBarAnimation = 0;
    float pendingXPBarAnimationMaxTime = 2;
    std::int64_t xpValue = 0;
    std::int64_t xpMaxValue = 0;
    std::int64_t xpBarStartValue = 0;
    std::int64_t xpBarStopValue = 0;
    std::int32_t previousXpLevel = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    void UpdateView();
    void UpdateXPBar();
    void UpdateProfilePic();
    void SetAvatarID(std::int32_t id);
    void SetAvatarURL(const std::string& url);
    void SetUserDisplayName(const std::string& name);
    void SetUserXPLevel(std::int32_t xpLevel);
    void SetUserXP(std::int64_t value, std::int64_t maxValue, bool immediate);
    void SetUserPic(engine::SpritePtr sp2);
    void SetTempDataForOfflineDeepeningLevelUpShow(std::int32_t oldLevel, std::int64_t oldXp, std::int64_t newMaxXp);
    void ResetDummy();
};
