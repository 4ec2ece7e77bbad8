// The stand-in rendezvous: the round trip of one registration (JN in, JA back over loopback) with
// the registering player and its partner alone, and with 20 000 players registered beside them in
// pairs. BM_RendezvousRegistrationRatio measures both in the same run, in alternating blocks, and
// reports the ratio (goal: within 2x).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/udp/UdpSocket.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using Clock = std::chrono::steady_clock;

// A rendezvous with `background` players registered (in pairs, from one address that never reads)
// besides "partner", who asks for "probe"; the probe's socket registers and waits for its answer.
class Registry {
  public:
    explicit Registry(int background) {
        if (auto bound = sink_.Bind("127.0.0.1", 0); !bound) throw std::runtime_error(bound.error());
        const platform::UdpEndpoint sink{"127.0.0.1", *sink_.LocalPort()};
        // Registered before the start: their answers are only recorded, none is on the wire.
        for (int i = 0; i < background; ++i)
            rendezvous_.HandleDatagram(
                "JN|brinzel|bg" + std::to_string(i) + "|10.0.0.1:5000|bg" + std::to_string(i ^ 1), sink);
        rendezvous_.HandleDatagram("JN|brinzel|partner||probe", sink);
        rendezvous_.start();
        if (auto bound = probe_.Bind("127.0.0.1", 0); !bound) throw std::runtime_error(bound.error());
    }
    // One JN and its JA; false when the socket was closed (by the guard) first.
    bool RoundTrip() {
        const std::string jn = "JN|brinzel|probe|127.0.0.1:" + std::to_string(*probe_.LocalPort()) + "|partner";
        if (!probe_.SendTo(jn, "127.0.0.1", rendezvous_.port())) return false;
        for (;;) {
            auto datagram = probe_.Receive();
            if (!datagram) return false;
            if (datagram->data.rfind("JA|probe|", 0) == 0) return true;
        }
    }
    void Abandon() { probe_.Close(); }

  private:
    devserver::Rendezvous rendezvous_{"127.0.0.1", [] {
                                          devserver::RendezvousLimits limits;
                                          limits.expiry = std::chrono::hours(1);
                                          return limits;
                                      }()};
    platform::UdpSocket sink_;
    platform::UdpSocket probe_;
};

// Closes the registries' sockets when a run outlasts its bound, so a lost datagram ends the
// benchmark with an error instead of hanging it.
class Guard {
  public:
    Guard(std::chrono::seconds bound, std::initializer_list<Registry*> registries)
        : thread_([this, bound, list = std::vector<Registry*>(registries)] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, bound, [this] { return done_; }))
                  for (auto* registry : list) registry->Abandon();
          }) {}
    ~Guard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

void BM_RendezvousRegistration(benchmark::State& state) {
    Registry registry(static_cast<int>(state.range(0)));
    Guard guard(std::chrono::seconds(60), {&registry});
    for (auto _ : state)
        if (!registry.RoundTrip()) {
            state.SkipWithError("a round trip did not come back");
            break;
        }
}
BENCHMARK(BM_RendezvousRegistration)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_RendezvousRegistrationRatio(benchmark::State& state) {
    Registry alone(0), crowded(20000);
    Guard guard(std::chrono::seconds(120), {&alone, &crowded});
    constexpr int kBlocks = 20, kPerBlock = 200;
    double ratio = 0;
    for (auto _ : state) {
        std::chrono::duration<double> aloneTime{0}, crowdedTime{0};
        bool ok = true;
        for (int block = 0; block < kBlocks && ok; ++block) {
            auto t0 = Clock::now();
            for (int i = 0; i < kPerBlock && ok; ++i) ok = alone.RoundTrip();
            auto t1 = Clock::now();
            for (int i = 0; i < kPerBlock && ok; ++i) ok = crowded.RoundTrip();
            auto t2 = Clock::now();
            aloneTime += t1 - t0;
            crowdedTime += t2 - t1;
        }
        if (!ok) {
            state.SkipWithError("a round trip did not come back");
            break;
        }
        ratio = crowdedTime / aloneTime;
        state.counters["alone_us"] = aloneTime.count() * 1e6 / (kBlocks * kPerBlock);
        state.counters["at_20000_us"] = crowdedTime.count() * 1e6 / (kBlocks * kPerBlock);
    }
    state.counters["at_20000_over_alone"] = ratio;
}
BENCHMARK(BM_RendezvousRegistrationRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
