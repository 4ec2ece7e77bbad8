// The preference record's save. See PreferenceSave.h.
#include "lobby/PreferenceSave.h"

#include <exception>
#include <memory>

#include "frame/CarromPlayerLoadResponse.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "platform/json/JsonRecord.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

// Each early way out leaves the cached load response untouched; it is replaced only in the last
// step.
engine::Task<bool> PreferenceSave::Send() {
    auto profile = Globals::getCarromPlayerProfile();
    auto manager = TW::TWSDK::GetUserMgr();
    if (!profile || !profile->preference || !manager) co_return false;
    platform::json::Json payload = platform::json::Json::object();
    // The record is turned into JSON before the wait, so a switch changed while the request runs
    // is not part of this save.
    payload["preference"] = platform::json::toJson(*profile->preference);
    std::shared_ptr<CarromPlayerLoadResponse> game;
    try {
        auto call = manager->callGameMethod("preferenceUpdate", std::move(payload));
        auto reply = co_await call;
        // Without a reply, game stays null and the check below reports the failure, as it does for
        // a reply without game data.
        if (reply) game = reply->getResponseData<CarromPlayerLoadResponse>();
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
        co_return false;
    }
    if (!game) {
        clog::error(" Exception");
        co_return false;
    }
    Globals::setCarromPlayerLoadResponse(std::move(game));
    co_return true;
}
