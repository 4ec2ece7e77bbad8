// The peer channel's UDP pipe: registration, listening, member monitoring. See UDPPipe.h.
#include "realtime/UDPPipe.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "engine/Time.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"

namespace TW {

namespace {

// Runs a UDP channel between paired players with the help of a rendezvous server. Start launches
// three threads: one registers this device's addresses, one listens, and one pings the paired
// members. JA answers update the registry, a PING is answered with a PONG, and a PONG records the
// latency of one address. BR lines carry messages, which reach the channel's listener through the
// poster. mutex_ guards the socket, rendezvous and threads, and sleepMutex_ the sleep state; where
// both are held, mutex_ is taken first.
constexpr const char* kModule = "WormHole";
constexpr const char* kPing = "PING|";
constexpr const char* kPong = "PONG|";
constexpr const char* kBroadcast = "BR|";
constexpr const char* kAnswer = "JA|";
constexpr auto kRetryAfterFailure = std::chrono::seconds(2);
constexpr auto kSleepSlice = std::chrono::milliseconds(10);

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Empty fields are kept, so "a||b" gives three parts and an empty text gives one empty part.
// Callers can therefore check positions by size alone.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find('|', start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

// The whole text has to be a number that fits: "", "12x" and an overflowing value all throw. A
// minus sign is accepted.
std::int64_t Decimal(const std::string& text, const char* what) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error(std::string(what) + " is not a number: \"" + text + "\"");
    return value;
}

// Lines are ASCII: any other byte is a fault of the sender, not something to decode around.
void RequireAscii(const std::string& text) {
    // The unsigned type matters: where plain char is signed, bytes above 0x7F would be negative
    // and pass the test.
    for (unsigned char c : text)
        if (c > 0x7F) throw std::runtime_error("a datagram that is not ASCII");
}

}  // namespace

// The registry must not be null, since its configuration is read here. Without a poster, listener
// calls go to the SDK's main-thread queue.
UDPPipe::UDPPipe(std::shared_ptr<WormHoleRegistry> registry, Poster poster)
    : registry_(std::move(registry)),
      poster_(poster ? std::move(poster) : Poster([](std::function<void()> action) {
          TWSDK::EnqueueOnMainThread(std::move(action));
      })),
      id_(registry_->config().playerId),
      jnPrefix_("JN|" + registry_->config().gameId + "|" + id_ + "|") {
    // A dotted address needs no lookup; a host name is resolved by the first registration.
    if (platform::IsIpv4(registry_->config().address))
        rendezvous_ = platform::UdpEndpoint{registry_->config().address, registry_->config().port};
}

UDPPipe::~UDPPipe() { ShutdownAndDiscard(); }

void UDPPipe::Start() {
    if (discarded_) {
        TWLogger::warn(kModule, "twl-wormhole : the pipe was discarded, not opening it again");
        return;
    }
    std::shared_ptr<platform::UdpSocket> socket;
    {
        std::lock_guard lock(mutex_);
        if (shouldBeOpen_) {
            TWLogger::warn(kModule, "Already open ignoring");
            return;
        }
        // Stop closes the socket, so a restart needs a fresh one.
        if (!udp_ || udp_->IsClosed()) udp_ = std::make_shared<platform::UdpSocket>();
        // The listening thread gets its own reference, so the socket outlives a reset of udp_
        // while that thread still uses it.
        socket = udp_;
        shouldBeOpen_ = true;
        {
            std::lock_guard sleeping(sleepMutex_);
            // Cleared before the threads start; a flag left over from an earlier stop would end
            // their first Sleep and with it their loops.
            stopRequested_ = false;
        }
        threads_.emplace_back([this] { RegistrationLoop(); });
        threads_.emplace_back([this, socket] { ListeningLoop(socket); });
        threads_.emplace_back([this] { MonitoringLoop(); });
    }
    TWLogger::info(kModule, "twl-wormhole : UDP Connection started !");
}

