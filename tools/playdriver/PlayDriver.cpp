#include "tools/playdriver/PlayDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"

namespace playdriver {

namespace {

constexpr double kUnit = 4096.0;
constexpr double kBarY = -178;           // the seat's bar, seat frame
constexpr double kStripY = -327;         // the slider strip under it
constexpr double kPowerCircle = 58.65;   // pull length of power scale 1
constexpr double kCoinClearance = 28.5;  // two coin radii and a little
constexpr double kMaxCutDegrees = 75;
// Past this cut a shot counts as a long chance.
constexpr double kWideCutDegrees = 60;
constexpr double kCoinRadius = 14;
// How far the fallback's soft touch means to send the coin.
constexpr double kSoftCoinTravel = 40;
// A heavy striker that hits a coin full on follows it into the pocket; a slight cut sends it aside.
constexpr double kPreferredCutDegrees = 20;
constexpr double kBoardHalf = 265;  // the cushions
constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kPlaceState = 3;
// Shot::cushion values.
constexpr int kLeftCushion = 0;
constexpr int kFarCushion = 2;
constexpr int kCushions = 3;

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }
Vec Whole(Vec a) { return {std::round(a.x), std::round(a.y)}; }

// Distance from p to the segment a-b.
double SegmentDistance(Vec p, Vec a, Vec b) {
    const Vec ab = b - a;
    const double len2 = Dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return Length(p - (a + ab * t));
}

double AngleDegrees(Vec a, Vec b) {
    const double la = Length(a);
    const double lb = Length(b);
    if (la == 0 || lb == 0) return 180;
    return std::acos(std::clamp(Dot(a, b) / (la * lb), -1.0, 1.0)) * 180.0 / kPi;
}

std::string Fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The power scale that sends the striker strikerDistance units to a coin and that coin coinDistance units on
// after a hit at this cut angle, with some to spare, from the solver's own mass, bounce and friction values:
// a head-on hit of a striker of mass ms on a coin of mass mc with restitution e gives the coin
// (1 + e) ms / (ms + mc) of the striker's speed, the share shrinking with the cosine of the cut; friction takes
// mu x 600 units/s^2 off each. Enough to spare that the coin gets there, little enough that the striker, which
// keeps about half its speed, stops short of the pocket.
double PowerScaleFor(std::int32_t seat, double strikerDistance, double coinDistance, double cutDegrees,
                     double wallBounce) {
    using P = CarromPlugin;
    const double ms = std::max(P::PluginCarrom_getStrickerMassx(seat) / kUnit, 0.1);
    const double mc = std::max(P::PluginCarrom_getCoinMassx() / kUnit, 0.1);
    const double e =
        (P::PluginCarrom_getStrickerBounceFactorx(seat) + P::PluginCarrom_getCoinBounceFactorx()) / (2 * kUnit);
    const double strikerDecel =
        std::max(P::PluginCarrom_getStrickerKineticFrictionCoefficient(seat) / kUnit, 0.0) * 600;
    const double coinDecel = std::max(P::PluginCarrom_getCoinKineticFrictionCoefficient() / kUnit, 0.0) * 600;
    const double share = (1 + e) * ms / (ms + mc) * std::max(std::cos(cutDegrees * kPi / 180), 0.3);
    const double coinSpeed = 2.0 * std::sqrt(2 * coinDecel * coinDistance);
    const double hitSpeed = coinSpeed / share;
    // A cushion on the way takes (at most) its bounce share of the speed.
    const double speed =
        std::sqrt(hitSpeed * hitSpeed / (wallBounce * wallBounce) + 2 * strikerDecel * strikerDistance);
    // Power to speed: the velocity method fires at the power itself, the force method at power / (60 m).
    const double perPower = P::PluginCarrom_getFireMethod(seat) == 1 ? 1.0 : 1.0 / (60 * ms);
    const double minSpeed = P::PluginCarrom_getStrickerMinStrikePowerx(seat) / kUnit * perPower;
    const double maxSpeed = P::PluginCarrom_getStrickerMaxStrikePowerx(seat) / kUnit * perPower;
    if (maxSpeed <= minSpeed) return 2.0;
    return std::clamp(1 + (speed - minSpeed) / (maxSpeed - minSpeed), 1.1, 2.0);
}

}  // namespace

