// The peer channel's UDP socket over POSIX sockets. See UdpSocket.h.
#include "platform/udp/UdpSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace platform {

namespace {

// Reads errno at the moment it is called, so it belongs directly after the failing system call.
// getaddrinfo reports through its own return code instead, which is why the lookups below use
// gai_strerror.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Zero-fills the structure and stores port and address in network byte order: port 5000 is 0x1388
// and goes out as bytes 13 88 whatever the host's order. inet_pton does no lookup, so a host name
// or an empty text gives UdpError::Address.
Result<sockaddr_in> ToAddress(const std::string& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        return Result<sockaddr_in>::failure(UdpError::Address, "not an IPv4 address: \"" + ip + "\"");
    return address;
}

std::string DottedOf(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

UdpSocket::UdpSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error(SystemError("cannot make a UDP socket"));
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A constructor that throws gets no destructor call, so fd_ has to be closed by hand here.
    if (wake_ < 0) {
        ::close(fd_);
        throw std::runtime_error(SystemError("cannot make the UDP socket's wake-up"));
    }
}

// Close runs first to set closed_, then both descriptors go. No thread may still be inside a
// method by then: the kernel can hand a freed descriptor number to an unrelated file.
UdpSocket::~UdpSocket() {
    Close();
    ::close(fd_);
    ::close(wake_);
}

Status UdpSocket::Bind(const std::string& ip, std::uint16_t port) {
    if (closed_) return Status::failure(UdpError::Closed, "the socket is closed");
    auto address = ToAddress(ip, port);
    if (!address) return address.propagate();
    // With port 0 the kernel picks the port, and LocalPort reads it back. A port already taken, or
    // a socket already bound, comes back as UdpError::Socket.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_in)) != 0)
        return Status::failure(UdpError::Socket, SystemError("cannot bind " + ip + ":" + std::to_string(port)));
    return Status::success();
}

std::optional<std::uint16_t> UdpSocket::LocalPort() const {
    if (closed_) return std::nullopt;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
    const std::uint16_t port = ntohs(address.sin_port);
    // getsockname also succeeds on an unbound socket and then reports port 0, so zero means "not
    // bound yet" here.
    if (port == 0) return std::nullopt;
    return port;
}

Status UdpSocket::SendTo(std::string_view data, const std::string& ip, std::uint16_t port) {
    if (closed_) return Status::failure(UdpError::Closed, "the socket is closed");
    auto address = ToAddress(ip, port);
    if (!address) return address.propagate();
    // Without MSG_DONTWAIT this call may block while the send buffer is full. Empty data is valid:
    // it sends a datagram with no payload, and the 0 returned equals data.size().
    const ssize_t sent = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_in));
    if (sent < 0 || static_cast<std::size_t>(sent) != data.size())
        return Status::failure(UdpError::Send, SystemError("cannot send to " + ip + ":" + std::to_string(port)));
    return Status::success();
}

void UdpSocket::SendToAsync(std::string_view data, const std::string& ip, std::uint16_t port,
                            const std::function<void(const Status&)>& done) {
    // Each branch leaves its outcome in status instead of returning, so closed socket, bad
    // address, refused send and success all reach the single call of done at the end. Since done
    // runs before the return, data need not outlive the call.
    Status status = Status::success();
    if (closed_) {
        status = Status::failure(UdpError::Closed, "the socket is closed");
    } else if (auto address = ToAddress(ip, port); !address) {
        status = address.propagate();
    } else {
        const ssize_t sent = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                      reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_in));
        if (sent < 0 || static_cast<std::size_t>(sent) != data.size())
            status = Status::failure(UdpError::Send, SystemError("cannot send to " + ip + ":" + std::to_string(port)));
    }
    if (done) done(status);
}

Result<UdpDatagram> UdpSocket::Receive() {
    // Allocated at full size before the loop and shrunk just before returning, so each retry again
    // offers recvfrom the whole kMaxDatagram bytes.
    std::string buffer(kMaxDatagram, '\0');
    for (;;) {
        if (closed_) return Result<UdpDatagram>::failure(UdpError::Closed, "the socket is closed");
        // Waits on the socket and the eventfd together, with no timeout. If Close runs between the
        // check above and this poll, the wake-up is not lost: the eventfd is already readable and
        // poll returns at once.
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Result<UdpDatagram>::failure(UdpError::Receive, SystemError("cannot wait for a datagram"));
        }
        // Tested before the socket, so closing wins over a datagram that is already queued. The
        // eventfd is never read, so it stays readable and wakes all blocked receivers, not just
        // one.
        if (closed_ || (waits[1].revents & POLLIN))
            return Result<UdpDatagram>::failure(UdpError::Closed, "the socket is closed");
        // POLLERR must go on to recvfrom, which fetches and clears the pending error. Skipping it
        // would make poll return immediately again and spin this loop.
        if (!(waits[0].revents & (POLLIN | POLLERR))) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_DONTWAIT is needed although poll reported the socket: if another thread has taken
        // the datagram, a blocking recvfrom would hang where the eventfd cannot wake it.
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            // Another reader took it, or an ICMP error was reported for an earlier send: wait again.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) continue;
            return Result<UdpDatagram>::failure(UdpError::Receive, SystemError("cannot receive a datagram"));
        }
        // A got of 0 is an empty datagram, not an end of stream, and is returned with empty data.
        buffer.resize(static_cast<std::size_t>(got));
        return UdpDatagram{std::move(buffer), UdpEndpoint{DottedOf(from.sin_addr), ntohs(from.sin_port)}};
    }
}

