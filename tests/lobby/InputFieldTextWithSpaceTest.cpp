// The spaced code entry: capitals with a blank after each character, the placeholder's slots
// shrinking and growing behind them, a full code without the trailing blank, and the change
// callback after every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "lobby/InputFieldTextWithSpace.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;

// What the entry shows: the spaced text over the placeholder's slots.
struct Shown {
    std::string display;
    std::string placeholder;
    // Lets one EXPECT_EQ compare the display and the placeholder together.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this overload by argument lookup and uses it to print both strings when a
// comparison fails.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << "\"" << shown.display << "\" over \"" << shown.placeholder << "\"";
}

// Wires an entry to an input field, a display text and a placeholder, the last two being children
// of the field's object. Tests change the raw text and then read what the entry wrote into the two
// texts, while the edit callback counts the changes.
class InputFieldTextWithSpaceTest : public sdktest::SdkTest {
  protected:
    InputFieldTextWithSpaceTest() {
        auto& object = GameObject::CreateUI("CodeInput");
        field = &object.AddComponent<engine::ui::InputField>();
        entry = &object.AddComponent<InputFieldTextWithSpace>();
        entry->fakeText = &GameObject::CreateUI("Display", &object).AddComponent<engine::ui::Text>();
        placeholder = &GameObject::CreateUI("Placeholder", &object).AddComponent<engine::ui::Text>();
        placeholder->text = InputFieldTextWithSpace::kEmptyPlaceholder;
        entry->placeHolderText = placeholder;
        // The entry rewrites the placeholder only with this flag set, and the last test turns it
        // off.
        entry->editPlaceHolderText = true;
        entry->OnInputFieldEditEnd = [this] { ++changes; };
        engine().Step();
    }

    // Reads both texts straight after SetText without stepping the engine, so the entry has to
    // update them within the call itself.
    Shown Type(const std::string& raw) {
        field->SetText(raw);
        return {entry->fakeText->text, placeholder->text};
    }

    engine::ui::InputField* field = nullptr;
    InputFieldTextWithSpace* entry = nullptr;
    engine::ui::Text* placeholder = nullptr;
    int changes = 0;
};

TEST_F(InputFieldTextWithSpaceTest, TypingAndDeletingOneCharacterAtATime) {
    // Each raw character adds two to the display, itself and a blank, and takes one slot from the
    // placeholder. Of the seven slots, "a" leaves six and "abc" leaves four, and clearing the
    // field brings all seven back.
    const std::vector<std::pair<std::string, Shown>> steps = {
        {"a", {"A ", "_ _ _ _ _ _"}},  {"ab", {"A B ", "_ _ _ _ _"}}, {"abc", {"A B C ", "_ _ _ _"}},
        {"ab", {"A B ", "_ _ _ _ _"}}, {"", {"", "_ _ _ _ _ _ _"}},
    };
    for (const auto& [raw, shown] : steps) EXPECT_EQ(Type(raw), shown) << raw;
    // One callback for each of the five steps, the deletions included.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(entry->GetLength(), 0);
}

TEST_F(InputFieldTextWithSpaceTest, AFullCodeFillsEverySlot) {
    // The limit decides which character is the last one, and the last one gets no blank after it.
    entry->SetMaxLenght(7);
    for (const char* raw : {"a", "ab", "abc", "abcd", "abcde", "abcdef"}) Type(raw);
    // Six of seven characters are still a partial code, so the trailing blank stays.
    EXPECT_EQ(Type("abcdef").display, "A B C D E F ");
    const Shown full = Type("abcdefg");
    EXPECT_EQ(full.display, "A B C D E F G");
    EXPECT_EQ(full.placeholder, "");
    // Thirteen is the full spaced width: seven characters and the six blanks between them.
    EXPECT_EQ(entry->currentLengthOfPlaceholder, 13);
    // Capitals and blanks belong to the display only, and the raw text keeps its lower case.
    EXPECT_EQ(entry->GetText(), "abcdefg");
}

// A whole code set in one call must end in the same state as one typed character by character.
// GetTextWithSpace spaces the raw text, so it stays in lower case where the display shows
// capitals, and the digits are the same in both.
TEST_F(InputFieldTextWithSpaceTest, SetTextShowsACodeAtOnce) {
    entry->SetMaxLenght(7);
    entry->SetText("xk42pqr");
    EXPECT_EQ(entry->fakeText->text, "X K 4 2 P Q R");
    EXPECT_EQ(placeholder->text, "");
    EXPECT_EQ(entry->GetTextWithSpace(), "x k 4 2 p q r");
}

TEST_F(InputFieldTextWithSpaceTest, ThePlaceholderIsLeftAloneUnlessAsked) {
    entry->editPlaceHolderText = false;
    EXPECT_EQ(Type("ab"), (Shown{"A B ", InputFieldTextWithSpace::kEmptyPlaceholder}));
}

}  // namespace
