/*
 * Keeps two bubbles, left and right, and works through one active pair of background and text
 * chosen by the side flag. ShowToolTip fills that pair, stores the callback, sets the countdown
 * and activates the object. Update runs the countdown down, and timing out, hiding by hand and
 * resetting end in the same Hide, which clears the message, deactivates the object and then runs
 * the stored callback.
 */
#include "lobby/Tooltip.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "frame/clog.h"

namespace {

// Characters, not bytes: the messages carry curly apostrophes.
std::size_t CharacterCount(const std::string& line) {
    // UTF-8 continuation bytes have the bit form 10xxxxxx and are skipped, so a curly apostrophe
    // of three bytes counts once.
    std::size_t count = 0;
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

void Bubble(engine::GameObject& root, engine::ui::Image*& background, engine::ui::Text*& text) {
    background = &engine::GameObject::CreateUI("Background", &root).AddComponent<engine::ui::Image>();
    background->raycastTarget = false;
    background->rectTransform().SetSizeDelta({Tooltip::kMinWidth, 90});
    text = &engine::GameObject::CreateUI("Text", &background->gameObject()).AddComponent<engine::ui::Text>();
    text->raycastTarget = false;
}

}  // namespace

Tooltip& Tooltip::Build(engine::GameObject& parent, bool left) {
    auto& object = engine::GameObject::CreateUI("Tooltip", &parent);
    auto& tooltip = object.AddComponent<Tooltip>();
    tooltip.leftTooltip = left;
    tooltip.leftRoot = &engine::GameObject::CreateUI("Left", &object);
    tooltip.rightRoot = &engine::GameObject::CreateUI("Right", &object);
    Bubble(*tooltip.leftRoot, tooltip.leftImageBg, tooltip.leftTooltipTxt);
    Bubble(*tooltip.rightRoot, tooltip.rightImageBg, tooltip.rightTooltipTxt);
    // Needs the side flag and both bubbles in place, since it copies their pointers and hides the
    // unused root.
    tooltip.ChoosePair();
    object.SetActive(false);
    return tooltip;
}

// With a one-line height of 90, "Hello\nworld!" has a longest line of 6, so 90 wide is raised to
// 220, and two lines give 2 * 90 * 0.65 = 117 high. An empty message counts as one line.
engine::Vector2 Tooltip::BubbleSize(const std::string& msg, float lineHeight) {
    std::size_t longest = 0;
    std::size_t lines = 0;
    for (std::size_t begin = 0;; ++lines) {
        const std::size_t end = msg.find('\n', begin);
        // On the last line end is npos, and the count npos - begin still covers the rest of the
        // text. After a trailing newline begin equals the size, which substr accepts and returns
        // as an empty line.
        longest = std::max(longest, CharacterCount(msg.substr(begin, end - begin)));
        if (end == std::string::npos) {
            ++lines;
            break;
        }
        begin = end + 1;
    }
    const float width = std::clamp(kWidthPerCharacter * static_cast<float>(longest), kMinWidth, kMaxWidth);
    const float height = lines > 1 ? static_cast<float>(lines) * lineHeight * kLineHeightFactor : lineHeight;
    return {width, height};
}

void Tooltip::Start() { ChoosePair(); }

void Tooltip::ChoosePair() {
    activeImageBg = leftTooltip ? leftImageBg : rightImageBg;
    activeTooltipTxt = leftTooltip ? leftTooltipTxt : rightTooltipTxt;
    if (leftRoot) leftRoot->SetActive(leftTooltip);
    if (rightRoot) rightRoot->SetActive(!leftTooltip);
}

void Tooltip::ShowToolTip(const std::string& msg, float seconds, CallBackDelegate_OnHideTooltip onHide,
                          bool isMidAlinged) {
    clog::log("Show Tooltip - " + msg);
    ChoosePair();
    message = msg;
    if (activeTooltipTxt) activeTooltipTxt->text = msg;
    if (activeImageBg) {
        auto& rect = activeImageBg->rectTransform();
        // Each side keeps its own cached height; a negative value means it has not been read yet.
        float& lineHeight = leftTooltip ? leftLineHeight_ : rightLineHeight_;
        // The laid-out height, so that one multi-line message does not enlarge the next.
        if (lineHeight < 0) lineHeight = rect.sizeDelta().y;
        rect.SetSizeDelta(BubbleSize(msg, lineHeight));
        if (isMidAlinged) rect.SetPivot({0.5f, 0.5f});
    }
    // A message shown over another one replaces its callback without running it.
    onHideCallback = std::move(onHide);
    duration = seconds;
    initialDuration = seconds;
    gameObject().SetActive(true);
}

void Tooltip::Update() {
    duration -= engine::Time::deltaTime();
    if (duration < 0) Hide();
}

void Tooltip::HideToolTip() { Hide(); }

void Tooltip::ResetTooltip() {
    // Must come before Hide, which would otherwise run the callback.
    onHideCallback = nullptr;
    duration = 0;
    Hide();
}

bool Tooltip::IsTooltipActive() const { return gameObject().activeSelf(); }

void Tooltip::Hide() {
    message.clear();
    // Hidden first: the callback may show the next message, which must stay.
    gameObject().SetActive(false);
    // Runs a copy, because the callback may call ShowToolTip and so assign onHideCallback while it
    // is still executing.
    auto callback = onHideCallback;
    if (callback) callback();
}
