#include "app/HeadlessPacer.h"

#include <algorithm>
#include <utility>

#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"
#include "online/OnlineGamePlay.h"
#include "sdk/TWSDK.h"

namespace app {

namespace {
constexpr int kStrikerToPit = 2;
constexpr int kPlaceStriker = 3;
constexpr int kFire = 4;
// How often a sleep looks for a received record: well under a loopback round trip's cost.
constexpr std::int64_t kRecordPollNanoseconds = 100'000;
// How many frames a frame that takes a record in may lead the wall time of the wait by. One would
// be a run in real time exactly, but records come in bursts (the next state, then the first of
// the turn player's inputs): with one, the second of a burst waits out a whole frame. Three frames
// (50 ms at 60 fps) stay far under the shortest clock that waits on the network (2 s).
constexpr std::int64_t kRecordLeadFrames = 3;
}  // namespace

bool WaitsOnNetwork(const MatchView& view) {
    if (!view.online || view.boardState == kFire || view.replaying) return false;
    const bool settingUp = view.boardState == kStrikerToPit || view.boardState == kPlaceStriker;
    return !(settingUp && view.ownTurn);
}

MatchView LiveMatchView() {
    MatchView view;
    Gameplay* match = Gameplay::GetInstance();
    if (!match || !match->IsOnlineGamePlayType()) return view;
    view.online = true;
    view.boardState = CarromPlugin::PluginCarrom_getBoardState();
    CarromPlayer* turn = match->GetCurrentTurnPlayer();
    view.ownTurn = turn && turn == match->GetMe();
    if (auto* online = dynamic_cast<OnlineGamePlay*>(match))
        view.replaying = !online->remoteCommandsToExecute.empty() || !online->remoteExecutionQueue.empty();
    return view;
}

HeadlessPacer::HeadlessPacer(std::shared_ptr<engine::Clock> wall, std::function<bool()> recordWaiting)
    : wall_(std::move(wall)), recordWaiting_(std::move(recordWaiting)) {}

std::optional<FrameDue> HeadlessPacer::Deadline(std::int64_t gameNanoseconds, bool waiting) {
    const std::int64_t step = std::max<std::int64_t>(0, gameNanoseconds - lastGame_);
    lastGame_ = gameNanoseconds;
    if (!waiting) {
        anchor_.reset();
        return std::nullopt;
    }
    const std::int64_t now = wall_->NowNanoseconds();
    if (!anchor_) {
        anchor_ = Anchor{gameNanoseconds, now};
        return std::nullopt;
    }
    const std::int64_t due = anchor_->wall + (gameNanoseconds - anchor_->game);
    if (due <= now) return std::nullopt;
    return FrameDue{due, due - kRecordLeadFrames * step};
}

void HeadlessPacer::Pace(std::int64_t gameNanoseconds, bool waiting) {
    const auto due = Deadline(gameNanoseconds, waiting);
    if (!due) return;
    if (!recordWaiting_) {
        wall_->SleepUntil(due->at);
        return;
    }
    if (due->onRecord > wall_->NowNanoseconds()) wall_->SleepUntil(due->onRecord);
    for (std::int64_t now = wall_->NowNanoseconds(); now < due->at; now = wall_->NowNanoseconds()) {
        if (recordWaiting_()) return;
        wall_->SleepUntil(std::min(due->at, now + kRecordPollNanoseconds));
    }
}

std::uint64_t InstallHeadlessPacing(engine::Engine& engine, std::shared_ptr<engine::Clock> wall) {
    auto pacer =
        std::make_shared<HeadlessPacer>(std::move(wall), [] { return TW::TWSDK::PendingMainThreadActions() > 0; });
    engine::Engine* owner = &engine;
    return engine.AddFrameStartHook([pacer, owner](std::int64_t) {
        pacer->Pace(owner->clock().NowNanoseconds(), WaitsOnNetwork(LiveMatchView()));
    });
}

}  // namespace app