// ---- Seats and frames -------------------------------------------------------------------------------------------

void PlayDriver::Attach(Board& board, std::vector<std::int32_t> seats) {
    attached_ = &board;
    followLiveMatch_ = false;
    seats_ = std::move(seats);
    Reset();
}

void PlayDriver::SetSeats(std::vector<std::int32_t> seats) {
    attached_ = nullptr;
    followLiveMatch_ = true;
    seats_ = std::move(seats);
    Reset();
}

void PlayDriver::Detach() {
    attached_ = nullptr;
    followLiveMatch_ = false;
    seats_.clear();
    Reset();
}

void PlayDriver::Reset() {
    if (release_) engine::Input::EndTouch(kFinger, *release_);
    release_.reset();
    restSince_.reset();
    phase_ = Phase::Idle;
}

Board* PlayDriver::CurrentBoard() const {
    if (Board* board = attached_.get()) return board;
    if (!followLiveMatch_) return nullptr;
    Gameplay* match = Gameplay::GetInstance();
    return match ? match->GetBoard() : nullptr;
}

Vec PlayDriver::Rotate(Vec v, int quarters) {
    switch (((quarters % 4) + 4) % 4) {
        case 1:
            return {-v.y, v.x};
        case 2:
            return {-v.x, -v.y};
        case 3:
            return {v.y, -v.x};
        default:
            return v;
    }
}

int PlayDriver::QuartersOfBarPoint(Vec boardPoint) {
    for (int q = 0; q < 4; ++q) {
        const Vec s = Rotate(boardPoint, -q);
        if (std::abs(s.y - kBarY) < 10 && std::abs(s.x) <= 170) return q;
    }
    return -1;
}

engine::Vector2 PlayDriver::ScreenPointOfBoardPoint(const Board& board, Vec boardPoint) {
    const engine::Vector2 t =
        board.GetTransformedLocalPos({static_cast<float>(boardPoint.x), static_cast<float>(boardPoint.y)});
    // Inside the whole unit, away from its edge, so that truncation toward zero gives it back whatever
    // rounding the screen mapping adds.
    const auto centred = [](float v) {
        const float n = std::round(v);
        return n == 0 ? 0.0f : n + (n > 0 ? 0.4f : -0.4f);
    };
    const engine::Vector2 local = board.GetBoardLocalPosOfSeatPos({centred(t.x), centred(t.y)});
    const engine::Transform& rect = board.boardRectTransform
                                        ? static_cast<const engine::Transform&>(*board.boardRectTransform)
                                        : board.gameObject().transform();
    const engine::Vector3 world = rect.TransformPoint({local.x, local.y, 0});
    return engine::RectTransformUtility::WorldToScreenPoint(engine::Camera::main(), world);
}

std::int32_t PlayDriver::SeatToPlay(Board& board) const {
    if (CarromPlugin::PluginCarrom_getBoardState() != kPlaceState) return -1;
    for (std::int32_t seat : seats_) {
        CarromPlayer* panel = board.GetCarromPlayer(seat);
        if (panel && panel->myTurn && board.GetStricker(seat)) return seat;
    }
    return -1;
}

std::optional<Vec> PlayDriver::StrikerInSeat(std::int32_t seat, int quarters) {
    const std::vector<std::int32_t> at = CarromPlugin::CopyStrickerPosAndForceOrVelx(seat);
    if (at.size() < 2) return std::nullopt;
    return Rotate({at[0] / kUnit, at[1] / kUnit}, -quarters);
}

bool PlayDriver::StrikerOverlaps(std::int32_t seat, int quarters, Vec seatPoint) const {
    const Vec b = Rotate(seatPoint, quarters);
    return CarromPlugin::PluginCarrom_checkStrickerCollision(seat, static_cast<std::int32_t>(std::lround(b.x * kUnit)),
                                                             static_cast<std::int32_t>(std::lround(b.y * kUnit))) != -1;
}

// ---- Planning ---------------------------------------------------------------------------------------------------

