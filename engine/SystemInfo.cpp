// Device identity: explicit settings, then the data folder's "device.json", then this machine.
// The unique id is made once from the system's random source and kept in "device_id".
#include "engine/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {

namespace {

struct Values {
    std::string id, model, name, type, os, language, region;
    int geoId = 244;
};

std::mutex g_mutex;
std::optional<Values> g_values;

struct Region {
    const char* name;
    int geoId;
};

// Country code of the locale -> English name and the platform's geographic id.
const std::map<std::string, Region>& Regions() {
    static const std::map<std::string, Region> regions = {
        {"US", {"United States", 244}}, {"GB", {"United Kingdom", 242}}, {"IN", {"India", 113}},
        {"DE", {"Germany", 94}},        {"FR", {"France", 84}},          {"CA", {"Canada", 39}},
        {"AU", {"Australia", 12}},      {"JP", {"Japan", 122}},          {"BR", {"Brazil", 32}},
        {"ES", {"Spain", 217}},
    };
    return regions;
}

const std::map<std::string, std::string>& Languages() {
    static const std::map<std::string, std::string> languages = {
        {"en", "English"},  {"de", "German"},     {"fr", "French"},  {"es", "Spanish"},
        {"it", "Italian"},  {"pt", "Portuguese"}, {"ru", "Russian"}, {"hi", "Hindi"},
        {"ja", "Japanese"}, {"zh", "Chinese"},    {"ko", "Korean"},  {"ar", "Arabic"},
        {"tr", "Turkish"},  {"nl", "Dutch"},      {"pl", "Polish"},  {"id", "Indonesian"},
    };
    return languages;
}

// "en_US.UTF-8" -> ("en", "US"); "C" and "POSIX" say nothing.
std::pair<std::string, std::string> LocaleParts() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (!v || !*v) continue;
        std::string locale(v);
        if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return {};
        auto dot = locale.find_first_of(".@");
        if (dot != std::string::npos) locale.resize(dot);
        auto underscore = locale.find('_');
        if (underscore == std::string::npos) return {locale, ""};
        return {locale.substr(0, underscore), locale.substr(underscore + 1)};
    }
    return {};
}

std::string NewUniqueId() {
    std::random_device random;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id.push_back(hex[random() & 0xF]);
    return id;
}

bool IsUniqueId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string KeptUniqueId(const std::filesystem::path& folder) {
    if (folder.empty()) return NewUniqueId();
    auto file = folder / "device_id";
    if (auto text = ReadWholeFile(file)) {
        std::string id = *text;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (IsUniqueId(id)) return id;
        Log::Warning("The kept device id in " + file.string() + " is not valid; making a new one");
    }
    std::string id = NewUniqueId();
    if (auto kept = WriteFileAtomically(file, id + "\n"); !kept)
        Log::Error("Cannot keep the device id: " + kept.error());
    return id;
}

Values MachineDefaults() {
    Values v;
    v.model = "PC";
    char host[256] = {};
    v.name = gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "localhost";
    v.type = "Desktop";
    utsname un{};
    v.os = uname(&un) == 0 ? std::string(un.sysname) + " " + un.release : "Linux";
    auto [language, country] = LocaleParts();
    auto lang = Languages().find(language);
    v.language = lang != Languages().end() ? lang->second : "English";
    auto region = Regions().find(country);
    if (region == Regions().end()) region = Regions().find("US");
    v.region = region->second.name;
    v.geoId = region->second.geoId;
    return v;
}

void ApplyFile(Values& v, const std::filesystem::path& folder) {
    if (folder.empty()) return;
    auto file = folder / "device.json";
    auto text = ReadWholeFile(file);
    if (!text) return;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::Warning("Device settings in " + file.string() + " are not a JSON object; ignored");
        return;
    }
    auto text_of = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        if (it != json.end() && it->is_string()) out = it->get<std::string>();
    };
    text_of("deviceModel", v.model);
    text_of("deviceName", v.name);
    text_of("deviceType", v.type);
    text_of("operatingSystem", v.os);
    text_of("systemLanguage", v.language);
    text_of("regionName", v.region);
    text_of("deviceUniqueIdentifier", v.id);
    auto geo = json.find("geoId");
    if (geo != json.end() && geo->is_number_integer()) v.geoId = geo->get<int>();
}

// Reads one value under the lock, filling in this machine's values on first use.
template <class F>
auto Read(F field) {
    std::lock_guard lock(g_mutex);
    if (!g_values) {
        g_values = MachineDefaults();
        g_values->id = NewUniqueId();
    }
    return field(*g_values);
}

}  // namespace

std::string SystemInfo::deviceUniqueIdentifier() {
    return Read([](const Values& v) { return v.id; });
}
std::string SystemInfo::deviceModel() {
    return Read([](const Values& v) { return v.model; });
}
std::string SystemInfo::deviceName() {
    return Read([](const Values& v) { return v.name; });
}
std::string SystemInfo::deviceType() {
    return Read([](const Values& v) { return v.type; });
}
std::string SystemInfo::operatingSystem() {
    return Read([](const Values& v) { return v.os; });
}
std::string SystemInfo::systemLanguage() {
    return Read([](const Values& v) { return v.language; });
}
std::string SystemInfo::regionName() {
    return Read([](const Values& v) { return v.region; });
}
int SystemInfo::geoId() {
    return Read([](const Values& v) { return v.geoId; });
}

void SystemInfo::Configure(const DeviceSettings& settings, const std::filesystem::path& dataFolder) {
    Values v = MachineDefaults();
    ApplyFile(v, dataFolder);
    if (settings.deviceModel) v.model = *settings.deviceModel;
    if (settings.deviceName) v.name = *settings.deviceName;
    if (settings.deviceType) v.type = *settings.deviceType;
    if (settings.operatingSystem) v.os = *settings.operatingSystem;
    if (settings.systemLanguage) v.language = *settings.systemLanguage;
    if (settings.regionName) v.region = *settings.regionName;
    if (settings.geoId) v.geoId = *settings.geoId;
    if (settings.deviceUniqueIdentifier) v.id = *settings.deviceUniqueIdentifier;
    if (v.id.empty()) v.id = KeptUniqueId(dataFolder);
    std::lock_guard lock(g_mutex);
    g_values = std::move(v);
}

void SystemInfo::Reset() {
    std::lock_guard lock(g_mutex);
    g_values.reset();
}

}  // namespace engine
