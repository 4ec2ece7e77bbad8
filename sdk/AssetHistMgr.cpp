// The asset move history. See AssetHistMgr.h.
#include "sdk/AssetHistMgr.h"

#include <exception>
#include <memory>

#include "platform/Singleton.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

constexpr const char* kSection = "TWDownloader";
constexpr const char* kEntry = "AssetHist";

struct AssetHistFile {
    std::vector<AssetHistory> data;
};
BRINZEL_JSON_RECORD(AssetHistFile, data)

platform::Singleton<AssetHistMgr>& Holder() {
    static platform::Singleton<AssetHistMgr> holder("TW::AssetHistMgr");
    return holder;
}

}  // namespace

AssetHistMgr::AssetHistMgr() {
    std::string text;
    try {
        text = DiskCacheHandler::getInstance().Value(kSection, kEntry);
    } catch (const std::exception&) {
        text.clear();
    }
    if (text.empty()) return;
    TWLogger::error("DLC", text);
    try {
        list_ = Utils::JsonConvert::DeserializeObject<AssetHistFile>(text).data;
    } catch (const std::exception& error) {
        TWLogger::error("DLC", TWException::FullText(error));
    }
}

AssetHistMgr& AssetHistMgr::GetInstance() {
    return Holder().get([] { return std::shared_ptr<AssetHistMgr>(new AssetHistMgr()); });
}

void AssetHistMgr::Reset() { Holder().reset(); }

void AssetHistMgr::AddToList(const std::string&, const std::string&, const std::string&) {}

std::vector<AssetHistory> AssetHistMgr::GetList() const {
    std::lock_guard lock(mutex_);
    return list_;
}

void AssetHistMgr::ClearList() {
    {
        std::lock_guard lock(mutex_);
        list_.clear();
    }
    DiskCacheHandler::getInstance().deleteSectionEntry(kSection, kEntry);
}

void AssetHistMgr::Destroy() {
    AssetHistFile file;
    {
        std::lock_guard lock(mutex_);
        file.data = list_;
    }
    DiskCacheHandler::getInstance().UpdateData(kSection, kEntry, Utils::JsonConvert::SerializeObject(file));
}

}  // namespace TW
