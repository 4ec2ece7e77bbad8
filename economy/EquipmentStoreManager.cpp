/*
 * Runs the store page on which the player browses strikers and pucks and equips or unlocks them.
 * Opening a tab hides the other tab's cards, builds or refreshes its own from the configuration,
 * the catalogue and the player record, and then orders them by the flags just set. A puck press
 * unlocks through EquipmentManager and equips through UpdatePreference, which sends the whole
 * preference and stores the game response that comes back. Cards stay in strikerMap and puckMap
 * between visits, and Hide clears activeTab so that the next visit refreshes them.
 */
#include "economy/EquipmentStoreManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "economy/CarromPlayerEquipment.h"
#include "economy/EquipmentConfig.h"
#include "economy/EquipmentManager.h"
#include "economy/EquipmentStore.h"
#include "economy/PuckCard.h"
#include "economy/StrickerCard.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/ConfigManager.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/IndexChanger.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PopupLayout.h"
#include "platform/json/JsonRecord.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/StatsSink.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

constexpr float kScrollResetSeconds = 0.1f;

void SetShown(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// The result points into the loaded catalogue, which a newer configuration may replace. Use it at
// once and do not keep it across a co_await. Null means no catalogue is loaded or it lacks the id.
const TW::Equipment* CatalogueItem(const std::string& id) {
    const auto& config = ConfigManager::GetInstance();
    if (!config || !config->equipmentStoreConfig) return nullptr;
    const auto& items = config->equipmentStoreConfig->equipment;
    auto item = items.find(id);
    return item == items.end() ? nullptr : &item->second;
}

// The item's varientList admits the experiment value (no list admits every value).
bool Admitted(const std::string& id, std::int32_t variant) {
    auto list = EquipmentConfig::GetInstance().GetEquipmentVarientList(id);
    return !list || std::find(list->begin(), list->end(), variant) != list->end();
}

void SetIndex(engine::ui::Image* image, int index) {
    if (!image) return;
    if (auto* changer = image->gameObject().GetComponent<IndexChanger>()) changer->setIndex(index);
}

// Equippable first, then upgradable, then lower rarity; the rest keep the order of their ids.
template <class Card>
void Order(const std::map<std::string, Card*>& cards) {
    std::vector<Card*> order;
    // An entry can hold null, because the card builders add the key to the map before they know
    // whether a card can be made.
    for (const auto& [id, card] : cards)
        if (card) order.push_back(card);
    // The flags are negated because false sorts before true: an equippable card gives false in the
    // first place and so leads. The sort has to be stable, since the map supplies the cards in id
    // order and ties must keep it.
    std::stable_sort(order.begin(), order.end(), [](const Card* a, const Card* b) {
        return std::make_tuple(!a->canEquip, !a->isUpgradable, static_cast<int>(a->rarity)) <
               std::make_tuple(!b->canEquip, !b->isUpgradable, static_cast<int>(b->rarity));
    });
    // Index 4, for example, is column 1 of row 1 and lands at x 0, y -560.
    for (std::size_t i = 0; i < order.size(); ++i) {
        engine::GameObject& object = order[i]->gameObject();
        object.transform().SetSiblingIndex(static_cast<int>(i));
        // Three cards a row, from the top of the scroll's content.
        const auto column = static_cast<float>(i % 3);
        const auto row = static_cast<float>(i / 3);
        object.rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
        object.rectTransform()->SetAnchoredPosition({-260 + 260 * column, -200 - 360 * row});
    }
}

// The image returned is the one whose sprite SelectTabLooks swaps. The IndexChanger is added here
// because SetIndex looks it up on the image's object and does nothing without one.
engine::ui::Image& TabButton(const char* name, engine::GameObject& parent, float x, const char* label,
                             std::function<void()> press) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
    object.rectTransform()->SetAnchoredPosition({x, -60});
    object.rectTransform()->SetSizeDelta({300, 90});
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &image;
    button.onClick.AddListener(std::move(press));
    object.AddComponent<IndexChanger>();
    PopupLayout::AddText("Label", object, {0, 0})->text = label;
    return image;
}

}  // namespace

