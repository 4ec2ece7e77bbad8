// TW::UDPPipe: the UDP side of one open peer channel. One socket (bound by its first send) registers
// this device with the rendezvous server (JN), takes the server's answers (JA) into the registry,
// pings every paired member's addresses (PING, answered by PONG) and carries channel messages (BR)
// to a peer's preferred address, to all its addresses until one is certified, and through the
// rendezvous server as well while none works.
//
// Three threads: registration (a JN every 20 s, 2 s after a failure), listening (one datagram at a
// time) and monitoring (every member pinged every 4 s). They sleep on the engine clock and stop
// cooperatively: a stop cancels the sleeps and closes the socket, which ends the blocked receive.
//
// Sender checks: a JA counts only from the rendezvous server's address; a BR only from it or from
// an address registered for the member it names as sender, only when that sender is paired and
// the message's channel asked for it, and only when a sender the message itself names (a typing
// indication's senderPid) is that member (otherwise dropped and logged); a PONG only from an
// address registered for the member it names as responder; a PING from a player who is not paired
// gets no answer. A PONG echoing a time later than now (a negative latency) is
// ignored: a forged time must not win the preference.
//
// Thread safety: every public operation may be called from any thread. Channel listeners run on
// the main thread (through the poster, the SDK root's queue by default).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Result.h"
#include "platform/udp/UdpSocket.h"
#include "realtime/WormHoleMessage.h"
#include "realtime/WormHoleRegistry.h"

namespace TW {

class UDPPipe {
  public:
    using Poster = std::function<void(std::function<void()>)>;

    // Where the device's own addresses come from; the platform's lookups unless replaced (tests).
    struct AddressSources {
        std::function<platform::Result<std::vector<std::string>>()> hostAddresses;
        std::function<platform::Result<std::vector<platform::InterfaceAddress>>()> interfaceAddresses;
    };

    // poster takes channel deliveries to the main thread; empty: TW::TWSDK::EnqueueOnMainThread.
    explicit UDPPipe(std::shared_ptr<WormHoleRegistry> registry, Poster poster = {});
    ~UDPPipe();
    UDPPipe(const UDPPipe&) = delete;
    UDPPipe& operator=(const UDPPipe&) = delete;

    // Opens the pipe: the registration, listening and monitoring threads, in that order. A second
    // start logs "Already open ignoring"; a discarded pipe never opens again.
    void Start();
    // Stops the three threads (the socket is closed to end the receive; a later Start makes another).
    void Stop();
    // Stops the threads, closes and releases the socket; the pipe is done.
    void ShutdownAndDiscard();
    bool IsOpen() const { return shouldBeOpen_.load(); }

    // Sends one registration now; whether it was sent.
    bool RefreshRegisteration();
    // The message to the peer as a BR line.
    void sendMessageTo(const WormHoleMessage& message, const std::string& destinationId);
    // Pings every paired member noOfTimes in a row.
    void MonitorMembers(int noOfTimes);

    // One received datagram, as the listening thread handles it (also for fuzzing and tests).
    void HandleDatagram(const std::string& text, const platform::UdpEndpoint& from);

    // The socket's local port, nullopt while unbound or after the shutdown.
    std::optional<std::uint16_t> LocalPort() const;
    // The rendezvous server's address once resolved.
    std::optional<platform::UdpEndpoint> Rendezvous() const;
    const std::shared_ptr<WormHoleRegistry>& registry() const { return registry_; }

    // The device's addresses with the port, as a JN lists them: the host name's IPv4 addresses,
    // else the interfaces' of the wireless, mobile and Ethernet kinds, else "0.0.0.0:" + port.
    static std::vector<std::string> DeviceAddresses(std::uint16_t port, const AddressSources& sources = {});

    // For tests on the manual clock: sleeps begun by the threads, and a bounded wait for more.
    std::uint64_t SleepsBegun() const;
    bool WaitForSleeps(std::uint64_t count, std::chrono::milliseconds timeout) const;

  private:
    void RegistrationLoop();
    void ListeningLoop(std::shared_ptr<platform::UdpSocket> socket);
    void MonitoringLoop();
    // False when the pipe was stopped meanwhile.
    bool Sleep(std::chrono::seconds duration);
    void StopThreads(const std::string& reason);
    std::shared_ptr<platform::UdpSocket> Socket() const;
    std::optional<platform::UdpEndpoint> ResolveRendezvous();
    bool FromRendezvous(const platform::UdpEndpoint& from) const;

    // Sending a line to a peer (with the origin suffix appended per address, or to all addresses).
    void SendLine(const std::string& line, const std::string& destinationId, bool addOrigin, bool sendToAll);
    void SendToAddr(const std::string& line, WormHoleMember& member, const WormHoleMemberAddr& address,
                    bool addOrigin, const std::string& meId);
    void Ping(const std::string& memberId);

    void HandleJA(const std::string& text);
    void HandleBR(const std::string& text, const platform::UdpEndpoint& from);
    void HandlePing(const std::string& text);
    void HandlePong(const std::string& text, const platform::UdpEndpoint& from);

    const std::shared_ptr<WormHoleRegistry> registry_;
    const Poster poster_;
    const std::string id_;
    const std::string jnPrefix_;

    std::atomic<bool> shouldBeOpen_{false};
    std::atomic<bool> listening_{false};
    std::atomic<bool> discarded_{false};

    mutable std::mutex mutex_;  // guards the socket pointer, the threads, the stop reason, the rendezvous
    std::shared_ptr<platform::UdpSocket> udp_;
    std::optional<platform::UdpEndpoint> rendezvous_;
    std::vector<std::thread> threads_;
    std::string stopReason_;

    std::mutex registrationMutex_;
    mutable std::mutex sleepMutex_;
    mutable std::condition_variable sleepChanged_;
    std::uint64_t sleepsBegun_ = 0;
    bool stopRequested_ = false;
};

}  // namespace TW
