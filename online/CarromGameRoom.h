// `CarromGameRoom`: the game's side of one joined room. It keeps the players in join order, hands
// each join to the matchmaking popup and ends matchmaking when the table is full, and passes the
// room's start, end, records and reconnect replies to the live online match it was made for.
// Also the key names of the room's join labels and player game data.
// Depends on realtime/IGameRoom.h; in the .cpp the online match, the popups and the frame.
//
// Thread safety: main thread only (the transport calls it there).
#pragma once

#include <string>
#include <vector>

#include "realtime/IGameRoom.h"

class OnlineGamePlay;

class CarromGameRoom : public mg::IGameRoom {
  public:
    static inline const std::string GDATA_KEY_STRIKERID = "strikerID";
    static inline const std::string GDATA_KEY_PUCKID = "puckID";
    static inline const std::string GDATA_KEY_LEVEL = "level";
    static inline const std::string GDATA_KEY_XP = "xp";
    static inline const std::string GDATA_KEY_SOLVER_VERSION = "PV";
    static inline const std::string GDATA_KEY_ROOMCARDID = "roomCardId";
    static inline const std::string GDATA_KEY_SPECIAL_GAME_TAG = "specialGameTag";
    static inline const std::string GDATA_KEY_PROGRESSION_TAG = "ftue";
    static inline const std::string GDATA_KEY_CHEST_FTUE_TAG = "chestFtue";

    // The longest display name shown whole; longer ones are cut and get "...".
    static constexpr std::size_t kMaxDisplayNameLength = 12;

    explicit CarromGameRoom(OnlineGamePlay* match);

    std::vector<mg::common::PlayerDisplayInfo> joinedPlayers;
    OnlineGamePlay* onlineGamePlay = nullptr;

    void OnRoomStart(mg::sdk::GameRoomContext& context, const mg::common::SGameStartMg& message) override;
    void OnRoomEnd(const mg::common::SGameEndMg& message) override;
    void OnPlayerJoin(const mg::common::PlayerDisplayInfo& player,
                      const std::vector<mg::common::PlayerDisplayInfo>& players) override;
    void OnPlayerLeave(const mg::common::PlayerDisplayInfo& player, const mg::common::SRoomLeaveMg* message) override;
    void OnRoomMessage(const mg::common::ServerRoomMessage& message) override;
    void OnReconnectStateReset(const mg::common::SReconnectMg& message) override;

    // The joined record of pid, or null.
    const mg::common::PlayerDisplayInfo* FindJoinedPlayer(const std::string& pid) const;
    // The name a joiner is shown with: its name, else its pid, else "Player" + joinedCount; the text
    // before the first blank; cut to 12 characters (counted as characters, not bytes) + "...".
    static std::string DisplayName(const mg::common::PlayerDisplayInfo& player, std::size_t joinedCount);

  private:
    // The match this room serves while it is live; null once it is gone.
    OnlineGamePlay* LiveMatch() const;
};
