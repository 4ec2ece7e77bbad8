/*
 * Builds the shop page and fills it with one section per pack type and one card per pack, then
 * keeps the tabs and the scroll position in step. Awake publishes the instance and hooks it into
 * IAPControlManager::shopView; Start asks the purchase manager for its packs, and each pack
 * arriving through the hook becomes a card. Once the packs are in, OnInstantiationEnd works out
 * where each section ends, which OnScrollValueChange needs to follow the scrolling. A tab press
 * goes the other way: it sets currentTab, and Focus scrolls to that section.
 */
#include "economy/ShopUiManager.h"

#include <algorithm>
#include <charconv>

#include "economy/IAPControlManager.h"
#include "economy/PopupGameScenePurchase.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"

namespace {

using Tab = ShopUiManager::SHOP_SELECTED_TAB;

constexpr float kSpacerHeight = 20;
// The step between the centres of neighbouring columns: three columns stand at x = -320, 0 and
// 320.
constexpr float kCardWidth = 320;

// The place of a pack type's section on the page: the tab's number, unknown types last.
int Rank(const std::string& packType) {
    if (packType == "gems") return 0;
    if (packType == "coins") return 1;
    if (packType == "voicePack") return 2;
    return 3;
}

// A null child, or one without a RectTransform, counts as 0, so the height sums can add up
// whatever they find.
float HeightOf(const engine::Transform* child) {
    const auto* rect = child ? child->gameObject().rectTransform() : nullptr;
    return rect ? rect->rect().height : 0;
}

// Reads the leading digits only: "500 coins" gives 500. Text that doesn't start with a number, or
// a number too large for 64 bits, leaves the 0 set here.
std::int64_t ParseAmount(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The anchors are fractions of the parent, and a zero size delta makes the object fill exactly the
// area between them.
engine::GameObject& Rect(const char* name, engine::GameObject& parent, engine::Vector2 min, engine::Vector2 max) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchors(min, max);
    object.rectTransform()->SetSizeDelta({0, 0});
    return object;
}

// Stretched across its parent's top edge, height tall.
void TopRow(engine::RectTransform& rect, float height) {
    rect.SetAnchors({0, 1}, {1, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetSizeDelta({0, height});
}

}  // namespace

// Needs viewHolder to be set and does nothing without it. It creates new objects on each run, so
// it is meant to run once per shop. The templates it leaves in the shop's fields have to exist
// before the first pack arrives, because InstantiateCoinPackPrefab drops packs without them.
void ShopUiManager::LayOut(ShopUiManager& shop) {
    if (!shop.viewHolder) return;
    auto& page = *shop.viewHolder;
    auto& header = Rect("ShopHeader", page, {0, 0.75f}, {1, 0.85f});
    shop.shopHeaderRect = header.rectTransform();
    // The press is a member function pointer, so one lambda builds every tab button; the handler
    // tests the Ref before calling it.
    auto tab = [&](const char* name, float x, void (ShopUiManager::*press)()) {
        auto& object = engine::GameObject::CreateUI(name, &header);
        object.rectTransform()->SetAnchoredPosition({x, 0});
        object.rectTransform()->SetSizeDelta({300, 110});
        auto& button = object.AddComponent<engine::ui::Button>();
        button.targetGraphic = &object.AddComponent<engine::ui::Image>();
        PopupLayout::AddText("Label", object, {0, 0})->text = name;
        engine::Ref<ShopUiManager> self(&shop);
        button.onClick.AddListener([self, press] {
            if (self) (self.get()->*press)();
        });
        return &object;
    };
    shop.gemTabButton = tab("Gems", -170, &ShopUiManager::OnGemTabPressed);
    shop.coinTabButton = tab("Coins", 170, &ShopUiManager::OnCoinTabPressed);
    shop.activeTabSprite = engine::Sprite::Create("activeTab");
    shop.disableTabSprite = engine::Sprite::Create("disableTab");

    auto& dark = Rect("ShopDarkBg", page, {0, 0.1f}, {1, 0.75f});
    dark.AddComponent<engine::ui::Image>().raycastTarget = false;
    shop.shopDarkBgRect = dark.rectTransform();
    auto& holder = Rect("ShopItemHolder", page, {0, 0.12f}, {1, 0.74f});
    shop.shopItemHolderRect = holder.rectTransform();
    auto& scrollObject = Rect("Scroll", holder, {0, 0}, {1, 1});
    auto& scroll = scrollObject.AddComponent<engine::ui::ScrollView>();
    scroll.horizontal = false;
    scroll.viewport = scrollObject.rectTransform();
    auto& content = engine::GameObject::CreateUI("CoinRoot", &scrollObject);
    TopRow(*content.rectTransform(), kSpacerHeight);
    scroll.content = content.rectTransform();
    // The spacer has to stay the first child: PlaceSections numbers the sections from 1, and Focus
    // counts it among the heights above its target.
    auto& spacer = engine::GameObject::CreateUI("TopSpacer", &content);
    TopRow(*spacer.rectTransform(), kSpacerHeight);
    shop.scroll = &scroll;
    shop.coinRoot = &content;
    engine::Ref<ShopUiManager> self(&shop);
    scroll.onValueChanged.AddListener([self](engine::Vector2) {
        if (self) self->OnScrollValueChange();
    });

    auto* killswitch = PopupLayout::AddText("KillswitchText", page, {0, 0});
    killswitch->text = "The shop is closed for now. Please come back later.";
    shop.killswitchText = &killswitch->gameObject();
    shop.killswitchText->SetActive(false);

    // The parent is inactive, so the templates below it are never seen; the copies get another
    // parent and are switched on one by one.
    auto& templates = engine::GameObject::CreateUI("Templates", &page);
    templates.SetActive(false);
    auto& section = engine::GameObject::CreateUI("ShopItemType", &templates);
    TopRow(*section.rectTransform(), ShopItemType::kRowHeight + ShopItemType::kHeaderHeight);
    auto& type = section.AddComponent<ShopItemType>();
    type.rectTransform = section.rectTransform();
    auto& headerRow = engine::GameObject::CreateUI("Header", &section);
    TopRow(*headerRow.rectTransform(), ShopItemType::kHeaderHeight);
    auto& headerView = headerRow.AddComponent<ShopItemHeader>();
    headerView.itemTxt = PopupLayout::AddText("Text", headerRow, {0, 0});
    headerView.shine = &engine::GameObject::CreateUI("Shine", &headerRow);
    headerView.shine->SetActive(false);
    type.header = &headerView;
    auto& root = engine::GameObject::CreateUI("Root", &section);
    root.rectTransform()->SetAnchors({0, 1}, {1, 1});
    root.rectTransform()->SetPivot({0.5f, 1});
    root.rectTransform()->SetAnchoredPosition({0, -ShopItemType::kHeaderHeight});
    type.root = &root;
    shop.shopItemTypePrefab = &section;
    shop.commonCoinPackPrefab = &CommonCoinPack::Build("CommonCoinPack", &templates).gameObject();
    shop.ResponsiveUI();
}

// The hooks capture nothing and go through instance, so they reach whichever shop woke last and do
// nothing when there is none.
void ShopUiManager::Awake() {
    instance = this;
    ResponsiveUI();
    IAPControlManager::shopView.instantiateCoinPackPrefab = [](const ShopDisplayItem& item) {
        if (instance) instance->InstantiateCoinPackPrefab(item);
    };
    IAPControlManager::shopView.onInstantiationEnd = [] {
        if (instance) instance->OnInstantiationEnd();
    };
    IAPControlManager::shopView.resetSpinner = [] {
        if (instance) instance->resetSpinner();
    };
}

// Changes the layout only for an aspect above iPadRatio; otherwise the anchors from LayOut stay.
// The values are absolute, so calling it from both LayOut and Awake gives the same result as
// calling it once, and rects not yet built are passed over.
void ShopUiManager::ResponsiveUI() {
    auto* camera = engine::Camera::main();
    if (!camera || camera->aspect() <= Globals::iPadRatio) return;
    if (shopHeaderRect) shopHeaderRect->SetAnchors({0, 0.72f}, {1, 0.87f});
    if (shopDarkBgRect) shopDarkBgRect->SetAnchors({0, 0.05f}, {1, 0.72f});
    if (shopItemHolderRect) shopItemHolderRect->SetAnchors({0, 0.1f}, {1, 0.7f});
}

void ShopUiManager::Start() {
    currentTab = Tab::COIN_TAB;
    auto reply = Globals::getCarromPlayerLoadResponse();
    // A missing reply counts as an open shop; only a reply with a nonzero shopStatus shows the
    // closed text, and then no packs are asked for.
    if (reply && reply->shopStatus != 0) {
        if (coinRoot) coinRoot->SetActive(false);
        if (killswitchText) killswitchText->SetActive(true);
        return;
    }
    if (coinRoot) coinRoot->SetActive(true);
    if (killswitchText) killswitchText->SetActive(false);
    auto* purchases = IAPControlManager::GetInstance();
    // isViewSet is true once a card exists, which keeps a page already filled from being asked for
    // again.
    if (!isViewSet && purchases && IAPControlManager::IsIAPInitialized()) purchases->UpdateView();
}

void ShopUiManager::OnDestroy() {
    focusTween_.Kill();
    allPackId.clear();
    InstantiatedCoinPackList.clear();
    // If a newer shop has taken over instance, the hooks now serve that one and must be left
    // alone.
    if (instance != this) return;
    instance = nullptr;
    IAPControlManager::shopView = {};
}

std::string ShopUiManager::SectionTitle(const std::string& packType) {
    if (packType == "coins") return "Coin Packs";
    if (packType == "gems") return "Gem Packs";
    if (packType == "voicePack") return "Voice Packs";
    return "";
}

ShopItemType* ShopUiManager::SectionOf(const std::string& packType) const {
    for (const auto& [type, section] : allShopItemTypes)
        if (type == packType) return section;
    return nullptr;
}

// The caller has checked that the section template and coinRoot exist. The section is registered
// before PlaceSections runs, as that places only what is in allShopItemTypes.
ShopItemType& ShopUiManager::CreateSection(const std::string& packType) {
    auto& object = engine::GameObject::Instantiate(*shopItemTypePrefab, coinRoot);
    // Named by type and product id, so that a path finds a section and a card.
    object.SetName(packType);
    object.SetActive(true);
    auto* section = object.GetComponent<ShopItemType>();
    const std::string title = SectionTitle(packType);
    if (title.empty()) clog::error("Unkonwn shop packType!");
    if (section->header) section->header->SetHeadterText(title);
    allShopItemTypes.emplace_back(packType, section);
    PlaceSections();
    return *section;
}

// Sorts a copy, so allShopItemTypes keeps its order of creation. The sort is stable because
// unknown types share one rank and should stay in the order they came.
std::vector<ShopItemType*> ShopUiManager::SectionsInPageOrder() const {
    std::vector<std::pair<std::string, ShopItemType*>> ordered = allShopItemTypes;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return Rank(a.first) < Rank(b.first); });
    std::vector<ShopItemType*> sections;
    for (const auto& entry : ordered) sections.push_back(entry.second);
    return sections;
}