// Needs viewHolder set beforehand, since everything is created under it. The widgets
// SelectTabLooks, ScrollToTop and the card builders use are stored on the store as they are made.
void EquipmentStoreManager::LayOut(EquipmentStoreManager& store) {
    engine::GameObject* page = store.viewHolder;
    if (!page) throw std::logic_error("the equipment store is laid out inside its viewHolder");
    auto& holder = engine::GameObject::CreateUI("StoreHolder", page);
    holder.rectTransform()->SetAnchors({0, 0}, {1, 1});
    holder.rectTransform()->SetSizeDelta({0, 0});
    store.StoreHolder = &holder;
    // The button callbacks capture this Ref and test it before use, so a press that comes after
    // the store is gone does nothing.
    engine::Ref<EquipmentStoreManager> self(&store);
    auto& tabs = engine::GameObject::CreateUI("Tabs", &holder);
    tabs.rectTransform()->SetAnchors({0, 1}, {1, 1});
    tabs.rectTransform()->SetSizeDelta({0, 120});
    store.strickerButtonImage = &TabButton("StrikerTabButton", tabs, -160, "STRIKERS", [self] {
        if (self) self->ShowStrikers();
    });
    store.puckButtonImage = &TabButton("PuckTabButton", tabs, 160, "PUCKS", [self] {
        if (self) self->ShowPucks();
    });
    auto& back = engine::GameObject::CreateUI("BackButton", &tabs);
    back.rectTransform()->SetAnchoredPosition({-440, -60});
    back.rectTransform()->SetSizeDelta({100, 90});
    auto& backButton = back.AddComponent<engine::ui::Button>();
    backButton.targetGraphic = &back.AddComponent<engine::ui::Image>();
    backButton.onClick.AddListener([self] {
        if (self) self->Hide();
    });
    store.selectedButtonSprite = engine::Sprite::Create("storeTabSelected");
    store.nonSelectedButtonSprite = engine::Sprite::Create("storeTabNotSelected");

    auto& scroll = engine::GameObject::CreateUI("EquipmentStoreScrollReact", &holder);
    scroll.rectTransform()->SetAnchors({0, 0}, {1, 1});
    scroll.rectTransform()->SetSizeDelta({0, -300});
    auto& view = scroll.AddComponent<engine::ui::ScrollView>();
    view.horizontal = false;
    // The content hangs from the top edge with its pivot there, which is why Order counts card
    // positions downwards from zero. The height is fixed and does not follow the number of cards:
    // Order puts the sixth row at y -2000 and a seventh at -2360.
    auto& cards = engine::GameObject::CreateUI("Cards", &scroll);
    cards.rectTransform()->SetAnchors({0, 1}, {1, 1});
    cards.rectTransform()->SetPivot({0.5f, 1});
    cards.rectTransform()->SetSizeDelta({0, 2400});
    view.content = cards.rectTransform();
    store.EquipmentStoreScrollReact = &view;
    store.scrollRect = &view;
    store.parent = &cards;
}

// A card factory assigned before this point is kept; the standard Build functions fill in just for
// those left empty.
void EquipmentStoreManager::Awake() {
    instance = this;
    if (!strikerCardPrefab)
        strikerCardPrefab = [](engine::GameObject& at) -> StrickerCard& { return StrickerCard::Build(at); };
    if (!puckCardPrefab) puckCardPrefab = [](engine::GameObject& at) -> PuckCard& { return PuckCard::Build(at); };
}

void EquipmentStoreManager::Start() {
    auto* navigation = LobbyBottomHUD::getInstance();
    // An existing listener means the store is already subscribed; a second one would run each
    // visit twice.
    if (!navigation || visitListener_) return;
    engine::Ref<EquipmentStoreManager> self(this);
    // A visit goes through ShowStrikers, so the store opens on the striker tab whichever tab was
    // showing when it was closed.
    visitListener_ = navigation->onEquipmentStoreVisit.AddListener([self] {
        if (!self) return;
        self->Show();
        self->ShowStrikers();
    });
}

void EquipmentStoreManager::OnDestroy() {
    if (auto* navigation = LobbyBottomHUD::getInstance(); navigation && visitListener_)
        navigation->onEquipmentStoreVisit.RemoveListener(visitListener_);
    // Another store may have taken over the instance in its own Awake; that one must stay
    // registered.
    if (instance == this) instance = nullptr;
}

// ---- Tabs -----------------------------------------------------------------------------------------

