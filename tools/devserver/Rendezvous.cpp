// The stand-in rendezvous server. See Rendezvous.h.
#include "tools/devserver/Rendezvous.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Time.h"

namespace devserver {

namespace {

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part. The
// handlers' size checks therefore count separators, not filled fields.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Searching backwards from position 0 compares the start of the text alone. An empty prefix
// matches any text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Has the ip:port form AddressesOf compares with the addresses a player reported.
std::string AddressText(const platform::UdpEndpoint& address) {
    return address.ip + ":" + std::to_string(address.port);
}

// Outside text in a log line: cut, and without line breaks or control bytes that could fake lines.
std::string Printable(const std::string& text, std::size_t limit) {
    std::string out = text.substr(0, limit);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    if (text.size() > limit) out += "...";
    return out;
}

// Time waited at most for a record; each test names its own bound, this caps a mistaken one.
constexpr auto kLongestWait = std::chrono::seconds(30);

// Distinct refusals remembered for logging once; a flood of distinct ones starts the memory afresh
// rather than growing it.
constexpr std::size_t kLoggedOnceLimit = 4096;

}  // namespace

Rendezvous::Rendezvous(std::string host, Limits limits) : host_(std::move(host)), limits_(limits) {}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined
// first.
Rendezvous::~Rendezvous() { stop(); }

// Throws std::runtime_error when the host does not resolve or a socket cannot be bound. Both
// sockets are bound before a thread starts, so such a failure leaves no thread behind. The result
// is the port in use, which matters when 0 was asked for.
std::uint16_t Rendezvous::start(std::uint16_t port) {
    auto ip = platform::ResolveIpv4(host_);
    if (!ip) throw std::runtime_error("rendezvous: " + ip.error());
    socket_ = std::make_shared<platform::UdpSocket>();
    if (auto bound = socket_->Bind(*ip, port); !bound) throw std::runtime_error("rendezvous: " + bound.error());
    port_ = socket_->LocalPort().value_or(0);
    // Held open but not read here: a peer sent to this port by setDeadAddressesOnly gets no
    // answer, and the port stays taken.
    deadSocket_ = std::make_unique<platform::UdpSocket>();
    if (auto bound = deadSocket_->Bind(*ip, 0); !bound) throw std::runtime_error("rendezvous: " + bound.error());
    deadPort_ = deadSocket_->LocalPort().value_or(0);
    {
        // Set before the receiver runs; otherwise Queue would record the first answers without
        // sending them.
        std::lock_guard lock(mutex_);
        serving_ = true;
    }
    receiver_ = std::thread([this] { ReceiveLoop(); });
    sender_ = std::thread([this] { SendLoop(); });
    return port_;
}

// Later calls return at once. Datagrams still waiting in the queue are not sent.
void Rendezvous::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        serving_ = false;
    }
    // The order matters: the notification wakes a waiting SendLoop and closing the socket ends
    // ReceiveLoop, so both come before the joins, which would otherwise wait forever. mutex_ is
    // free by now because both threads need it to finish.
    changed_.notify_all();
    if (socket_) socket_->Close();
    if (receiver_.joinable()) receiver_.join();
    if (sender_.joinable()) sender_.join();
}

std::string Rendezvous::endpoint() const { return host_ + ":" + std::to_string(port_); }

void Rendezvous::setDeadAddressesOnly(bool on) {
    std::lock_guard lock(mutex_);
    deadOnly_ = on;
}

// Holds for answers queued from now on; those already waiting keep their time.
void Rendezvous::setJADelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    jaDelay_ = delay;
}

// While on, JN records still update registrations and pairs, but nothing new is queued. Datagrams
// queued earlier still go out.
void Rendezvous::setSilent(bool on) {
    std::lock_guard lock(mutex_);
    silent_ = on;
}

// While on, a JN from a new address takes over a pid that is still registered from another one.
void Rendezvous::setRebinding(bool on) {
    std::lock_guard lock(mutex_);
    rebinding_ = on;
}

std::vector<RendezvousDatagram> Rendezvous::datagrams() const {
    std::lock_guard lock(mutex_);
    return {record_.begin(), record_.end()};
}

std::size_t Rendezvous::datagramTotal() const {
    std::lock_guard lock(mutex_);
    return total_;
}