// Sets the flags, wakes the sleepers and closes the socket, and only then waits for the threads. A
// second call finds no threads left and returns quickly.
void UDPPipe::StopThreads(const std::string& reason) {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        shouldBeOpen_ = false;
        stopReason_ = reason;
        {
            std::lock_guard sleeping(sleepMutex_);
            stopRequested_ = true;
        }
        sleepChanged_.notify_all();
        // Closing gives the listening loop its Closed result; the flags alone would not end a
        // Receive that is waiting for a datagram.
        if (udp_) udp_->Close();
        // The threads are taken out here and joined after the lock is released. They take mutex_
        // themselves, for the socket and the stop reason, so joining them under it would deadlock.
        threads = std::move(threads_);
        threads_.clear();
    }
    for (auto& thread : threads) {
        if (!thread.joinable()) continue;
        // A stats listener runs on the listening thread and may destroy the channel from there.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

// The pipe can be started again after this, unlike after ShutdownAndDiscard.
void UDPPipe::Stop() { StopThreads("stop requested"); }

void UDPPipe::ShutdownAndDiscard() {
    // Set first, so that a later Start refuses to reopen the pipe.
    discarded_ = true;
    try {
        StopThreads("pipe shut down");
        std::lock_guard lock(mutex_);
        udp_.reset();
    } catch (const std::exception& error) {
        // Caught here because the destructor runs this method, and an exception leaving a
        // destructor would end the process.
        TWLogger::error(kModule, std::string("twl-wormhole : Error while shutting the pipe down: ") + error.what());
    }
}

std::shared_ptr<platform::UdpSocket> UDPPipe::Socket() const {
    std::lock_guard lock(mutex_);
    return udp_;
}

std::optional<std::uint16_t> UDPPipe::LocalPort() const {
    auto socket = Socket();
    return socket ? socket->LocalPort() : std::nullopt;
}

std::optional<platform::UdpEndpoint> UDPPipe::Rendezvous() const {
    std::lock_guard lock(mutex_);
    return rendezvous_;
}

// The lookup runs without mutex_, so a slow name server does not hold up the other threads. A
// success is kept for good; a failure is thrown and tried again at the next registration.
std::optional<platform::UdpEndpoint> UDPPipe::ResolveRendezvous() {
    if (auto known = Rendezvous()) return known;
    auto ip = platform::ResolveIpv4(registry_->config().address);
    if (!ip) throw std::runtime_error(ip.error());
    platform::UdpEndpoint endpoint{*ip, registry_->config().port};
    std::lock_guard lock(mutex_);
    rendezvous_ = endpoint;
    return endpoint;
}

// Compares both ip and port, and is false for every sender until the rendezvous address is known.
bool UDPPipe::FromRendezvous(const platform::UdpEndpoint& from) const {
    auto rendezvous = Rendezvous();
    return rendezvous && *rendezvous == from;
}

// ---- registration ----

std::vector<std::string> UDPPipe::DeviceAddresses(std::uint16_t port, const AddressSources& sources) {
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> found;
    auto host = sources.hostAddresses ? sources.hostAddresses() : platform::HostIpv4Addresses();
    if (host) {
        for (const auto& ip : *host) found.push_back(ip + suffix);
    } else {
        TWLogger::warn(kModule, "twl-wormhole : " + host.error());
        TWLogger::warn(kModule, "Unable to get Local ip using basic method, trying fallback");
        auto interfaces = sources.interfaceAddresses ? sources.interfaceAddresses() : platform::InterfaceIpv4Addresses();
        if (interfaces) {
            for (const auto& entry : *interfaces) {
                using K = platform::InterfaceKind;
                if (entry.kind == K::WirelessLan || entry.kind == K::WirelessMan || entry.kind == K::MobileBroadband ||
                    entry.kind == K::Ethernet)
                    found.push_back(entry.ip + suffix);
            }
        } else {
            TWLogger::warn(kModule, "twl-wormhole : " + interfaces.error());
            TWLogger::warn(kModule, "Unable to get Local ip using fallback method, using 0.0.0.0");
        }
    }
    if (found.empty()) found.push_back("0.0.0.0" + suffix);
    return found;
}

bool UDPPipe::RefreshRegisteration() {
    // The main thread and the registration thread both register: one line at a time, each read and
    // sent together, so an older list of requests never reaches the server after a newer one.
    std::lock_guard registering(registrationMutex_);
    // Every failure becomes a logged false, which RegistrationLoop answers with a retry after 2
    // seconds.
    try {
        auto socket = Socket();
        if (!socket || socket->IsClosed()) throw std::runtime_error("the pipe has no open socket");
        auto rendezvous = ResolveRendezvous();
        // A socket that has not sent yet has no local port to announce. The empty datagram makes
        // the system assign one before the line is built.
        if (!socket->LocalPort()) {
            auto bound = socket->SendTo("", rendezvous->ip, rendezvous->port);
            if (!bound) throw std::runtime_error(bound.error());
        }
        auto port = socket->LocalPort();
        if (!port) throw std::runtime_error("the socket has no local port");
        const auto requests = registry_->AllPairingRequests();
        // The line reads "JN|game|player|ip:port,ip:port|request,request"; the last field is empty
        // when there are no pairing requests.
        const std::string line = jnPrefix_ + Join(DeviceAddresses(*port)) + "|" +
                                 Join(std::vector<std::string>(requests.begin(), requests.end()));
        auto sent = socket->SendTo(line, rendezvous->ip, rendezvous->port);
        if (!sent) throw std::runtime_error(sent.error());
        return true;
    } catch (const std::exception& error) {
        TWLogger::error(kModule, std::string("twl-wormhole : Registration failed: ") + error.what());
        return false;
    }
}

bool UDPPipe::Sleep(std::chrono::seconds duration) {
    // The deadline is fixed before the sleep is announced, so a test that moves the manual clock
    // once it sees the announcement always wakes this sleep. The clock is read afresh in short
    // slices rather than slept on: the engine (and its manual clock) may go before the channel
    // does, and a stop must wake the sleep at once.
    const std::int64_t deadline = engine::Time::clock().NowNanoseconds() +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    std::unique_lock lock(sleepMutex_);
    // Counted under the lock and then announced, so that WaitForSleeps cannot miss it.
    ++sleepsBegun_;
    sleepChanged_.notify_all();
    for (;;) {
        if (stopRequested_) return false;
        lock.unlock();
        const bool due = engine::Time::clock().NowNanoseconds() >= deadline;
        lock.lock();
        // Checked again because a stop may have come while the lock was released; a stop wins over
        // a deadline reached at the same moment.
        if (stopRequested_) return false;
        if (due) return true;
        // Wakes at once on a stop; otherwise a jump of the clock is noticed after about 10 ms.
        sleepChanged_.wait_for(lock, kSleepSlice);
    }
}

std::uint64_t UDPPipe::SleepsBegun() const {
    std::lock_guard lock(sleepMutex_);
    return sleepsBegun_;
}

// The count is the total since the pipe was made, over both sleeping loops. To wait for the next
// sleep, pass SleepsBegun() + 1. The timeout runs in real time, not on the engine clock.
bool UDPPipe::WaitForSleeps(std::uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(sleepMutex_);
    return sleepChanged_.wait_for(lock, timeout, [&] { return sleepsBegun_ >= count; });
}

void UDPPipe::RegistrationLoop() {
    while (shouldBeOpen_) {
        const bool sent = RefreshRegisteration();
        // Sleep returns false only for a stop, so the loop ends without another registration.
        if (!Sleep(sent ? registry_->config().registrationRefresh : kRetryAfterFailure)) break;
    }
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        reason = stopReason_;
    }
    TWLogger::info(kModule, "Stopping register, Thread aborted. Exception: " + reason);
}

