// `EmojiConfig`: the packaged emoji catalogue ("emoji/emojiConfig"): for each emoji id its
// properties, an animated emoji (`animId`) or a text emoticon (`iconId` with `textId`), the
// animations the game has and the emoticons' texts. Read once, on first use; a catalogue that
// cannot be read is logged and holds nothing. Depends on the engine's resources.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

struct EmojiProperties {
    std::string iconId;
    std::string textId;
    std::string animId;
};

class EmojiConfig {
  public:
    // The emoji's record; none for an id the catalogue does not hold.
    static std::optional<EmojiProperties> GetEmojiProperties(const std::string& emojiId);
    // Whether the catalogue has the animation; the text of a text emoticon ("" when none).
    static bool HasAnimation(const std::string& animId);
    static std::string GetText(const std::string& textId);

    // Forgets the read catalogue (tests).
    static void Reset();

  private:
    struct Catalogue {
        std::map<std::string, EmojiProperties> emojis;
        std::set<std::string> animations;
        std::map<std::string, std::string> texts;
    };
    static const Catalogue& Get();
    static inline std::optional<Catalogue> catalogue_;
};
