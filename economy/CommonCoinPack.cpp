/*
 * Builds the card of a purchasable pack, fills it from its data fields and turns a press into a
 * purchase. The data fields have to be set before SetPackProperties, which writes them to the
 * widgets and stores the pack and special types that the buy row uses later. A card can also be
 * duplicated: the copy constructor takes over the fields, RemapReferences redirects the widget
 * pointers, and Awake binds the button.
 */
#include "economy/CommonCoinPack.h"

#include <algorithm>
#include <limits>

#include "economy/IAPControlManager.h"
#include "engine/Sprite.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"

namespace {

// 24 * 60 * 60 * 1000.
constexpr std::int64_t kDayMilliseconds = 86'400'000;

engine::ui::Text* CardText(const char* name, engine::GameObject& parent, engine::Vector2 at) {
    return PopupLayout::AddText(name, parent, at);
}

}  // namespace

// buttonBound_ is left out on purpose and keeps its false default; copied as true, it would leave
// the new card's button without a listener. The widget pointers still name the source card's
// widgets until RemapReferences has run. A new field has to be added here by hand.
CommonCoinPack::CommonCoinPack(const CommonCoinPack& other)
    : engine::Component(other),
      PackID(other.PackID),
      LocalPrice(other.LocalPrice),
      PackName(other.PackName),
      CoinImageName(other.CoinImageName),
      CoinAmount(other.CoinAmount),
      packType(other.packType),
      specialType(other.specialType),
      LocalPriceText(other.LocalPriceText),
      PackNameText(other.PackNameText),
      CoinAmountext(other.CoinAmountext),
      calenderTextForVoicePack(other.calenderTextForVoicePack),
      CoinImage(other.CoinImage),
      calenderImgForVoicePack(other.calenderImgForVoicePack),
      spinRef(other.spinRef),
      buyButton(other.buyButton) {}

CommonCoinPack& CommonCoinPack::Build(const char* name, engine::GameObject* parent, bool ownBuy) {
    auto& root = engine::GameObject::CreateUI(name, parent);
    root.rectTransform()->SetSizeDelta({300, 250});
    root.AddComponent<engine::ui::Image>();
    auto& card = root.AddComponent<CommonCoinPack>();
    card.PackNameText = CardText("Name", root, {0, 100});
    auto& image = engine::GameObject::CreateUI("Image", &root);
    image.rectTransform()->SetAnchoredPosition({0, 30});
    image.rectTransform()->SetSizeDelta({120, 100});
    card.CoinImage = &image.AddComponent<engine::ui::Image>();
    // The art takes no pointer hits of its own.
    card.CoinImage->raycastTarget = false;
    card.CoinAmountext = CardText("Amount", root, {0, -40});
    auto& calendar = engine::GameObject::CreateUI("Calendar", &root);
    calendar.rectTransform()->SetAnchoredPosition({0, 30});
    card.calenderTextForVoicePack = CardText("Text", calendar, {0, 0});
    card.calenderImgForVoicePack = &calendar;
    // Hidden until SetPackProperties meets a voice pack counted in days.
    calendar.SetActive(false);
    auto& button = engine::GameObject::CreateUI("BuyButton", &root);
    button.rectTransform()->SetAnchoredPosition({0, -95});
    button.rectTransform()->SetSizeDelta({240, 60});
    card.buyButton = &button.AddComponent<engine::ui::Button>();
    card.buyButton->targetGraphic = &button.AddComponent<engine::ui::Image>();
    card.LocalPriceText = CardText("Price", button, {0, 0});
    auto& spinner = engine::GameObject::CreateUI("Spinner", &button);
    auto& spin = spinner.AddComponent<SpinnerManager>();
    auto& icon = engine::GameObject::CreateUI("SpinIcon", &spinner);
    icon.rectTransform()->SetSizeDelta({50, 50});
    // The icon lies over the buy button, so it must not catch the taps meant for it.
    icon.AddComponent<engine::ui::Image>().raycastTarget = false;
    spin.spinIcon = icon.rectTransform();
    icon.SetActive(false);
    card.spinRef = &spin;
    // A card laid out active woke before its button existed.
    if (ownBuy)
        card.Awake();
    else
        card.buttonBound_ = true;
    return card;
}