void UDPPipe::MonitoringLoop() {
    while (shouldBeOpen_) {
        // Pings come before the sleep, so members are probed as soon as the pipe starts.
        MonitorMembers(1);
        if (!Sleep(registry_->config().memberPing)) break;
    }
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        reason = stopReason_;
    }
    TWLogger::info(kModule, "Stopping Member monitoring, Thread aborted. Exception: " + reason);
}

// ---- listening ----

void UDPPipe::ListeningLoop(std::shared_ptr<platform::UdpSocket> socket) {
    if (listening_.exchange(true)) return;  // only one listens
    // Logged after the loop, as the other threads do: a stop may come between two datagrams, or
    // before the first receive, and the loop then ends at its condition.
    std::string reason = "the pipe was closed";
    while (shouldBeOpen_) {
        auto datagram = socket->Receive();
        // The flag is tested again because the stop may have come while Receive was waiting; a
        // datagram that arrives with it is discarded.
        if (!shouldBeOpen_ || datagram.is(platform::UdpError::Closed)) {
            if (!datagram) reason = datagram.error();
            break;
        }
        if (!datagram) {
            // Other receive errors do not end the loop, so one failure does not silence the
            // channel.
            TWLogger::error(kModule, "Error while listening, trying again.. " + datagram.error());
            continue;
        }
        HandleDatagram(datagram->data, datagram->from);
    }
    TWLogger::info(kModule, "Listening stoped, thread aborted. Exception: " + reason);
    listening_ = false;
}

