// The network watcher's period and sampling routine. See NetworkEvent.h.
#include "sdk/NetworkEvent.h"

#include <charconv>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Application.h"
#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

platform::Singleton<NetworkEvent>& Instance() {
    static platform::Singleton<NetworkEvent> instance("TW::NetworkEvent",
                                                      [] { NetworkEvent::retryTimeForNetworkChange.store(-1); });
    return instance;
}

// The setting's text as a signed 16-bit number, allowing surrounding blanks and a leading sign as
// a number parser of the platform would; -1 for anything else.
std::int32_t ParsePeriod(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) return -1;
    std::string_view digits(text.data() + begin, end - begin + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int16_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return -1;
    return value;
}

}  // namespace

NetworkEvent::NetworkEvent() {
    std::int32_t period = -1;
    try {
        period = ParsePeriod(ConfigFile::getInstance().Value("TW_Event", "RefreshRate", "0"));
    } catch (const std::exception&) {
        period = -1;
    }
    if (period == 0) period = 1;
    if (period < 0) {
        // The game reads "not reachable" as offline, so a broken setting must not pass quietly.
        TWLogger::error("NetworkEvent",
                        "Network watcher is off: setting TW_Event/RefreshRate is missing or not a number of seconds");
    }
    retryTimeForNetworkChange.store(period);
}

NetworkEvent& NetworkEvent::Instance() {
    return TW::Instance().get([] { return std::shared_ptr<NetworkEvent>(new NetworkEvent()); });
}

void NetworkEvent::Reset() { TW::Instance().reset(); }

void NetworkEvent::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::NetworkChange);
}

void NetworkEvent::RemoveListener(const TWListener& listener) {
    TWObservable::Instance().UnregisterListener(listener, TWObservableType::NetworkChange);
}

engine::Routine NetworkEvent::InternetChangeObserver(std::function<void(bool)> handler) {
    const std::int32_t period = retryTimeForNetworkChange.load();
    if (period < 0) co_return;
    auto last = engine::NetworkReachability::NotReachable;
    for (;;) {
        if (engine::Application::internetReachability() == last) {
            handler(false);
        } else {
            last = engine::Application::internetReachability();
            handler(true);
        }
        co_await engine::WaitForSeconds(period);
    }
}

}  // namespace TW
