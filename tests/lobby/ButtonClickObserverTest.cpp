// The click sound of observed buttons, and the disabled look that gives every graphic its own
// material back when the button is enabled again.
#include <gtest/gtest.h>

#include "engine/AudioClip.h"
#include "engine/AudioOutput.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "lobby/ButtonClickObserver.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;

class ButtonClickObserverTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    ButtonClickObserverTest() {
        auto& object = GameObject::CreateUI("PlayButton");
        image = &object.AddComponent<engine::ui::Image>();
        image->material = engine::Material("ButtonArt");
        button = &object.AddComponent<engine::ui::Button>();
        label = &GameObject::CreateUI("Label", &object).AddComponent<engine::ui::Text>();
        label->material = engine::Material("LabelFont");
        auto& badge = GameObject::CreateUI("Badge", &object);
        badgeText = &GameObject::CreateUI("Count", &badge).AddComponent<engine::ui::Text>();
        observer = &object.AddComponent<ButtonClickObserver>();
        observer->disableMaterial = engine::Material("Grey");
    }
    ~ButtonClickObserverTest() override { AudioController::gameAudioController = nullptr; }

    // A logged-in player with sound on, and a sound board with a click source.
    void SoundOn() {
        platform::json::Json text = {{"pid", "42"},
                                     {"accessToken", "t"},
                                     {"expiryTime", 1},
                                     {"playerData",
                                      {{"pid", "42"},
                                       {"accessToken", "t"},
                                       {"expiryTime", 5},
                                       {"preference", {{"isSFX", true}, {"bgMusic", false}}}}},
                                     {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
                  nullptr);
        auto& audio = GameObject::Create("AudioController").AddComponent<AudioController>();
        auto& source = GameObject::Create("btnClick").AddComponent<engine::AudioSource>();
        source.clip = engine::AudioClip::Create("btnClick", 0.2);
        audio.btnClick = &source;
    }

    std::size_t Clicks() const {
        std::size_t count = 0;
        for (const auto& event : engine::AudioOutput::journal())
            if (event.clip == "btnClick" && event.kind != engine::AudioEvent::Kind::Stop) ++count;
        return count;
    }

    engine::ui::Image* image = nullptr;
    engine::ui::Button* button = nullptr;
    engine::ui::Text* label = nullptr;
    engine::ui::Text* badgeText = nullptr;
    ButtonClickObserver* observer = nullptr;
};

TEST_F(ButtonClickObserverTest, PressingAnObservedButtonClicks) {
    SoundOn();
    engine().Step();
    engine::AudioOutput::Clear();
    button->onClick.Invoke();
    EXPECT_EQ(Clicks(), 1u);

    GameObject::Destroy(observer);
    engine().Step();
    engine::AudioOutput::Clear();
    button->onClick.Invoke();
    EXPECT_EQ(Clicks(), 0u) << "the listener goes with the observer";
}

TEST_F(ButtonClickObserverTest, DisablingGreysEveryGraphicAndEnablingRestoresThem) {
    engine().Step();
    observer->DisableButton();
    observer->DisableButton();
    EXPECT_FALSE(button->interactable);
    for (const engine::ui::Graphic* graphic :
         {static_cast<engine::ui::Graphic*>(image), static_cast<engine::ui::Graphic*>(label),
          static_cast<engine::ui::Graphic*>(badgeText)})
        EXPECT_EQ(graphic->material.name(), "Grey");

    observer->EnableButton();
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(image->material.name(), "ButtonArt");
    EXPECT_EQ(label->material.name(), "LabelFont");
    EXPECT_EQ(badgeText->material.name(), "Default");
}

}  // namespace