// The spacer, then each section below the one before it; the content as tall as all of them.
void ShopUiManager::PlaceSections() {
    if (!coinRoot) return;
    float y = kSpacerHeight;
    // Sibling 0 is the spacer. The sibling order matters beyond drawing, since Focus finds a
    // section by its child index. With two sections 350 high, they land at y = -20 and -370, and
    // the content becomes 720 high.
    int index = 1;
    for (auto* section : SectionsInPageOrder()) {
        section->gameObject().SetSiblingIndex(index++);
        auto* rect = section->gameObject().rectTransform();
        rect->SetAnchoredPosition({0, -y});
        y += rect->rect().height;
    }
    coinRoot->rectTransform()->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, y);
}

void ShopUiManager::InstantiateCoinPackPrefab(const ShopDisplayItem& item) {
    // Voice packs are shown only with specialType 1. The test comes before the id is recorded, so
    // a skipped pack does not block a later one with the same id.
    if (item.packType == "voicePack" && item.specialType != 1) return;
    // A pack id gets at most one card, so a repeated delivery of the same list adds nothing.
    if (std::find(allPackId.begin(), allPackId.end(), item.packId) != allPackId.end()) return;
    allPackId.push_back(item.packId);
    if (!shopItemTypePrefab || !commonCoinPackPrefab || !coinRoot) return;

    ShopItemType* section = SectionOf(item.packType);
    if (!section) section = &CreateSection(item.packType);
    if (SectionTitle(item.packType).empty()) {
        clog::error("Unkonwn shop packType!");
        return;
    }
    // Read before OnPackAdd raises the count, so it is the zero-based index of the new card.
    const std::int32_t slot = section->packCount;
    section->OnPackAdd();

    auto& object = engine::GameObject::Instantiate(*commonCoinPackPrefab, section->root);
    object.SetName(item.packId);
    object.SetActive(true);
    const std::int32_t columns = std::max(section->columnCount, 1);
    // Centres the row on the section's middle. With three columns, slot 5 gives column 2 - 1 = 1
    // and row 1, so the card stands at x = 320, y = -260.
    const float column = static_cast<float>(slot % columns) - static_cast<float>(columns - 1) / 2;
    object.rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
    object.rectTransform()->SetPivot({0.5f, 1});
    object.rectTransform()->SetAnchoredPosition(
        {column * kCardWidth, -static_cast<float>(slot / columns) * ShopItemType::kRowHeight});
    auto* card = object.GetComponent<CommonCoinPack>();
    InstantiatedCoinPackList.push_back(card);
    card->PackID = item.packId;
    card->LocalPrice = item.localPrice;
    card->PackName = item.itemName;
    card->CoinAmount = ParseAmount(item.itemAmount);
    card->CoinImageName = item.imageName;
    card->SetPackProperties(item.packType, item.specialType);
    isViewSet = true;
    // OnPackAdd may have made this section taller, which moves every section below it and the end
    // of the content.
    PlaceSections();
}

