// `StrikerUpgradeAnimation`: the upgrade popup's short upgrade animation, played as a timed
// routine on its object: the trigger "start" plays it, it raises its change point
// (`ChangeSprite`, the art turns into the new level's) and its end (`AnimationEnd`). A trigger
// set while the object is inactive plays when it becomes active. Hiding the object stops a play.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class PopupStrikerUpgrade;

class StrikerUpgradeAnimation : public engine::Component {
  public:
    // Seconds from the start to the change point and to the end.
    static constexpr double kChangeSpriteSeconds = 0.5;
    static constexpr double kEndSeconds = 1.2;

    PopupStrikerUpgrade* popupStrikerUpgrade = nullptr;

    // "start" plays the animation from its beginning; other triggers do nothing.
    void SetTrigger(const std::string& trigger);
    bool playing() const { return running_.running(); }

    // The animation's two events.
    void ChangeSprite();
    void AnimationEnd();

    void OnEnable() override;

  private:
    engine::Routine Play();
    engine::Coroutine running_;
    bool pending_ = false;
};
