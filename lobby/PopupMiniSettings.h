// `PopupMiniSettings`: the in-match settings popup. Its switches write the player's choices into
// the cached profile's preference record at once and mark a change; the record is saved once,
// when the popup hides after a change (values loaded into the switches on show are no change).
// Music in a match: only the lobby music and, in a Lucky Shot match, the board's own music start
// or stop. Support mail, chat and the privacy page as on the lobby page, with the match's rows.
// Depends on lobby/PopupBase.h, lobby/SettingType.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Task.h"
#include "lobby/PopupBase.h"
#include "lobby/SettingType.h"

namespace engine {
class GameObject;
namespace ui {
class Toggle;
}
}  // namespace engine

class PopupMiniSettings : public PopupBase {
  public:
    struct Entry {
        SettingType settingType = SettingType::SFX;
        engine::ui::Toggle* toggle = nullptr;
    };

    std::vector<Entry> entries;
    bool preferenceChange = false;

    // Lays out the popup "PopupMiniSettings" under parent, hidden: the switches "SfxToggle",
    // "MusicToggle" and "VibrationToggle", and the buttons "SupportButton", "ChatButton",
    // "PrivacyButton" and "CloseButton".
    static PopupMiniSettings& Build(engine::GameObject& parent);

    void OnSettingsValueChanged(SettingType settingType, bool flag);
    engine::Task<void> SendPreferenceToServer();

    void OnSupport();
    void OnChatWithUS();
    void OnOpenPrivacyPolicy();

  protected:
    CrossButtonStat CrossButtonStatistics() const override;
    void onStartView() override;
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    static bool InLevelMode();
    // The level-mode level being played, as a number (0 when it is none).
    static std::int32_t Level();
    // The match's room-id row of a support button, and the level-mode row during a level.
    static void SupportRows(const std::string& kingdom, const std::string& levelKingdom);

    std::vector<engine::Task<void>> running_;
};
