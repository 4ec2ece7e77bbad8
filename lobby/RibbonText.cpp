#include "lobby/RibbonText.h"

#include <exception>

#include "economy/EquipmentConfig.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Sprite.h"
#include "frame/clog.h"
#include "sdk/TWSDK.h"

void RibbonText::ShowRibbon(const std::string& msg, const std::string& secondary, float duration) {
    clog::log("Show Ribbon - " + msg);
    if (coinImageBG) coinImageBG->SetActive(false);
    message = msg;
    secondaryMessage = secondary;
    remainingSeconds = duration;
    closeGraphiti();
}

void RibbonText::ShowCoin(const std::string& puckID, std::int32_t puckLevel, const std::string& tagName) {
    const std::string colour = tagName == "CQ" ? "red" : tagName == "CB" ? "black" : "white";
    engine::SpritePtr art;
    try {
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
    if (coinImage) {
        coinImage->sprite = art;
        coinImage->gameObject().SetActive(true);
    }
    if (coinImageBG) coinImageBG->SetActive(true);
    if (coinImageGlow) coinImageGlow->SetActive(true);
}

void RibbonText::Graphiti(const std::string& msg, const std::string& secondryMsg, float duration) {
    clog::log("Show Ribbon - " + msg, clog::LEVEL::LEVEL3);
    graphitiMessage = msg;
    graphitiSecondaryMessage = secondryMsg;
    graphitiRemainingSeconds = duration;
    graphitiDuration = duration;
    if (GraphitiText) {
        GraphitiText->text = msg;
        GraphitiText->gameObject().SetActive(true);
        GraphitiText->gameObject().transform().SetLocalScale({1, 1, 1});
    }
}

void RibbonText::closeGraphiti() {
    graphitiMessage.clear();
    graphitiSecondaryMessage.clear();
    graphitiRemainingSeconds = 0;
    if (GraphitiText) {
        GraphitiText->text.clear();
        GraphitiText->gameObject().SetActive(false);
    }
}

void RibbonText::Update() {
    if (!graphitiMessage.empty()) {
        graphitiRemainingSeconds -= engine::Time::deltaTime();
        if (graphitiRemainingSeconds <= 0) {
            closeGraphiti();
        } else if (GraphitiText && graphitiDuration > 0) {
            // Grows linearly from 1 to the end scale over the duration.
            const float done = 1 - graphitiRemainingSeconds / graphitiDuration;
            const float scale = 1 + (kGraphitiEndScale - 1) * done;
            GraphitiText->gameObject().transform().SetLocalScale({scale, scale, scale});
        }
    }
    if (message.empty()) return;
    remainingSeconds -= engine::Time::deltaTime();
    if (remainingSeconds <= 0) {
        message.clear();
        secondaryMessage.clear();
        remainingSeconds = 0;
    }
}
