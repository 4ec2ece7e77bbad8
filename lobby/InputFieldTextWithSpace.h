// `InputFieldTextWithSpace`: the spaced code entry of the private-table and friend-code views. The
// real input field holds the raw code; `fakeText` shows it in capitals with a blank after every
// character, and the placeholder's underscores shrink as characters are typed so that the ones left
// line up behind them. Depends on engine/Component.h, engine/ui/InputField.h and engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

class InputFieldTextWithSpace : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(InputFieldTextWithSpace)

  public:
    // The placeholder of an empty field: seven slots.
    static constexpr const char* kEmptyPlaceholder = "_ _ _ _ _ _ _";

    InputFieldTextWithSpace() = default;

    // Raised after every change of the text.
    std::function<void()> OnInputFieldEditEnd;
    engine::Ref<engine::ui::Text> fakeText;
    engine::Ref<engine::ui::Text> placeHolderText;
    bool editPlaceHolderText = false;
    int maxCharLimitWithoutSpace = 6;
    int maxCharLimitWithSpace = 13;
    engine::Ref<engine::ui::InputField> inputField;
    int currentLength = 0;
    int currentLengthOfPlaceholder = 0;

    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CopyMap& map) override;

    // The field's change handler: updates the display and the placeholder, then raises
    // OnInputFieldEditEnd.
    void OnValueChanged();
    // The raw text with a blank after every character, none after the last of a full code.
    std::string GetTextWithSpace() const;
    void SetPlaceholderText();
    void SetText(const std::string& text);
    void SetMaxLenght(int length) { maxCharLimitWithoutSpace = length; }
    // Characters of the raw text (0 without a field).
    int GetLength() const;
    std::string GetText() const;
    // Focuses the field (the on-screen keyboard opens).
    void Select();
    // Ends editing (the on-screen keyboard closes).
    void DeactivateInputField();

  protected:
    // A copy takes its own field and listens to it when it starts.
    InputFieldTextWithSpace(const InputFieldTextWithSpace& other);

  private:
    void TakeInputField();
    std::string DisplayText() const;
    void SetDisplay(std::string text);

    engine::ui::InputField* listenedField_ = nullptr;
    engine::ListenerId listener_ = 0;
};
