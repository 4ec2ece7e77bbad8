// The emoji menu's lookups. See EmoticonMenu.h.
#include "social/EmoticonMenu.h"

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/ui/Image.h"
#include "social/EmojiConfig.h"

engine::GameObject* EmoticonMenu::GetEmojiAnimObject(const std::string& animId) {
    // The catalogue check comes before the map lookup, because operator[] below inserts an entry
    // for whatever id it is given.
    if (!instance || !EmojiConfig::HasAnimation(animId)) return nullptr;
    auto& templ = instance->templates_[animId];
    // A live template is returned as it is. A new entry, or one whose object is gone, falls
    // through and is built and stored again under the same key.
    if (auto* made = templ.get()) return made;
    auto& object = engine::GameObject::CreateUI("Emoji_" + animId, &instance->gameObject());
    object.AddComponent<engine::ui::Image>().sprite = engine::Resources::LoadSprite("emoji/anims/" + animId);
    object.SetActive(false);
    templ = engine::Ref<engine::GameObject>(&object);
    return &object;
}

engine::SpritePtr EmoticonMenu::GetTextEmticonIcon(const std::string& iconId) {
    if (iconId.empty()) return nullptr;
    return engine::Resources::LoadSprite("emoji/icons/" + iconId);
}

std::string EmoticonMenu::GetTextEmoticonText(const std::string& textId) { return EmojiConfig::GetText(textId); }
