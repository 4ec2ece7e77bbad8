// Hands arbitrary datagrams to the peer channel's listening handler, as from the rendezvous server
// (first byte 0), from the registered address of a paired member (1) or from an unknown address
// (anything else), and the same bytes to the peer-message decoder. The pipe is never opened, so
// nothing goes on the wire: answers, pings and relays stop at the closed pipe, and deliveries are
// counted instead of queued for a main thread that does not run here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "realtime/UDPPipe.h"
#include "realtime/WormHoleMessage.h"
#include "sdk/TWLogger.h"

namespace {

// The state every input starts from: this device and one paired member, one open channel.
const std::string kBaseline =
    "JA|p1|ext:127.0.0.1:40001|0\nMB|p2|ext:127.0.0.1:40002,loc:10.0.0.2:40002|15";

struct Harness {
    Harness() {
        TWLogger::Init(5);  // quiet: every refused datagram would be logged
        registry = std::make_shared<TW::WormHoleRegistry>(TW::WormHoleConfig{"127.0.0.1", 40000, "brinzel", "p1"});
        registry->AddOrUpdateChannel("room", [](const auto&, const auto&) {});
        registry->AddPairingRequest("room", "p2");
        pipe = std::make_unique<TW::UDPPipe>(registry, [this](std::function<void()> action) {
            ++deliveries;
            action();
        });
    }
    std::shared_ptr<TW::WormHoleRegistry> registry;
    std::unique_ptr<TW::UDPPipe> pipe;
    std::uint64_t deliveries = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (size == 0) return 0;
    const platform::UdpEndpoint sources[] = {{"127.0.0.1", 40000}, {"127.0.0.1", 40002}, {"127.0.0.1", 49999}};
    const platform::UdpEndpoint& from = sources[data[0] < 2 ? data[0] : 2];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    harness.pipe->HandleDatagram(kBaseline, sources[0]);
    harness.pipe->HandleDatagram(text, from);
    try {
        (void)TW::WormHoleMessage::Deserialize(text);
    } catch (const TW::JSONSerDeError&) {
    }
    return 0;
}
