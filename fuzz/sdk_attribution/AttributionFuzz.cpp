// Feeds arbitrary bytes to the attribution manager as conversion data, app-open attribution and a
// deep-link response, then runs the deep-link check, and reads them as install-referrer details:
// nothing crashes or escapes, a route gets only maps of two entries or more, conversion data is kept only
// when it names a game, and referrer details read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/sdk/FuzzFolder.h"
#include "platform/device/KeyStore.h"
#include "platform/json/JsonRecord.h"
#include "sdk/AttributionManager.h"
#include "sdk/CrossPromoManager.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/JsonConvert.h"
#include "sdk/PlayInstallReferrer.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"

namespace {

class FixedKeyStore : public platform::KeyStore {
  public:
    platform::Result<platform::Bytes> deviceKey() override { return platform::Bytes(32, 0x42); }
};

bool NamesAGame(const std::string& text) {
    auto parsed = platform::json::parse(text, TW::Utils::JsonConvert::kReadOptions);
    if (!parsed || !parsed->is_object()) return false;
    auto it = parsed->find("game_id");
    return it != parsed->end() && !it->is_null();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        (void)sdkfuzz::Folder();
        TWLogger::Init(4);
        TW::DiskCacheHandler::SetKeyStore(std::make_shared<FixedKeyStore>());
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);

    TW::CrossPromoManager::Reset();
    auto attribution = TW::AttributionManager::getInstance();
    attribution->onConversionDataSuccess(text);
    const std::string kept = TW::CrossPromoManager::GetInstance()->conversionData();
    if (NamesAGame(text) ? kept != text : !kept.empty()) std::abort();
    TW::DiskCacheHandler::getInstance().deleteSectionEntry(TW::CrossPromoManager::kSection,
                                                           TW::CrossPromoManager::kEntry);

    TW::URIHandler::Reset();
    auto route = [](const TW::URIHandler::QueryMap& parameters) {
        if (parameters.size() < 2) std::abort();  // maps of fewer entries are not routed
    };
    TW::URIHandler::getInstance().registerPathPrefixAndCallback("private_room", route);
    attribution->onAppOpenAttribution(text);
    TW::TWSDK::TriggerURIHandlers();
    attribution->onDeepLinking(text);
    TW::TWSDK::TriggerURIHandlers();

    auto details = platform::json::fromText<TW::PlayInstallReferrerDetails>(text, TW::Utils::JsonConvert::kReadOptions);
    if (details) {
        const std::string written = platform::json::toText(*details);
        auto again = platform::json::fromText<TW::PlayInstallReferrerDetails>(written);
        if (!again || platform::json::toText(*again) != written) std::abort();
    }
    return 0;
}