void EquipmentStoreManager::SelectTabLooks(bool strikerTab) {
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
    if (EquipmentStoreScrollReact) EquipmentStoreScrollReact->SetNormalizedPosition({0.5f, 1});
    // The tab being left gets index 1 and the chosen one index 3.
    SetIndex(strikerTab ? puckButtonImage : strickerButtonImage, 1);
    SetIndex(strikerTab ? strickerButtonImage : puckButtonImage, 3);
    // Just the other tab's cards are hidden here. The chosen tab's cards are turned on again one
    // by one in BuildStrikerCard or BuildPuckCard.
    if (strikerTab)
        for (auto& [id, card] : puckMap) SetShown(&card->gameObject(), false);
    else
        for (auto& [id, card] : strikerMap) SetShown(&card->gameObject(), false);
    if (strickerButtonImage) strickerButtonImage->sprite = strikerTab ? selectedButtonSprite : nonSelectedButtonSprite;
    if (puckButtonImage) puckButtonImage->sprite = strikerTab ? nonSelectedButtonSprite : selectedButtonSprite;
}

void EquipmentStoreManager::ShowStrikers() {
    // Pressing the tab that is already open does nothing: no click sound, no rebuild and no stats
    // row.
    if (activeTab == EquipmentStoreTab::STRIKER) return;
    activeTab = EquipmentStoreTab::STRIKER;
    SelectTabLooks(true);
    // The list is fetched on the first opening and reused afterwards, while the card flags are
    // worked out again on each one.
    if (!strikers) strikers = EquipmentConfig::GetInstance().GetStrikers();
    for (const auto& [id, meta] : *strikers)
        if (!id.empty()) BuildStrikerCard(id, meta);
    // Has to follow the building loop, which sets the canEquip, isUpgradable and rarity values
    // that the order is based on.
    OrderStrikerCards();
    if (gameObject().activeInHierarchy()) StartCoroutine(ScrollToTop());
    const std::int32_t count = GetPlayerEquiableStrikerNumber();
    const std::string equipped = EquippedStrikerId();
    Globals::sendStats(Counter::button, count, "striker", equipped, "", "", SceneName::equipment_store);
    Globals::sendStats(Counter::visit, count, "equipment_store", equipped, "striker", "", SceneName::none);
}

void EquipmentStoreManager::ShowPucks() {
    // Works as ShowStrikers does, with the puck list and puckMap. Setting activeTab before the
    // rest makes a repeated press return here.
    if (activeTab == EquipmentStoreTab::PUCK) return;
    activeTab = EquipmentStoreTab::PUCK;
    SelectTabLooks(false);
    if (!pucks) pucks = EquipmentConfig::GetInstance().GetPucks();
    for (const auto& [id, meta] : *pucks)
        if (!id.empty()) BuildPuckCard(id, meta);
    OrderPuckCards();
    if (gameObject().activeInHierarchy()) StartCoroutine(ScrollToTop());
    const std::int32_t count = GetPlayerEquiablePuckNumber();
    Globals::sendStats(Counter::button, count, "puck", EquippedPuckId(), "", "", SceneName::equipment_store);
    Globals::sendStats(Counter::visit, count, "equipment_store", EquippedStrikerId(), "puck", "", SceneName::none);
}

// SelectTabLooks has already scrolled to the top, but before the cards were built and ordered.
// This repeats it 0.1 seconds later, and checks scrollRect after the wait because it may be unset.
engine::Routine EquipmentStoreManager::ScrollToTop() {
    co_await engine::WaitForSeconds(kScrollResetSeconds);
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1);
}

// Turns on StoreHolder alone. LayOut places it inside viewHolder, which Hide also turns off, so
// viewHolder must be active again for the store to be seen.
void EquipmentStoreManager::Show() { SetShown(StoreHolder, true); }

void EquipmentStoreManager::Hide() {
    SetShown(viewHolder, false);
    onExit.Invoke();
    SetShown(StoreHolder, false);
    // The tab's name is taken for the stats row before activeTab is cleared. The clearing matters:
    // with the old value left in place, ShowStrikers would return early on the next visit and
    // leave stale cards.
    std::string tab;
    if (activeTab) tab = *activeTab == EquipmentStoreTab::STRIKER ? "STRIKER" : "PUCK";
    activeTab.reset();
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->OnBackToHome(true);
    Globals::sendStats(Counter::button, 1, "back", "", "", tab, SceneName::equipment_store);
}