// Adds up all children of the content, the spacer included; without a scroll view or content it is
// 0.
float ShopUiManager::GetTotalHeight() const {
    float total = 0;
    const engine::Transform* content = scroll ? scroll->content.get() : nullptr;
    if (!content) return 0;
    for (int i = 0; i < content->childCount(); ++i) total += HeightOf(content->GetChild(i));
    return total;
}

void ShopUiManager::OnInstantiationEnd() {
    const float total = GetTotalHeight();
    focusTransitionPoints.clear();
    if (total <= 0) return;
    float sum = 0;
    for (auto* section : SectionsInPageOrder()) {
        // height is 0 until a section has its first full row; until then the size it got from the
        // template is used.
        sum += section->height > 0 ? section->height : HeightOf(&section->gameObject().transform());
        focusTransitionPoints.push_back(1 - sum / total);
    }
}

void ShopUiManager::resetSpinner() {
    for (auto* card : InstantiatedCoinPackList)
        if (card && card->spinRef) card->spinRef->stopSpinner();
}

// currentTab is set first because Focus and OnTabSelect both read it.
void ShopUiManager::OnGemTabPressed() {
    currentTab = Tab::GEM_TAB;
    Focus();
}

void ShopUiManager::OnCoinTabPressed() {
    currentTab = Tab::COIN_TAB;
    Focus();
}

