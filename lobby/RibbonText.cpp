/*
 * Runs a banner from one countdown. ShowRibbon and Graphiti store their texts and length and hand
 * over to Show, which turns the banner on; Update then takes off the frame time, sets the fade
 * again and hides the banner once time runs out. Both calls write the same duration and second
 * line, so the later one replaces the earlier. ShowCoin adds a picture to the message already up.
 * The streak text grows on a tween of its own, beside the countdown.
 */
#include "lobby/RibbonText.h"

#include <exception>

#include "economy/EquipmentConfig.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "frame/clog.h"
#include "sdk/TWSDK.h"

namespace {

// Like the helpers below, it skips a null part, so a ribbon laid out without some of its widgets
// still works.
void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetActive(engine::Component* component, bool active) {
    if (component) component->gameObject().SetActive(active);
}

void Enable(engine::Component* component, bool enabled) {
    if (component) component->SetEnabled(enabled);
}

void SetText(engine::ui::Text* widget, const std::string& text) {
    if (widget) widget->text = text;
}

engine::ui::Text& AddText(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    auto& text = object.AddComponent<engine::ui::Text>();
    // The banner lies over the scene, so its texts must not catch touches meant for what is
    // beneath.
    text.raycastTarget = false;
    return text;
}

}  // namespace

RibbonText& RibbonText::Build(engine::GameObject* parent) {
    auto& object = engine::GameObject::CreateUI("RibbonText", parent);
    auto& ribbon = object.AddComponent<RibbonText>();
    auto& banner = engine::GameObject::CreateUI("Banner", &object);
    banner.rectTransform()->SetSizeDelta({1080, 220});
    ribbon.banner = &banner;
    ribbon.activeImageBg = &banner.AddComponent<engine::ui::Image>();
    ribbon.activeImageBg->raycastTarget = false;
    ribbon.whiteLine = &engine::GameObject::CreateUI("WhiteLine", &banner);
    ribbon.activeTooltipTxt = &AddText("Text", banner, {0, 30});
    ribbon.secondryTooltipTxt = &AddText("SecondaryText", banner, {0, -50});
    ribbon.GraphitiText = &AddText("GraphitiText", banner, {0, 0});
    ribbon.ScoreText = &AddText("ScoreText", banner, {0, 0});
    ribbon.coinImageBG = &engine::GameObject::CreateUI("CoinImageBG", &banner);
    ribbon.coinImageBG->rectTransform()->SetAnchoredPosition({-380, 0});
    ribbon.coinGlow = &engine::GameObject::CreateUI("CoinGlow", ribbon.coinImageBG).AddComponent<engine::ui::Image>();
    ribbon.coinImage = &engine::GameObject::CreateUI("CoinImage", ribbon.coinImageBG).AddComponent<engine::ui::Image>();
    for (auto* image : {ribbon.coinGlow, ribbon.coinImage}) image->raycastTarget = false;
    ribbon.coinImageBG->SetActive(false);
    banner.SetActive(false);
    return ribbon;
}

void RibbonText::Start() {
    if (activeTooltipTxt) initialTxtClr = activeTooltipTxt->color;
    // A message shown before the first frame keeps its banner.
    if (shown_) return;
    SetActive(banner, false);
    SetActive(coinGlow, false);
    SetActive(coinImage, false);
}

void RibbonText::OnDestroy() {
    graphitiGrow_.Kill();
    // Awake of a newer ribbon may already have taken the static pointer; only the ribbon it still
    // names may clear it.
    if (instance == this) instance = nullptr;
}

float RibbonText::FadeAlpha(float d, float initial) {
    if (d == kUntilHidden) return 1;
    // Guards the division below: a message without length is transparent.
    if (initial <= 0) return 0;
    // The share of time left, running from 1 down to 0. With 3 seconds in all, 2.7 left gives 0.9
    // and alpha 0.5 on the way in; 0.3 left gives 0.1 and alpha 0.5 on the way out.
    const float r = d / initial;
    if (r < 0 || r > 1) return 0;
    if (r < 0.2f) return r / 0.2f;
    if (r >= 0.8f) return 1 - (r - 0.8f) / 0.2f;
    // In between the banner is at the full alpha the fade-in ends on, whatever step the frames
    // took across it.
    return 1;
}

void RibbonText::ShowRibbon(const std::string& msg, const std::string& secondryMsg, float seconds) {
    clog::log("Show Ribbon - " + msg);
    SetActive(coinGlow, false);
    SetActive(coinImage, false);
    SetActive(coinImageBG, false);
    message = msg;
    secondaryMessage = secondryMsg;
    SetText(activeTooltipTxt, msg);
    SetText(secondryTooltipTxt, secondryMsg);
    duration = seconds;
    initialDuration = seconds;
    // A streak still growing would otherwise carry on over the new message.
    closeGraphiti();
    Enable(activeImageBg, true);
    SetActive(whiteLine, true);
    Show();
}