// ---- Cards ----------------------------------------------------------------------------------------

void EquipmentStoreManager::BuildStrikerCard(const std::string& id, const StrikerMeta& meta) {
    const std::int32_t variant = Globals::GetEquipmentVariantV0();
    if (!Admitted(id, variant)) return;
    // A reference into the map, so assigning the new card below also records it. Later calls find
    // that card and refresh it instead of building another or adding a second listener.
    StrickerCard*& card = strikerMap[id];
    if (!card) {
        if (!parent || !strikerCardPrefab) return;
        card = &strikerCardPrefab(*parent);
        // A name per item, so that a script can press one card.
        card->gameObject().SetName("StrickerCard_" + id);
        engine::Ref<StrickerCard> pressed(card);
        card->onClick.AddListener([pressed] {
            if (pressed) pressed->Select(false);
        });
    }
    card->gameObject().SetActive(true);
    // From here on everything is set again on each call, because the player's level, fragments and
    // equipped striker may have changed since the card was made.
    card->rarity = EquipmentConfig::GetInstance().GetEquipmentRarity(id);
    card->variant = variant;
    if (card->selectButton) card->selectButton->SetEnabled(true);
    card->strikerId = id;
    card->canEquip = TW::EquipmentManager::Get().canEquip(id);
    card->isUpgradable = IsUpgradable(id);
    card->isEquipped = id == EquippedStrikerId();
    card->isEquipStore = true;
    card->SetStrikerProperties(GetPlayerEquipment(id), CatalogueItem(id), meta);
}

void EquipmentStoreManager::BuildPuckCard(const std::string& id, const PuckMeta& meta) {
    const std::int32_t variant = Globals::GetEquipmentVariantV0();
    if (!Admitted(id, variant)) return;
    PuckCard*& card = puckMap[id];
    if (!card) {
        if (!parent || !puckCardPrefab) return;
        card = &puckCardPrefab(*parent);
        card->gameObject().SetName("PuckCard_" + id);
        engine::Ref<EquipmentStoreManager> self(this);
        engine::Ref<PuckCard> pressed(card);
        // The listener is added once, when the card is made, and reads the id from the card when
        // pressed. The task's result is dropped, as TryUpgradePuck logs its own failures.
        card->onTryUpgrade.AddListener([self, pressed] {
            if (self && pressed) (void)self->TryUpgradePuck(pressed);
        });
    }
    card->gameObject().SetActive(true);
    card->puckMeta = meta;
    card->puckId = id;
    const TW::Equipment* item = CatalogueItem(id);
    const auto entry = GetPlayerEquipment(id);
    // Without an entry the level stays at -1, for which GetMaxFragmentsForLevel gives the
    // fragments needed to own the puck. With levels costing 10, 20 and 40, level -1 gives 10,
    // level 0 gives 20 and level 2, the top, gives -1.
    std::int32_t level = TW::EquipmentManager::UNAVAILABLE_EQUIPMENT_LEVEL;
    card->fragmentCount = 0;
    if (entry && item) {
        card->fragmentCount = entry->fragments;
        level = entry->level;
    }
    card->maxFragmentCount = item ? item->GetMaxFragmentsForLevel(level) : 0;
    card->canEquip = TW::EquipmentManager::Get().canEquip(id);
    card->isUpgradable = IsUpgradable(id);
    // A press either equips an owned puck or unlocks one with enough fragments, so a puck that
    // allows neither gets a disabled button.
    if (card->selectButton) card->selectButton->SetEnabled(card->isUpgradable || card->canEquip);
    card->isEquipped = id == EquippedPuckId();
    card->isEquipStore = true;
    card->rarity = EquipmentConfig::GetInstance().GetEquipmentRarity(id);
    card->UpdateView();
}

// Clears the mark on all striker cards, so a caller marks the newly equipped one afterwards.
void EquipmentStoreManager::UnselectStrikerCards() {
    for (auto& [id, card] : strikerMap) {
        card->isEquipped = false;
        SetShown(card->selector, false);
    }
}

// Puck cards are redrawn in full through UpdateView, where the striker cards just have their
// selector hidden.
void EquipmentStoreManager::UnselectPuckCards() {
    for (auto& [id, card] : puckMap) {
        card->isEquipped = false;
        card->UpdateView();
    }
}

