// `ICarromPluginInterface`: the solver's listener. The native solver calls plain C functions; each of
// the static `static_` trampolines here is one of them and forwards to the same-named virtual
// operation of the one registered listener (`interfaceInstance`, set by CarromPlugin::PreInitPlugin).
// A trampoline copies every text argument first (the solver's text lives only during the call) and
// never lets an exception unwind into the C solver: a failure, a missing listener included, is sent
// to the crash reporter and logged as "call from cpp" plus the error, and the solver goes on.
// The listener is cleared when it is destroyed, so no callback reaches a dead object.
// Depends on engine/Component.h (the listener is a scene component).
//
// Thread safety: main thread only (the solver raises its callbacks inside the calls made there).
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

class ICarromPluginInterface : public engine::Component {
  public:
    ICarromPluginInterface() = default;
    ~ICarromPluginInterface() override;

    // The registered listener; null before the first board starts and after it is destroyed.
    static inline ICarromPluginInterface* interfaceInstance = nullptr;

    // Callbacks in slot order. Positions, speeds and lengths are solver fixed point (4096 = 1 unit).
    virtual void OnStart();
    virtual void OnInit(bool isMultiplayer, std::int32_t maxPlayerCount, std::int32_t cx, std::int32_t cy,
                        std::int64_t formation);
    virtual void OnTypeLineObstacleDestroy(std::int32_t index);
    virtual void OnBoardBeginInit();
    virtual void OnBoardEndInit();
    virtual void OnBoardCoinReset();
    virtual void OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py);
    virtual void OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                           std::int32_t qy);
    virtual void OnCoinAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                                  std::int32_t py);
    virtual void OnStrickerAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                                      std::int32_t py);
    virtual void OnStrickerToBoardPit(const std::string& tagName, const std::string& rbName, std::int32_t px,
                                      std::int32_t py);
    virtual void OnPocketed(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel);
    virtual void OnFinishTurn(bool expiredOnlineTimer);
    virtual void OnCoinAdjustedOnOverlap(const std::string& rbName);
    virtual void OnWallCollision(const std::string& rbName, std::int32_t vel, std::int32_t maxVel);
    virtual void OnCoin_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                             std::int32_t maxVel);
    virtual void OnCoin_Destroy(const std::string& rbName);
    virtual void OnCoin_StartMoving(const std::string& rbName);
    virtual void OnCoin_CameToHalt(const std::string& rbName);
    virtual void OnCoin_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                                const std::string& colliders, std::int32_t flag);
    virtual void OnStricker_StateChangeTo_Grab(const std::string& rbName);
    virtual void OnStricker_StateChangeTo_ReleaseGrab(const std::string& rbName);
    virtual void OnStricker_StateChangeTo_Aim(const std::string& rbName, bool releaseAim);
    virtual void OnStricker_StateChangeTo_Move(const std::string& rbName);
    virtual void OnStricker_StateChangeTo_Shoot(const std::string& rbName);
    virtual void OnStricker_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                                 std::int32_t maxVel, std::int32_t distanceRatio);
    virtual void OnStricker_Aim(const std::string& rbName, float angle, float powerScale, float powerLength);
    virtual void OnStricker_StateChangeTo_PlaceStricker(const std::string& rbName);
    virtual void OnStricker_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                                    const std::string& colliders, std::int32_t flag);
    virtual void OnStricker_OverlapWithCoinStateChange(const std::string& rbName, std::int32_t isOverlap);
    virtual void OnStricker_StartedMoving(const std::string& rbName);
    virtual void OnStricker_CameToHalt(const std::string& rbName);

    // The C functions the solver calls; bools arrive as 32-bit ints (non-zero = true), texts as
    // NUL-terminated 8-bit text (a null pointer reads as empty text).
    static void static_OnStart();
    static void static_OnInit(std::int32_t isMultiplayer, std::int32_t maxPlayerCount, std::int32_t cx,
                              std::int32_t cy, std::int64_t formation);
    static void static_OnTypeLineObstacleDestroy(std::int32_t index);
    static void static_OnBoardBeginInit();
    static void static_OnBoardEndInit();
    static void static_OnBoardCoinReset();
    static void static_OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py);
    static void static_OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py,
                                                 std::int32_t qx, std::int32_t qy);
    static void static_OnCoinAddToBoard(const char* tagName, const char* rbName, std::int32_t px, std::int32_t py);
    static void static_OnStrickerAddToBoard(const char* tagName, const char* rbName, std::int32_t px,
                                            std::int32_t py);
    static void static_OnStrickerToBoardPit(const char* tagName, const char* rbName, std::int32_t px,
                                            std::int32_t py);
    static void static_OnPocketed(const char* rbName, std::int32_t holeIndex, std::int32_t vel);
    static void static_OnFinishTurn(std::int32_t expiredOnlineTimer);
    static void static_OnCoinAdjustedOnOverlap(const char* rbName);
    static void static_OnWallCollision(const char* rbName, std::int32_t vel, std::int32_t maxVel);
    static void static_OnCoin_Move(const char* rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                                   std::int32_t maxVel);
    static void static_OnCoin_Destroy(const char* rbName);
    static void static_OnCoin_StartMoving(const char* rbName);
    static void static_OnCoin_CameToHalt(const char* rbName);
    static void static_OnCoin_Collide(const char* rbName, std::int32_t vel, std::int32_t maxVelocity,
                                      const char* colliders, std::int32_t flag);
    static void static_OnStricker_StateChangeTo_Grab(const char* rbName);
    static void static_OnStricker_StateChangeTo_ReleaseGrab(const char* rbName);
    static void static_OnStricker_StateChangeTo_Aim(const char* rbName, std::int32_t releaseAim);
    static void static_OnStricker_StateChangeTo_Move(const char* rbName);
    static void static_OnStricker_StateChangeTo_Shoot(const char* rbName);
    static void static_OnStricker_Move(const char* rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                                       std::int32_t maxVel, std::int32_t distanceRatio);
    static void static_OnStricker_Aim(const char* rbName, float angle, float powerScale, float powerLength);
    static void static_OnStricker_StateChangeTo_PlaceStricker(const char* rbName);
    static void static_OnStricker_Collide(const char* rbName, std::int32_t vel, std::int32_t maxVelocity,
                                          const char* colliders, std::int32_t flag);
    static void static_OnStricker_OverlapWithCoinStateChange(const char* rbName, std::int32_t isOverlap);
    static void static_OnStricker_StartedMoving(const char* rbName);
    static void static_OnStricker_CameToHalt(const char* rbName);
};