std::vector<Target> PlayDriver::Targets(Board& board, std::int32_t seat, int quarters) {
    CarromPlayer* panel = board.GetCarromPlayer(seat);
    const std::vector<std::int32_t> info = CarromPlugin::CopyCoinInfoArray();
    std::vector<Target> coins;
    bool queenOnBoard = false;
    for (std::size_t i = 1; i + 2 < info.size(); i += 3) {
        const int id = info[i];
        Coin* view = board.GetCoin("c" + std::to_string(id));
        const int tier = id == 0 ? 1 : (panel && view && panel->IsMyCoin(*view, true)) ? 0 : 2;
        queenOnBoard = queenOnBoard || id == 0;
        coins.push_back({id, Rotate({info[i + 1] / kUnit, info[i + 2] / kUnit}, -quarters), tier});
    }
    bool queenClaimed = false;
    for (std::int32_t s = 0; s < board.maxPlayerCount; ++s) {
        const CarromPlayer* p = board.GetCarromPlayer(s);
        queenClaimed = queenClaimed || (p && (p->redCoveredStatus == 1 || p->redCoveredStatus == 2));
    }
    const bool queenPending = queenOnBoard && !queenClaimed;
    const auto left = [&](int tier) {
        return std::count_if(coins.begin(), coins.end(), [&](const Target& c) { return c.tier == tier; });
    };
    const auto ownLeft = left(0);
    const auto otherLeft = left(2);
    // The classic rules: the opponent's last coin is a foul while the queen is still to be won and a
    // win handed to the opponent once it is won; the seat's own last coin is a foul while the queen still
    // stands on the board.
    for (Target& c : coins) {
        if ((c.tier == 2 && otherLeft == 1) || (c.tier == 0 && ownLeft == 1 && queenPending)) c.tier = kForbidden;
    }
    return coins;
}