void EquipmentStoreManager::OrderStrikerCards() { Order(strikerMap); }
void EquipmentStoreManager::OrderPuckCards() { Order(puckMap); }

// A puck card's press: equip an owned puck, or unlock one and equip it. The card ignores further
// presses until the flow ends; each would otherwise start a flow of its own and unlock twice.
engine::Task<> EquipmentStoreManager::TryUpgradePuck(engine::Ref<PuckCard> card) {
    if (!card || card->callOut) co_return;
    if (card->canEquip && card->isEquipped) co_return;
    // The store and the card can both be destroyed while a call is out, so both are held as Refs
    // and tested after each wait. The id is copied for the same reason.
    engine::Ref<EquipmentStoreManager> self(this);
    const std::string id = card->puckId;
    // Set before the first wait, so that a second press during the call returns at the top.
    card->callOut = true;
    auto profile = Globals::getCarromPlayerProfile();
    const std::string current = profile && profile->preference ? profile->preference->puckID.value_or("") : "";
    try {
        if (card->canEquip) {
            Globals::sendGenericStat("button", 1, "equip", id, current, "puck", "equipment_card_popup");
            auto equip = UpdatePuckID(id);
            co_await equip;
            if (card && self) {
                // The order matters: UnselectPuckCards clears the mark on this card too, so it is
                // set afterwards.
                UnselectPuckCards();
                card->isEquipped = true;
                OrderPuckCards();
                card->UpdateView();
            }
        } else {
            Globals::sendGenericStat("button", 0, "upgrade", id, current, "puck", "equipment_card_popup");
            // Tells an unlock that never called back from one that called back with a null reply;
            // the reply pointer is null in both cases.
            bool answered = false;
            std::shared_ptr<TW::PlayerLoadResponse> reply;
            // The callback writes to locals of this coroutine by reference, so the unlock must be
            // awaited before they go out of scope.
            auto unlock = TW::EquipmentManager::Get().UpgradeEquipment(id, [&answered, &reply](auto r) {
                answered = true;
                reply = std::move(r);
            });
            co_await unlock;
            // A refused unlock never calls back: the card stays as it was.
            if (answered) {
                if (!reply) throw std::runtime_error("the unlock of " + id + " came back empty");
                auto equip = UpdatePuckID(id);
                co_await equip;
                if (card && self) {
                    UnselectPuckCards();
                    // The card was built before the unlock, so its flags are brought up to date
                    // here. IsUpgradable reads the new player record and now compares the
                    // fragments with the next level's need.
                    card->canEquip = true;
                    card->isEquipped = true;
                    card->isUpgradable = IsUpgradable(id);
                    OrderPuckCards();
                    card->UpdateView();
                }
            }
        }
    } catch (const engine::OperationCanceledException&) {
    } catch (const std::exception& error) {
        clog::error(error, " Exception");
    }
    // Reached after success, a refused unlock, a cancellation and a logged error alike, so the
    // card takes presses again.
    if (card) card->callOut = false;
}

// ---- Preference -------------------------------------------------------------------------------

engine::Task<> EquipmentStoreManager::UpdatePreference(std::function<void(PlayerPreference&)> modifications,
                                                       std::function<void()> onSuccess,
                                                       std::function<void(const std::exception&)> onFailure) {
    // An error is kept here and handled after the try block: onFailure sees it first, then it is
    // thrown on to the awaiting caller. An exception from onSuccess takes the same path, and one
    // thrown by onFailure itself replaces the original.
    std::exception_ptr failure;
    try {
        auto profile = Globals::getCarromPlayerProfile();
        if (!profile || !profile->preference) throw std::runtime_error("no player preference is loaded");
        // The loaded preference is changed in place before the call, because the payload is made
        // from it. Undoing the change after an error is left to onFailure.
        if (modifications) modifications(*profile->preference);
        auto manager = TW::TWSDK::GetUserMgr();
        if (!manager) throw std::runtime_error("no user manager");
        platform::json::Json payload = platform::json::Json::object();
        payload["preference"] = platform::json::toJson(*profile->preference);
        auto call = manager->callGameMethod("preferenceUpdate", std::move(payload));
        auto reply = co_await call;
        std::shared_ptr<CarromPlayerLoadResponse> game =
            reply ? reply->getResponseData<CarromPlayerLoadResponse>() : nullptr;
        if (!game) throw std::runtime_error("preferenceUpdate came back empty");
        // Stored before onSuccess runs, so that onSuccess works on the new response.
        Globals::setCarromPlayerLoadResponse(std::move(game));
        if (onSuccess) onSuccess();
    } catch (const engine::OperationCanceledException&) {
        // A cancellation goes straight to the caller without running onFailure.
        throw;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            if (onFailure) onFailure(error);
        }
        std::rethrow_exception(failure);
    }
}

