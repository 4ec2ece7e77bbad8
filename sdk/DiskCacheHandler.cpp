// Opening, reading and atomically rewriting the SDK cache file. See DiskCacheHandler.h.
#include "sdk/DiskCacheHandler.h"

#include <exception>

#include "engine/Application.h"
#include "engine/DamagedFile.h"
#include "platform/Singleton.h"
#include "platform/device/KeyStore.h"
#include "sdk/ConfigFile.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TokenProtector.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

constexpr const char* kTokenSection = "TW_Login";
constexpr const char* kTokenEntry = "access_token";
constexpr std::string_view kTokenContext = "TWSDKCache.txt/TW_Login/access_token";

struct Holder {
    std::mutex mutex;
    std::shared_ptr<platform::KeyStore> keyStore;
};
Holder& TheHolder() {
    static Holder holder;
    return holder;
}

// Opening reads the key store: its slot has a lock of its own, free while the cache opens.
platform::Singleton<DiskCacheHandler>& Instance() {
    static platform::Singleton<DiskCacheHandler> instance("TW::DiskCacheHandler", [] {
        auto& holder = TheHolder();
        std::lock_guard lock(holder.mutex);
        holder.keyStore.reset();
    });
    return instance;
}

std::shared_ptr<platform::KeyStore> CurrentKeyStore() {
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    if (!holder.keyStore) {
        holder.keyStore = std::make_shared<platform::LocalKeyStore>(
            platform::LocalKeyStoreSettings{engine::Application::persistentDataPath()});
    }
    return holder.keyStore;
}

bool IsToken(const std::string& section, const std::string& entry) {
    return section == kTokenSection && entry == kTokenEntry;
}

bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

DiskCacheHandler::DiskCacheHandler(std::filesystem::path filePath) : filePath_(std::move(filePath)) {}

std::unique_ptr<DiskCacheHandler> DiskCacheHandler::Open(const std::filesystem::path& filePath) {
    std::unique_ptr<DiskCacheHandler> cache(new DiskCacheHandler(filePath));
    cache->Load();
    return cache;
}

void DiskCacheHandler::Load() {
    try {
        Utility::AddDebugCrashLog("inside DiskCacheHandler creator 1");
        std::optional<platform::json::Json> read;
        if (Utility::FileExists(filePath_)) {
            // A read error must not look like an empty cache.
            auto bytes = Utility::ReadWholeFile(filePath_);
            if (!bytes) throw TWException("cannot read " + filePath_.string());
            std::string text = std::move(*bytes);
            if (!OnlyBlanks(text)) {
                auto parsed = platform::json::parse(text);
                if (!parsed) throw TWException(Utils::JsonConvert::DescribeError(parsed));
                if (!parsed->is_null()) read = std::move(parsed).value();
            }
        } else if (!Utility::CreateDir(filePath_.parent_path())) {
            throw TWException("cannot create the folder of " + filePath_.string());
        }
        Utility::AddDebugCrashLog("inside DiskCacheHandler creator 2");

        platform::json::Json sections = platform::json::Json::object();
        if (read) {
            if (!read->is_object()) throw TWException("the cache is not a JSON object of sections");
            for (auto s = read->begin(); s != read->end(); ++s) {
                auto& section = sections[s.key()];
                section = platform::json::Json::object();
                if (s.value().is_null()) continue;
                if (!s.value().is_object()) throw TWException("cache section " + s.key() + " is not an object");
                for (auto e = s.value().begin(); e != s.value().end(); ++e) {
                    if (e.value().is_object() || e.value().is_array())
                        throw TWException("cache entry " + s.key() + "/" + e.key() + " is not a text");
                    section[e.key()] = ConfigFile::ValueText(e.value());
                }
            }
        }
        configObj_ = std::move(sections);
    } catch (...) {
        throw TWException("Unable to configure TKSDK. Error while reading cache file.", std::current_exception());
    }

    // The protected token is opened once here; the file keeps only its protected form.
    auto section = configObj_.find(kTokenSection);
    if (section != configObj_.end()) {
        auto token = section->find(kTokenEntry);
        if (token != section->end() && TokenProtector::IsProtected(token->get<std::string>())) {
            std::string stored = token->get<std::string>();
            section->erase(kTokenEntry);
            auto key = DeviceKey();
            auto opened = key ? TokenProtector::Unprotect(*key, stored, kTokenContext)
                              : platform::Result<std::string>::failure("no device key");
            if (opened) {
                (*section)[kTokenEntry] = std::move(opened).value();
            } else if (keyRenewed_) {
                // Its key is gone for good: as if never cached, so the player simply logs in again.
                TWLogger::warn("DiskCacheHandler",
                               "The cached access token was protected under the lost device key; it is dropped");
            } else {
                TWLogger::error("DiskCacheHandler", "The cached access token cannot be opened on this device (" +
                                                        opened.error() + "); it is not used");
                unopenedToken_ = std::move(stored);
            }
        }
    }
}

