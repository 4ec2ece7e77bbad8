/*
 * Passes the subject and text unchanged to the SDK's share call.
 */
#include "lobby/DebugWAInterface.h"

#include "sdk/TWSDK.h"

void DebugWAInterface::ShareWAMessage(const std::string& shareSubject, const std::string& shareMessage) {
    TW::TWSDK::whatsappShareText(shareSubject, shareMessage);
}
