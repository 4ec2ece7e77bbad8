// Loading, merging and saving the server configuration cache. See TWServerConfigMgr.h.
#include "sdk/TWServerConfigMgr.h"

#include <exception>
#include <utility>

#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/Singleton.h"
#include "sdk/StringCipher.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSecurity.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

using platform::json::Json;

platform::Singleton<TWServerConfigMgr>& Instance() {
    static platform::Singleton<TWServerConfigMgr> instance("TW::TWServerConfigMgr");
    return instance;
}

bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

TWServerConfigMgr& TWServerConfigMgr::getInstance() {
    return Instance().get([] {
        std::shared_ptr<TWServerConfigMgr> made(
            new TWServerConfigMgr(engine::Application::persistentDataPath() / kFileName));
        made->Load();
        return made;
    });
}

void TWServerConfigMgr::Reset() { Instance().reset(); }

TWServerConfigMgr::TWServerConfigMgr(std::filesystem::path filePath) : filePath_(std::move(filePath)) {}

void TWServerConfigMgr::Load() {
    const std::string opening = "inside TWServerConfigMgr constructor " + filePath_.string();
    Utility::AddDebugCrashLog(opening);
    engine::Log::Info(opening);

    // Made before the file is touched: a settings problem is not a damaged file and must not cost it.
    const std::shared_ptr<TWSecurity> security = TWSecurity::GetInstance();

    std::optional<Json> read;
    try {
        if (Utility::FileExists(filePath_)) {
            // A read error must not look like an empty cache.
            auto bytes = Utility::ReadWholeFile(filePath_);
            if (!bytes) throw TWException("cannot read " + filePath_.string());
            const std::string text = std::move(*bytes);
            std::string json;
            try {
                json = StringCipher::Decrypt(text, security->gameCryptoKey);
            } catch (const std::exception& error) {
                TWLogger::error("TWServerConfigMgr", std::string("Failed to decrypt ") + error.what());
                TWLogger::error("TWServerConfigMgr", "Failed to decrypt text\n" + text);
                Utility::AddDebugCrashLog(std::string("TWServerConfigMgr Failed to decrypt: ") + error.what());
                json = text;  // a file written in clear
            }
            if (!OnlyBlanks(json)) {
                auto parsed = platform::json::parse(json);
                if (!parsed) throw TWException(Utils::JsonConvert::DescribeError(parsed));
                if (!parsed->is_null()) {
                    if (!parsed->is_object()) throw TWException("the cache is not a JSON object of documents");
                    read = std::move(parsed).value();
                }
            }
        } else if (!Utility::CreateDir(filePath_.parent_path())) {
            throw TWException("cannot create the folder of " + filePath_.string());
        }
    } catch (...) {
        (void)Utility::DeleteFile(filePath_);
        throw TWException(kReadFailure, std::current_exception());
    }
    Utility::AddDebugCrashLog("inside TWServerConfigMgr constructor 1");
    configObj_ = read ? std::move(*read) : Json::object();
}

bool TWServerConfigMgr::keyExists(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return configObj_.contains(key);
}

void TWServerConfigMgr::registerConfigForVersionUpdateCheck(const std::string& key, std::int32_t nativeVersion,
                                                            const std::optional<Json>& defaultDocument) {
    Utility::AddDebugCrashLog("inside TWServerConfigMgr registerConfigForVersionUpdateCheck");
    std::lock_guard lock(mutex_);
    configRegistry_.push_back({key, nativeVersion});
    if (defaultDocument && !defaultDocument->is_null() && !configObj_.contains(key)) configObj_[key] = *defaultDocument;
}

std::map<std::string, std::int32_t> TWServerConfigMgr::getCurrentConfigVersions() const {
    Utility::AddDebugCrashLog("inside TWServerConfigMgr getCurrentConfigVersions");
    std::map<std::string, std::int32_t> versions;
    std::vector<std::string> fallbacks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : configRegistry_) {
            std::optional<std::int32_t> version;
            auto document = configObj_.find(entry.key);
            if (document != configObj_.end() && document->is_object()) {
                auto record = platform::json::fromJson<ServerConfig>(*document, Utils::JsonConvert::kReadOptions);
                if (record) version = record->version;
            }
            if (!version) {
                fallbacks.push_back(
                    entry.key + " : config not found in server updated configs : falling back to native version : " +
                    std::to_string(entry.nativeVersion));
            }
            versions[entry.key] = version.value_or(entry.nativeVersion);
        }
    }
    for (const auto& line : fallbacks) TWLogger::info("ServerConfigManager", line);
    Utility::AddDebugCrashLog("inside TWServerConfigMgr getCurrentConfigVersions 1");
    return versions;
}

void TWServerConfigMgr::updateConfigs(const std::optional<Json>& configs) {
    Utility::AddDebugCrashLog("inside TWServerConfigMgr updateConfigs");
    const Json* reply = nullptr;
    if (configs && configs->is_object()) {
        reply = &*configs;
    } else if (configs && !configs->is_null()) {
        TWLogger::warn("TWServerConfigMgr", std::string("The reply's configs is not an object but ") +
                                                configs->type_name() + "; taken as empty");
    }

    std::lock_guard save(saveMutex_);
    Json snapshot;
    {
        std::lock_guard lock(mutex_);
        Json fresh = Json::object();
        for (const auto& entry : configRegistry_) {
            if (reply) {
                auto sent = reply->find(entry.key);
                if (sent != reply->end()) {
                    fresh[entry.key] = *sent;
                    continue;
                }
            }
            auto cached = configObj_.find(entry.key);
            if (cached != configObj_.end()) fresh[entry.key] = *cached;
        }
        configObj_ = std::move(fresh);
        snapshot = configObj_;
    }
    Utility::AddDebugCrashLog("inside TWServerConfigMgr updateConfigs 1");
    saveConfigsToFile(snapshot);
}

void TWServerConfigMgr::saveConfigsToFile(const Json& configObj) {
    Utility::AddDebugCrashLog("inside TWServerConfigMgr saveConfigsToFile 1");
    try {
        const std::string text = configObj.dump(-1, ' ', false, Json::error_handler_t::replace);
        const std::string cipher = StringCipher::Encrypt(text, TWSecurity::GetInstance()->gameCryptoKey);
        if (!Utility::WriteToFile(filePath_, cipher)) throw TWException("cannot write " + filePath_.string());
        Utility::AddDebugCrashLog("inside TWServerConfigMgr saveConfigsToFile 2");
    } catch (const std::exception& error) {
        const std::string report = "Something wrong happened while encrypting\n" + TWException::FullText(error);
        Utility::AddDebugCrashLog(report);
        TWLogger::error("TWServerConfigMgr", report);
    }
}

Json TWServerConfigMgr::CachedDocument(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto document = configObj_.find(key);
    if (document == configObj_.end()) throw TWException("Config " + key + " is not cached");
    return *document;
}

std::vector<ConfigRegistryEntry> TWServerConfigMgr::configRegistry() const {
    std::lock_guard lock(mutex_);
    return configRegistry_;
}

}  // namespace TW