// Looks at the kept datagrams only, so the result can fall as old ones are dropped. Incoming ones
// are matched by the pid in their third field, outgoing ones by the player's present address:
// after a rebind, what went to the old address no longer counts, and an unregistered pid gives 0.
std::size_t Rendezvous::count(Direction direction, const std::string& prefix, const std::string& pid) const {
    std::lock_guard lock(mutex_);
    std::optional<platform::UdpEndpoint> to;
    if (!pid.empty() && direction == Direction::Out) {
        auto it = players_.find(pid);
        if (it == players_.end()) return 0;
        to = it->second.observed;
    }
    return static_cast<std::size_t>(std::count_if(record_.begin(), record_.end(), [&](const RendezvousDatagram& d) {
        if (d.direction != direction || !StartsWith(d.text, prefix)) return false;
        if (pid.empty()) return true;
        if (direction == Direction::Out) return d.peer == *to;
        const auto fields = Split(d.text, '|');
        return fields.size() > 2 && fields[2] == pid;
    }));
}

bool Rendezvous::waitForCount(Direction direction, const std::string& prefix, const std::string& pid,
                              std::size_t atLeast, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + std::min<std::chrono::milliseconds>(timeout, kLongestWait);
    while (count(direction, prefix, pid) < atLeast) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // count takes mutex_ itself, so the lock is released first. Counting again after the
            // deadline still accepts a datagram recorded at the last moment.
            lock.unlock();
            return count(direction, prefix, pid) >= atLeast;
        }
    }
    return true;
}

std::set<std::string> Rendezvous::pairedWith(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    return it == players_.end() ? std::set<std::string>{} : it->second.pairs;
}

std::optional<platform::UdpEndpoint> Rendezvous::observed(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    if (it == players_.end()) return std::nullopt;
    return it->second.observed;
}

// Registrations lapse only while a JN or BR is handled, so an expired one is still counted until
// then.
std::size_t Rendezvous::registrations() const {
    std::lock_guard lock(mutex_);
    return players_.size();
}

void Rendezvous::HandleDatagram(const std::string& text, const platform::UdpEndpoint& from) {
    // Handled before it is recorded: whoever waits for the record sees what it did.
    Handle(text, from);
    {
        std::lock_guard lock(mutex_);
        Record(Direction::In, from, text);
    }
    changed_.notify_all();
}

void Rendezvous::ReceiveLoop() {
    for (;;) {
        auto datagram = socket_->Receive();
        if (datagram.is(platform::UdpError::Closed)) return;
        // An error other than Closed skips one datagram and keeps the server receiving.
        if (!datagram) continue;
        HandleDatagram(datagram->data, datagram->from);
    }
}

void Rendezvous::SendLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (outgoing_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // The queue is ordered by due time, not by arrival: a BR relayed without delay overtakes a
        // JA that still has 500 ms to wait.
        auto next = outgoing_.begin();
        if (next->first > std::chrono::steady_clock::now()) {
            // A newly queued datagram also wakes this wait, and the loop then looks again at which
            // one is due first.
            changed_.wait_until(lock, next->first);
            continue;
        }
        Outgoing out = std::move(next->second);
        outgoing_.erase(next);
        // Recorded before it is sent, so a client that has received it finds it in the record. A
        // failed send therefore counts as sent too.
        Record(Direction::Out, out.to, out.text);
        lock.unlock();
        changed_.notify_all();
        // Sent without the lock, so a slow send does not hold up the receiver or the callers of
        // the knobs.
        [[maybe_unused]] auto sent = socket_->SendTo(out.text, out.to.ip, out.to.port);
        lock.lock();
    }
}

// The caller holds mutex_, as for Record, LogOnce, Lapse and the functions that build the answers.
void Rendezvous::Queue(const platform::UdpEndpoint& to, std::string text, std::chrono::milliseconds delay) {
    // With no sender thread to empty the queue, the datagram goes straight into the record and the
    // delay is ignored.
    if (!serving_) {
        Record(Direction::Out, to, text);
        return;
    }
    if (outgoing_.size() >= limits_.outgoingLimit) {
        LogOnce("queue",
                "rendezvous: send queue full (" + std::to_string(limits_.outgoingLimit) + "), datagrams dropped");
        return;
    }
    outgoing_.emplace(std::chrono::steady_clock::now() + delay, Outgoing{to, std::move(text)});
    changed_.notify_all();
}

void Rendezvous::Record(Direction direction, const platform::UdpEndpoint& peer, const std::string& text) {
    ++total_;
    // Besides keeping nothing, this return protects the loop below, whose condition would stay
    // true at a limit of 0 and pop from an empty record.
    if (limits_.recordLimit == 0) return;
    while (record_.size() >= limits_.recordLimit) record_.pop_front();
    RendezvousDatagram datagram{direction, peer, text.substr(0, limits_.recordTextLimit), false};
    datagram.textCut = text.size() > limits_.recordTextLimit;
    record_.push_back(std::move(datagram));
}

