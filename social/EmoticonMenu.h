// `EmoticonMenu`: the game scene's emoji menu as the room's emoji handling asks it: the animated
// emoji's object, a text emoticon's icon and its text. It keeps one hidden template object per
// animation of the catalogue (social/EmojiConfig.h), made on first ask; the seats show copies of it.
// Depends on engine/Component.h and social/EmojiConfig.h.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

class EmoticonMenu : public engine::Component {
  public:
    static inline EmoticonMenu* instance = nullptr;

    // The animation's template (named "Emoji_" + animId, inactive), none for an animation the
    // catalogue does not have.
    static engine::GameObject* GetEmojiAnimObject(const std::string& animId);
    // The packaged icon "emoji/icons/" + iconId (none when it is not packaged).
    static engine::SpritePtr GetTextEmticonIcon(const std::string& iconId);
    // The emoticon's text from the catalogue.
    static std::string GetTextEmoticonText(const std::string& textId);

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

  private:
    std::map<std::string, engine::Ref<engine::GameObject>> templates_;
};