std::optional<Shot> PlayDriver::Plan(Board& board, std::int32_t seat, int quarters) const {
    const std::optional<Vec> striker = StrikerInSeat(seat, quarters);
    if (!striker) return std::nullopt;
    const std::vector<Target> coins = Targets(board, seat, quarters);
    std::vector<std::pair<int, Vec>> pockets;
    for (const auto& [index, at] : board.holes) pockets.emplace_back(index, Rotate({at.x, at.y}, -quarters));

    const double left = CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX() / kUnit;
    const double right = CarromPlugin::PluginCarrom_getStrickerBarMarginRightX() / kUnit;
    // Every bar spot a whole number of units from where the striker stands: the strip moves it by whole units.
    std::vector<double> spots;
    for (double k = std::ceil(left - striker->x); striker->x + k <= right; k += 1) {
        const Vec at{striker->x + k, striker->y};
        if (!StrikerOverlaps(seat, quarters, at)) spots.push_back(at.x);
    }
    const double wallBounce = std::clamp(CarromPlugin::PluginCarrom_getStrickerBounceFactorx(seat) / kUnit, 0.2, 1.0);

    const auto clearOf = [&](int target, Vec a, Vec b, double distance) {
        return std::none_of(coins.begin(), coins.end(),
                            [&](const Target& o) { return o.id != target && SegmentDistance(o.at, a, b) < distance; });
    };

    std::optional<Shot> best;
    double bestScore = 0;
    for (const Target& c : coins) {
        if (c.tier == kForbidden) continue;
        for (const auto& [pocketIndex, h] : pockets) {
            const Vec toPocket = h - c.at;
            const double toPocketLength = Length(toPocket);
            if (toPocketLength < 1) continue;
            const Vec out = toPocket * (-1.0 / toPocketLength);
            // Where the striker touches the coin when it comes from the far side of the pocket: the first
            // free distance along that line, found with the solver's own overlap test.
            double lo = 0, hi = 60;
            if (StrikerOverlaps(seat, quarters, c.at + out * hi)) continue;
            for (int k = 0; k < 16; ++k) {
                const double mid = (lo + hi) / 2;
                (StrikerOverlaps(seat, quarters, c.at + out * mid) ? lo : hi) = mid;
            }
            const double reach = hi;
            const Vec ghost = c.at + out * reach;
            // The striker's centre stays this far inside the cushions.
            const double wall = kBoardHalf - std::max(reach - kCoinRadius, 1.0);
            if (std::abs(ghost.x) > wall || std::abs(ghost.y) > wall) continue;
            if (!clearOf(c.id, c.at, h, kCoinClearance)) continue;
            for (double x : spots) {
                const Vec from{x, striker->y};
                for (int cushion = -1; cushion < kCushions; ++cushion) {
                    // The point to aim at: the ghost itself, or its image behind a cushion, pushed out by the
                    // bounce so the slower return leg still ends on the ghost.
                    Vec aim = ghost;
                    Vec bounceAt = ghost;
                    if (cushion >= 0) {
                        const bool alongX = cushion != kFarCushion;
                        const double w = cushion == kLeftCushion ? -wall : wall;
                        const double g = alongX ? ghost.x : ghost.y;
                        const double f = alongX ? from.x : from.y;
                        const double image = w + (w - g) / wallBounce;
                        (alongX ? aim.x : aim.y) = image;
                        const double t = (w - f) / (image - f);
                        if (!(t > 0 && t < 1)) continue;
                        bounceAt = from + (aim - from) * t;
                        // Not into the corner pockets.
                        if (std::abs(alongX ? bounceAt.y : bounceAt.x) > wall - 40) continue;
                    }
                    const Vec line = aim - from;
                    const double lineLength = Length(line);
                    if (lineLength < 1) continue;
                    const Vec lastLeg = ghost - bounceAt;
                    const double cut = AngleDegrees(cushion < 0 ? line : lastLeg, toPocket);
                    if (cut > kMaxCutDegrees) continue;
                    if (!clearOf(c.id, from, bounceAt, reach + 0.5)) continue;
                    if (cushion >= 0 && !clearOf(c.id, bounceAt, ghost, reach + 0.5)) continue;
                    const bool triedBefore =
                        std::any_of(tried_.begin(), tried_.end(), [&, pocket = pocketIndex](const Shot& s) {
                            return s.coin == c.id && s.pocket == pocket && s.cushion == cushion &&
                                   std::abs(s.barX - x) < 0.5;
                        });
                    if (triedBefore) continue;
                    const double travel = Length(bounceAt - from) + (cushion < 0 ? 0 : Length(lastLeg));
                    // Wide cuts and cushions miss more often: a plain line to a coin of the same kind wins.
                    const double score = c.tier * 1000 + std::abs(cut - kPreferredCutDegrees) +
                                         std::max(cut - kWideCutDegrees, 0.0) * 8 + (cushion < 0 ? 0 : 150) +
                                         travel * 0.02 + toPocketLength * 0.03;
                    if (best && score >= bestScore) continue;
                    bestScore = score;
                    Shot shot;
                    shot.coin = c.id;
                    shot.pocket = pocketIndex;
                    shot.barX = x;
                    shot.direction = line * (1.0 / lineLength);
                    shot.powerScale = PowerScaleFor(seat, travel, toPocketLength, cut, cushion < 0 ? 1.0 : wallBounce);
                    shot.tier = c.tier;
                    shot.cutDegrees = cut;
                    shot.cushion = cushion;
                    best = shot;
                }
            }
        }
    }
    return best;
}

