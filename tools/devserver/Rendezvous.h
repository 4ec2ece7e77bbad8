// The stand-in rendezvous server of the peer channel: one UDP socket (on the stand-in's own port
// number, as the player-load "whEndpoint" names it) that answers from that one address.
//
// A JN ("JN|game|pid|ip:port,...|pid,...") records the player with the source it came from, the
// addresses it reported and the players it asks for. A pid belongs to the address that registered
// it until the registration lapses (no JN for Limits::expiry): a JN for it from any other address
// is ignored, so nobody can take over another player's traffic. Two players of one game are paired
// when each names the other; each registration keeps its own pairings, so a JN costs the same
// however many players are registered. The sender gets a JA: its own line, then one line per
// paired member, each "<tag>|pid|ext:<observed ip:port>,loc:<reported ip:port>...|<ms since that
// player's last JN>" (the first line's tag is "JA"); players whose pairing changed (also by a lapse)
// get a fresh JA pushed too. A BR is forwarded unchanged to the destination's observed address,
// only when it came from the sender's observed address and the two are paired. Refused datagrams
// are logged (engine log, warning) once per reason, player and address. Times are read from the
// engine clock, so tests on the manual clock see stable lines and lapse registrations at will.
// The newest datagrams in and out are recorded, their texts cut to a limit.
//
// Knobs: advertise only dead addresses (a bound socket nobody reads: direct traffic is lost, so
// messages must go through the relay), delay every JA, stop replying altogether, let a JN from a
// new address take its pid over (for tests of a player whose address changes).
//
// Thread safety: every public operation may be called from any thread; the server runs on a
// receiving thread and a sending thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/udp/UdpSocket.h"

namespace devserver {

struct RendezvousDatagram {
    enum class Direction { In, Out } direction = Direction::In;
    platform::UdpEndpoint peer;  // the source (In) or destination (Out)
    std::string text;
    // The text was longer than RendezvousLimits::recordTextLimit and is cut there.
    bool textCut = false;
};

struct RendezvousLimits {
    std::size_t recordLimit = 256;       // datagrams kept in the record, the newest
    std::size_t recordTextLimit = 4096;  // bytes of each recorded text kept
    // Longest player or game id taken; a JN with a longer one is refused, a longer requested id
    // (which no registration can have) is left out.
    std::size_t idLengthLimit = 64;
    // A registration with no JN for this long lapses and is removed. Clients refresh every 20 s
    // (2 s after a failed send), so this outlasts two lost refreshes.
    std::chrono::milliseconds expiry{std::chrono::seconds(60)};
    // Datagrams waiting to go out (a JA delay holds them); beyond it new ones are dropped, as a
    // full socket buffer would.
    std::size_t outgoingLimit = 4096;
};

class Rendezvous {
  public:
    using Direction = RendezvousDatagram::Direction;
    using Limits = RendezvousLimits;

    explicit Rendezvous(std::string host = "127.0.0.1", Limits limits = {});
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

    // Handles and records one datagram as if it had arrived from `from`. Before start (and after
    // stop) nothing goes on the wire: answers are only recorded. For fuzzing and measuring.
    void HandleDatagram(const std::string& text, const platform::UdpEndpoint& from);

    // ---- knobs ----
    void setDeadAddressesOnly(bool on);
    void setJADelay(std::chrono::milliseconds delay);
    void setSilent(bool on);
    void setRebinding(bool on);

    // ---- record ----
    // The newest datagrams (at most Limits::recordLimit), oldest first.
    std::vector<RendezvousDatagram> datagrams() const;
    // Datagrams in and out since the start, also those the record dropped.
    std::size_t datagramTotal() const;
    // Recorded datagrams of that direction whose text starts with prefix ("JN|", "BR|"); with pid,
    // only the JNs of that player (In) or those sent to that player's observed address (Out).
    std::size_t count(Direction direction, const std::string& prefix, const std::string& pid = "") const;
    bool waitForCount(Direction direction, const std::string& prefix, const std::string& pid, std::size_t atLeast,
                      std::chrono::milliseconds timeout) const;
    // The players the player is paired with now.
    std::set<std::string> pairedWith(const std::string& pid) const;
    // The player's observed address, if registered.
    std::optional<platform::UdpEndpoint> observed(const std::string& pid) const;
    // Players registered now (lapsed ones go when the next datagram is handled).
    std::size_t registrations() const;

  private:
    struct Registration {
        std::string gameId;
        platform::UdpEndpoint observed;
        std::vector<std::string> reported;
        std::set<std::string> requests;
        std::set<std::string> pairs;  // mutual requests of one game; kept symmetric
        std::int64_t lastJNNanoseconds = 0;
    };
    struct Outgoing {
        platform::UdpEndpoint to;
        std::string text;
    };

    void ReceiveLoop();
    void SendLoop();
    void Handle(const std::string& text, const platform::UdpEndpoint& from);
    void HandleJN(const std::string& text, const platform::UdpEndpoint& from);
    void HandleBR(const std::string& text, const platform::UdpEndpoint& from);
    // Under mutex_.
    void Lapse(std::int64_t now);
    std::string AddressesOf(const Registration& player) const;
    std::string LineOf(const std::string& tag, const std::string& pid, const Registration& player,
                       std::int64_t now) const;
    std::string AnswerFor(const std::string& pid, std::int64_t now) const;
    void Queue(const platform::UdpEndpoint& to, std::string text, std::chrono::milliseconds delay);
    void Record(Direction direction, const platform::UdpEndpoint& peer, const std::string& text);
    void LogOnce(const std::string& key, const std::string& line);

    const std::string host_;
    const Limits limits_;
    std::uint16_t port_ = 0;
    std::shared_ptr<platform::UdpSocket> socket_;
    std::unique_ptr<platform::UdpSocket> deadSocket_;
    std::uint16_t deadPort_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::unordered_map<std::string, Registration> players_;
    // (time of last JN, pid), oldest first: lapsed registrations are found without a scan.
    std::set<std::pair<std::int64_t, std::string>> byLastJN_;
    std::deque<RendezvousDatagram> record_;
    std::size_t total_ = 0;
    // Equal due times keep their order of queueing.
    std::multimap<std::chrono::steady_clock::time_point, Outgoing> outgoing_;
    std::unordered_set<std::string> logged_;
    bool deadOnly_ = false;
    bool silent_ = false;
    bool rebinding_ = false;
    std::chrono::milliseconds jaDelay_{0};
    bool serving_ = false;
    bool stopping_ = false;
    std::thread receiver_;
    std::thread sender_;
};

}  // namespace devserver
