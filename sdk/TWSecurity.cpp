// Pass phrases, the player's week records and the lazily built instance. See TWSecurity.h.
#include "sdk/TWSecurity.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>

#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "platform/Singleton.h"
#include "platform/crypto/Crypto.h"
#include "sdk/ConfigFile.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/StringCipher.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

constexpr const char* kCacheSection = "TWSecurity";

TWSecurity::PlayerSource DefaultSource() {
    return {[] { return std::string(); }, [] { return engine::SystemInfo::deviceUniqueIdentifier(); }};
}

struct Holder {
    std::mutex mutex;
    TWSecurity::PlayerSource source = DefaultSource();
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}

platform::Singleton<TWSecurity>& Instance() {
    static platform::Singleton<TWSecurity> instance("TW::TWSecurity", [] {
        auto& holder = TheHolder();
        std::lock_guard lock(holder.mutex);
        holder.source = DefaultSource();
    });
    return instance;
}

TWSecurity::PlayerSource CurrentSource() {
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    return holder.source;
}

// Two instances (one just purged, one new) may update the same player's week records.
std::mutex& WeekRecordMutex() {
    static std::mutex mutex;
    return mutex;
}

// Exactly one UTF-8 encoded character.
bool IsOneCharacter(std::string_view text) {
    if (text.empty()) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || text.size() != length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) >> 6) != 0x2) return false;
    }
    return true;
}

std::string ReadSeparator() {
    auto& settings = ConfigFile::getInstance();  // a settings file that does not load is an error
    std::string separator;
    try {
        separator =
            settings.Value(TWSecurity::kSettingsSection, TWSecurity::kSeparatorEntry, TWSecurity::kDefaultSeparator);
    } catch (const TWException&) {
        separator = TWSecurity::kDefaultSeparator;  // the whole section is absent
    }
    if (!IsOneCharacter(separator)) {
        throw TWException(std::string("The setting ") + TWSecurity::kSettingsSection + "/" +
                          TWSecurity::kSeparatorEntry + " must be exactly one character");
    }
    return separator;
}

std::optional<std::string> CachedEntry(DiskCacheHandler& cache, const std::string& entry) {
    try {
        return cache.Value(kCacheSection, entry);
    } catch (const TWException&) {
        return std::nullopt;
    }
}

// Seconds east of UTC of the local zone at that instant.
std::int64_t LocalOffsetSeconds(std::time_t seconds) {
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return 0;
    return local.tm_gmtoff;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t LocalMilliseconds(std::int64_t utcMilliseconds) {
    const auto seconds = static_cast<std::time_t>(FloorDiv(utcMilliseconds, 1000));
    return utcMilliseconds + LocalOffsetSeconds(seconds) * 1000;
}

// "2024-01-01 09:30:00.250", local time.
std::string LocalDateTimeText(std::int64_t utcMilliseconds) {
    const auto seconds = static_cast<std::time_t>(FloorDiv(utcMilliseconds, 1000));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::to_string(utcMilliseconds);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    const auto millis = static_cast<int>(utcMilliseconds - static_cast<std::int64_t>(seconds) * 1000);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", millis);
    return std::string(text, n) + fraction;
}

// Uniform in [0, 1000).
int RandomBelow1000() {
    constexpr std::uint32_t kRange = 1000;
    constexpr std::uint32_t kLimit = 0xFFFFFFFFu - (0xFFFFFFFFu % kRange);  // values >= kLimit are redrawn
    for (;;) {
        auto bytes = platform::Crypto::randomBytes(4);
        if (!bytes) throw TWException("No random bytes for the session pass phrase: " + bytes.error());
        const std::uint32_t value = (std::uint32_t{(*bytes)[0]} << 24) | (std::uint32_t{(*bytes)[1]} << 16) |
                                    (std::uint32_t{(*bytes)[2]} << 8) | std::uint32_t{(*bytes)[3]};
        if (value < kLimit) return static_cast<int>(value % kRange);
    }
}

}  // namespace

void TWSecurity::SetPlayerSource(PlayerSource source) {
    auto defaults = DefaultSource();
    if (!source.GetPid) source.GetPid = defaults.GetPid;
    if (!source.GenerateDuid) source.GenerateDuid = defaults.GenerateDuid;
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    holder.source = std::move(source);
}

std::shared_ptr<TWSecurity> TWSecurity::GetInstance() {
    return Instance().getShared([] {
        std::string separator = ReadSeparator();
        std::string duid = CurrentSource().GenerateDuid();
        return std::shared_ptr<TWSecurity>(new TWSecurity(std::move(separator), std::move(duid)));
    });
}

