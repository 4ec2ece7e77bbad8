/*
 * Shows a blocker object and leaves its release to a tween sequence, logging both ends.
 */
#include "lobby/UItouchBlocker.h"

#include <charconv>
#include <string>

#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "frame/clog.h"

namespace {

// to_chars writes the shortest text that reads back as the same float, so 0.1f gives "0.1". It
// adds no terminator, hence the end taken from result.ptr.
std::string SecondsText(float seconds) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return std::string(buffer, result.ptr);
}

}  // namespace

void UItouchBlocker::Start() { gameObject().SetActive(!disableOnStart); }

void UItouchBlocker::BlockTouchFor(float seconds) {
    clog::debug(">>>>> Blocked touch for " + SecondsText(seconds));
    blockUIForSeconds = seconds;
    if (auto* object = blocker.get()) object->SetActive(true);
    // A tween rather than a routine: the component's own object is usually the inactive one.
    engine::Ref<UItouchBlocker> self(this);
    // The captured reference is tested first, so a release that outlives the component does
    // nothing.
    engine::Sequence::Create().AppendInterval(seconds).AppendCallback([self] {
        if (self) self->UnblockUI();
    });
}

void UItouchBlocker::UnblockUI() {
    if (auto* object = blocker.get()) object->SetActive(false);
    clog::debug("<<<<< Un Blocked touch");
}