namespace {

// The current profile's preference, when there is one.
void OnPreference(const std::function<void(PlayerPreference&)>& change) {
    // The profile is looked up at the moment of the call, not captured earlier, since a reply may
    // have replaced it in the meantime. Without a profile or preference the change is dropped.
    auto profile = Globals::getCarromPlayerProfile();
    if (profile && profile->preference) change(*profile->preference);
}

}  // namespace

engine::Task<> EquipmentStoreManager::UpdateStrikerID(std::string strikerID) {
    // Applied twice: to the loaded preference before it is sent, and again to whichever preference
    // is current once the reply is stored.
    auto set = [strikerID](PlayerPreference& preference) { preference.strikerID = strikerID; };
    auto update = UpdatePreference(
        set, [set] { OnPreference(set); }, nullptr);
    co_await update;
}

engine::Task<> EquipmentStoreManager::UpdatePuckID(std::string puckID) {
    auto profile = Globals::getCarromPlayerProfile();
    // Read before UpdatePreference overwrites it. If puck A is equipped and the switch to B fails,
    // the failure handler puts A back, or no value if there was none, and the error still reaches
    // the caller.
    std::optional<std::string> previous = profile && profile->preference ? profile->preference->puckID : std::nullopt;
    Globals::sendStats(Counter::button, 1, "equip", puckID, previous.value_or(""), "puck", SceneName::equipment_store);
    auto set = [puckID](PlayerPreference& preference) { preference.puckID = puckID; };
    auto update = UpdatePreference(
        set, [set] { OnPreference(set); },
        [previous](const std::exception&) {
            OnPreference([&](PlayerPreference& preference) { preference.puckID = previous; });
        });
    co_await update;
}

engine::Task<> EquipmentStoreManager::UpgradeEquipment(
    std::string equipmentId, std::function<void(std::shared_ptr<TW::PlayerLoadResponse>)> onEquipmentUpgrade) {
    // Used for a missing entry and for a failed call; in neither case is the callback run or an
    // exception thrown.
    auto report = [](const std::string& breadcrumb) {
        TW::StatsSink::Send({"TWSDK.error", 1, "EquipmentStoreManager.UpgradeEquipment", "", "", "", "", false, ""});
        TW::CrashReportUtils::sendCrashLogs(TW::CrashReportAction::Equipment, breadcrumb);
    };
    if (!GetPlayerEquipment(equipmentId)) {
        report("unable to upgrade equipment with equipmentId : " + equipmentId);
        co_return;
    }
    std::string failure;
    try {
        auto manager = TW::TWSDK::GetUserMgr();
        if (!manager) throw std::runtime_error("no user manager");
        auto call = manager->callGameMethod("upgradeStriker", platform::json::Json{{"strikerId", equipmentId}});
        auto reply = co_await call;
        if (reply && reply->playerData && !reply->playerData->is_null()) {
            // The new record goes in first, so that the queries the callback makes see the
            // upgraded level.
            manager->setPlayerData(*reply->playerData);
            if (onEquipmentUpgrade) onEquipmentUpgrade(reply);
        }
    } catch (const engine::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
        // An empty string stands for success below, so an error without a message needs some text
        // to be reported.
        if (failure.empty()) failure = "unknown failure";
    }
    if (!failure.empty()) report(failure);
}

// ---- Queries ----------------------------------------------------------------------------------

std::optional<TW::PlayerEquipment> EquipmentStoreManager::GetPlayerEquipment(const std::string& id) const {
    return TW::EquipmentManager::Get().GetPlayerEquipmentIfPresent(id);
}

std::int32_t EquipmentStoreManager::GetEquipmentLevel(const std::string& id) const {
    auto entry = GetPlayerEquipment(id);
    return entry ? entry->level : TW::EquipmentManager::UNAVAILABLE_EQUIPMENT_LEVEL;
}

