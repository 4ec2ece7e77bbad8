// The purchase catalogue's records: a pack (`ConfigItem`) with its prices, the items it grants and
// its presentation data, which the game reads as its own record derived from `GameData` through
// getGameData<T>() (converted once and kept); `ConfigObj`, the packs of one store by product id;
// and the failure codes a purchase ends with. Read from server data, so in the peer reading mode.
// Depends on platform/json, sdk/JsonConvert.h and sdk/TWException.h.
//
// Thread safety: plain values; getGameData caches without a lock, so one thread per item.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"

namespace TW {

// Numbered -2 and -1 for the service's own codes, 0 to 7 like the store's failure reasons.
enum class TWPaymentErrorCode : std::int32_t {
    InitializationFailure = -2,
    NoError = -1,
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};
// The enumerator's name; a number outside the list as its decimal text.
std::string TWPaymentErrorCodeName(TWPaymentErrorCode code);

struct GrantItem {
    std::string name;
    std::int32_t val = 0;
    bool operator==(const GrantItem&) const = default;
};
BRINZEL_JSON_RECORD(GrantItem, name, val)

struct GameData {
    std::string product_link;
    std::string description_text;
    std::string image;
    std::int32_t product_category = 0;
    std::int32_t special_type = 0;
    float extra_percentage = 0;
};
BRINZEL_JSON_RECORD(GameData, product_link, description_text, image, product_category, special_type, extra_percentage)

class ConfigItem {
  public:
    std::string subscriptionName;
    std::int32_t product_type = 0;  // 0 consumable, 1 non-consumable, 2 subscription
    // The first entry is the price in US dollars.
    std::vector<double> price;
    // The store's, filled in once the store is ready.
    std::string localPrice;
    std::string localPriceWithSymbol;
    std::string ISOCurrencyCode;
    std::vector<GrantItem> grantItems;
    platform::json::Json gameData;

    // gameData as a T, converted on the first call and kept; null for a null or absent gameData.
    // Throws TWException when it does not read as a T, or when an earlier call took another T.
    template <class T>
    std::shared_ptr<const T> getGameData() const {
        if (gameData.is_null()) return nullptr;
        if (gameDataView_) {
            if (gameDataType_ != typeid(T).name())
                throw TWException("invalid cast: the pack's game data was read as another type");
            return std::static_pointer_cast<const T>(gameDataView_);
        }
        auto converted = platform::json::fromJson<T>(gameData, Utils::JsonConvert::kReadOptions);
        if (!converted)
            throw TWException("Unable to read the pack's game data: " + Utils::JsonConvert::DescribeError(converted));
        auto view = std::make_shared<const T>(std::move(converted).value());
        gameDataView_ = view;
        gameDataType_ = typeid(T).name();
        return view;
    }

  private:
    mutable std::shared_ptr<const void> gameDataView_;
    mutable std::string gameDataType_;
};
BRINZEL_JSON_RECORD(ConfigItem, subscriptionName, product_type, price, localPrice, localPriceWithSymbol,
                    ISOCurrencyCode, grantItems, gameData)

struct ConfigObj {
    std::map<std::string, ConfigItem> packs;

    // The packs of a JSON object of product id -> pack. A member that does not read as a pack is
    // left out (its id is in `refused`), so one bad pack does not take the catalogue with it;
    // anything but an object gives no packs.
    static ConfigObj FromPacks(const platform::json::Json& members, std::vector<std::string>* refused = nullptr);
};

}  // namespace TW