// The key, not the line, decides what counts as the same refusal. After the memory is cleared, a
// refusal logged before can appear once more.
void Rendezvous::LogOnce(const std::string& key, const std::string& line) {
    if (logged_.count(key)) return;
    if (logged_.size() >= kLoggedOnceLimit) logged_.clear();
    logged_.insert(key);
    engine::Log::Warning(line);
}

void Rendezvous::Handle(const std::string& text, const platform::UdpEndpoint& from) {
    if (StartsWith(text, "JN|"))
        HandleJN(text, from);
    else if (StartsWith(text, "BR|"))
        HandleBR(text, from);
    // The empty datagram that binds a client's socket, and anything else, needs no answer.
}

// Removes registrations whose last JN is older than the expiry; one exactly that old stays.
// byLastJN_ is sorted by time, so the loop can stop at the first recent entry. It relies on one
// entry per registered player, which HandleJN maintains.
void Rendezvous::Lapse(std::int64_t now) {
    const std::int64_t expiry = std::chrono::duration_cast<std::chrono::nanoseconds>(limits_.expiry).count();
    std::set<std::string> partners;
    while (!byLastJN_.empty() && now - byLastJN_.begin()->first > expiry) {
        // Copied, because the next line erases the entry it comes from.
        const std::string pid = byLastJN_.begin()->second;
        byLastJN_.erase(byLastJN_.begin());
        auto it = players_.find(pid);
        for (const auto& other : it->second.pairs) {
            // Pairs are kept on both sides and a lapsing player is taken out of its partners'
            // sets, so at() finds each partner registered.
            players_.at(other).pairs.erase(pid);
            partners.insert(other);
        }
        players_.erase(it);
    }
    // Told once, after every lapse of this pass: a partner that lapsed too is not told at all.
    for (const auto& other : partners) {
        auto partner = players_.find(other);
        if (partner != players_.end() && !silent_) Queue(partner->second.observed, AnswerFor(other, now), jaDelay_);
    }
}

// Leaves out reported addresses that are empty, equal to the observed one or without a real host,
// so the peer does not try useless or doubled candidates.
std::string Rendezvous::AddressesOf(const Registration& player) const {
    if (deadOnly_) return "dead:" + host_ + ":" + std::to_string(deadPort_);
    const std::string observed = AddressText(player.observed);
    std::string text = "ext:" + observed;
    for (const auto& address : player.reported)
        if (!address.empty() && address != observed && !StartsWith(address, "0.0.0.0:")) text += ",loc:" + address;
    return text;
}

std::string Rendezvous::LineOf(const std::string& tag, const std::string& pid, const Registration& player,
                               std::int64_t now) const {
    // Nanoseconds to whole milliseconds: a JN 2.5 s ago gives 2500, and a player's answer to its
    // own JN says 0.
    const auto since = (now - player.lastJNNanoseconds) / 1000000;
    return tag + "|" + pid + "|" + AddressesOf(player) + "|" + std::to_string(since);
}

// One JA line for the player, then an MB line per partner in pid order. The pid must be
// registered, otherwise at() throws.
std::string Rendezvous::AnswerFor(const std::string& pid, std::int64_t now) const {
    const Registration& player = players_.at(pid);
    std::string text = LineOf("JA", pid, player, now);
    for (const auto& other : player.pairs) text += "\n" + LineOf("MB", other, players_.at(other), now);
    return text;
}

