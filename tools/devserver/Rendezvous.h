// The stand-in rendezvous server of the peer channel: one UDP socket (on the stand-in's own port
// number, as the player-load "whEndpoint" names it) that answers from that one address.
//
// A JN ("JN|game|pid|ip:port,...|pid,...") records the player with the source it came from, the
// addresses it reported and the players it asks for. Two players of one game are paired when each
// names the other. The sender gets a JA: its own line, then one line per paired member, each
// "<tag>|pid|ext:<observed ip:port>,loc:<reported ip:port>...|<ms since that player's last JN>"
// (the first line's tag is "JA"); players whose pairing changed get a fresh JA pushed too. A BR is
// forwarded unchanged to the destination's observed address, only when it came from the sender's
// observed address. Times are read from the engine clock, so tests on the manual clock see stable
// lines. Every datagram in and out is recorded.
//
// Knobs: advertise only dead addresses (a bound socket nobody reads: direct traffic is lost, so
// messages must go through the relay), delay every JA, stop replying altogether.
//
// Thread safety: every public operation may be called from any thread; the server runs on a
// receiving thread and a sending thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp/UdpSocket.h"

namespace devserver {

struct RendezvousDatagram {
    enum class Direction { In, Out } direction = Direction::In;
    platform::UdpEndpoint peer;  // the source (In) or destination (Out)
    std::string text;
};

class Rendezvous {
  public:
    using Direction = RendezvousDatagram::Direction;

    explicit Rendezvous(std::string host = "127.0.0.1");
    ~Rendezvous();
    Rendezvous(const Rendezvous&) = delete;
    Rendezvous& operator=(const Rendezvous&) = delete;

    // Binds host:port (0: a free port) and starts serving; the bound port. Throws on failure.
    std::uint16_t start(std::uint16_t port = 0);
    // Closes the socket and joins the threads. Idempotent.
    void stop();
    std::uint16_t port() const { return port_; }
    // "host:port", the form of "whEndpoint".
    std::string endpoint() const;

    // ---- knobs ----
    void setDeadAddressesOnly(bool on);
    void setJADelay(std::chrono::milliseconds delay);
    void setSilent(bool on);

    // ---- record ----
    std::vector<RendezvousDatagram> datagrams() const;
    // Datagrams of that direction whose text starts with prefix ("JN|", "BR|"); with pid, only the
    // JNs of that player (In) or those sent to that player's observed address (Out).
    std::size_t count(Direction direction, const std::string& prefix, const std::string& pid = "") const;
    bool waitForCount(Direction direction, const std::string& prefix, const std::string& pid, std::size_t atLeast,
                      std::chrono::milliseconds timeout) const;
    // The players the player is paired with now.
    std::set<std::string> pairedWith(const std::string& pid) const;
    // The player's observed address, if registered.
    std::optional<platform::UdpEndpoint> observed(const std::string& pid) const;

  private:
    struct Registration {
        std::string gameId;
        platform::UdpEndpoint observed;
        std::vector<std::string> reported;
        std::set<std::string> requests;
        std::int64_t lastJNNanoseconds = 0;
    };
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        platform::UdpEndpoint to;
        std::string text;
    };

    void ReceiveLoop();
    void SendLoop();
    void Handle(const std::string& text, const platform::UdpEndpoint& from);
    void HandleJN(const std::string& text, const platform::UdpEndpoint& from);
    void HandleBR(const std::string& text, const platform::UdpEndpoint& from);
    // Under mutex_.
    std::set<std::string> PairsOf(const std::string& pid) const;
    std::string AddressesOf(const std::string& pid) const;
    std::string LineOf(const std::string& tag, const std::string& pid) const;
    std::string AnswerFor(const std::string& pid) const;
    void Queue(const platform::UdpEndpoint& to, std::string text, std::chrono::milliseconds delay);

    const std::string host_;
    std::uint16_t port_ = 0;
    std::shared_ptr<platform::UdpSocket> socket_;
    std::unique_ptr<platform::UdpSocket> deadSocket_;
    std::uint16_t deadPort_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Registration> players_;
    std::vector<RendezvousDatagram> record_;
    std::vector<Outgoing> outgoing_;
    bool deadOnly_ = false;
    bool silent_ = false;
    std::chrono::milliseconds jaDelay_{0};
    bool stopping_ = false;
    std::thread receiver_;
    std::thread sender_;
};

}  // namespace devserver