Shot PlayDriver::Fallback(Board& board, std::int32_t seat, int quarters) const {
    Shot shot;
    shot.tier = 3;
    shot.powerScale = 2.0;
    const std::optional<Vec> striker = StrikerInSeat(seat, quarters);
    if (!striker) return shot;
    shot.barX = striker->x;
    const std::vector<Target> coins = Targets(board, seat, quarters);
    const double left = CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX() / kUnit;
    const double right = CarromPlugin::PluginCarrom_getStrickerBarMarginRightX() / kUnit;
    // A touch on a coin the seat may pocket, on a free line if one exists from any spot (the spot
    // nearest to the striker first), else from the free spot nearest to it; a coin whose pocketing fouls
    // only when nothing else is left.
    // Soft only while some coin must not go in; otherwise a full hit opens up a closed cluster.
    const bool soft = std::any_of(coins.begin(), coins.end(), [](const Target& c) { return c.tier == kForbidden; });
    std::optional<double> nearestFree;
    double bestScore = 0;
    for (double k = 0; k <= right - left; k += 1) {
        for (double x : {striker->x + k, striker->x - k}) {
            if (x < left || x > right || StrikerOverlaps(seat, quarters, {x, striker->y})) continue;
            if (!nearestFree) nearestFree = x;
            const Vec from{x, striker->y};
            for (const Target& c : coins) {
                const double d = Length(c.at - from);
                if (d < 1) continue;
                const bool clear = std::none_of(coins.begin(), coins.end(), [&](const Target& o) {
                    return o.id != c.id && SegmentDistance(o.at, from, c.at) < kCoinClearance + 5;
                });
                if (!clear && x != *nearestFree) continue;
                const int rank = c.tier == kForbidden ? 3 : c.tier;
                const double score = rank * 10000 + (clear ? 0 : 5000) + d + k * 0.5;
                if (shot.coin != -1 && score >= bestScore) continue;
                bestScore = score;
                shot.coin = c.id;
                shot.barX = x;
                shot.direction = (c.at - from) * (1.0 / d);
                shot.powerScale = soft ? PowerScaleFor(seat, d, kSoftCoinTravel, 0, 1.0) : 2.0;
            }
        }
    }
    return shot;
}

// ---- Gestures ---------------------------------------------------------------------------------------------------

void PlayDriver::Queue(Board& board, int quarters, const std::vector<Vec>& seatPoints, bool lift) {
    for (std::size_t i = 0; i < seatPoints.size(); ++i) {
        const engine::Vector2 screen = ScreenPointOfBoardPoint(board, Rotate(seatPoints[i], quarters));
        if (i == 0) {
            engine::Input::BeginTouch(kFinger, screen);
        } else if (i + 1 == seatPoints.size() && lift) {
            engine::Input::EndTouch(kFinger, screen);
        } else {
            engine::Input::MoveTouch(kFinger, screen);
        }
    }
}

void PlayDriver::QueueStrip(Board& board, int quarters, Vec striker, double toX) {
    // The strip drags relatively: the striker moves by the finger's sideways travel.
    const double startX = std::clamp(std::round(striker.x), -160.0, 160.0);
    const double travel = std::round(toX - striker.x);
    std::vector<Vec> points{{startX, kStripY}};
    for (int k = 1; k <= 3; ++k) points.push_back({startX + std::round(travel * k / 3), kStripY});
    points.push_back(points.back());
    Queue(board, quarters, points);
}

void PlayDriver::QueuePull(Board& board, int quarters, Vec striker, const Shot& shot) {
    // The touch begins on the striker, so the pull is measured from its centre; the release point is the
    // whole-unit point whose pull points closest along the shot.
    const Vec begin = Whole(striker);
    const double wanted = shot.powerScale * kPowerCircle;
    Vec release = Whole(striker - shot.direction * wanted);
    double bestError = 1e9;
    for (double len = wanted - 4; len <= wanted + 4; len += 0.25) {
        const Vec candidate = Whole(striker - shot.direction * len);
        const Vec pull = striker - candidate;
        const double scale = Length(pull) / kPowerCircle;
        if (scale <= 1.05 || scale > 2.0) continue;
        const double error = AngleDegrees(pull, shot.direction);
        if (error < bestError) {
            bestError = error;
            release = candidate;
        }
    }
    std::vector<Vec> points{begin};
    for (int k = 1; k <= 2; ++k) points.push_back(Whole(begin + (release - begin) * (k / 3.0)));
    points.push_back(release);
    if (rest_ > 0) {
        // The lift waits for the rest; Step plays it.
        Queue(board, quarters, points, false);
        release_ = ScreenPointOfBoardPoint(board, Rotate(release, quarters));
        return;
    }
    points.push_back(release);
    Queue(board, quarters, points);
}

