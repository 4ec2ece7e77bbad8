// Reads arbitrary bytes as every payload the event hub takes from a notification: the push data (a
// JSON object of texts), the data map of a foreground push record, the statistics record of a local
// notification and the "uninstall" push's statistics record, also as found inside push data. Each
// gives a value or nothing, never an exception; push data that reads writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/GlobalObserver.h"
#include "platform/json/JsonRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        if (auto push = GlobalObserver::ParsePushData(text)) {
            const std::string again = platform::json::toText(*push);
            auto back = GlobalObserver::ParsePushData(again);
            if (!back || *back != *push) std::abort();
            auto stat = push->find("uninstallStatObject");
            if (stat != push->end()) (void)GlobalObserver::ParsePnCountStat(stat->second);
        }
        (void)GlobalObserver::ParseNotifStat(text);
        (void)GlobalObserver::ParsePnCountStat(text);
        if (auto json = platform::json::parse(text)) (void)GlobalObserver::ForegroundPushData(*json);
    } catch (...) {
        std::abort();
    }
    return 0;
}
