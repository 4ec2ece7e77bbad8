// Globals: private room codes and the room lookups over the live mode table.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "platform/crypto/Crypto.h"

namespace {

// A uniform integer in [lo, hi) from the operating system's cryptographic source: private-table
// codes must not be guessable from earlier ones.
std::int64_t SecureUniform(std::int64_t lo, std::int64_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    for (;;) {
        auto bytes = platform::Crypto::randomBytes(sizeof(std::uint64_t));
        if (!bytes) throw std::runtime_error("No random source for a room code: " + bytes.error());
        std::uint64_t value = 0;
        std::memcpy(&value, bytes->data(), sizeof value);
        if (value < limit) return lo + static_cast<std::int64_t>(value % span);
    }
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::size_t LiveRoomCount(const std::string& modeId) {
    auto table = GameModeConfig::getInstance();
    return table ? table->RoomCount(modeId) : 0;
}

}  // namespace

std::string Globals::CreateRoomcode(const std::string& modeId, const std::string& roomId) {
    const std::size_t rooms = LiveRoomCount(modeId);
    if (rooms == 0) throw std::invalid_argument("No rooms of mode " + modeId + " to make a room code for");
    std::int64_t room = 0;
    const auto [end, error] = std::from_chars(roomId.data(), roomId.data() + roomId.size(), room);
    if (error != std::errc() || end != roomId.data() + roomId.size()) {
        throw std::invalid_argument("Room id is not a number: " + roomId);
    }
    const auto [lo, hi] = RoomCodeDrawRange(rooms, room);
    const std::int64_t c = SecureUniform(lo, hi);
    return modeId + std::to_string(room + static_cast<std::int64_t>(rooms) * c);
}

std::pair<std::int64_t, std::int64_t> Globals::RoomCodeDrawRange(std::size_t rooms, std::int64_t room) {
    if (rooms == 0) throw std::invalid_argument("No rooms to make a room code for");
    // The bounds are computed in single precision, as every client computes them.
    const float n = static_cast<float>(rooms);
    const float loValue = 100000.0f / n;
    const float hiValue = 999999.0f / n - n;
    if (!(hiValue > loValue)) throw std::invalid_argument("Too many rooms for a room code");
    (void)room;  // the bound no longer depends on the room
    // From the ceiling of 100000 / n rather than its truncation: n * c then never falls below
    // 100000, so every code has six digits after its mode (with 6 rooms, c = 16666 and room 1 gave
    // 99997: one character short, read back as classic and as another room).
    const auto count = static_cast<std::int64_t>(rooms);
    const std::int64_t lo = (100000 + count - 1) / count;
    const auto hi = static_cast<std::int64_t>(hiValue);
    if (hi <= lo) throw std::invalid_argument("Too many rooms for a room code");
    return {lo, hi};
}

std::optional<std::string> Globals::GetRoomIDFromRoomCode(const std::string& roomCode, const std::string& modeId) {
    std::string_view digits;
    if (roomCode.size() == 7) {
        digits = std::string_view(roomCode).substr(1);
    } else if (roomCode.size() == 6) {
        digits = roomCode;
    }
    const std::size_t rooms = LiveRoomCount(modeId);
    // Codes arrive in links, pushes and from peers: anything that is not six digits of a known mode
    // is no code.
    if (!AllDigits(digits) || rooms == 0) {
        clog::error("Unable to extract roomID");
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const auto n = static_cast<std::int64_t>(rooms);
    const std::int64_t r = value % n;
    return std::to_string(r == 0 ? n : r);
}

std::string Globals::GetModeIDFromRoomCode(const std::string& roomCode) {
    if (AllDigits(roomCode)) {
        if (roomCode.size() == 7) return roomCode.substr(0, 1);
        if (roomCode.size() == 6) return "2";
    }
    clog::error("Unable to extract modeID");
    return "0";
}

std::optional<std::string> Globals::GetRoomName(const std::string& modeId, const std::string& roomId) {
    auto table = GameModeConfig::getInstance();
    if (!table) return std::nullopt;
    auto room = table->GetRoomConfig(modeId, roomId);
    if (!room) return std::nullopt;
    return room->roomname;
}

std::optional<std::int32_t> Globals::GetRoomUnlockLevel(const std::string& modeId, const std::string& roomId) {
    auto table = GameModeConfig::getInstance();
    if (!table) return std::nullopt;
    auto room = table->GetRoomConfig(modeId, roomId);
    if (!room) return std::nullopt;
    return room->unlockAtLevel;
}

FormationStruct Globals::GetFormation(const std::string& modeId, const std::string& roomTypeId) {
    auto table = GameModeConfig::getInstance();
    std::optional<RoomConfig> room;
    if (table) room = table->GetRoomConfig(modeId, roomTypeId);
    if (room && room->formation) {
        auto reply = getCarromPlayerLoadResponse();
        if (reply && reply->formations) {
            auto entry = reply->formations->find(*room->formation);
            if (entry != reply->formations->end()) return entry->second;
        }
    }
    clog::error("FORMATION NOT FOUND IN THE MAP. DEFAULTING TO 0x1FFF !!!");
    FormationStruct fallback;
    fallback.value = 0x1FFF;
    return fallback;
}
