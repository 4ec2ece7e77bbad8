// Scene switching, amount formatting and the bot's 2D geometry. See Utils.h.
#include "frame/Utils.h"

#include <cmath>
#include <utility>

#include "frame/Globals.h"
#include "frame/clog.h"
#include "platform/device/CrashReporter.h"
#include "sdk/TWLogger.h"

namespace {

// The magnitude of any 64-bit amount, the minimum included.
std::uint64_t Magnitude(std::int64_t amount) {
    return amount < 0 ? ~static_cast<std::uint64_t>(amount) + 1 : static_cast<std::uint64_t>(amount);
}

// The whole amount with "," between groups of three digits ("N0" of the fixed culture).
std::string Grouped(std::int64_t amount) {
    std::string digits = std::to_string(Magnitude(amount));
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (amount < 0) out.push_back('-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// amount / divisor for a positive amount: the integer when exact, else exactly `decimals` decimals
// rounded half away from zero from the exact quotient (integer arithmetic, no binary fractions).
std::string Quotient(std::uint64_t amount, std::uint64_t divisor, int decimals) {
    std::uint64_t whole = amount / divisor;
    std::uint64_t rest = amount % divisor;
    if (rest == 0) return std::to_string(whole);
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // rest < divisor <= 10^9 and scale <= 100, so 2 * rest * scale stays far below 2^64.
    std::uint64_t fraction = (2 * rest * scale + divisor) / (2 * divisor);
    if (fraction == scale) {
        ++whole;
        fraction = 0;
    }
    std::string fractionText = std::to_string(fraction);
    fractionText.insert(0, static_cast<std::size_t>(decimals) - fractionText.size(), '0');
    return std::to_string(whole) + "." + fractionText;
}

struct Unit {
    std::uint64_t divisor = 0;  // 0: no shortening
    const char* suffix = "";
};

std::string Shortened(std::int64_t amount, Unit unit, int decimals) {
    if (unit.divisor == 0) return Grouped(amount);
    return Quotient(static_cast<std::uint64_t>(amount), unit.divisor, decimals) + unit.suffix;
}

}  // namespace

bool Utils::PrepareSceneSwitch(std::string_view name, bool force, bool checkPending) {
    const std::string& active = engine::SceneManager::GetActiveSceneName();
    if (!force && active == name) return false;
    SetCrashCustomKey("prevScene", active);
    if (active == "gameScene" && name == "lobbyScene") Globals::isBackToLobbyFromGameScene = true;
    SetCrashCustomKey("currentScene", std::string(name));
    listenerCheckPending = checkPending;
    clog::log("Loading Scene - " + std::string(name) + ", force : " + (force ? "True" : "False"), clog::LEVEL::LEVEL0);
    return true;
}

void Utils::LoadScene(std::string_view name, bool force, bool checkPending) {
    if (!PrepareSceneSwitch(name, force, checkPending)) return;
    engine::SceneManager::LoadScene(name);
}

std::shared_ptr<engine::AsyncOperation> Utils::LoadSceneAsync(std::string_view name, bool force, bool checkPending) {
    if (!PrepareSceneSwitch(name, force, checkPending)) return nullptr;
    return engine::SceneManager::LoadSceneAsync(name);
}

std::string Utils::getINCurencyFormatString(std::int64_t amount, bool shouldCountLesss) {
    Unit unit;
    if (amount >= 1'000'000'000) {
        unit = {1'000'000'000, " B"};
    } else if (amount >= 1'000'000) {
        unit = {1'000'000, " M"};
    } else if (amount >= 100'000 || (shouldCountLesss && amount >= 10'000)) {
        unit = {1'000, " K"};
    }
    return Shortened(amount, unit, 2);
}

std::string Utils::getINCurencyFormatStringWithoutDecimal(std::int64_t amount) {
    Unit unit;
    if (amount >= 1'000'000'000) {
        unit = {1'000'000'000, " Billion"};
    } else if (amount >= 1'000'000) {
        unit = {1'000'000, " Million"};
    } else if (amount >= 100'000) {
        unit = {1'000, " K"};
    }
    return Shortened(amount, unit, 1);
}

bool Utils::twoLineSegmentIntersection(engine::Vector2 p1, engine::Vector2 p2, engine::Vector2 p3, engine::Vector2 p4,
                                       engine::Vector2& pa, engine::Vector2& pb, float& ua, float& ub) {
    const float d = (p1.y - p2.y) * (p4.x - p3.x) - (p1.x - p2.x) * (p4.y - p3.y);
    if (std::fabs(d) < 0.001f) return false;
    ua = ((p1.x - p3.x) * (p3.y - p4.y) + (p1.y - p3.y) * (p4.x - p3.x)) / d;
    ub = ((p1.y - p2.y) * (p1.x - p3.x) + (p2.x - p1.x) * (p1.y - p3.y)) / d;
    pa = engine::Vector2(p1.x + (p2.x - p1.x) * ua, p1.y + (p2.y - p1.y) * ua);
    pb = engine::Vector2(p3.x + (p4.x - p3.x) * ub, p3.y + (p4.y - p3.y) * ub);
    return true;
}

engine::Vector2 Utils::closestPointOnLine(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float dirX = length > 0.00001f ? dx / length : 0.0f;
    const float dirY = length > 0.00001f ? dy / length : 0.0f;
    const float t = (p.x - a.x) * dirX + (p.y - a.y) * dirY;
    if (t < 0) return a;
    if (t > length) return b;
    return engine::Vector2(a.x + dirX * t, a.y + dirY * t);
}

void Utils::SetCrashCustomKey(const std::string& key, const std::string& value) {
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey(key, value);
}

void Utils::ResetState() { listenerCheckPending = false; }
