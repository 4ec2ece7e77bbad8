#include "online/BrinzelRoomGameHandler.h"

#include "frame/Globals.h"
#include "frame/clog.h"

void BrinzelRoomGameHandler::OnConnect(const mg::common::SAuthSuccess&) { clog::debug("Realtime client connected"); }

void BrinzelRoomGameHandler::OnReConnect(const mg::common::SAuthSuccess&) {
    clog::debug("Realtime client reconnected");
}

void BrinzelRoomGameHandler::OnBetReject(const mg::common::SBetReject&) { clog::debug("Bet rejected"); }

void BrinzelRoomGameHandler::OnRematchRequest(const mg::common::SRematchRequestMg&) {
    clog::debug("Rematch requested");
}

void BrinzelRoomGameHandler::OnRematchReject(const mg::common::SRejectRematch&) { clog::debug("Rematch rejected"); }

void BrinzelRoomGameHandler::OnKickPlayer(const mg::common::SKickPlayerMg&) { clog::debug("Player kicked"); }

void BrinzelRoomGameHandler::OnBetAccept(const mg::common::SBetAccept&) { clog::debug("Bet accepted"); }

mg::MiniGameConfig BrinzelRoomGameHandler::GetMiniGameConfig() {
    mg::MiniGameConfig config;
    if (auto reply = Globals::carromPlayerLoadResponse; reply && reply->gsRoot) config.wsUrl = *reply->gsRoot;
    return config;
}

void BrinzelRoomGameHandler::OnUnExpectedSocketDisconnect() { clog::debug("Realtime client lost its connection"); }

void BrinzelRoomGameHandler::OnSocketConnect() { clog::debug("Realtime socket connected"); }

void BrinzelRoomGameHandler::OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus) {}