void TWSecurity::PurgeSecurityData() { (void)Instance().exchange(nullptr); }

void TWSecurity::Reset() { Instance().reset(); }

// The game pass phrase's pieces are the separator itself around the device id, simply put together.
TWSecurity::TWSecurity(std::string separator, std::string duid)
    : gameCryptoKey(platform::Crypto::md5Hex(platform::asBytes(separator + duid + separator))),
      separator_(std::move(separator)) {
    data_.duid = std::move(duid);
}

std::string TWSecurity::JoinedHash(std::string_view separator, std::initializer_list<std::string_view> pieces) {
    std::string text;
    bool first = true;
    for (std::string_view piece : pieces) {
        if (!first) text += separator;
        text += piece;
        first = false;
    }
    return platform::Crypto::md5Hex(platform::asBytes(text));
}

std::int64_t TWSecurity::WeekNumber(std::int64_t utcMilliseconds) {
    return FloorDiv(LocalMilliseconds(utcMilliseconds), WEEK_IN_MS);
}

void TWSecurity::ReadPlayerLocked() {
    if (!data_.pid.empty()) return;
    std::string pid = CurrentSource().GetPid();
    if (pid.empty()) throw std::runtime_error(kNotLoggedIn);

    const std::string weekNow = std::to_string(WeekNumber(engine::Time::UtcNowMilliseconds()));
    std::string weekLast;
    {
        std::lock_guard weekLock(WeekRecordMutex());
        auto& cache = DiskCacheHandler::getInstance();
        const std::string nowEntry = "week_now_" + pid;
        const std::string lastEntry = "week_last_" + pid;
        const std::optional<std::string> recorded = CachedEntry(cache, nowEntry);
        if (recorded != weekNow) {
            cache.UpdateData(kCacheSection, lastEntry, recorded.value_or(""));
            cache.UpdateData(kCacheSection, nowEntry, weekNow);
        }
        weekLast = CachedEntry(cache, lastEntry).value_or("");
    }
    data_.pid = std::move(pid);
    data_.weekNow = weekNow;
    data_.weekLast = std::move(weekLast);
}

std::string TWSecurity::SessionKey() {
    std::lock_guard lock(mutex_);
    if (sessionCryptoKey_.empty()) {
        ReadPlayerLocked();
        const std::string now = LocalDateTimeText(engine::Time::UtcNowMilliseconds());
        const std::string random = std::to_string(RandomBelow1000());
        sessionCryptoKey_ = JoinedHash(separator_, {data_.pid, now, random});
    }
    return sessionCryptoKey_;
}

TWSecurity::UserKeys TWSecurity::MakeUserKeys() {
    std::lock_guard lock(mutex_);
    if (userCryptoKey_.empty()) {
        ReadPlayerLocked();
        userCryptoKey_ = JoinedHash(separator_, {data_.pid, data_.duid, data_.weekNow});
        oldUserCryptoKey_ = JoinedHash(separator_, {data_.pid, data_.duid, data_.weekLast});
    }
    return {userCryptoKey_, oldUserCryptoKey_};
}

std::string TWSecurity::EncryptForGame(std::string_view text) const {
    return StringCipher::Encrypt(text, gameCryptoKey);
}

std::string TWSecurity::DecryptForGame(std::string_view text) const {
    return StringCipher::Decrypt(text, gameCryptoKey);
}

std::string TWSecurity::EncryptForSession(std::string_view text) { return StringCipher::Encrypt(text, SessionKey()); }

std::string TWSecurity::DecryptForSession(std::string_view text) { return StringCipher::Decrypt(text, SessionKey()); }

std::string TWSecurity::EncryptForUser(std::string_view text) {
    return StringCipher::Encrypt(text, MakeUserKeys().current);
}

std::string TWSecurity::DecryptForUser(std::string_view text) {
    const UserKeys keys = MakeUserKeys();
    std::string plain;
    try {
        plain = StringCipher::Decrypt(text, keys.current);
    } catch (const std::exception& error) {
        TWLogger::warn("TWSecurity",
                       std::string("Decrypting for user failed. Attempting with old key.\n") + error.what());
        plain = StringCipher::Decrypt(text, keys.old);
    }
    TWLogger::info("TWSecurity", "Decrypt Success");
    return plain;
}

TWSecurity::EncryptionData TWSecurity::encryptionData() const {
    std::lock_guard lock(mutex_);
    return data_;
}

}  // namespace TW
