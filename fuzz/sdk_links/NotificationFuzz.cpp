// Delivers arbitrary bytes to the notification plugin's callbacks on the SDK root: each either
// raises one event or logs and drops the text, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TW::TWSDK* sdk = [] {
        TWLogger::Init(4);
        return new TW::TWSDK();  // a component outside any object: only its callbacks are used
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    sdk->OnPushNotification(text);
    sdk->OnLocalNotification(text);
    sdk->OnFGMsgReceive(text);
    return 0;
}