bool EquipmentStoreManager::IsUpgradable(const std::string& id) const {
    auto entry = GetPlayerEquipment(id);
    const TW::Equipment* item = CatalogueItem(id);
    if (!entry || !item) return false;
    // Signed 64-bit, so that count - 1 is -1 for an item without levels instead of wrapping to a
    // huge number.
    const auto count = static_cast<std::int64_t>(item->levels.size());
    const std::int64_t level = entry->level;
    if (level >= count - 1) return false;
    // Not owned leads to level 0. With levels costing 10, 20 and 40, level -1 with 12 fragments
    // passes, level 0 with 12 does not, and level 2 has already returned false. The check after
    // this one covers a level below -1 on an item without levels.
    const std::int64_t next = level < 0 ? 0 : level + 1;
    if (next >= count) return false;
    return entry->fragments >= item->levels[static_cast<std::size_t>(next)].fragmentsForUpgrade;
}

bool EquipmentStoreManager::IsMaxLevel(const std::string& id) const {
    auto entry = GetPlayerEquipment(id);
    // With three levels, level 2 is the top. A level beyond the last gives false here, and
    // IsUpgradable gives false for it too.
    const TW::Equipment* item = CatalogueItem(id);
    return entry && item &&
           static_cast<std::int64_t>(item->levels.size()) == static_cast<std::int64_t>(entry->level) + 1;
}

std::optional<EquipmentUpgradeCost> EquipmentStoreManager::GetUpgradeCost(const std::string& id) const {
    auto entry = GetPlayerEquipment(id);
    // An owned item is required, and the cost is looked up among the strikers alone, so an id
    // missing from that list has none.
    if (!entry || entry->level == TW::EquipmentManager::UNAVAILABLE_EQUIPMENT_LEVEL || !CatalogueItem(id))
        return std::nullopt;
    auto metas = EquipmentConfig::GetInstance().GetStrikers();
    auto meta = metas.find(id);
    if (meta == metas.end() || !meta->second.upgradeCost) return std::nullopt;
    return *meta->second.upgradeCost;
}

std::int32_t EquipmentStoreManager::GetPlayerEquiableStrikerNumber() const {
    std::int32_t count = 0;
    // canEquip gives a bool, which adds 1 for an owned striker and 0 otherwise.
    for (const auto& [id, meta] : EquipmentConfig::GetInstance().GetStrikers())
        count += TW::EquipmentManager::Get().canEquip(id);
    return count;
}

std::int32_t EquipmentStoreManager::GetPlayerEquiablePuckNumber() const {
    std::int32_t count = 0;
    for (const auto& [id, meta] : EquipmentConfig::GetInstance().GetPucks())
        count += TW::EquipmentManager::Get().canEquip(id);
    return count;
}

std::string EquipmentStoreManager::EquippedStrikerId() const {
    auto chosen = Globals::getEquipedStrickerID();
    // The saved choice counts while the player's own strikers include it; otherwise the default is
    // used. An empty result matches no card built by ShowStrikers, which skips empty ids.
    if (chosen && CarromPlayerEquipment::GetPlayerStrickers().count(*chosen)) return *chosen;
    return EquipmentConfig::GetInstance().GetDefaultStrickerID().strikerId.value_or("");
}

std::string EquipmentStoreManager::EquippedPuckId() const {
    auto chosen = Globals::getEquipedPuckID();
    // The same fallback as for strikers, checked against the player's pucks.
    if (chosen && CarromPlayerEquipment::GetPlayerPucks().count(*chosen)) return *chosen;
    return EquipmentConfig::GetInstance().GetDefaultPuckID().puckId.value_or("");
}

// Turns the offsets of the lower and upper corners from their anchors into a size and a pivot
// position. With min (10, 20), max (-30, -40) and a centred pivot, the size is (-40, -60) and the
// position (-10, -10).
void EquipmentStoreManager::SetOffsets(engine::GameObject* object, engine::Vector2 min, engine::Vector2 max) {
    if (!object) return;
    auto* rect = object->rectTransform();
    if (!rect) return;
    const engine::Vector2 size{max.x - min.x, max.y - min.y};
    const engine::Vector2 pivot = rect->pivot();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition({min.x + size.x * pivot.x, min.y + size.y * pivot.y});
}