void ShopUiManager::OnVoiceTabPressed() {
    currentTab = Tab::VOICE_PACK_TAB;
    Focus();
}

void ShopUiManager::Focus() {
    OnTabSelect();
    if (!scroll) return;
    // 1 is the top of the page, which is right for the gems and also the fallback when there is no
    // height to divide by.
    float target = 1;
    if (currentTab != Tab::GEM_TAB && scroll->content) {
        const engine::Transform& content = *scroll->content.get();
        // The tab number is also the index of the last child above the target, because the spacer
        // shifts the sections by one. For coins, numbered 1, that is the spacer and the gems: with
        // 20, 350 and 350 the target is 1 - 370/720 = 0.49.
        const int last = static_cast<int>(currentTab);
        float before = 0;
        float total = 0;
        for (int i = 0; i < content.childCount(); ++i) {
            const float h = HeightOf(content.GetChild(i));
            total += h;
            if (i <= last) before += h;
        }
        if (total > 0) target = 1 - before / total;
    }
    // Ends a focus still under way, so that two tweens never pull the page to different places.
    focusTween_.Kill();
    engine::Ref<engine::ui::ScrollView> view(scroll);
    focusTween_ = engine::Tween::Value(
        scroll->verticalNormalizedPosition(), target, kFocusSeconds,
        [view](float value) {
            if (view) view->SetVerticalNormalizedPosition(value);
        },
        scroll);
}

void ShopUiManager::OnScrollValueChange() {
    // A focus tween passes over the sections before its target; the tab stays the one pressed.
    if (!scroll || focusTransitionPoints.empty() || focusTween_.IsActive()) return;
    const float p = scroll->verticalNormalizedPosition();
    const int lastIndex = static_cast<int>(focusTransitionPoints.size()) - 1;
    // The clamp keeps the index inside the points when the page has fewer sections than there are
    // tabs.
    int t = std::clamp(static_cast<int>(currentTab), 0, lastIndex);
    const Tab before = currentTab;
    // Scrolled past the end of the current section: the next one is current; back above the end of
    // the one before: that one is.
    if (p < focusTransitionPoints[t] && t < lastIndex && t < static_cast<int>(Tab::VOICE_PACK_TAB)) {
        currentTab = static_cast<Tab>(t + 1);
    } else if (t >= 1 && p > focusTransitionPoints[t - 1]) {
        currentTab = static_cast<Tab>(t - 1);
    }
    if (currentTab != before) OnTabSelect();
}

// Only gems and coins have a look here; with the voice tab current, both buttons keep the one they
// had.
void ShopUiManager::OnTabSelect() {
    auto look = [](engine::GameObject* button, bool active, const engine::SpritePtr& sprite) {
        if (!button) return;
        const float scale = active ? 1.0f : 0.85f;
        button->transform().SetLocalScale({scale, scale, scale});
        if (auto* image = button->GetComponent<engine::ui::Image>()) image->sprite = sprite;
    };
    if (currentTab == Tab::GEM_TAB) {
        look(gemTabButton, true, activeTabSprite);
        look(coinTabButton, false, disableTabSprite);
    } else if (currentTab == Tab::COIN_TAB) {
        look(coinTabButton, true, activeTabSprite);
        look(gemTabButton, false, disableTabSprite);
    }
}