// The prefix picks the handler, and lines with an unknown prefix are ignored silently. Malformed
// lines throw in the handlers and are caught here, so the listening thread carries on.
void UDPPipe::HandleDatagram(const std::string& text, const platform::UdpEndpoint& from) {
    try {
        RequireAscii(text);
        if (StartsWith(text, kAnswer)) {
            // Only the rendezvous may change the pairings, so a JA line from elsewhere is ignored.
            if (!FromRendezvous(from)) return;
            HandleJA(text);
            registry_->RunStatsUpdate();
        } else if (StartsWith(text, kBroadcast)) {
            HandleBR(text, from);
        } else if (StartsWith(text, kPing)) {
            HandlePing(text);
        } else if (StartsWith(text, kPong)) {
            HandlePong(text, from);
        }
    } catch (const std::exception& error) {
        TWLogger::error(kModule, std::string("Error while listening, trying again.. ") + error.what());
    }
}

void UDPPipe::HandleJA(const std::string& text) {
    auto changed = registry_->HandleJA(text);
    if (!changed) throw std::runtime_error(changed.error());
    // A changed member list is probed three times in a row, since UDP may lose single datagrams.
    if (*changed) MonitorMembers(3);
}

void UDPPipe::HandleBR(const std::string& text, const platform::UdpEndpoint& from) {
    // The header ends at the first '#'; later ones belong to the message. In "BR|g|p1|p2#{...}"
    // the sender is header[2], "p1".
    const auto hash = text.find('#');
    if (hash == std::string::npos) throw std::runtime_error("a BR line without its message");
    const auto header = Fields(text.substr(0, hash));
    if (header.size() < 4) throw std::runtime_error("a BR line without its four fields");
    const std::string& senderId = header[2];
    auto sender = registry_->GetPairedMember(senderId);
    if (!sender) return;
    // A line may come relayed by the rendezvous or directly from an address known for that member,
    // but from nowhere else.
    if (!FromRendezvous(from) && !sender->HasAddress(from.ip, from.port)) return;
    std::shared_ptr<WormHoleMessage> message = WormHoleMessage::Deserialize(std::string_view(text).substr(hash + 1));
    auto channel = registry_->GetChannel(message->ch);
    if (!channel || !channel->channelListener) return;
    // Being paired on one channel must not let a player speak on another (another room's match).
    if (!channel->channelPairingRequests.count(senderId)) {
        TWLogger::warn(kModule, "twl-wormhole : a message from " + senderId + " on channel " + message->ch +
                                    ", where it is not paired, dropped");
        return;
    }
    // The sender named inside the message has to match the one in the header, so that a paired
    // player cannot speak for another.
    if (const std::string* claimed = message->ClaimedSender(); claimed && *claimed != senderId) {
        TWLogger::warn(kModule, "twl-wormhole : a " + message->ty + " from " + senderId + " on channel " + message->ch +
                                    " names " + *claimed + " as its sender, dropped");
        return;
    }
    // Listener, message and sender are captured by value, so they stay valid until the poster runs
    // the action, whatever happens to the channel meanwhile.
    poster_([listener = channel->channelListener, message, sender] { listener(message, sender); });
}

void UDPPipe::HandlePing(const std::string& text) {
    const auto fields = Fields(text);
    if (fields.size() < 4) throw std::runtime_error("a PING line without its four fields");
    if (!registry_->IsPaired(fields[2])) return;
    // Echoes the time and the address that was pinged: "PING|1000|p1|A" is answered with
    // "PONG|1000|A", to which SendToAddr adds this player's id and the target address.
    SendLine(kPong + fields[1] + "|" + fields[3], fields[2], true, false);
}

