// `TextchatAndEmojiController`: the room chat and emoji panel, a popup (static `instance`, null
// outside a room scene). It keeps the room's received chat lines, oldest first, and the last typing
// indication of each sender; the panel shows the lines as plain text only (other players write
// them). The panel closes when the turn changes and is emptied when a room ends.
// Depends on lobby/PopupBase.h and realtime/Message.h.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lobby/PopupBase.h"
#include "realtime/Message.h"

class TextchatAndEmojiController : public PopupBase {
  public:
    static inline TextchatAndEmojiController* instance = nullptr;

    struct ChatLine {
        std::string senderPid;
        std::string encodedText;
        bool operator==(const ChatLine&) const = default;
    };

    // The local player muted the others' emoji; seats then show none.
    bool isEmojiMuted = false;
    std::vector<ChatLine> textChats;
    // Sender pid -> the type of its last typing indication.
    std::map<std::string, std::string> typingIndications;

    // A chat line the server relayed; a record without its chat is ignored.
    void HandleTextMsg(const mg::common::STextChat& message);
    void HandleTextTypeMsg(const std::string& msgType, const std::string& senderPid);
    // Hides the panel when it is open.
    void ClosePanelOnPlayersTurn();
    // Forgets every line and typing indication.
    void ClearAllTextChat();

    void Awake() override { instance = this; }

  protected:
    void onDestroyView() override {
        if (instance == this) instance = nullptr;
    }
};
