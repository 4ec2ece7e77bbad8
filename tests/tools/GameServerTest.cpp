// The stand-in game server's mounting: every path under its prefix reaches it, an exact upgrade
// route wins over a prefix, and a path that only shares the prefix's letters does not match.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>

#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace {

using tcp = boost::asio::ip::tcp;

// The status line of the server's answer to an upgrade request on the target.
std::string upgradeStatus(std::uint16_t port, const std::string& target) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    const std::string handshake = "GET " + target +
                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(handshake));
    boost::asio::streambuf reply;
    boost::system::error_code ec;
    boost::asio::read_until(socket, reply, "\r\n", ec);
    std::string head(boost::asio::buffers_begin(reply.data()), boost::asio::buffers_end(reply.data()));
    return head.substr(0, head.find("\r\n"));
}

}  // namespace

TEST(GameServerMount, ServesEveryPathBelowItsPrefix) {
    devserver::DevServer server;
    devserver::BackendPlayerStore store(nullptr, std::chrono::hours(1));
    devserver::GameServer game(server, store);
    std::promise<void> exact;
    server.upgradeRoute("/gs/special", [&](tcp::socket, auto, auto) { exact.set_value(); });
    server.start();
    EXPECT_EQ(upgradeStatus(server.port(), "/gs?pid=1"), "HTTP/1.1 101 Switching Protocols");
    EXPECT_EQ(upgradeStatus(server.port(), "/gs/brinzel-3?pid=1"), "HTTP/1.1 101 Switching Protocols");
    EXPECT_EQ(upgradeStatus(server.port(), "/gsx?pid=1").rfind("HTTP/1.1 404", 0), 0u);
    upgradeStatus(server.port(), "/gs/special");
    EXPECT_EQ(exact.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_TRUE(game.waitForConnections(2, std::chrono::seconds(5)));
    EXPECT_EQ(game.connections().at(1).path, "/gs/brinzel-3");
    EXPECT_EQ(devserver::GameServer::PathOfRoot("ws://127.0.0.1:9/games/"), "/games");
    EXPECT_EQ(devserver::GameServer::PathOfRoot("ws://127.0.0.1:9"), "/gs");
}
