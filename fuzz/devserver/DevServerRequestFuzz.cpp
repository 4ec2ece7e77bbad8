// Sends arbitrary bytes to the stand-in server, with its backend routes, as one connection over
// loopback: the request line, headers, sized or chunked bodies, JSON and form bodies and whatever
// follows them all come from the input. The input goes whole, then the sending side is closed; the
// server must answer or close the connection within a bound and stay up for the next input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

// Players made by login inputs pile up in the store: the server is made afresh now and then.
constexpr int kInputsPerServer = 5000;

struct Server {
    Server() : server(Limits()), backend(server) { server.start(); }
    static devserver::Options Limits() {
        devserver::Options options;
        options.bodyLimit = 1024 * 1024;
        options.recordLimit = 16;
        return options;
    }
    devserver::DevServer server;
    devserver::BackendRoutes backend;
};

// Every input is a connection, and each one closed stays in TIME_WAIT for a minute on one side or
// the other: unpaced, the loopback's ephemeral ports run out within seconds and connections fail
// or stall for reasons that are not the server's. This rate keeps well inside the port range.
constexpr int kConnectionsPerSecond = 300;

void pace() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point windowStart = Clock::now();
    static int inWindow = 0;
    if (Clock::now() - windowStart >= std::chrono::seconds(1)) {
        windowStart = Clock::now();
        inWindow = 0;
    }
    if (++inWindow <= kConnectionsPerSecond) return;
    std::this_thread::sleep_until(windowStart + std::chrono::seconds(1));
    windowStart = Clock::now();
    inWindow = 1;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;  // the server may close early (a refused request): not a fault
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Server> server;
    static int inputs = 0;
    if (!server || ++inputs % kInputsPerServer == 0) {
        server.reset();
        server = std::make_unique<Server>();
    }
    pace();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect to the stand-in server");
        std::abort();
    }
    if (sendAll(fd, data, size)) ::shutdown(fd, SHUT_WR);
    // Read until the server closes; a connection it neither answers nor closes is a fault. The
    // bound is above the server's header limit (10 s) rather than tight: on a loaded machine one
    // input once waited past 5 s that, run alone, the server closes at once.
    std::array<char, 16 * 1024> sink;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 15000) != 1) {
            std::fprintf(stderr, "the server held a connection whose peer had finished sending\n");
            std::abort();
        }
        if (::recv(fd, sink.data(), sink.size(), 0) <= 0) break;
    }
    ::close(fd);
    return 0;
}
