/*
 * Runs the opening of one chest as a small state machine driven by a tap counter. A tap compares
 * the counter with the number of cards in the chest: up to that number it reveals a card, one past
 * it lays all cards out, and the next resets the view and starts the delayed hide. The rewards are
 * read from the chest record once and cached, so the caller has to set the record and the chest
 * type before the first tap. Revealed cards are collected in a list that the final layout walks
 * and the reset destroys. Hiding takes two timed steps, and the object is deactivated in the last
 * one.
 */
#include "economy/ChestRewardManager.h"

#include <exception>

#include "economy/ChestRewardCard.h"
#include "economy/EquipmentConfig.h"
#include "economy/EquipmentManager.h"
#include "economy/EquipmentStoreManager.h"
#include "economy/PuckCard.h"
#include "economy/StrickerCard.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/ParticleEmitter.h"
#include "lobby/PopupLayout.h"
#include "lobby/StarParticleController.h"

namespace {

// The chest's layers are stacked on one another.
constexpr engine::Vector2 kChestLayerSize{200, 200};

AudioController* Audio() { return AudioController::getInstance(); }

bool InLobby() { return engine::SceneManager::GetActiveSceneName() == "lobbyScene"; }

}  // namespace

ChestRewardManager& ChestRewardManager::Build(engine::GameObject& parent) {
    auto& root = PopupLayout::Rect("ChestRewardManager", parent, {0, 0}, {1080, 1920});
    auto& tapArea = root.AddComponent<engine::ui::Image>();
    tapArea.color.a = 0;
    auto& view = root.AddComponent<ChestRewardManager>();
    view.chestContainerTransform = &PopupLayout::Rect("ChestContainer", root, {0, -200}, {300, 300});
    view.chestAnimator = view.chestContainerTransform;
    view.chestBottomImage = PopupLayout::AddImage("Bottom", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.chestMidImage = PopupLayout::AddImage("Mid", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.chestTopOpenImage = PopupLayout::AddImage("TopOpen", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.chestTopCloseImage = PopupLayout::AddImage("TopClose", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.chestLockedImage = PopupLayout::AddImage("Locked", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.chestUnlockedImage = PopupLayout::AddImage("Unlocked", *view.chestContainerTransform, {0, 0}, kChestLayerSize);
    view.CardHolderTransform = &PopupLayout::Rect("CardHolder", root, {0, 0}, {1080, 1200});
    view.tapToOpenText = &PopupLayout::Rect("TapToOpen", root, {0, -600}, {600, 60}).AddComponent<engine::ui::Text>();
    view.cardCountBG = &PopupLayout::Rect("CardCountBG", root, {120, -100}, {60, 60});
    view.cardAmount =
        &PopupLayout::Rect("CardAmount", *view.cardCountBG, {0, 0}, {60, 60}).AddComponent<engine::ui::Text>();
    view.burstParticleSystem = &PopupLayout::Rect("Burst", root, {0, 0}, {10, 10}).AddComponent<ParticleEmitter>();
    view.allCardBurstParticleSystem =
        &PopupLayout::Rect("AllCardBurst", root, {0, 0}, {10, 10}).AddComponent<ParticleEmitter>();
    // The index serves both as the enum value and as the place in kNames, so the two must keep the
    // same order. The sprite names come from it too, such as "GOLD_mid".
    for (std::size_t i = 0; i < ChestType::kNames.size(); ++i) {
        ChestAsset asset;
        asset.chestType = static_cast<ChestTypeEnum>(i);
        const std::string name(ChestType::kNames[i]);
        asset.bottom = engine::Sprite::Create(name + "_bottom");
        asset.mid = engine::Sprite::Create(name + "_mid");
        asset.topOpen = engine::Sprite::Create(name + "_topOpen");
        asset.topClose = engine::Sprite::Create(name + "_topClose");
        view.chestSprites.push_back(asset);
    }
    // Three rows: three cards, three cards, and two centred below.
    view.RewardCardPositions = {{-250, 350}, {0, 350}, {250, 350},   {-250, 0}, {0, 0},      {250, 0},
                                {-125, 0},   {125, 0}, {-250, -350}, {0, -350}, {250, -350}, {-125, -350}};
    // Last, so it lies over the cards: a store card's own button must not take the view's taps.
    auto& tapTarget = PopupLayout::Rect("TapArea", root, {0, 0}, {1080, 1920});
    auto& tapImage = tapTarget.AddComponent<engine::ui::Image>();
    // The graphic is there to give the button an area to hit; zero alpha keeps it from covering
    // the cards.
    tapImage.color.a = 0;
    auto& tapButton = tapTarget.AddComponent<engine::ui::Button>();
    tapButton.targetGraphic = &tapImage;
    tapButton.onClick.AddListener([&view] { view.Tap(); });
    root.SetActive(false);
    return view;
}

void ChestRewardManager::Awake() {
    instance = this;
    if (auto* camera = engine::Camera::main(); camera && camera->aspect() > Globals::iPadRatio) {
        isIpad = true;
        // The shift is written into the list itself, so FinalChestShow reads positions already
        // lowered. The top row goes from 350 to 210.
        for (auto& position : RewardCardPositions) position.y -= 140;
    }
}

// Show moves the view to the origin, and Hide puts it back to the position kept here.
void ChestRewardManager::Start() { startingPos = gameObject().transform().position(); }

// The coin card counts even when the chest holds no coins, because the first tap always reveals
// it. With no gems and two equipment entries the result is 1 + 0 + 2 = 3. The const_cast is needed
// because Rewards may fill its cache on the way.
std::int32_t ChestRewardManager::CardCount() const {
    const auto& rewards = const_cast<ChestRewardManager*>(this)->Rewards();
    const bool gems = rewards.economy && rewards.economy->gems > 0;
    return 1 + (gems ? 1 : 0) + static_cast<std::int32_t>(rewards.equipment.size());
}

// Picks entries from RewardCardPositions so that a short row is centred. Up to four cards, and
// six, use the entries in order. Five cards use 0, 1, 2, 6 and 7, which puts the last two at x
// -125 and 125 under the full top row. Other counts skip entries 3 to 5 in the same way. With ten
// cards the last index is 12, one past the twelve entries Build lays down, and FinalChestShow has
// to handle that.
std::size_t ChestRewardManager::PositionIndex(std::size_t i, std::size_t n) {
    if (n < 5 || n == 6) return i;
    return i < 3 ? i : i + 3;
}

// Reads the rewards once per chest record and returns the cached copy until playerChest points to
// another one. Holding the record in rewardsOf_ also keeps its address from being reused by a
// later chest, which would make the comparison match wrongly. The returned reference stays valid,
// but its contents change when the next chest is read.
const CarromChestReward& ChestRewardManager::Rewards() {
    if (rewardsOf_ != playerChest) {
        // Set before the read, so a record that fails to parse is logged once and then counts as
        // having no rewards, instead of being parsed again on every call.
        rewardsOf_ = playerChest;
        rewards_ = {};
        try {
            if (playerChest)
                if (auto read = playerChest->getRewards<CarromChestReward>()) rewards_ = *read;
        } catch (const std::exception& error) {
            clog::error(error, "The opened chest's rewards do not read");
        }
    }
    return rewards_;
}

void ChestRewardManager::SetTrigger(const std::string& name) { chestAnimatorTrigger = name; }

// Gives the statistics tag, the chest type and the bucket number, such as "GOLD_3". The bucket is
// 0 when the record, its grant context or the payload is absent.
std::string ChestRewardManager::BucketTag() const {
    std::int32_t bucket = 0;
    if (playerChest && playerChest->grantContext && playerChest->grantContext->payload)
        bucket = playerChest->grantContext->payload->bucketId;
    return chestType + "_" + std::to_string(bucket);
}

// Puts the chest back in its place and dresses its layers in the art of chestType. A type that
// matches no asset leaves the former sprites in place, while the trigger, text and sound below
// still run.
void ChestRewardManager::UpdateChestTypeSprite() {
    if (chestContainerTransform) chestContainerTransform->transform().SetLocalPosition({0, -200, 0});
    for (const auto& asset : chestSprites) {
        if (ChestType::Name(asset.chestType) != chestType) continue;
        if (chestBottomImage) chestBottomImage->sprite = asset.bottom;
        if (chestMidImage) chestMidImage->sprite = asset.mid;
        if (chestTopOpenImage) chestTopOpenImage->sprite = asset.topOpen;
        if (chestTopCloseImage) chestTopCloseImage->sprite = asset.topClose;
        const engine::Color shown = asset.locked ? engine::Color::white() : engine::Color{1, 1, 1, 0};
        if (chestLockedImage) chestLockedImage->color = shown;
        if (chestUnlockedImage) chestUnlockedImage->color = shown;
        break;
    }
    if (chestAnimator) chestAnimator->SetActive(true);
    SetTrigger("reveal");
    // Tap calls this at the end of the first reveal, when the counter is 1, so the event comes
    // after the coin card has been made. A call from Reset finds the counter at 0 and does not
    // fire it.
    if (tapCount == 1) onChestOpen.Invoke();
    if (tapToOpenText) tapToOpenText->text = "Tap to Open";
    if (auto* audio = Audio()) audio->PlayChestAddedSFX();
}

void ChestRewardManager::UpdateView() { UpdateChestTypeSprite(); }

// Destroys the cards of this opening and rewinds the counter. The counter must be cleared before
// the sprite update, which would otherwise take a count of 1 for a first tap. The chest record is
// left alone, so the exit statistic sent later by HideRoutine can still name its bucket.
void ChestRewardManager::Reset() {
    for (auto& card : activeCards) engine::GameObject::Destroy(card.object);
    activeCards.clear();
    tapCount = 0;
    isAllCardShown = false;
    if (tapToOpenText) tapToOpenText->text.clear();
    UpdateChestTypeSprite();
}

void ChestRewardManager::Show() { gameObject().transform().SetPosition({0, 0, 0}); }

// Builds a hidden card of the given kind and appends it to activeCards. Just one of the three card
// pointers is set, matching the kind, and object points to that card's game object. The reference
// returned lies inside the vector, so it must not be kept past the next MakeCard or Reset.
ChestRewardManager::RewardCard& ChestRewardManager::MakeCard(RewardCard::Kind kind) {
    RewardCard card;
    card.kind = kind;
    engine::GameObject& holder = CardHolderTransform ? *CardHolderTransform : gameObject();
    const auto index = std::to_string(activeCards.size());
    if (kind == RewardCard::Kind::coins || kind == RewardCard::Kind::gems) {
        card.coinCard = &ChestRewardCard::Build(holder, "RewardCard" + index);
        card.object = &card.coinCard->gameObject();
    } else if (kind == RewardCard::Kind::striker) {
        card.strikerCard = &StrickerCard::Build(holder);
        card.object = &card.strikerCard->gameObject();
    } else {
        card.puckCard = &PuckCard::Build(holder);
        card.object = &card.puckCard->gameObject();
    }
    card.object->rectTransform()->SetSizeDelta({220, 300});
    // The starting pose of the reveal: below the centre, almost at zero scale and inactive.
    // ShowCardAnimated activates the card and moves it up to y 250 from here.
    card.object->transform().SetLocalPosition({0, -250, 0});
    card.object->transform().SetLocalScale({0.001f, 0.001f, 0.001f});
    card.object->SetActive(false);
    activeCards.push_back(card);
    RewardCard& made = activeCards.back();
    // The effects start switched on; the glow is faded after the reveal animation, and the rest is
    // switched off by FinalChestShow.
    SetCardParticles(made, true);
    if (made.coinCard) made.coinCard->SetBottomGlowVisibility(true);
    if (made.strikerCard) made.strikerCard->SetBottomGlowVisibility(true);
    if (made.puckCard) made.puckCard->SetBottomGlowVisibility(true);
    return made;
}

void ChestRewardManager::SetCardParticles(RewardCard& card, bool show) {
    if (card.coinCard) card.coinCard->SetAllParticlesVisibility(show);
    if (card.strikerCard) card.strikerCard->SetAllParticlesVisibility(show);
    if (card.puckCard) card.puckCard->SetAllParticlesVisibility(show);
}

// Plays the reveal in two steps: the card rises while growing to slightly under its target, then
// grows the rest of the way. For a target of 0.8 that is 0.7 after 0.35 s and 0.8 after another
// 0.15 s, when the bottom glow is told to go.
void ChestRewardManager::ShowCardAnimated(RewardCard& card) {
    // The callbacks run later, when another tap may have grown activeCards and moved its elements.
    // They therefore capture these copied pointers and not the card reference.
    engine::GameObject* object = card.object;
    ChestRewardCard* coinCard = card.coinCard;
    StrickerCard* strikerCard = card.strikerCard;
    PuckCard* puckCard = card.puckCard;
    object->SetActive(true);
    const float target = isIpad ? 0.6f : 0.8f;
    engine::Tween::LocalMove(object->transform(), {0, 250, 0}, 0.35f);
    engine::Tween::Scale(object->transform(), target - 0.1f, 0.35f)
        .SetEase(engine::Ease::InSine)
        .OnComplete([object, coinCard, strikerCard, puckCard, target] {
            engine::Tween::Scale(object->transform(), target, 0.15f).OnComplete([coinCard, strikerCard, puckCard] {
                if (coinCard) coinCard->SetBottomGlowVisibility(false);
                if (strikerCard) strikerCard->SetBottomGlowVisibility(false);
                if (puckCard) puckCard->SetBottomGlowVisibility(false);
            });
        });
}

// The count differs by card: the coins or gems granted for those two, but for equipment the
// fragments the player holds, not the ones in this reward.
void ChestRewardManager::SendRevealStat(std::int32_t count, const std::string& clazz, std::int32_t t) {
    Globals::sendStats(Counter::button, count, "collect", BucketTag(), clazz, std::to_string(t),
                       SceneName::equipment_reward);
}

// Handles one tap according to its number t and the card count n. With coins, gems and one
// equipment entry n is 3: taps 1 to 3 reveal cards, tap 4 lays them out and tap 5 leaves.
void ChestRewardManager::Tap() {
    const std::int32_t t = ++tapCount;
    const CarromChestReward& rewards = Rewards();
    const std::int32_t n = CardCount();
    const std::int32_t coins = rewards.economy ? rewards.economy->coins : 0;
    const std::int32_t gems = rewards.economy ? rewards.economy->gems : 0;
    if (t <= n) {
        if (tapToOpenText) tapToOpenText->text.clear();
        if (cardCountBG) cardCountBG->SetActive(true);
        if (cardAmount) cardAmount->text = std::to_string(n - t);
        if (t == 1) {
            RewardCard& card = MakeCard(RewardCard::Kind::coins);
            card.coinCard->SetCoinAmount("coins", coins);
            ShowCardAnimated(card);
            SetTrigger("open");
            if (auto* audio = Audio()) audio->PlayChestOpenSFX();
            if (starParticleController) starParticleController->ReInitiateStars(starPositionsAfterOpeningChest);
            SendRevealStat(coins, "coin", t);
        } else if (t == 2 && gems > 0) {
            RewardCard& card = MakeCard(RewardCard::Kind::gems);
            card.coinCard->SetCoinAmount("gems", gems);
            ShowCardAnimated(card);
            SetTrigger("reopen");
            if (burstParticleSystem) burstParticleSystem->Play();
            if (auto* audio = Audio()) audio->PlayChestOpenSFX();
            SendRevealStat(gems, "gem", t);
        } else {
            // Turns the tap number into an equipment index. With gems the first equipment card
            // comes on tap 3, giving 3 - 3 = 0; without gems it comes on tap 2, giving 2 - 3 + 1 =
            // 0. Tap 2 with gems was taken by the branch above, so the value cannot be negative
            // before the cast.
            const std::size_t entry = static_cast<std::size_t>(t - 3 + (gems <= 0 ? 1 : 0));
            SetTrigger("reopen");
            if (burstParticleSystem) burstParticleSystem->Play();
            const EquipmentRewardMeta reward =
                entry < rewards.equipment.size() ? rewards.equipment[entry] : EquipmentRewardMeta{};
            const std::string id = reward.equipmentId.value_or("");
            const auto& catalogue = EquipmentConfig::GetInstance();
            const bool striker = catalogue.GetStrikers().count(id) > 0;
            const bool puck = !striker && catalogue.GetPucks().count(id) > 0;
            // An id in neither catalogue gets no card, yet its tap has been counted. activeCards
            // can therefore be shorter than CardCount, which is why the final layout goes by the
            // list's own size.
            if (!striker && !puck) {
                if (auto* audio = Audio()) audio->PlayRewardShowSFX();
                UpdateChestTypeSprite();
                return;
            }
            RewardCard& card = MakeCard(striker ? RewardCard::Kind::striker : RewardCard::Kind::puck);
            card.equipmentId = id;
            card.fragments = reward.fragments;
            auto owned = TW::EquipmentManager::Get().GetPlayerEquipmentIfPresent(id);
            card.fragmentCount = owned ? owned->fragments : 0;
            // -1 marks equipment the player does not own, unless the store manager exists, whose
            // level then replaces this one. The level has to be settled before the fragment
            // maximum is looked up, since that depends on it.
            card.level = owned ? owned->level : -1;
            if (auto* store = EquipmentStoreManager::instance) card.level = store->GetEquipmentLevel(id);
            // Stays 0 when the store configuration is not there or does not list the item.
            card.maxFragmentCount = 0;
            if (auto config = ConfigManager::GetInstance(); config && config->equipmentStoreConfig)
                if (auto item = config->equipmentStoreConfig->equipment.find(id);
                    item != config->equipmentStoreConfig->equipment.end())
                    card.maxFragmentCount = item->second.GetMaxFragmentsForLevel(card.level);
            const Rarity rarity = catalogue.GetEquipmentRarity(id);
            card.rarity = static_cast<std::int32_t>(rarity);
            // Inside this branch the name striker means the card and hides the bool declared
            // above.
            if (StrickerCard* striker = card.strikerCard) {
                if (striker->FragmentAmountText)
                    striker->FragmentAmountText->text = "x " + std::to_string(reward.fragments);
                striker->strikerId = id;
                // at() finds the entry because this kind of card is made only after the id was
                // found among the strikers.
                striker->strikerMeta = catalogue.GetStrikers().at(id);
                striker->fragmentCount = card.fragmentCount;
                striker->maxFragmentCount = card.maxFragmentCount;
                striker->canEquip = true;
                striker->isEquipped = false;
                striker->isEquipStore = false;
                striker->rarity = rarity;
                striker->variant = Globals::GetEquipmentVariantV0();
                striker->level = card.level;
                striker->UpdateView();
            } else if (PuckCard* puckCard = card.puckCard) {
                puckCard->puckId = id;
                puckCard->puckMeta = catalogue.GetPucks().at(id);
                puckCard->fragmentCount = card.fragmentCount;
                puckCard->maxFragmentCount = card.maxFragmentCount;
                puckCard->canEquip = true;
                puckCard->isEquipped = false;
                puckCard->isEquipStore = false;
                puckCard->rarity = rarity;
                puckCard->UpdateView();
            }
            ShowCardAnimated(card);
            SendRevealStat(card.fragmentCount, id, t);
            if (auto* audio = Audio()) audio->PlayRewardShowSFX();
        }
        UpdateChestTypeSprite();
        return;
    }
    // Reached on the layout tap and on the exit tap, so a listener is called at both t = n + 1 and
    // t = n + 2.
    onAllCardsDone.Invoke();
    if (!isAllCardShown) {
        FinalChestShow();
        if (auto* audio = Audio()) audio->PlayAllRewardShowSFX();
    }
    // The layout tap has t equal to n + 1 and stops short of this; the tap after it closes the
    // view.
    if (t > n + 1) {
        SetTrigger("exit");
        if (starParticleController) starParticleController->ReInitiateStars(starPositionsBeforeOpeningChest);
        Reset();
        // Hide then waits another 0.1 s of its own, so the object goes inactive about 0.35 s after
        // the tap.
        StartCoroutine(HideAfter(0.25));
    }
}

void ChestRewardManager::FinalChestShow() {
    if (tapToOpenText) tapToOpenText->text = "Tap to Exit";
    const float scale = isIpad ? 0.6f : 0.8f;
    for (auto& card : activeCards) {
        // Sets the full scale directly, for a card whose reveal had not finished growing when the
        // layout tap came.
        card.object->transform().SetLocalScale({scale, scale, scale});
        SetCardParticles(card, false);
    }
    if (allCardBurstParticleSystem) allCardBurstParticleSystem->Play();
    const std::size_t n = activeCards.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = PositionIndex(i, n);
        // A layout with too few positions leaves the card where it is.
        if (index >= RewardCardPositions.size()) {
            clog::error("No card position " + std::to_string(index) + " for " + std::to_string(n) + " cards");
            continue;
        }
        engine::Vector2 at = RewardCardPositions[index];
        // Gives back half of the 140 that Awake took from the lower rows. The middle row ends at 0
        // - 140 + 70 = -70, while the top row stays at 210.
        if (isIpad && i >= 3) at.y += 70;
        engine::Tween::LocalMove(activeCards[i].object->transform(), {at.x, at.y, 0}, 0.35f);
    }
    isAllCardShown = true;
    if (cardCountBG) cardCountBG->SetActive(false);
}

engine::Routine ChestRewardManager::HideAfter(double seconds) {
    co_await engine::WaitForSeconds(seconds);
    Hide();
}

// Moves the view off the screen at once but leaves its object active, since HideRoutine still has
// work to do after its delay.
void ChestRewardManager::Hide() {
    onExit.Invoke();
    gameObject().transform().SetPosition(startingPos);
    if (auto* audio = Audio()) audio->PlayChestCloseSFX();
    if (InLobby()) {
        if (auto* hud = LobbyMainHUD::getInstance()) hud->UpdateView();
        // Raises the lobby music again, which ClientChestManager::TryOpen lowered to 0.2 when the
        // chest was opened.
        if (auto* audio = Audio()) audio->SetLobbyBgVolume(0.5f);
    }
    StartCoroutine(HideRoutine());
}

engine::Routine ChestRewardManager::HideRoutine() {
    co_await engine::WaitForSeconds(0.1);
    // The next UpdateChestTypeSprite switches the chest on again.
    if (chestAnimator) chestAnimator->SetActive(false);
    Globals::sendStats(Counter::button, 1, "back", BucketTag(), "", "", SceneName::equipment_reward);
    // Comes last, after the statistic has gone out; the next opening activates the object again
    // before it fills the view.
    gameObject().SetActive(false);
}
