/*
 * Mirrors a raw input field into a display text with blanks between the characters and keeps an
 * underscore placeholder in step with it. A change of the field reaches OnValueChanged, which
 * compares the new character count with currentLength, redraws or shortens the display, then
 * adjusts the placeholder. The placeholder step measures the display, so the display has to be set
 * first. Start or an earlier SetText finds the field and attaches the listener, and OnDestroy
 * takes it off.
 */
#include "lobby/InputFieldTextWithSpace.h"

#include <cctype>
#include <cstddef>
#include <utility>

#include "engine/GameObject.h"

namespace {

// Codes are typed on a phone keyboard: whatever arrives is kept whole, a character being one UTF-8
// sequence, so spacing and trimming never split one.
std::size_t NextCharacter(const std::string& text, std::size_t at) {
    // Needs at below text.size(); the first byte is stepped over unread, then its continuation
    // bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

int CharacterCount(const std::string& text) {
    int count = 0;
    for (std::size_t at = 0; at < text.size(); at = NextCharacter(text, at)) ++count;
    return count;
}

// Drops the last count characters.
std::string DropLast(const std::string& text, int count) {
    std::size_t end = text.size();
    for (int i = 0; i < count && end > 0; ++i) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    return text.substr(0, end);
}

std::string Upper(std::string text) {
    // toupper is undefined for most negative values, hence the cast; working byte by byte keeps
    // the byte length unchanged.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// inputField, listenedField_ and listener_ are left at their defaults: with inputField copied,
// SetText on a copy that has not started would write into the original's field. A new member has
// to be added to this list by hand.
InputFieldTextWithSpace::InputFieldTextWithSpace(const InputFieldTextWithSpace& other)
    : Component(other),
      OnInputFieldEditEnd(other.OnInputFieldEditEnd),
      fakeText(other.fakeText),
      placeHolderText(other.placeHolderText),
      editPlaceHolderText(other.editPlaceHolderText),
      maxCharLimitWithoutSpace(other.maxCharLimitWithoutSpace),
      maxCharLimitWithSpace(other.maxCharLimitWithSpace),
      currentLength(other.currentLength),
      currentLengthOfPlaceholder(other.currentLengthOfPlaceholder) {}

void InputFieldTextWithSpace::RemapReferences(const engine::CopyMap& map) {
    map.Remap(fakeText);
    map.Remap(placeHolderText);
}

void InputFieldTextWithSpace::Start() {
    TakeInputField();
    currentLengthOfPlaceholder = 0;
}

void InputFieldTextWithSpace::OnDestroy() {
    OnInputFieldEditEnd = nullptr;
    // listenedField_ is a raw pointer; the Ref reads null once the field is gone, so the
    // comparison keeps a dead field from being touched.
    if (listenedField_ && inputField.get() == listenedField_) listenedField_->onValueChanged.RemoveListener(listener_);
    listenedField_ = nullptr;
}

void InputFieldTextWithSpace::TakeInputField() {
    auto* field = gameObject().GetComponent<engine::ui::InputField>();
    inputField = field;
    // SetText may have attached the listener before Start runs; a second one would handle each
    // change twice.
    if (!field || field == listenedField_) return;
    engine::Ref<InputFieldTextWithSpace> self(this);
    listener_ = field->onValueChanged.AddListener([self](const std::string&) {
        if (self) self->OnValueChanged();
    });
    listenedField_ = field;
}

std::string InputFieldTextWithSpace::DisplayText() const { return fakeText ? fakeText->text : std::string(); }

void InputFieldTextWithSpace::SetDisplay(std::string text) {
    if (auto* display = fakeText.get()) display->text = std::move(text);
}

void InputFieldTextWithSpace::OnValueChanged() {
    const int n = GetLength();
    if (n == maxCharLimitWithoutSpace) {
        SetDisplay(Upper(GetTextWithSpace()));
        SetPlaceholderText();
    } else if (n == 0) {
        SetDisplay("");
        SetPlaceholderText();
    } else if (n < currentLength) {
        // A deletion cuts the display itself, a character and its blank: "A B " becomes "A ".
        const std::string shown = Upper(DisplayText());
        SetDisplay(DropLast(shown, CharacterCount(shown) == 1 ? 1 : 2));
        SetPlaceholderText();
    } else if (n > currentLength && n < maxCharLimitWithoutSpace) {
        SetDisplay(Upper(GetTextWithSpace()));
        SetPlaceholderText();
    }
    currentLength = n;
    if (OnInputFieldEditEnd) OnInputFieldEditEnd();
}

std::string InputFieldTextWithSpace::GetTextWithSpace() const {
    // With a limit of 6, "ABC" gives "A B C " with 6 characters, while the full "ABCDEF" gives 11,
    // as its closing blank is left out.
    const std::string raw = GetText();
    const bool full = CharacterCount(raw) == maxCharLimitWithoutSpace;
    std::string spaced;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t next = NextCharacter(raw, at);
        spaced.append(raw, at, next - at);
        if (!(full && next >= raw.size())) spaced.push_back(' ');
        at = next;
    }
    return spaced;
}

void InputFieldTextWithSpace::SetPlaceholderText() {
    auto* placeholder = placeHolderText.get();
    if (!editPlaceHolderText || !placeholder) return;
    // For example, with the limit set to 7, the first letter makes the display 2 characters long,
    // so one "_ " is cut from the front and six underscores remain; the seventh letter makes it 13
    // and empties the placeholder.
    const int shown = CharacterCount(DisplayText());
    if (shown == maxCharLimitWithSpace) {
        placeholder->text.clear();
        currentLengthOfPlaceholder = maxCharLimitWithSpace;
    } else if (shown == 0) {
        placeholder->text = kEmptyPlaceholder;
        currentLengthOfPlaceholder = 0;
    } else if (shown < currentLengthOfPlaceholder) {
        placeholder->text += " _";
        currentLengthOfPlaceholder = shown;
    } else if (shown > currentLengthOfPlaceholder) {
        placeholder->text = placeholder->text.size() > 2 ? placeholder->text.substr(2) : std::string();
        currentLengthOfPlaceholder = shown;
    }
}

void InputFieldTextWithSpace::SetText(const std::string& text) {
    if (!inputField) TakeInputField();
    if (auto* field = inputField.get()) field->SetText(text);
    SetDisplay(Upper(GetTextWithSpace()));
    SetPlaceholderText();
}

int InputFieldTextWithSpace::GetLength() const {
    const auto* field = inputField.get();
    return field ? CharacterCount(field->text()) : 0;
}

std::string InputFieldTextWithSpace::GetText() const {
    const auto* field = inputField.get();
    return field ? field->text() : std::string();
}

void InputFieldTextWithSpace::Select() {
    if (auto* field = inputField.get()) field->ActivateInputField();
}

void InputFieldTextWithSpace::DeactivateInputField() {
    if (auto* field = inputField.get()) field->DeactivateInputField();
}
