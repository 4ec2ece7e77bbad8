// Loading and reading the SDK settings. See ConfigFile.h.
#include "sdk/ConfigFile.h"

#include <exception>
#include <memory>

#include "platform/Singleton.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

constexpr std::string_view kAssetPath = "twsdk/twsdkconfig/config";

struct Holder {
    std::mutex mutex;
    std::filesystem::path settingsFile;
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}

std::filesystem::path SettingsFile() {
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    return holder.settingsFile;
}

platform::Singleton<ConfigFile>& Instance() {
    static platform::Singleton<ConfigFile> instance("TW::ConfigFile", [] {
        auto& holder = TheHolder();
        std::lock_guard lock(holder.mutex);
        holder.settingsFile.clear();
    });
    return instance;
}

}  // namespace

std::string ConfigFile::ValueText(const platform::json::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "";
    return value.dump(-1, ' ', false, platform::json::Json::error_handler_t::replace);
}

ConfigFile::ConfigFile(platform::json::Json configObj) : configObj_(std::move(configObj)) {}

platform::Result<platform::json::Json> ConfigFile::ParseSettings(std::string_view text) {
    using Parsed = platform::Result<platform::json::Json>;
    auto parsed = platform::json::parse(text);
    if (!parsed) return Parsed::failure(parsed.kind(), Utils::JsonConvert::DescribeError(parsed));
    if (!parsed->is_object()) return Parsed::failure("the settings are not a JSON object of sections");
    for (auto it = parsed->begin(); it != parsed->end(); ++it)
        if (!it.value().is_object())
            return Parsed::failure("section " + it.key() + " is not an object of keys and values");
    return parsed;
}

ConfigFile& ConfigFile::getInstance() {
    // Asset loading must not come back here for the settings while they load: that would wait on
    // this thread's own lock.
    thread_local bool loading = false;
    if (loading) throw TWException("The SDK settings were asked for while they were being loaded");
    if (auto loaded = Instance().current()) return *loaded;
    return Instance().get([] {
        loading = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{loading};
        return Load();
    });
}

std::shared_ptr<ConfigFile> ConfigFile::Load() {
    std::optional<std::string> text;
    std::exception_ptr loadFailure;
    const std::filesystem::path source = SettingsFile();
    try {
        if (!source.empty()) {
            if (!Utility::FileExists(source)) throw TWException("settings file " + source.string() + " not found");
            text = Utility::ReadFromFile(source);
        } else {
            auto asset = TWSDK::LoadAsset(kAssetPath);
            if (!asset) throw TWException("text asset " + std::string(kAssetPath) + " not found");
            text = asset->text;
        }
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure) {
        TWLogger::fatal("ConfigReader", "Unable to find/load config file as text asset");
        throw TWException("At ConfigFile Unable to locate config file as test asset", loadFailure);
    }

    auto parsed = ParseSettings(*text);
    if (!parsed) {
        throw TWException("Unable to configure TKSDK. Error while reading config file.",
                          std::make_exception_ptr(TWException(parsed.error())));
    }
    return std::shared_ptr<ConfigFile>(new ConfigFile(std::move(parsed).value()));
}

std::string ConfigFile::Value(const std::string& section, const std::string& entry) {
    std::lock_guard lock(mutex_);
    auto s = configObj_.find(section);
    if (s == configObj_.end()) throw TWException("Key" + section + " not found");
    auto e = s->find(entry);
    if (e == s->end()) throw TWException("Key " + entry + " not found");
    return ValueText(*e);
}

std::string ConfigFile::Value(const std::string& section, const std::string& entry, const std::string& defaultValue) {
    std::lock_guard lock(mutex_);
    auto s = configObj_.find(section);
    if (s == configObj_.end()) throw TWException("Key " + section + " is not found");
    auto e = s->find(entry);
    if (e != s->end()) return ValueText(*e);
    (*s)[entry] = defaultValue;
    return defaultValue;
}

void ConfigFile::UpdateData(const std::string& section, const std::string& entry, const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        configObj_[section][entry] = value;
    }
    (void)SaveToFile();
}

void ConfigFile::deleteSection(const std::string& section) {
    {
        std::lock_guard lock(mutex_);
        configObj_.erase(section);
    }
    (void)SaveToFile();
}

bool ConfigFile::SaveToFile() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = configObj_.dump(2, ' ', false, platform::json::Json::error_handler_t::replace);
    }
    // Never the file the settings came from: that may be the packaged asset, a downloaded bundle's
    // copy or a file chosen at start-up. A source copy is a file of the project tree like any
    // other, readable by all; its folder is not made, as a missing one means no project tree here.
    const std::filesystem::path target = SourceCopyPath();
    if (!Utility::DirExists(target.parent_path())) {
        TWLogger::warn("ConfigFile", "No settings source copy to write at " + target.string());
        return false;
    }
    return Utility::WriteToFile(target, text, Utility::FileAccess::Shared);
}

std::filesystem::path ConfigFile::SourceCopyPath() { return std::string(kAssetPath) + ".txt"; }

void ConfigFile::SetSettingsFile(std::filesystem::path file) {
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    holder.settingsFile = std::move(file);
}

void ConfigFile::Reset() { Instance().reset(); }

}  // namespace TW
