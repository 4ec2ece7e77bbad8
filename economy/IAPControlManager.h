// `IAPControlManager`: the game side of store purchases, one per process on an object that
// survives scene loads. It starts the purchase service, keeps the packs the game sells (product
// categories 0, 2 and 3), turns them into the shop's display items once the store is ready,
// starts purchases and applies their outcome: the player record of the reply, Lucky Shot for shot
// packs, a background reload for voice packs, then the payment popup.
// The shop page and the payment popup reach it through the narrow hooks of `ShopView` and
// `showPaymentSuccessfulPopup`: unset, there is no shop page (no cards are built, no spinner to
// stop) and no popup to show.
// Depends on economy/CarromPurchaseGameData.h, sdk/TWIAPManager.h and engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "economy/CarromPurchaseGameData.h"
#include "engine/Component.h"
#include "engine/Task.h"
#include "sdk/TWIAPManager.h"

class IAPControlManager : public engine::Component {
  public:
    // What the shop page gives while it exists.
    struct ShopView {
        std::function<void(const ShopDisplayItem&)> instantiateCoinPackPrefab;
        std::function<void()> onInstantiationEnd;
        std::function<void()> resetSpinner;
        bool exists() const { return static_cast<bool>(instantiateCoinPackPrefab); }
    };
    // What the payment popup is filled with.
    struct PaymentReward {
        std::int32_t amount = 0;
        std::string type;
        std::string image;
        std::string name;
        std::int32_t specialType = 0;
        bool operator==(const PaymentReward&) const = default;
    };

    static inline IAPControlManager* instance = nullptr;
    static inline TW::TWIAPManager* IapManagerInstance = nullptr;
    static inline ShopView shopView;
    static inline std::function<void(const PaymentReward&)> showPaymentSuccessfulPopup;

    // The packs the game sells, by product id.
    std::map<std::string, TW::ConfigItem> shopItemPacks;
    bool isInitialisationSuccesful = false;

    static IAPControlManager* GetInstance() { return instance; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Init();
    void UpdateView();
    void Purchase(const std::string& productId);
    std::string GetLocalisedPrice(const std::string& packID) const;
    // The display item of a pack the game sells; nullopt for another id or a pack without grants.
    std::optional<ShopDisplayItem> GetShopDisplayItem(const std::string& packId) const;
    static bool IsIAPInitialized();
    engine::Task<void> ReloadUser();

    void onSuccessCallback(std::shared_ptr<TW::PlayerLoadResponse> response, const std::string& productId,
                           const TW::ConfigItem& pack);
    void onFailureCallback(TW::TWPaymentErrorCode error, const std::string& msg, const std::string& productId);

    // The price text of a pack's price list: the last number decides; in "India" "₹ " and the
    // number in plain decimal form, elsewhere the store's localised price; empty for no prices.
    static std::string PriceText(const std::vector<double>& prices, const std::string& country,
                                 const std::function<std::string()>& localisedPrice);

    // A fresh process's statics (tests).
    static void Reset();

  private:
    std::optional<ShopDisplayItem> DisplayItem(const std::string& id, const TW::ConfigItem& pack) const;
    void ResetSpinners() const;

    bool duplicate_ = false;
};
