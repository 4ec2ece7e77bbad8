// The cross-promotion relay: made on first use, it loads the cached attribution data
// ("CrossPromo"/"ConversionData" in the disk cache) and listens to Login events; Init does nothing
// more. Depends on sdk/DiskCacheHandler.h and sdk/TWObservable.h.
//
// Thread safety: GetInstance from any thread.
#pragma once

#include <memory>
#include <string>

namespace TW {

class CrossPromoManager {
  public:
    static std::shared_ptr<CrossPromoManager> GetInstance();
    void Init() {}
    // The cached attribution data read when the relay was made ("" when none).
    const std::string& conversionData() const { return conversionData_; }

    static void Reset();
    ~CrossPromoManager();

  private:
    std::string conversionData_;
};

}  // namespace TW
