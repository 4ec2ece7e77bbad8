// `PopupPlayWithFriends`: the private-table popup: join a friend's table by its room code (typed,
// or handed in by a link, a deep link or the in-game join dialog), or create a table of one's own
// through the lobby. Codes are trimmed and must be 6 or 7 digits of a private mode ("1" freestyle,
// "2" classic) before anything is selected. `PopupPlayWithFriends::Build` lays one out hidden.
// Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Math.h"
#include "lobby/PopupBase.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
class InputFieldTextWithSpace;
class lobbyScene;

class PopupPlayWithFriends : public PopupBase {
  public:
    static constexpr int MAX_CODE_LENGTH = 7;

    lobbyScene* lobby = nullptr;
    InputFieldTextWithSpace* inputField = nullptr;
    engine::ui::Button* joinGameBtn = nullptr;
    engine::ui::Text* joinButtonText = nullptr;
    engine::ui::Image* joinIcon = nullptr;
    engine::ui::Button* createButton = nullptr;
    engine::ui::Text* msgText = nullptr;
    engine::Color greenColor{0.2f, 0.7f, 0.2f, 1};
    engine::Color redColor{0.85f, 0.15f, 0.15f, 1};
    // A join has started the game scene.
    bool gameJoined = false;
    // The code without a laid-out field (the game scene's copy of the popup has none).
    std::string roomCodeField;

    // A hidden popup named "PopupPlayWithFriends" under parent: "CodeInput" (the spaced code field),
    // "MsgText", "JoinButton", "CreateButton" and "CrossButton".
    static PopupPlayWithFriends& Build(engine::GameObject* parent, lobbyScene* lobby);

    // Shows the popup; an empty code only writes the error "Room code Null!!"; otherwise the code
    // goes into the field, the pending deep-link code is cleared and the join runs.
    void ShowJoinPvtBoard(const std::string& roomcode, bool forceReloadGameScene);
    // Joins the table of the field's code (loading the game scene again when forced).
    void OnJoinGame(bool forceReloadGameScene);
    void OnCreatePrivateGame();
    void OnCloseButton();
    void OnSelect();
    void OnCodeEnterFinish();
    void OnCodeValueChanged();
    // The hint and the join button for the field's length.
    void CheckWallet();

    // The code as typed or linked, without surrounding blanks.
    std::string GetCode() const;
    void SetCode(const std::string& code);

    // A code the join accepts: after trimming, 6 or 7 digits.
    static bool IsAcceptableCode(const std::string& trimmed);
    // What the join reads from a typed or linked text: the trimmed code, its private mode ("1" or
    // "2") and its room (absent when the table does not have the mode); none for any other text.
    struct JoinTarget {
        std::string code;
        std::string mode;
        std::optional<std::string> room;
    };
    static std::optional<JoinTarget> ReadJoinCode(const std::string& text);
    static std::string Trim(const std::string& text);

  protected:
    void onStartView() override;
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    void SetJoinLooks(bool interactable);
    void SetHint(const std::string& text, engine::Color color);
    bool keyboardOpened_ = false;
};
