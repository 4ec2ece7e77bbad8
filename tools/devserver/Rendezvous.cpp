// The stand-in rendezvous server. See Rendezvous.h.
#include "tools/devserver/Rendezvous.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Time.h"

namespace devserver {

namespace {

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

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Time waited at most for a record; each test names its own bound, this caps a mistaken one.
constexpr auto kLongestWait = std::chrono::seconds(30);

}  // namespace

Rendezvous::Rendezvous(std::string host) : host_(std::move(host)) {}

Rendezvous::~Rendezvous() { stop(); }

std::uint16_t Rendezvous::start(std::uint16_t port) {
    auto ip = platform::ResolveIpv4(host_);
    if (!ip) throw std::runtime_error("rendezvous: " + ip.error());
    socket_ = std::make_shared<platform::UdpSocket>();
    if (auto bound = socket_->Bind(*ip, port); !bound)
        throw std::runtime_error("rendezvous: " + bound.error());
    port_ = socket_->LocalPort().value_or(0);
    deadSocket_ = std::make_unique<platform::UdpSocket>();
    if (auto bound = deadSocket_->Bind(*ip, 0); !bound) throw std::runtime_error("rendezvous: " + bound.error());
    deadPort_ = deadSocket_->LocalPort().value_or(0);
    receiver_ = std::thread([this] { ReceiveLoop(); });
    sender_ = std::thread([this] { SendLoop(); });
    return port_;
}

void Rendezvous::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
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

void Rendezvous::setJADelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    jaDelay_ = delay;
}

void Rendezvous::setSilent(bool on) {
    std::lock_guard lock(mutex_);
    silent_ = on;
}

std::vector<RendezvousDatagram> Rendezvous::datagrams() const {
    std::lock_guard lock(mutex_);
    return record_;
}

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
            lock.unlock();
            return count(direction, prefix, pid) >= atLeast;
        }
    }
    return true;
}

std::set<std::string> Rendezvous::pairedWith(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    return PairsOf(pid);
}

std::optional<platform::UdpEndpoint> Rendezvous::observed(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    if (it == players_.end()) return std::nullopt;
    return it->second.observed;
}

void Rendezvous::ReceiveLoop() {
    for (;;) {
        auto datagram = socket_->Receive();
        if (datagram.is(platform::UdpError::Closed)) return;
        if (!datagram) continue;
        // Handled before it is recorded: whoever waits for the record sees what it did.
        Handle(datagram->data, datagram->from);
        {
            std::lock_guard lock(mutex_);
            record_.push_back({Direction::In, datagram->from, datagram->data});
        }
        changed_.notify_all();
    }
}

void Rendezvous::SendLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        auto next = std::min_element(outgoing_.begin(), outgoing_.end(),
                                     [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
        if (next == outgoing_.end()) {
            changed_.wait(lock);
            continue;
        }
        if (next->due > std::chrono::steady_clock::now()) {
            changed_.wait_until(lock, next->due);
            continue;
        }
        Outgoing out = std::move(*next);
        outgoing_.erase(next);
        record_.push_back({Direction::Out, out.to, out.text});
        lock.unlock();
        changed_.notify_all();
        [[maybe_unused]] auto sent = socket_->SendTo(out.text, out.to.ip, out.to.port);
        lock.lock();
    }
}

void Rendezvous::Queue(const platform::UdpEndpoint& to, std::string text, std::chrono::milliseconds delay) {
    outgoing_.push_back({std::chrono::steady_clock::now() + delay, to, std::move(text)});
    changed_.notify_all();
}

void Rendezvous::Handle(const std::string& text, const platform::UdpEndpoint& from) {
    if (StartsWith(text, "JN|"))
        HandleJN(text, from);
    else if (StartsWith(text, "BR|"))
        HandleBR(text, from);
    // The empty datagram that binds a client's socket, and anything else, needs no answer.
}

std::set<std::string> Rendezvous::PairsOf(const std::string& pid) const {
    std::set<std::string> pairs;
    auto self = players_.find(pid);
    if (self == players_.end()) return pairs;
    for (const auto& other : self->second.requests) {
        auto it = players_.find(other);
        if (other == pid || it == players_.end() || it->second.gameId != self->second.gameId) continue;
        if (it->second.requests.count(pid)) pairs.insert(other);
    }
    return pairs;
}

std::string Rendezvous::AddressesOf(const std::string& pid) const {
    const Registration& player = players_.at(pid);
    if (deadOnly_) return "dead:" + host_ + ":" + std::to_string(deadPort_);
    const std::string observed = player.observed.ip + ":" + std::to_string(player.observed.port);
    std::string text = "ext:" + observed;
    for (const auto& address : player.reported)
        if (!address.empty() && address != observed && !StartsWith(address, "0.0.0.0:")) text += ",loc:" + address;
    return text;
}

std::string Rendezvous::LineOf(const std::string& tag, const std::string& pid) const {
    const auto now = engine::Time::clock().NowNanoseconds();
    const auto since = (now - players_.at(pid).lastJNNanoseconds) / 1000000;
    return tag + "|" + pid + "|" + AddressesOf(pid) + "|" + std::to_string(since);
}

std::string Rendezvous::AnswerFor(const std::string& pid) const {
    std::string text = LineOf("JA", pid);
    for (const auto& other : PairsOf(pid)) text += "\n" + LineOf("MB", other);
    return text;
}

void Rendezvous::HandleJN(const std::string& text, const platform::UdpEndpoint& from) {
    const auto fields = Split(text, '|');
    if (fields.size() < 4 || fields[2].empty()) return;
    std::lock_guard lock(mutex_);
    std::map<std::string, std::set<std::string>> before;
    for (const auto& [pid, player] : players_) before[pid] = PairsOf(pid);
    Registration& player = players_[fields[2]];
    player.gameId = fields[1];
    player.observed = from;
    player.reported = fields[3].empty() ? std::vector<std::string>{} : Split(fields[3], ',');
    player.requests.clear();
    if (fields.size() > 4 && !fields[4].empty())
        for (const auto& pid : Split(fields[4], ',')) player.requests.insert(pid);
    player.lastJNNanoseconds = engine::Time::clock().NowNanoseconds();
    if (silent_) return;
    Queue(from, AnswerFor(fields[2]), jaDelay_);
    for (const auto& [pid, other] : players_) {
        if (pid == fields[2]) continue;
        if (PairsOf(pid) != before[pid]) Queue(other.observed, AnswerFor(pid), jaDelay_);
    }
}

void Rendezvous::HandleBR(const std::string& text, const platform::UdpEndpoint& from) {
    const auto header = Split(text.substr(0, text.find('#')), '|');
    if (header.size() < 4) return;
    std::lock_guard lock(mutex_);
    if (silent_) return;
    auto sender = players_.find(header[2]);
    auto destination = players_.find(header[3]);
    if (sender == players_.end() || destination == players_.end() || !(sender->second.observed == from)) return;
    Queue(destination->second.observed, text, std::chrono::milliseconds(0));
}

}  // namespace devserver
