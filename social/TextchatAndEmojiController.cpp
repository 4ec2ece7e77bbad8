/*
 * Collects the room's chat lines in arrival order and keeps one typing indication per sender, a
 * newer one overwriting the older. Clearing both leaves the panel's visibility as it was.
 */
#include "social/TextchatAndEmojiController.h"

void TextchatAndEmojiController::HandleTextMsg(const mg::common::STextChat& message) {
    if (!message.textChat) return;
    textChats.push_back({message.textChat->srcPid, message.textChat->encodedText});
}

void TextchatAndEmojiController::HandleTextTypeMsg(const std::string& msgType, const std::string& senderPid) {
    typingIndications[senderPid] = msgType;
}

void TextchatAndEmojiController::ClosePanelOnPlayersTurn() {
    if (IsViewVisible()) HideView();
}

void TextchatAndEmojiController::ClearAllTextChat() {
    textChats.clear();
    typingIndications.clear();
}