void UdpSocket::Close() {
    // The exchange lets one caller through, so the eventfd is written once however many threads
    // call Close. fd_ stays open here because others may still be polling it.
    if (closed_.exchange(true)) return;
    // An eventfd write takes exactly eight bytes, hence the 64-bit type.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
}

Result<std::vector<std::string>> HostIpv4Addresses() {
    char name[256] = {};
    // Passing one byte less than the array keeps the last zero in place, so a cut-off name is
    // still terminated.
    if (::gethostname(name, sizeof name - 1) != 0)
        return Result<std::vector<std::string>>::failure(UdpError::Lookup, SystemError("cannot read the host name"));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(name, nullptr, &hints, &found);
    if (error != 0)
        return Result<std::vector<std::string>>::failure(
            UdpError::Lookup, std::string("cannot resolve the host name ") + name + ": " + ::gai_strerror(error));
    std::vector<std::string> addresses;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET) continue;
        std::string ip = DottedOf(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr);
        if (std::find(addresses.begin(), addresses.end(), ip) == addresses.end()) addresses.push_back(std::move(ip));
    }
    ::freeaddrinfo(found);
    if (addresses.empty())
        return Result<std::vector<std::string>>::failure(UdpError::Lookup,
                                                         std::string("the host name ") + name + " has no IPv4 address");
    return addresses;
}

namespace {

// The kind from what the kernel shows of the interface: a wireless folder, the hardware type, and
// the names the mobile and WiMAX drivers give.
InterfaceKind KindOf(const std::string& name, unsigned flags) {
    // The order of the tests matters: Wi-Fi interfaces also report hardware type 1, so the name
    // and folder tests must come before the Ethernet test.
    if (flags & IFF_LOOPBACK) return InterfaceKind::Loopback;
    const std::filesystem::path folder = std::filesystem::path("/sys/class/net") / name;
    std::error_code ignored;
    // rfind with position 0 can match at the start only, so this is a prefix test: "ppp0" matches,
    // "xppp" does not.
    if (name.rfind("wwan", 0) == 0 || name.rfind("ppp", 0) == 0 || name.rfind("rmnet", 0) == 0)
        return InterfaceKind::MobileBroadband;
    if (name.rfind("wimax", 0) == 0 || name.rfind("wmx", 0) == 0) return InterfaceKind::WirelessMan;
    if (std::filesystem::exists(folder / "wireless", ignored) || std::filesystem::exists(folder / "phy80211", ignored))
        return InterfaceKind::WirelessLan;
    std::ifstream typeFile(folder / "type");
    int type = 0;
    // If the type file is missing or unreadable, the extraction fails and the result is Other.
    if (typeFile >> type && type == 1) return InterfaceKind::Ethernet;  // ARPHRD_ETHER
    return InterfaceKind::Other;
}

}  // namespace

Result<std::vector<InterfaceAddress>> InterfaceIpv4Addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return Result<std::vector<InterfaceAddress>>::failure(UdpError::Interfaces,
                                                              SystemError("cannot list the network interfaces"));
    std::vector<InterfaceAddress> addresses;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // ifa_addr may be null for an interface without an address, so that test must come first.
        // An interface with two IPv4 addresses has two entries and appears twice in the result.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
        const in_addr address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
        const std::uint32_t host = ntohl(address.s_addr);
        // Unicast only: not the any-address, multicast (224/4) or the limited broadcast.
        if (host == 0 || (host >> 28) == 0xE || host == 0xFFFFFFFFu) continue;
        addresses.push_back({entry->ifa_name, DottedOf(address), KindOf(entry->ifa_name, entry->ifa_flags)});
    }
    ::freeifaddrs(list);
    // An empty list counts as success here, whereas HostIpv4Addresses fails when it finds nothing.
    return addresses;
}

bool IsIpv4(const std::string& text) {
    in_addr dotted{};
    return ::inet_pton(AF_INET, text.c_str(), &dotted) == 1;
}

Result<std::string> ResolveIpv4(const std::string& host) {
    in_addr dotted{};
    // Dotted text returns here without asking the resolver, so it works with no name service.
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || !found)
        return Result<std::string>::failure(UdpError::Lookup,
                                            "cannot resolve " + host + ": " + (error ? ::gai_strerror(error) : "no address"));
    // Copies the first entry's address into a string before the list that holds it is freed.
    std::string ip = DottedOf(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
    return ip;
}

}  // namespace platform
