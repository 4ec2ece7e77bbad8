/*
 * Shows one chest slot and turns taps on it into events, popups and stats. Build lays out the
 * widgets and ties the button to Click. Code outside sets playerChest and chestState and then
 * calls UpdateView, which draws the state and decides through timerIsRunning whether Update counts
 * down. When the countdown ends, Update raises onUnlocked but leaves chestState alone, so the slot
 * keeps its unlocking look until the state is set and UpdateView runs again.
 */
#include "economy/Chest.h"

#include <algorithm>
#include <limits>

#include "economy/ClientChestManager.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"

namespace {

struct Parts {
    std::int64_t hours, minutes, seconds;
};
// The parts of a duration, days dropped.
Parts PartsOf(std::int64_t ms) {
    // Negative time counts as zero and fractions of a second are cut off: 3,725,900 ms becomes
    // 3,725 s, which splits into 1 hour, 2 minutes and 5 seconds.
    const std::int64_t total = std::max<std::int64_t>(ms, 0) / 1000;
    return {(total / 3600) % 24, (total / 60) % 60, total % 60};
}

bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

// Clamps a 64-bit millisecond value to the 32-bit range for the stat calls. A bare cast would wrap
// for durations above 2,147,483,647 ms, a little under 25 days.
std::int32_t Count(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Chest& Chest::Build(engine::GameObject& parent, const std::string& name) {
    auto& root = PopupLayout::Rect(name, parent, {0, 0}, {180, 200});
    auto& background = root.AddComponent<engine::ui::Image>();
    auto& button = root.AddComponent<engine::ui::Button>();
    button.targetGraphic = &background;
    auto& chest = root.AddComponent<Chest>();
    // Click, UpdateView and Update work through these pointers. The background image serves twice,
    // as the button's target graphic and as the state art that SetStateSprites swaps.
    chest.button = &button;
    chest.chestBG = &background;
    chest.openedChestGlow = PopupLayout::AddImage("Glow", root, {0, 0}, {200, 220});
    chest.OpenedChestWhiteBorder = PopupLayout::AddImage("WhiteBorder", root, {0, 0}, {184, 204});
    chest.chestTypeImage = PopupLayout::AddImage("ChestArt", root, {0, 0}, {120, 120});
    chest.chestStatusImage = PopupLayout::AddImage("Status", root, {0, 0}, {180, 40});
    chest.Clock = PopupLayout::AddImage("Clock", root, {0, 0}, {30, 30});
    chest.timeText = PopupLayout::AddText("TimeText", root, {0, -70}, {160, 40});
    chest.OpenText = PopupLayout::AddText("OpenText", root, {0, -70}, {160, 40});
    chest.LockedText = PopupLayout::AddText("LockedText", root, {0, -70}, {160, 40});
    chest.arrowHolder = &PopupLayout::Rect("ArrowHolder", root, {0, 130}, {60, 60});
    chest.trainerChestFtueLockPanel = &PopupLayout::Rect("TrainerChestFtueLockPanel", root, {0, 0}, {180, 200});
    chest.trainerChestFtueLockPanel->SetActive(false);
    // Glow, border and clock start hidden; UpdateView turns the first two on for UNLOCKED and the
    // clock on for UNLOCKING.
    chest.openedChestGlow->SetEnabled(false);
    chest.OpenedChestWhiteBorder->SetEnabled(false);
    chest.Clock->gameObject().SetActive(false);
    // The listener captures the component by reference, which relies on button and chest sharing
    // one game object.
    button.onClick.AddListener([&chest] { chest.Click(); });
    return chest;
}

// Shows the two largest units from the first non-zero one down: 3,725,000 ms gives "1h:2m",
// 125,000 ms gives "2m:5s" and 9,000 ms gives "9s".
std::string Chest::DisplayTime(std::int64_t milliseconds) {
    const Parts p = PartsOf(milliseconds);
    if (p.hours != 0) return std::to_string(p.hours) + "h:" + std::to_string(p.minutes) + "m";
    if (p.minutes != 0) return std::to_string(p.minutes) + "m:" + std::to_string(p.seconds) + "s";
    return std::to_string(p.seconds) + "s";
}

// Keeps only the largest non-zero unit, rounded down, so 5,400,000 ms (an hour and a half) reads
// "1h".
std::string Chest::LockedDuration(std::int64_t milliseconds) {
    const Parts p = PartsOf(milliseconds);
    if (p.hours != 0) return std::to_string(p.hours) + "h";
    if (p.minutes != 0) return std::to_string(p.minutes) + "m";
    return std::to_string(p.seconds) + "s";
}

std::string Chest::StatsTag() const {
    std::string room;
    if (playerChest && playerChest->grantContext && playerChest->grantContext->payload) {
        const auto& payload = *playerChest->grantContext->payload;
        // The room lookup takes the bucket number plus one, as text: bucketId 0 asks for "1".
        // Without a grant payload or a known room the tag ends in the bare underscore.
        room = Globals::GetRoomName(payload.modeId.value_or(""), std::to_string(payload.bucketId + 1)).value_or("");
    }
    return chestType() + "_" + room;
}

// The index is 0 for closed, 1 for unlocking and 2 for unlocked. A list too short for it leaves
// the current sprite in place.
void Chest::SetStateSprites(std::size_t index) {
    if (chestBG && index < chestStateImageList.size()) chestBG->sprite = chestStateImageList[index];
    if (chestStatusImage && index < chestStatusSprite.size()) chestStatusImage->sprite = chestStatusSprite[index];
}

void Chest::UpdateView() {
    auto setText = [](engine::ui::Text* text, const std::string& value) {
        if (text) text->text = value;
    };
    switch (chestState) {
        case ChestState::UNLOCKED:
            setText(timeText, "");
            setText(LockedText, "");
            setText(OpenText, "Open");
            if (OpenText) OpenText->fontSize = 18;
            if (OpenedChestWhiteBorder) OpenedChestWhiteBorder->SetEnabled(true);
            if (openedChestGlow) openedChestGlow->SetEnabled(true);
            SetStateSprites(2);
            if (Clock) Clock->gameObject().SetActive(false);
            timerIsRunning = false;
            break;
        case ChestState::UNLOCKING:
            // The countdown text is not written here; Update fills timeText on its next run, now
            // that the flag is set.
            timerIsRunning = true;
            if (Clock) Clock->gameObject().SetActive(true);
            SetStateSprites(1);
            setText(LockedText, "");
            break;
        case ChestState::CLOSED:
            if (Clock) Clock->gameObject().SetActive(false);
            if (playerChest)
                setText(LockedText, "Unlock : " + LockedDuration(playerChest->bakeTime));
            else
                clog::error("No Chest State Found");
            SetStateSprites(0);
            timerIsRunning = false;
            break;
        default:
            clog::error("No Chest State Found");
            break;
    }
    // The type art does not depend on the state. A type name that FromName doesn't know keeps the
    // sprite already shown.
    if (auto type = ChestType::FromName(chestType())) {
        const auto index = static_cast<std::size_t>(*type);
        if (chestTypeImage && index < chestTypeImages.size()) chestTypeImage->sprite = chestTypeImages[index];
    }
    // Only a PROGRESSION chest has its arrow switched here, hidden while it unlocks and shown
    // otherwise; for other types the arrow stays as it was.
    if (arrowHolder && chestType() == ChestType::PROGRESSION)
        arrowHolder->SetActive(chestState != ChestState::UNLOCKING);
}

void Chest::Update() {
    if (!timerIsRunning || !playerChest) return;
    auto deadline = playerChest->getLocalChestUnlockTimeUTCMS();
    // An unlock the backend refused has no deadline; the lobby's next rebuild shows its state.
    if (!deadline) {
        if (timeText) timeText->text.clear();
        return;
    }
    // The remaining time is worked out afresh from the clock on each run instead of being counted
    // down, so slow or skipped frames cause no drift.
    const std::int64_t remaining = *deadline - engine::Time::UtcNowMilliseconds();
    if (remaining > 0) {
        if (timeText) timeText->text = DisplayTime(remaining);
        return;
    }
    // Cleared before the event so that onUnlocked fires once per countdown, and so that a listener
    // calling UpdateView can start the timer again without it being overwritten here.
    timerIsRunning = false;
    onUnlocked.Invoke();
}

void Chest::Click() {
    if (!canClick || !playerChest) return;
    // Id and tag are copied before any event or popup runs, so the stats sent later in the tap
    // still carry this id even if playerChest is replaced meanwhile.
    const std::string id = chestId();
    const std::string tag = StatsTag();
    const std::string genus = SceneNameText(SceneName::lobby_screen);
    switch (chestState) {
        case ChestState::UNLOCKED:
            // Sent before the network check, so a tap made offline is counted too, though it ends
            // at the ribbon and never raises onTryOpen.
            Globals::sendGenericStat("button", 0, "chest_tap", id, tag, "ready", genus);
            if (!Online()) {
                if (RibbonText::instance)
                    RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
                return;
            }
            onTryOpen.Invoke();
            Globals::sendStats(Counter::button, 0, "open", chestType(), "chest", id, SceneName::lobby_screen);
            Globals::sendStats(Counter::visit, 1, "equipment_reward", "", "", "", SceneName::none);
            break;
        case ChestState::UNLOCKING: {
            // Stays 0 when the record has no deadline, so the stat is still sent.
            std::int64_t remaining = 0;
            if (auto deadline = playerChest->getLocalChestUnlockTimeUTCMS())
                remaining = *deadline - engine::Time::UtcNowMilliseconds();
            Globals::sendGenericStat("button", Count(remaining), "chest_tap", id, tag, "unlocking", genus);
            if (ClientChestManager::instance) ClientChestManager::instance->OnChestClicked(id, chestTypeImage);
            break;
        }
        case ChestState::CLOSED:
            Globals::sendGenericStat("button", Count(playerChest->bakeTime), "chest_tap", id, tag, "locked", genus);
            // A closed chest is not unlocked from here: the tap passes the id and the art to
            // ClientChestManager, as it does for an unlocking chest.
            if (ClientChestManager::instance) ClientChestManager::instance->OnChestClicked(id, chestTypeImage);
            Globals::sendStats(Counter::button, Count(playerChest->bakeTime), "tap_to_open", chestType(), "chest", id,
                               SceneName::lobby_screen);
            break;
    }
}
