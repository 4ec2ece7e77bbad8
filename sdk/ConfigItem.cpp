// The catalogue records. See ConfigItem.h.
#include "sdk/ConfigItem.h"

namespace TW {

std::string TWPaymentErrorCodeName(TWPaymentErrorCode code) {
    switch (code) {
        case TWPaymentErrorCode::InitializationFailure:
            return "InitializationFailure";
        case TWPaymentErrorCode::NoError:
            return "NoError";
        case TWPaymentErrorCode::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case TWPaymentErrorCode::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case TWPaymentErrorCode::ProductUnavailable:
            return "ProductUnavailable";
        case TWPaymentErrorCode::SignatureInvalid:
            return "SignatureInvalid";
        case TWPaymentErrorCode::UserCancelled:
            return "UserCancelled";
        case TWPaymentErrorCode::PaymentDeclined:
            return "PaymentDeclined";
        case TWPaymentErrorCode::DuplicateTransaction:
            return "DuplicateTransaction";
        case TWPaymentErrorCode::Unknown:
            return "Unknown";
    }
    return std::to_string(static_cast<std::int32_t>(code));
}

ConfigObj ConfigObj::FromPacks(const platform::json::Json& members, std::vector<std::string>* refused) {
    ConfigObj obj;
    if (!members.is_object()) return obj;
    for (const auto& [id, member] : members.items()) {
        auto pack = member.is_object() ? platform::json::fromJson<ConfigItem>(member, Utils::JsonConvert::kReadOptions)
                                       : platform::Result<ConfigItem>::failure("not an object");
        if (pack)
            obj.packs.emplace(id, std::move(pack).value());
        else if (refused)
            refused->push_back(id);
    }
    return obj;
}

}  // namespace TW
