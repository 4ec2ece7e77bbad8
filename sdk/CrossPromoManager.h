// The cross-promotion relay: conversion data that names a game (handed over by the attribution
// manager) is kept in the disk cache ("CrossPromo"/"ConversionData") and posted to the backend
// ("/crosspromo/v1/registerAttributionData") once a login succeeded in this process; the entry
// goes when the backend took it, and stays for the next process when the post failed (counted as
// "TWSDK.error" and reported under the crash action CrossPromo). Made on first use, when it loads
// the entry and starts listening to Login events. Depends on sdk/BremApiCalls.h,
// sdk/DiskCacheHandler.h, sdk/TWObservable.h and sdk/UserManager.h.
//
// Thread safety: any thread; the Login listener moves to the main thread first, the post runs on a
// worker task.
#pragma once

#include <any>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Task.h"
#include "platform/json/JsonRecord.h"

namespace TW {

struct CrossPromoSendAttributionRequest {
    std::string pid;
    std::string accessToken;
    std::string attributionData;
};
BRINZEL_JSON_RECORD(CrossPromoSendAttributionRequest, pid, accessToken, attributionData)

class CrossPromoManager : public std::enable_shared_from_this<CrossPromoManager> {
  public:
    static constexpr const char* kPath = "/crosspromo/v1/registerAttributionData";
    static constexpr const char* kSection = "CrossPromo";
    static constexpr const char* kEntry = "ConversionData";

    static std::shared_ptr<CrossPromoManager> GetInstance();
    // Nothing more: the SDK start-up calls it so that the relay is made early.
    void Init() {}
    void UpdateConversionData(const std::string& conversionData);
    // Fire and forget; SendAttributionDataAsync is the same as a task.
    void SendAttributionData();
    engine::Task<> SendAttributionDataAsync();
    void OnLoginSuccess(const std::any& status);
    void generateCrossPromoLink(const std::string& id, const std::string& campaign) {
        (void)id;
        (void)campaign;
    }

    std::string conversionData() const;
    bool isLoginSuccess() const;

    static void Reset();
    ~CrossPromoManager();

  private:
    mutable std::mutex mutex_;
    std::string conversionData_;
    bool isLoginSuccess_ = false;
};

}  // namespace TW