void UDPPipe::HandlePong(const std::string& text, const platform::UdpEndpoint& from) {
    const auto fields = Fields(text);
    if (fields.size() < 4) throw std::runtime_error("a PONG line without its responder");
    auto responder = registry_->GetPairedMember(fields[3]);
    if (!responder || !responder->HasAddress(from.ip, from.port)) return;
    // The echoed time was written by this device, so the two players' clocks need not agree: sent
    // at 1000 and answered at 1040 gives 40 ms.
    const std::int64_t latency = engine::Time::UtcNowMilliseconds() - Decimal(fields[1], "the ping time");
    if (latency < 0) {
        TWLogger::warn(kModule, "twl-wormhole : a PONG from " + fields[3] + " echoes a time in the future, ignored");
        return;
    }
    // fields[2] is the address that was pinged, so the latency is credited to it and not to the
    // address the answer came from.
    responder->RecordPong(fields[2], latency, WormHoleMember::NowMs());
}

// ---- sending ----

void UDPPipe::MonitorMembers(int noOfTimes) {
    for (int i = 0; i < noOfTimes; ++i)
        for (const auto& [id, member] : registry_->pairedMembers()) Ping(id);
}

void UDPPipe::Ping(const std::string& memberId) {
    // Caught for each member, so one failure does not keep the others from being pinged.
    // MonitoringLoop has no handler of its own, and an exception leaving its thread would end the
    // process.
    try {
        SendLine(kPing + std::to_string(engine::Time::UtcNowMilliseconds()), memberId, true, false);
    } catch (const std::exception& error) {
        TWLogger::error(kModule, std::string("twl-wormhole : Ping failed: ") + error.what());
    }
}

void UDPPipe::sendMessageTo(const WormHoleMessage& message, const std::string& destinationId) {
    auto me = registry_->me();
    if (!me) return;
    // The '#' separates the routing header from the message, which HandleBR splits at the same
    // place.
    SendLine(kBroadcast + registry_->config().gameId + "|" + me->ID() + "|" + destinationId + "#" + message.Serialize(),
             destinationId, false, false);
}

// Uses the member's preferred address alone when there is one, unless sendToAll is set, and
// otherwise tries every known address. Lines for an unpaired member or a closed pipe are dropped
// silently.
void UDPPipe::SendLine(const std::string& line, const std::string& destinationId, bool addOrigin, bool sendToAll) {
    if (!shouldBeOpen_) return;
    auto me = registry_->me();
    auto member = registry_->GetPairedMember(destinationId);
    if (!me || !member) return;
    if (auto preferred = member->GetPreferredAddr(); preferred && !sendToAll) {
        SendToAddr(line, *member, *preferred, addOrigin, me->ID());
        return;
    }
    // While no direct address works, a message also goes through the rendezvous. PING and PONG
    // lines are not relayed, since they test direct addresses. The direct sends below still
    // happen, so the same message can arrive twice.
    if (!member->isAnyWorking() && StartsWith(line, kBroadcast)) {
        if (auto socket = Socket(); socket) {
            if (auto rendezvous = Rendezvous()) {
                socket->SendToAsync(line, rendezvous->ip, rendezvous->port, [](const platform::Status& status) {
                    if (!status) TWLogger::error(kModule, "twl-wormhole : relay send failed: " + status.error());
                });
            }
        }
    }
    for (const auto& address : member->addrs()) SendToAddr(line, *member, address, addOrigin, me->ID());
}

void UDPPipe::SendToAddr(const std::string& line, WormHoleMember& member, const WormHoleMemberAddr& address,
                         bool addOrigin, const std::string& meId) {
    // The added address tells the receiver of a PING which of its addresses was tried, and its
    // PONG returns it.
    const std::string text = addOrigin ? line + "|" + meId + "|" + address.key() : line;
    if (auto socket = Socket()) {
        socket->SendToAsync(text, address.ip, static_cast<std::uint16_t>(address.port), [](const platform::Status& status) {
            if (!status) TWLogger::error(kModule, "twl-wormhole : send failed: " + status.error());
        });
    }
    // Recorded under the same key that the PONG brings back, so that ping and answer meet at one
    // address.
    if (StartsWith(line, kPing)) member.RecordPing(address.key());
}

}  // namespace TW