// The flag keeps a second call, such as the one Build makes, from adding the listener twice.
void CommonCoinPack::Awake() { PopupLayout::BindOnce(buttonBound_, buyButton, *this, &CommonCoinPack::onClick); }

// Lists each widget pointer the copy constructor takes over. One left out would make the copy
// write to, or listen on, the source card's widget.
void CommonCoinPack::RemapReferences(const engine::CopyMap& map) {
    map.Remap(LocalPriceText);
    map.Remap(PackNameText);
    map.Remap(CoinAmountext);
    map.Remap(calenderTextForVoicePack);
    map.Remap(CoinImage);
    map.Remap(calenderImgForVoicePack);
    map.Remap(spinRef);
    map.Remap(buyButton);
}

// The catalogue names the art; only a plain name is taken, never a path out of the pack art.
bool CommonCoinPack::IsArtName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The cast matters where char is signed: bytes of a non-ASCII name would be negative there,
    // compare below 0x20 and be refused as control characters.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// The leading space lets the caller append the unit straight to the number: 1 with type 1 gives "1
// Day", 3 with type 2 gives "3 Games".
std::string CommonCoinPack::VoicePackUnit(std::int64_t amount, std::int32_t special) {
    if (special == 2) return amount == 1 ? " Game" : " Games";
    if (special == 1) return amount == 1 ? " Day" : " Days";
    return "";
}

void CommonCoinPack::SetPackProperties(const std::string& type, std::int32_t special) {
    packType = type;
    specialType = special;
    if (LocalPriceText) LocalPriceText->text = LocalPrice;
    if (PackNameText) PackNameText->text = PackName;
    if (packType != "voicePack") {
        if (CoinAmountext) CoinAmountext->text = Utils::getINCurencyFormatString(CoinAmount, false);
    } else if (specialType == 2 || specialType == 1) {
        // A voice pack of another special type gets here neither an amount nor a calendar, and its
        // amount text stays as it was.
        if (CoinAmountext) CoinAmountext->text = std::to_string(CoinAmount) + VoicePackUnit(CoinAmount, specialType);
        if (specialType == 1 && calenderImgForVoicePack) {
            calenderImgForVoicePack->SetActive(true);
            if (calenderTextForVoicePack) calenderTextForVoicePack->text = std::to_string(CoinAmount);
        }
    }
    if (!CoinImage) return;
    // The texts are already set by now, so a refused name costs only the art: the image keeps the
    // sprite it had.
    if (!IsArtName(CoinImageName)) {
        clog::warn("Pack art name refused: \"" + CoinImageName + "\"");
        return;
    }
    // A failed load is logged and goes no further, so one bad image does not stop the caller from
    // filling other cards.
    try {
        if (auto sprite = TW::TWSDK::LoadAsset<engine::Sprite>("IAP/" + CoinImageName)) CoinImage->sprite = sprite;
    } catch (const std::exception& e) {
        clog::error(e, "Pack art");
    }
}

std::int32_t CommonCoinPack::BuyRowCount() const {
    std::int64_t count = CoinAmount;
    if (packType == "voicePack" && specialType == 1) {
        // Checked by division before multiplying, since signed overflow is undefined. Amounts
        // above the limit become the 64-bit maximum, which the clamp below then cuts down.
        const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / kDayMilliseconds;
        count = CoinAmount > limit ? std::numeric_limits<std::int64_t>::max() : CoinAmount * kDayMilliseconds;
    }
    // 24 days are 2,073,600,000 ms and fit; 25 days would be 2,160,000,000 and are reported as
    // 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void CommonCoinPack::onClick() {
    // The press is counted before the purchase starts, so the row records the intent to buy, not a
    // completed sale.
    Globals::sendStats(Counter::button, BuyRowCount(), "buy", PackName, packType, "", SceneName::store_screen);
    if (spinRef) spinRef->playSpinner();
    if (auto* shop = IAPControlManager::GetInstance()) shop->Purchase(PackID);
}
