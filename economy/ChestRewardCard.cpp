/*
 * Builds a reward card from nested UI objects and fills it for one reward kind at a time. The
 * build step loads both the coin and the gem sprites, and the amount setter then picks between
 * them, so one layout serves both kinds. The glow has two switches, one on its holder and one on
 * the image inside, and it is seen when both are on.
 */
#include "economy/ChestRewardCard.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupLayout.h"

ChestRewardCard& ChestRewardCard::Build(engine::GameObject& parent, const std::string& name) {
    auto& root = PopupLayout::Rect(name, parent, {0, 0}, {220, 300});
    auto& card = root.AddComponent<ChestRewardCard>();
    card.cardBGImage = &root.AddComponent<engine::ui::Image>();
    card.uiShineBg = &PopupLayout::Rect("ShineBg", root, {0, 0}, {220, 300});
    card.itemImage = &PopupLayout::Rect("Item", root, {0, 0}, {100, 100}).AddComponent<engine::ui::Image>();
    card.uiShineIcon = &PopupLayout::Rect("ShineIcon", root, {0, 0}, {120, 120});
    auto& glowParent = PopupLayout::Rect("BottomGlowHolder", root, {0, 0}, {220, 60});
    card.bottomGlowImage =
        &PopupLayout::Rect("BottomGlow", glowParent, {0, 0}, {220, 60}).AddComponent<engine::ui::Image>();
    card.rewardAmount = &PopupLayout::Rect("Amount", root, {0, 0}, {200, 50}).AddComponent<engine::ui::Text>();
    card.coinSprite = engine::Sprite::Create("coin");
    card.gemSprite = engine::Sprite::Create("gem");
    card.coinBgSprite = engine::Sprite::Create("coin_bg");
    card.gemBgSprite = engine::Sprite::Create("gem_bg");
    return card;
}

void ChestRewardCard::SetCoinAmount(const std::string& rewardType, std::int64_t amount) {
    const bool coins = rewardType == "coins";
    if (itemImage) {
        itemImage->rectTransform().SetSizeDelta(coins ? engine::Vector2{100, 100} : engine::Vector2{150, 150});
        // Another reward type still gets the 150 size but keeps its former sprite and scale. Gems
        // end up at 150 * 1.5 = 225 units, coins at 100.
        if (coins || rewardType == "gems") {
            itemImage->sprite = coins ? coinSprite : gemSprite;
            itemImage->gameObject().transform().SetLocalScale(engine::Vector3::one() * (coins ? 1.0f : 1.5f));
        }
    }
    if (cardBGImage && (coins || rewardType == "gems")) cardBGImage->sprite = coins ? coinBgSprite : gemBgSprite;
    if (rewardAmount) rewardAmount->text = std::to_string(amount);
}

void ChestRewardCard::SetAllParticlesVisibility(bool show) {
    if (bottomGlowImage && bottomGlowImage->gameObject().parent())
        bottomGlowImage->gameObject().parent()->SetActive(show);
    if (uiShineBg) uiShineBg->SetActive(show);
    if (uiShineIcon) uiShineIcon->SetActive(show);
}

void ChestRewardCard::SetBottomGlowVisibility(bool show) {
    if (!bottomGlowImage) return;
    engine::GameObject& glow = bottomGlowImage->gameObject();
    // A fade left from an earlier hide would go on lowering the alpha of a glow that is being
    // shown again.
    engine::Tween::KillAll(*bottomGlowImage);
    if (show) {
        glow.SetActive(true);
        auto color = bottomGlowImage->color;
        // A finished fade leaves the alpha at 0, so activating the object alone would show
        // nothing.
        color.a = 1;
        bottomGlowImage->color = color;
        return;
    }
    engine::Tween::Fade(*bottomGlowImage, 0, 0.5f).OnComplete([&glow] { glow.SetActive(false); });
}
