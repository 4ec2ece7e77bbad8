// `ShopUiManager`: the lobby's shop page (static `instance` through GetInstance, null outside the
// lobby): one section per pack type ("Coin Packs", "Gem Packs", "Voice Packs"; voice packs only
// counted in days), pack cards built from the purchase side's display items, tab buttons that
// scroll to a section and follow the scroll, and the kill switch (`shopStatus` not 0) that shows
// only its text. The scroll content holds a top spacer, then the sections in tab order (gems,
// coins, voice packs, then any other type), so a tab's section starts where the children before
// it end. `ShopUiManager::LayOut` lays the page out in its holder.
// Depends on economy/CommonCoinPack.h, economy/ShopItemType.h, economy/CarromPurchaseGameData.h
// and engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "economy/CarromPurchaseGameData.h"
#include "economy/CommonCoinPack.h"
#include "economy/ShopItemType.h"
#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine
namespace engine::ui {
class ScrollView;
}

class ShopUiManager : public engine::Component {
  public:
    enum class SHOP_SELECTED_TAB : std::int32_t { GEM_TAB = 0, COIN_TAB = 1, VOICE_PACK_TAB = 2 };

    static constexpr float kFocusSeconds = 0.3f;

    static inline ShopUiManager* instance = nullptr;
    static ShopUiManager* GetInstance() { return instance; }

    engine::GameObject* viewHolder = nullptr;
    engine::GameObject* coinRoot = nullptr;
    engine::GameObject* killswitchText = nullptr;
    engine::RectTransform* shopHeaderRect = nullptr;
    engine::RectTransform* shopDarkBgRect = nullptr;
    engine::RectTransform* shopItemHolderRect = nullptr;
    engine::ui::ScrollView* scroll = nullptr;
    engine::GameObject* shopItemTypePrefab = nullptr;
    engine::GameObject* commonCoinPackPrefab = nullptr;
    engine::GameObject* coinTabButton = nullptr;
    engine::GameObject* gemTabButton = nullptr;
    engine::SpritePtr activeTabSprite;
    engine::SpritePtr disableTabSprite;
    SHOP_SELECTED_TAB currentTab = SHOP_SELECTED_TAB::COIN_TAB;
    // One section per pack type, in creation order.
    std::vector<std::pair<std::string, ShopItemType*>> allShopItemTypes;
    // One scroll position per section, in the page's order.
    std::vector<float> focusTransitionPoints;
    bool isViewSet = false;
    std::vector<CommonCoinPack*> InstantiatedCoinPackList;
    std::vector<std::string> allPackId;

    // Lays out the page in shop.viewHolder: header with the tab buttons, dark background, the item
    // holder with the scroll ("Scroll", its content "CoinRoot"), the kill-switch text and the
    // section and card templates under a hidden "Templates".
    static void LayOut(ShopUiManager& shop);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void InstantiateCoinPackPrefab(const ShopDisplayItem& item);
    void OnInstantiationEnd();
    // The heights of the scroll content's children, summed.
    float GetTotalHeight() const;
    void resetSpinner();

    void OnGemTabPressed();
    void OnCoinTabPressed();
    void OnVoiceTabPressed();
    void Focus();
    void OnScrollValueChange();
    void OnTabSelect();
    void ResponsiveUI();

    // The section of a pack type; null before its first card.
    ShopItemType* SectionOf(const std::string& packType) const;
    // The header of a section of packType; "" for a type the shop does not know.
    static std::string SectionTitle(const std::string& packType);

  private:
    ShopItemType& CreateSection(const std::string& packType);
    void PlaceSections();
    std::vector<ShopItemType*> SectionsInPageOrder() const;
    engine::Tween focusTween_;
};
