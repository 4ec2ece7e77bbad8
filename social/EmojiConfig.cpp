// The packaged emoji catalogue. See EmojiConfig.h.
#include "social/EmojiConfig.h"

#include <nlohmann/json.hpp>

#include "engine/Resources.h"
#include "frame/clog.h"

namespace {

// Loads the packaged emoji JSON on the first lookup and keeps it in a static catalogue that the
// later lookups share. Get does the reading, and the public lookups go through it, so none of them
// needs a separate loading step. Field turns a missing or non-string property into an empty
// string.
std::string Field(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const EmojiConfig::Catalogue& EmojiConfig::Get() {
    if (catalogue_) return *catalogue_;
    // The empty catalogue is stored before reading, so a failed load is remembered: later lookups
    // find nothing and neither read nor log again until Reset.
    catalogue_.emplace();
    const auto text = engine::Resources::LoadText("emoji/emojiConfig");
    // With exceptions switched off, bad JSON gives a discarded value, and a missing resource gives
    // null. Neither is an object, so the one check below covers both.
    const auto document = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!document.is_object()) {
        clog::error("Emoji catalogue emoji/emojiConfig could not be read");
        return *catalogue_;
    }
    // Each section is optional and checked by itself, so a missing or wrongly typed one leaves the
    // others usable.
    if (auto emojis = document.find("emojis"); emojis != document.end() && emojis->is_object()) {
        for (const auto& [id, entry] : emojis->items()) {
            if (!entry.is_object()) continue;
            catalogue_->emojis[id] = {Field(entry, "iconId"), Field(entry, "textId"), Field(entry, "animId")};
        }
    }
    if (auto anims = document.find("animations"); anims != document.end() && anims->is_array()) {
        for (const auto& anim : *anims)
            if (anim.is_string()) catalogue_->animations.insert(anim.get<std::string>());
    }
    if (auto texts = document.find("texts"); texts != document.end() && texts->is_object()) {
        for (const auto& [id, value] : texts->items())
            if (value.is_string()) catalogue_->texts[id] = value.get<std::string>();
    }
    return *catalogue_;
}

std::optional<EmojiProperties> EmojiConfig::GetEmojiProperties(const std::string& emojiId) {
    const auto& emojis = Get().emojis;
    auto it = emojis.find(emojiId);
    if (it == emojis.end()) return std::nullopt;
    // Returns a copy, which stays valid after Reset.
    return it->second;
}

bool EmojiConfig::HasAnimation(const std::string& animId) { return Get().animations.count(animId) > 0; }

std::string EmojiConfig::GetText(const std::string& textId) {
    const auto& texts = Get().texts;
    auto it = texts.find(textId);
    return it == texts.end() ? std::string() : it->second;
}

void EmojiConfig::Reset() { catalogue_.reset(); }
