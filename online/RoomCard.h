// `RoomCard`: one room of a carousel of the room view: its fee, reward, pieces per player, theme
// ("gamemodes/<mode>/<room>/"), lock by level, and for private tables the voice-chat toggle and the
// voice wallet. A click checks the coins, records the next match in the game scene's statics and
// loads the game scene; a private click also makes the room code and may send the pending friend
// challenge. `RoomCard::Build` lays out a card under a parent.
// Depends on engine/Component.h, engine/Event.h, engine/Sprite.h and platform/json.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Sprite.h"
#include "frame/SceneName.h"
#include "platform/json/JsonRecord.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine::ui
class RoomCardAnim;

// The packaged theme of one room ("gamemodes/<mode>/<room>/colorsAsset"): colours as "#RRGGBB",
// and whether the card has a focus animation.
struct RoomCardConfig {
    std::string background;
    std::string gradientTop;
    std::string gradientBottom;
    std::string header;
    std::string footer;
    std::string patternColor;
    float patternScale = 1;
    std::string patternSprite;
    bool anim = false;
};
BRINZEL_JSON_RECORD(RoomCardConfig, background, gradientTop, gradientBottom, header, footer, patternColor, patternScale,
                    patternSprite, anim)

class RoomCard : public engine::Component {
  public:
    enum class CARDTYPE : std::int32_t { ONLINE = 0, PVT_TABLE = 1 };

    // The click time (ms since 1970) of the affordable click that started the match; 0 otherwise.
    // The match's exit clears it.
    static inline std::int64_t randomRoomSelectionForStats = 0;

    std::string modeId;
    std::string roomId;
    std::int64_t betAmount = 0;
    std::int64_t rewardAmount = 0;
    CARDTYPE cardType = CARDTYPE::ONLINE;
    bool isLocked = true;
    bool isVoiceChatEnabled = true;
    bool isVoiceChatTogglePressed = false;
    bool voicePackTimerOn = false;
    // Raised on an affordable click (story chapters listen).
    engine::Event<> onRoomcardClick;

    // Laid-out parts (Build fills them).
    engine::ui::Image* background = nullptr;
    engine::ui::Image* header = nullptr;
    engine::ui::Image* footer = nullptr;
    engine::ui::Image* pattern = nullptr;
    engine::ui::Image* titleImages[2] = {nullptr, nullptr};
    engine::ui::Image* roomIcons[2] = {nullptr, nullptr};
    engine::ui::Image* coinStackImage = nullptr;
    std::vector<engine::SpritePtr> allCoinStacks;
    engine::ui::Text* rewardText = nullptr;
    engine::ui::Text* feeText = nullptr;
    engine::ui::Text* piecesText = nullptr;
    engine::ui::Text* unlockLevelText = nullptr;
    engine::GameObject* lockPanel = nullptr;
    engine::GameObject* fullLockHolder = nullptr;
    engine::GameObject* lockHolder = nullptr;
    engine::GameObject* unlockLevelHolder = nullptr;
    engine::GameObject* unlockedPanel = nullptr;
    engine::GameObject* lockedPanel = nullptr;
    engine::GameObject* animHolder = nullptr;
    engine::GameObject* puckCountHolder = nullptr;
    engine::ui::Text* puckCountText = nullptr;
    engine::GameObject* toggleHolder = nullptr;
    engine::ui::Slider* toggleSlider = nullptr;
    engine::ui::Text* toggleText = nullptr;
    engine::ui::Text* amountText = nullptr;
    engine::ui::Text* availabilityText = nullptr;
    RoomCardAnim* Anim = nullptr;
    // The last theme read (empty colours when the room has none).
    RoomCardConfig config;
    // The coin-stack sprite shown (index into allCoinStacks), -1 before the first refresh.
    int coinStackIndex = -1;

    // A card named name under parent: its "PlayButton" clicks the unlocked card, "LockedButton" the
    // locked one, "VoiceToggle" and "VoiceAddButton" the voice parts.
    static RoomCard& Build(engine::GameObject* parent, const std::string& name);

    // The room exists and the coins cover its entry fee.
    static bool CanSpendFromMyWallet(const std::string& modeId, const std::string& roomId);
    // The entry fee less the coins (0 for an unknown room).
    static std::int64_t GetMissingCoinAmount(const std::string& modeId, const std::string& roomId);
    // The room's "bg" sprite exists in a downloaded bundle or the packaged assets.
    static bool IsAssetsAvailable(const std::string& modeId, const std::string& roomId);
    // Set bits among bits 1 to 36 of the room's formation, halved.
    static std::int32_t GetNumberOfPiecesPerPlayer(const std::string& modeId, const std::string& roomId);
    // Voice chat may be offered: client data present, kill switch off, version supported.
    static bool IsVoiceChatAvailable();
    // The microphone question's follow-up after a private join or click (rows for the scene).
    static void MicrophoneFollowUp(SceneName scene);

    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void UpdateView();
    void CheckForRoomUnlock();
    void StartRoomcardUnlockAnimation(std::function<void()> callback);
    void StartUnlockAnimation() { StartRoomcardUnlockAnimation(nullptr); }
    void SetRoomcardLockedForAnimation() { isLocked = true; }

    void OnClickCard();
    void OnLockedCardClick();
    void OnVoiceChatTooglePressed();
    void OnVoiceChatAddButtonPressed();
    void OnVoiceChatWalletUpdate();

    // The voice wallet tag of the statistics: remaining subscription ms + "ms", or packs + "g".
    static std::string VoiceWalletTag();

  private:
    void RefreshToggle();
    std::string StatsPhylum() const;
    int walletListener_ = 0;
    bool walletSubscribed_ = false;
};