void RibbonText::Graphiti(const std::string& msg, const std::string& secondryMsg, float seconds) {
    clog::log("Show Ribbon - " + msg, clog::LEVEL::LEVEL3);
    // The completion callback of an earlier streak would otherwise clear the new message and
    // switch its text off midway.
    graphitiGrow_.Kill();
    graphitiMessage = msg;
    message.clear();
    secondaryMessage = secondryMsg;
    SetText(GraphitiText, msg);
    SetText(activeTooltipTxt, "");
    SetText(secondryTooltipTxt, secondryMsg);
    duration = seconds;
    initialDuration = seconds;
    Enable(activeImageBg, false);
    Enable(GraphitiText, true);
    SetActive(whiteLine, false);
    if (GraphitiText) {
        auto& streak = GraphitiText->gameObject().transform();
        // The last streak may have left the text at its rest scale, or partway if it was killed,
        // so each one starts again from full size.
        streak.SetLocalScale({1, 1, 1});
        // The tween can outlast the ribbon, so the callback holds a reference it can test instead
        // of a bare this.
        engine::Ref<RibbonText> self(this);
        graphitiGrow_ = engine::Tween::Scale(streak, kGraphitiEndScale, seconds).OnComplete([self] {
            if (!self || !self->GraphitiText) return;
            self->graphitiMessage.clear();
            self->GraphitiText->SetEnabled(false);
            // Kept in the same handle, so a new streak, closeGraphiti or OnDestroy can stop this
            // step too. The text is already disabled, so the shrink is not seen.
            self->graphitiGrow_ =
                engine::Tween::Scale(self->GraphitiText->gameObject().transform(), kGraphitiRestScale, 0.005f);
        });
    }
    Show();
}

void RibbonText::closeGraphiti() {
    // Killing the tween also drops its callback, so the clean-up that callback would do is done
    // here. The banner and its countdown are left running.
    graphitiGrow_.Kill();
    graphitiMessage.clear();
    SetText(GraphitiText, "");
    Enable(GraphitiText, false);
}

void RibbonText::ShowCoin(const std::string& puckID, std::int32_t puckLevel, const std::string& tagName) {
    const std::string colour = tagName == "CQ" ? "red" : tagName == "CB" ? "black" : "white";
    engine::SpritePtr art;
    try {
        // If the lookup or the load throws, art stays null and the stock picture below is tried,
        // just as when the load finds nothing.
        art = TW::TWSDK::LoadAsset<engine::Sprite>(
            EquipmentConfig::GetInstance().GetPuckArt(puckID, puckLevel, colour).path);
    } catch (const std::exception& error) {
        clog::error(error, "Ribbon could not read its puck " + puckID);
    }
    // Every puck but the default one has the stock art to fall back on.
    if (!art && puckID != "default_puck") art = TW::TWSDK::LoadAsset<engine::Sprite>("equipments/pucks/p0/" + colour);
    if (!art) {
        // An image without a picture draws as a blank box: keep it hidden.
        clog::log("Ribbon has no art for puck " + puckID);
        return;
    }
    if (coinImage) coinImage->sprite = art;
    SetActive(coinImageBG, true);
    SetActive(coinGlow, true);
    SetActive(coinImage, true);
    // SetAlpha skips the puck while its glow is inactive, so the current alpha is applied once it
    // is on. A message that stays until hidden gets no later fade step that would do it.
    SetAlpha(alpha_);
}

void RibbonText::HideRibbon() {
    shown_ = false;
    message.clear();
    secondaryMessage.clear();
    SetActive(banner, false);
    SetActive(coinGlow, false);
    SetActive(coinImage, false);
}

void RibbonText::Update() {
    // The until-hidden value is a marker, not a time: counting it down would lose it and end the
    // message.
    if (!shown_ || duration == kUntilHidden) return;
    duration -= engine::Time::deltaTime();
    // The fade comes before the end test. A long frame that takes the time below zero gets alpha 0
    // and is hidden in the same call.
    ApplyFade();
    if (duration < 0) HideRibbon();
}

void RibbonText::Show() {
    shown_ = true;
    SetActive(banner, true);
    ApplyFade();
}

void RibbonText::ApplyFade() { SetAlpha(FadeAlpha(duration, initialDuration)); }

void RibbonText::SetAlpha(float alpha) {
    // Remembered so that ShowCoin can give a picture added later the alpha the banner has now.
    alpha_ = engine::Mathf::Clamp01(alpha);
    whiteClr.a = alpha_;
    if (activeImageBg) activeImageBg->color = whiteClr;
    // The glow's active state stands for the whole puck picture, so both are coloured together or
    // not at all.
    if (coinGlow && coinGlow->gameObject().activeSelf()) {
        coinGlow->color = engine::Color::white().WithAlpha(alpha_);
        if (coinImage) coinImage->color = engine::Color::white().WithAlpha(alpha_);
    }
    // Only the alpha changes; the laid-out colour stays. The streak text is left out and does not
    // fade.
    const engine::Color text = initialTxtClr.WithAlpha(alpha_);
    if (secondryTooltipTxt) secondryTooltipTxt->color = text;
    if (activeTooltipTxt) activeTooltipTxt->color = text;
}