DiskCacheHandler& DiskCacheHandler::getInstance() {
    return Instance().get([]() -> std::shared_ptr<DiskCacheHandler> {
        const std::filesystem::path path = engine::Application::persistentDataPath() / "TWSDKCache.txt";
        std::unique_ptr<DiskCacheHandler> opened;
        try {
            opened = Open(path);
        } catch (const std::exception& error) {
            TWLogger::error("DiskCacheHandler", TWException::FullText(error));
            Utility::AddDebugCrashLog("inside DiskCacheHandler getInstance Exception 1");
            // The client starts from an empty cache, but the bytes (the login token among them)
            // are kept aside rather than lost for good.
            std::filesystem::path aside;
            std::string moveError;
            if (Utility::FileExists(path)) {
                if (engine::SetDamagedFileAside(path, &aside, &moveError)) {
                    TWLogger::warn("DiskCacheHandler", "The damaged cache file was moved to " + aside.string());
                } else {
                    TWLogger::error("DiskCacheHandler", "The damaged cache file cannot be moved aside (" +
                                                            moveError + "); it is deleted");
                    Utility::DeleteFile(path);
                }
            }
            opened = Open(path);
            Utility::AddDebugCrashLog("inside DiskCacheHandler getInstance Exception 2");
        }
        return opened;
    });
}

void DiskCacheHandler::SetKeyStore(std::shared_ptr<platform::KeyStore> keyStore) {
    auto& holder = TheHolder();
    std::lock_guard lock(holder.mutex);
    holder.keyStore = std::move(keyStore);
}

void DiskCacheHandler::Reset() { Instance().reset(); }

std::optional<platform::Bytes> DiskCacheHandler::DeviceKey() {
    if (deviceKey_) return deviceKey_;
    const auto store = CurrentKeyStore();
    auto key = store->deviceKey();
    if (!key && key.is(platform::KeyStoreError::Damaged)) {
        // A damaged key never comes back; without a new one no token could be kept across runs again.
        TWLogger::warn("DiskCacheHandler", "The device key is damaged (" + key.error() + "); a new one is made");
        key = store->recreate();
        if (key && !key->empty()) {
            keyRenewed_ = true;
            // Whatever was protected under the old key can never be opened now.
            unopenedToken_.reset();
        }
    }
    if (!key) {
        TWLogger::error("DiskCacheHandler", "The key store gives no device key: " + key.error());
        return std::nullopt;
    }
    if (key->empty()) return std::nullopt;
    deviceKey_ = std::move(key).value();
    return deviceKey_;
}

std::string DiskCacheHandler::Value(const std::string& section, const std::string& entry) {
    std::lock_guard lock(mutex_);
    auto s = configObj_.find(section);
    if (s == configObj_.end()) throw TWException("Key:" + section + " not found");
    auto e = s->find(entry);
    if (e == s->end()) throw TWException("Key:" + entry + " not found");
    return e->get<std::string>();
}

std::string DiskCacheHandler::Value(const std::string& section, const std::string& entry,
                                    const std::string& defaultValue) {
    std::lock_guard lock(mutex_);
    auto& s = configObj_[section];
    auto e = s.find(entry);
    if (e != s.end()) return e->get<std::string>();
    s[entry] = defaultValue;
    if (IsToken(section, entry)) unopenedToken_.reset();
    return defaultValue;
}

void DiskCacheHandler::UpdateData(const std::string& section, const std::string& entry, const std::string& value) {
    Utility::AddDebugCrashLog("inside DiskCacheHandler UpdateData " + section + " " + entry);
    std::lock_guard lock(mutex_);
    configObj_[section][entry] = value;
    if (IsToken(section, entry)) unopenedToken_.reset();
    SaveLocked();
}

void DiskCacheHandler::deleteSection(const std::string& section) {
    Utility::AddDebugCrashLog("inside DiskCacheHandler deleteSection " + section);
    try {
        std::lock_guard lock(mutex_);
        if (configObj_.erase(section) > 0 && section == kTokenSection) unopenedToken_.reset();
        SaveLocked();
    } catch (const std::exception&) {
    }
}

void DiskCacheHandler::deleteSectionEntry(const std::string& section, const std::string& entry) {
    Utility::AddDebugCrashLog("inside DiskCacheHandler deleteSectionEntry " + section + " " + entry);
    try {
        std::lock_guard lock(mutex_);
        auto s = configObj_.find(section);
        if (s == configObj_.end()) return;
        s->erase(entry);
        if (IsToken(section, entry)) unopenedToken_.reset();
        SaveLocked();
    } catch (const std::exception&) {
    }
}

bool DiskCacheHandler::SaveToFile() {
    std::lock_guard lock(mutex_);
    return SaveLocked();
}

platform::json::Json DiskCacheHandler::FileForm() {
    platform::json::Json file = configObj_;
    auto section = file.find(kTokenSection);
    const bool hasToken = section != file.end() && section->contains(kTokenEntry);
    if (hasToken) {
        auto key = DeviceKey();
        auto sealed = key ? TokenProtector::Protect(*key, (*section)[kTokenEntry].get<std::string>(), kTokenContext)
                          : platform::Result<std::string>::failure("no device key");
        if (sealed) {
            (*section)[kTokenEntry] = std::move(sealed).value();
        } else {
            // Never in clear: without a key the token lives in memory only for this run.
            section->erase(kTokenEntry);
            TWLogger::error("DiskCacheHandler",
                            "The access token is kept in memory only: it cannot be protected (" + sealed.error() + ")");
        }
    } else if (unopenedToken_) {
        file[kTokenSection][kTokenEntry] = *unopenedToken_;
    }
    return file;
}

bool DiskCacheHandler::SaveLocked() {
    const std::string text = FileForm().dump(2, ' ', false, platform::json::Json::error_handler_t::replace);
    if (Utility::WriteToFile(filePath_, text)) return true;
    TWLogger::error("DiskCacheHandler", "Unable to write the cache file " + filePath_.string());
    return false;
}

}  // namespace TW