void Rendezvous::HandleJN(const std::string& text, const platform::UdpEndpoint& from) {
    const auto fields = Split(text, '|');
    // A JN carries the game id, the pid, the reported addresses and, optionally, the pids it wants
    // to meet. The address field may be empty but its separator must be there.
    if (fields.size() < 4 || fields[2].empty()) return;
    const std::string& gameId = fields[1];
    const std::string& pid = fields[2];
    const std::size_t idLimit = limits_.idLengthLimit;
    std::lock_guard lock(mutex_);
    if (pid.size() > idLimit || gameId.size() > idLimit) {
        // Keyed by address alone, so the overlong id is neither stored nor printed.
        LogOnce("JN-long|" + AddressText(from), "rendezvous: JN from " + AddressText(from) +
                                                    " ignored: an id is longer than " + std::to_string(idLimit) +
                                                    " characters");
        return;
    }
    const auto now = engine::Time::clock().NowNanoseconds();
    // Comes before the lookup, so a pid whose registration has expired can be taken from a new
    // address without rebinding.
    Lapse(now);
    auto it = players_.find(pid);
    if (it != players_.end() && !(it->second.observed == from) && !rebinding_) {
        LogOnce("JN-held|" + pid + "|" + AddressText(from), "rendezvous: JN for " + Printable(pid, idLimit) + " from " +
                                                                AddressText(from) + " ignored: registered from " +
                                                                AddressText(it->second.observed));
        return;
    }
    if (it == players_.end()) it = players_.emplace(pid, Registration{}).first;
    Registration& player = it->second;
    // The old entry is found by the old time, so it must go before that time is overwritten; a
    // leftover would make Lapse look up a player already removed.
    byLastJN_.erase({player.lastJNNanoseconds, pid});
    player.lastJNNanoseconds = now;
    byLastJN_.insert({now, pid});
    player.gameId = gameId;
    player.observed = from;
    // Split would turn an empty field into one empty address, hence the separate case.
    player.reported = fields[3].empty() ? std::vector<std::string>{} : Split(fields[3], ',');
    // Requests are replaced, not merged: a JN that names nobody ends the player's pairs.
    player.requests.clear();
    if (fields.size() > 4 && !fields[4].empty())
        for (auto& other : Split(fields[4], ','))
            if (!other.empty() && other != pid && other.size() <= idLimit) player.requests.insert(std::move(other));

    // Only the players this one names can pair with it, and only those it was paired with can lose it.
    std::set<std::string> pairs;
    // A pair needs both players to name each other within the same game. If a names b first,
    // nothing happens yet; when b then names a, both gain the pair.
    for (const auto& other : player.requests) {
        auto found = players_.find(other);
        if (found != players_.end() && found->second.gameId == gameId && found->second.requests.count(pid))
            pairs.insert(other);
    }
    std::vector<std::string> changed;
    // Leaves those gained or lost: old pairs b, c and new pairs c, d give b and d. Player b then
    // loses this pid, d gains it, and c is not told. The algorithm needs sorted input, which
    // std::set provides.
    std::set_symmetric_difference(player.pairs.begin(), player.pairs.end(), pairs.begin(), pairs.end(),
                                  std::back_inserter(changed));
    for (const auto& other : changed) {
        auto& theirs = players_.at(other).pairs;
        if (pairs.count(other))
            theirs.insert(pid);
        else
            theirs.erase(pid);
    }
    player.pairs = std::move(pairs);
    // Checked after the update, so the pairs are right once silence ends.
    if (silent_) return;
    Queue(from, AnswerFor(pid, now), jaDelay_);
    for (const auto& other : changed) Queue(players_.at(other).observed, AnswerFor(other, now), jaDelay_);
}

void Rendezvous::HandleBR(const std::string& text, const platform::UdpEndpoint& from) {
    // Only the part before the first '#' is split, since the payload may contain '|' too. Without
    // a '#' the whole text is the header.
    const auto header = Split(text.substr(0, text.find('#')), '|');
    if (header.size() < 4) return;
    const std::string& senderPid = header[2];
    const std::string& destinationPid = header[3];
    const std::size_t idLimit = limits_.idLengthLimit;
    std::lock_guard lock(mutex_);
    // Done first, so an expired registration or pair cannot carry a relay.
    Lapse(engine::Time::clock().NowNanoseconds());
    if (silent_) return;
    const std::string what = "rendezvous: BR from " + AddressText(from) + " for " + Printable(senderPid, idLimit) +
                             " to " + Printable(destinationPid, idLimit) + " not relayed: ";
    auto sender = players_.find(senderPid);
    if (sender == players_.end()) {
        // An unregistered pid was not checked for length, so it is cut before it enters the key.
        LogOnce("BR-unknown|" + senderPid.substr(0, idLimit) + "|" + AddressText(from), what + "sender not registered");
        return;
    }
    if (!(sender->second.observed == from)) {
        LogOnce("BR-source|" + senderPid + "|" + AddressText(from),
                what + "the sender is registered from " + AddressText(sender->second.observed));
        return;
    }
    if (!sender->second.pairs.count(destinationPid)) {
        LogOnce("BR-unpaired|" + senderPid + "|" + destinationPid.substr(0, idLimit), what + "the two are not paired");
        return;
    }
    // The text is forwarded unchanged and without the JA delay. A pair implies that the
    // destination is registered, so at() finds it.
    Queue(players_.at(destinationPid).observed, text, std::chrono::milliseconds(0));
}

}  // namespace devserver
