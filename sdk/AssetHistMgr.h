// A history of asset moves (asset name, old path, new path) kept in the SDK disk cache entry
// "TWDownloader"/"AssetHist" as {"data": [records]}. Nothing in this system adds to it
// (AddToList does nothing); it is read when the manager is made and written by Destroy. Depends
// on sdk/DiskCacheHandler.h, sdk/JsonConvert.h and sdk/TWLogger.h.
//
// Thread safety: any thread; the list is guarded.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace TW {

struct AssetHistory {
    std::string assetName;
    std::string oldPath;
    std::string newPath;
};
BRINZEL_JSON_RECORD(AssetHistory, assetName, oldPath, newPath)

class AssetHistMgr {
  public:
    // Made on first use: a non-empty cache entry is logged at error level (module "DLC") and its
    // "data" array becomes the list; an absent, unreadable or malformed entry gives an empty list.
    static AssetHistMgr& GetInstance();

    void AddToList(const std::string& assetName, const std::string& oldPath, const std::string& newPath);
    std::vector<AssetHistory> GetList() const;
    // Empties the list and deletes the cache entry.
    void ClearList();
    // Writes {"data": list} into the cache entry.
    void Destroy();

    static void Reset();

  private:
    AssetHistMgr();
    mutable std::mutex mutex_;
    std::vector<AssetHistory> list_;
};

}  // namespace TW
