// platform::UdpSocket: one IPv4 UDP socket for the peer channel. It is bound to a free local port by
// its first send (or by Bind, for a server), answers its local port, receives one datagram at a time
// with the sender's address (blocking until one arrives or the socket is closed), and sends
// synchronously or without waiting. Beside it: the device's IPv4 addresses by host-name lookup and
// the network interfaces' unicast IPv4 addresses with their kinds.
//
// Thread safety: every operation may be called from any thread, also while another thread is
// blocked in Receive; Close wakes that receive (it fails with UdpError::Closed). The descriptor is
// released by the destructor, after every caller has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

enum class UdpError {
    Closed,      // the socket was closed (also: a receive woken by Close)
    Socket,      // the system refused to make or bind the socket
    Address,     // the address is not an IPv4 address in dotted form
    Send,        // the system refused the datagram
    Receive,     // the system failed the receive
    Lookup,      // host-name lookup failed or found no IPv4 address
    Interfaces,  // the interface list could not be read
};

struct UdpEndpoint {
    std::string ip;  // dotted IPv4
    std::uint16_t port = 0;
    bool operator==(const UdpEndpoint&) const = default;
};

struct UdpDatagram {
    std::string data;
    UdpEndpoint from;
};

class UdpSocket {
  public:
    // Largest datagram received whole; longer ones arrive cut to this size.
    static constexpr std::size_t kMaxDatagram = 65507;

    // Makes the socket (unbound). Throws std::runtime_error when the system has no socket to give.
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to ip:port (port 0: any free port). A client never needs this: its first send binds it.
    Status Bind(const std::string& ip = "0.0.0.0", std::uint16_t port = 0);
    // The bound local port, or nullopt while unbound (or closed).
    std::optional<std::uint16_t> LocalPort() const;

    // Sends one datagram to ip:port and returns once the system took it.
    Status SendTo(std::string_view data, const std::string& ip, std::uint16_t port);
    // The same without ever waiting for buffer space: a datagram the system cannot take at once
    // fails. The completion runs before this returns, on the calling thread.
    void SendToAsync(std::string_view data, const std::string& ip, std::uint16_t port,
                     const std::function<void(const Status&)>& done = {});

    // Waits for the next datagram. Fails with UdpError::Closed once Close was called.
    Result<UdpDatagram> Receive();
    // Ends every receive (now and later) and every send. Idempotent.
    void Close();
    bool IsClosed() const { return closed_.load(); }

  private:
    int fd_ = -1;
    int wake_ = -1;  // eventfd written by Close
    std::atomic<bool> closed_{false};
};

enum class InterfaceKind { Ethernet, WirelessLan, WirelessMan, MobileBroadband, Loopback, Other };

struct InterfaceAddress {
    std::string name;
    std::string ip;
    InterfaceKind kind = InterfaceKind::Other;
};

// The IPv4 addresses the device's host name resolves to, in the resolver's order, without repeats.
Result<std::vector<std::string>> HostIpv4Addresses();
// Every unicast IPv4 address of the interfaces that are up, with the interface's kind.
Result<std::vector<InterfaceAddress>> InterfaceIpv4Addresses();
// Whether the text is an IPv4 address in dotted form.
bool IsIpv4(const std::string& text);
// The first IPv4 address of a host name or dotted address (a dotted address is returned as it is).
Result<std::string> ResolveIpv4(const std::string& host);

}  // namespace platform
