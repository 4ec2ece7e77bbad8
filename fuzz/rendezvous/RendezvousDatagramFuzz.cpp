// Hands a sequence of datagrams to the stand-in rendezvous through its receiving seam, with no
// socket: nothing goes on the wire, answers are only recorded. The input is cut at 0xFF bytes;
// each piece's first byte picks the source address (two bits), how far the manual clock moves
// before it (two bits: none, 1 s, 30 s, past the expiry) and whether rebinding is on (one bit);
// the rest is the datagram. Every input starts from a fresh rendezvous with p1 and p2 paired, so
// registrations of one input cannot pile up across inputs; after each input the record must be
// within its limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "tools/devserver/Rendezvous.h"

namespace {

constexpr std::size_t kRecordLimit = 32;
constexpr std::size_t kRecordTextLimit = 256;

struct Setup {
    Setup() {
        // Every refusal is logged; the fuzzer's output would drown in it.
        engine::Log::SetStderrEnabled(false);
        engine::Time::SetClock(clock);
    }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    devserver::RendezvousLimits limits;
    limits.recordLimit = kRecordLimit;
    limits.recordTextLimit = kRecordTextLimit;
    devserver::Rendezvous rendezvous("127.0.0.1", limits);
    const platform::UdpEndpoint sources[] = {
        {"127.0.0.1", 40001}, {"127.0.0.1", 40002}, {"127.0.0.1", 40003}, {"10.0.0.7", 40001}};
    rendezvous.HandleDatagram("JN|brinzel|p1|10.0.0.1:40001|p2", sources[0]);
    rendezvous.HandleDatagram("JN|brinzel|p2||p1,p3", sources[1]);
    const std::int64_t steps[] = {0, 1000, 30000, 61000};

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start < input.size()) {
        auto end = input.find('\xff', start);
        if (end == std::string::npos) end = input.size();
        if (end > start) {
            const auto control = static_cast<std::uint8_t>(input[start]);
            setup.clock->AdvanceMilliseconds(steps[(control >> 2) & 3]);
            rendezvous.setRebinding((control & 0x10) != 0);
            rendezvous.HandleDatagram(input.substr(start + 1, end - start - 1), sources[control & 3]);
        }
        start = end + 1;
    }

    const auto kept = rendezvous.datagrams();
    if (kept.size() > kRecordLimit) __builtin_trap();
    for (const auto& datagram : kept)
        if (datagram.text.size() > kRecordTextLimit) __builtin_trap();
    // Pairings are mutual: whoever is paired with p1 has p1 among its own.
    for (const auto& other : rendezvous.pairedWith("p1"))
        if (!rendezvous.pairedWith(other).count("p1")) __builtin_trap();
    return 0;
}
