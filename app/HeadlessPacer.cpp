#include "app/HeadlessPacer.h"

#include <utility>

#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"

namespace app {

namespace {
constexpr int kStrikerToPit = 2;
constexpr int kPlaceStriker = 3;
constexpr int kFire = 4;
}  // namespace

bool WaitsOnNetwork(const MatchView& view) {
    if (!view.online || view.boardState == kFire) return false;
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
    return view;
}

HeadlessPacer::HeadlessPacer(std::shared_ptr<engine::Clock> wall) : wall_(std::move(wall)) {}

std::optional<std::int64_t> HeadlessPacer::Deadline(std::int64_t gameNanoseconds, bool waiting) {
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
    return due;
}

void HeadlessPacer::Pace(std::int64_t gameNanoseconds, bool waiting) {
    if (auto due = Deadline(gameNanoseconds, waiting)) wall_->SleepUntil(*due);
}

std::uint64_t InstallHeadlessPacing(engine::Engine& engine, std::shared_ptr<engine::Clock> wall) {
    auto pacer = std::make_shared<HeadlessPacer>(std::move(wall));
    engine::Engine* owner = &engine;
    return engine.AddFrameStartHook([pacer, owner](std::int64_t) {
        pacer->Pace(owner->clock().NowNanoseconds(), WaitsOnNetwork(LiveMatchView()));
    });
}

}  // namespace app