bool PlayDriver::Rested() {
    if (rest_ <= 0) return true;
    const double now = engine::Time::timeAsDouble();
    if (!restSince_) restSince_ = now;
    if (now - *restSince_ < rest_) return false;
    restSince_.reset();
    return true;
}

// ---- The frame ----------------------------------------------------------------------------------------------------

void PlayDriver::Step() {
    Board* board = CurrentBoard();
    if (!board || !board->gameplay) {
        Reset();
        return;
    }
    const std::int32_t state = CarromPlugin::PluginCarrom_getBoardState();
    switch (phase_) {
        case Phase::Idle: {
            const std::int32_t seat = SeatToPlay(*board);
            if (seat < 0) {
                if (state != kPlaceState) {
                    misses_ = 0;
                    tried_.clear();
                }
                return;
            }
            if (board->gameplay->IsIngameInputBlockedByUI() || engine::Input::HasPendingInput()) return;
            const std::vector<std::int32_t> at = CarromPlugin::CopyStrickerPosAndForceOrVelx(seat);
            if (at.size() < 2) return;
            const int quarters = QuartersOfBarPoint({at[0] / kUnit, at[1] / kUnit});
            if (quarters < 0) return;
            const std::optional<Vec> striker = StrikerInSeat(seat, quarters);
            std::optional<Shot> shot;
            if (misses_ < kMissesBeforeFallback) shot = Plan(*board, seat, quarters);
            if (!shot) shot = Fallback(*board, seat, quarters);
            seat_ = seat;
            quarters_ = quarters;
            plan_ = shot;
            lastShot_ = shot;
            lastSeat_ = seat;
            engine::Log::Info(
                "PlayDriver: seat " + std::to_string(seat) + " shoots" +
                (shot->coin >= 0 ? " at c" + std::to_string(shot->coin) : std::string()) +
                (shot->pocket >= 0 ? " for pocket " + std::to_string(shot->pocket) : std::string(" (plain)")) +
                (shot->cushion >= 0 ? " off cushion " + std::to_string(shot->cushion) : std::string()) +
                " from bar x " + Fixed(shot->barX, 1) + ", cut " + Fixed(shot->cutDegrees, 1) + ", power " +
                Fixed(shot->powerScale, 2));
            if (std::abs(shot->barX - striker->x) >= 0.5) {
                QueueStrip(*board, quarters, *striker, shot->barX);
                phase_ = Phase::Strip;
            } else {
                QueuePull(*board, quarters, *striker, *shot);
                phase_ = Phase::Pull;
            }
            return;
        }
        case Phase::Strip: {
            if (engine::Input::HasPendingInput()) return;
            const std::optional<Vec> striker = StrikerInSeat(seat_, quarters_);
            if (state != kPlaceState || SeatToPlay(*board) != seat_ || !striker) {
                restSince_.reset();
                phase_ = Phase::Idle;
                return;
            }
            if (!Rested()) return;
            QueuePull(*board, quarters_, *striker, *plan_);
            phase_ = Phase::Pull;
            return;
        }
        case Phase::Pull:
            if (engine::Input::HasPendingInput()) return;
            if (release_) {
                if (state != kPlaceState || SeatToPlay(*board) != seat_) {
                    // The turn went elsewhere while the finger rested: let it go where it is.
                    engine::Input::EndTouch(kFinger, *release_);
                    release_.reset();
                    restSince_.reset();
                    phase_ = Phase::Idle;
                    return;
                }
                if (!Rested()) return;
                engine::Input::EndTouch(kFinger, *release_);
                release_.reset();
                return;
            }
            phase_ = Phase::Settle;
            settleFrames_ = 0;
            [[fallthrough]];
        case Phase::Settle:
            if (state != kPlaceState || SeatToPlay(*board) != seat_) {
                ++shotsPlayed_;
                if (plan_ && plan_->tier == 3) ++fallbackShots_;
                misses_ = 0;
                tried_.clear();
                phase_ = Phase::Idle;
                return;
            }
            if (++settleFrames_ > kSettleFrames) {
                ++missedGestures_;
                ++misses_;
                if (plan_) tried_.push_back(*plan_);
                phase_ = Phase::Idle;
            }
            return;
    }
}

}  // namespace playdriver
