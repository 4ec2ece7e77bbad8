// The preference store: values in memory under a lock, written whole to "prefs.json" through
// WriteFileAtomically. Integers are written as JSON integers and floats as JSON floats, so each
// key keeps its type across a restart.
#include "engine/PlayerPrefs.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/AtomicFile.h"
#include "engine/DamagedFile.h"
#include "engine/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct PrefsState {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    std::filesystem::path folder;
    bool dirty = false;
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

constexpr const char* kFileName = "prefs.json";

template <class T>
T Get(std::string_view key, T fallback) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return fallback;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}

void Set(std::string_view key, Value value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it != s.values.end() && it->second == value) return;
    s.values.insert_or_assign(std::string(key), std::move(value));
    s.dirty = true;
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get<std::string>(key, std::string(defaultValue));
}
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool PlayerPrefs::HasKey(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.dirty) return true;
    if (s.folder.empty()) {
        Log::Error("Preferences cannot be saved: no data folder");
        return false;
    }
    nlohmann::json json = nlohmann::json::object();
    for (const auto& entry : s.values) {
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    }
    // Invalid UTF-8 in a text is replaced rather than failing the whole save.
    std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (auto saved = WriteFileAtomically(s.folder / kFileName, text); !saved) {
        Log::Error("Preferences could not be saved: " + saved.error());
        return false;
    }
    s.dirty = false;
    return true;
}

void PlayerPrefs::Load(const std::filesystem::path& folder) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.dirty = false;
    s.folder = folder;
    if (folder.empty()) return;
    auto file = folder / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    auto text = ReadWholeFile(file);
    nlohmann::json json;
    bool damaged = !text;
    if (text) {
        json = nlohmann::json::parse(*text, nullptr, false);
        damaged = json.is_discarded() || !json.is_object();
    }
    if (damaged) {
        std::filesystem::path aside = file.string() + ".damaged";
        std::string error;
        bool moved = SetDamagedFileAside(file, &aside, &error);
        Log::Warning("The preference file " + file.string() + " is damaged; it was moved to " + aside.string() +
                     (moved ? std::string() : " (the move failed: " + error + ")") +
                     " and the preferences start empty");
        return;
    }
    for (auto& [key, value] : json.items()) {
        if (value.is_number_integer()) {
            auto n = value.get<std::int64_t>();
            if (n >= INT32_MIN && n <= INT32_MAX) {
                s.values.emplace(key, static_cast<int>(n));
                continue;
            }
        } else if (value.is_number_float()) {
            // Converting a double a float cannot hold is undefined: such an entry is unusable.
            double d = value.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) {
                s.values.emplace(key, static_cast<float>(d));
                continue;
            }
        } else if (value.is_string()) {
            s.values.emplace(key, value.get<std::string>());
            continue;
        }
        Log::Warning("The preference " + key + " in " + file.string() + " has an unusable value; ignored");
    }
}

bool PlayerPrefs::dirty() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.dirty;
}

void PlayerPrefs::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.folder.clear();
    s.dirty = false;
}

}  // namespace engine
