// `loginScene`: the controller of the login scene. At start it starts the backend SDK and its
// services, registers the game's login callback, login listener and deep-link handlers, loads the
// packaged configuration and tries the cached login; otherwise it shows the login view with the
// guest (through a native dialog offering the social login), Facebook and Apple choices. Every
// successful login goes on in the reply handling (loginSceneReply.cpp): the shared deadlines and
// tables, the Deepening and Lucky Shot start data, and the load of the first scene with the bar.
// `SceneChange` (frame/SceneChange.h) loads this scene from the splash.
// Depends on the game frame (Globals, ConfigManager, GameModeConfig, clog, Localisation, Utils,
// MainThreadDispatcher), the SDK root and user manager, the peer channel (realtime/WormHole.h),
// the neighbours' login entry points (levels/, lobby/, story/, match/gameScene.h) and the engine's
// components, widgets, scenes and tasks.
//
// Thread safety: main thread only; OnTWUpdateView may be called on any thread and only posts.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/NativeAlertDialog.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWObservable.h"

class loginScene : public engine::Component {
  public:
    using QueryMap = std::map<std::string, std::string>;

    // ---- Laid out in the scene ----------------------------------------------------------------
    engine::Ref<engine::GameObject> loadingView;
    engine::Ref<engine::ui::Slider> loadingProgressBar;
    engine::Ref<engine::GameObject> loadingParticle;
    engine::Ref<engine::ui::Text> loadingViewText;
    engine::Ref<engine::GameObject> loginView;
    engine::Ref<engine::GameObject> androidView;
    engine::Ref<engine::GameObject> fbPromptView;
    engine::Ref<engine::ui::Text> buildversionText;
    engine::Ref<engine::ui::Text> fbLoginRewardText;

    // ---- State --------------------------------------------------------------------------------
    float loginPercent = 0.3f;
    bool startLoginLoad = false;
    bool loginErrorHappened = false;
    float elapsedSinceError = 0;
    std::string currentLoginMode;
    bool luckyShotAutoLoadPending = false;
    std::int32_t expVarient = 0;
    std::int32_t reward = 0;
    std::string duid;
    std::shared_ptr<engine::AsyncOperation> asyncLoad;
    TarnwickNativeAlert::NativeAlertDialog nativeAlert;

    // The live controller, set at creation and cleared at destruction.
    static inline engine::Ref<loginScene> instance;

    // How long a login error stays on screen before the login view comes back.
    static constexpr float kLoginErrorSeconds = 7.0f;

    // ---- Start-up and login flows -------------------------------------------------------------
    void OnGuestClicked();
    void OnNativeCallback(const std::string& answer);
    static void NativeClickFacebook();
    static void NativeClickGuest();
    void OnGeustLoginSelected();
    void OnFBLoginSeletcted();
    void OnAppleLoginPressed();
    void OnFbPromptButton();
    void OnFbPromptGuestButton();
    void OnFbPromptCloseButton();
    void SetFbPromptView(bool show);
    void ResetLoading();
    void LoginError(const std::string& message);
    void onLoginSuccess(const std::shared_ptr<TW::PlayerLoadResponse>& reply);
    static void ShowAppUpdatePopUp();
    // A Login event of the user manager, from any thread: handled on the main thread.
    static void OnTWUpdateView(const std::any& payload);

    // The Facebook-bonus variant of duid (empty: "bz_bonus_fb"), and its bonus coins.
    std::int32_t AssignExpVarient();
    std::int32_t DecideLoginRewardForExp() const;
    static std::int32_t ExpVarientOf(const std::string& deviceId);
    static std::int32_t RewardOf(std::int32_t variant);

    // ---- Reply handling and the first scene ---------------------------------------------------
    static void HandleLoginCallback(std::shared_ptr<TW::PlayerLoadResponse> reply);
    // Runs to its first wait; the task ends with the first scene's load started (or a failure
    // shown in the login view).
    engine::Task<void> handleLoadResponse(std::shared_ptr<TW::PlayerLoadResponse> reply);
    engine::Task<std::shared_ptr<TW::PlayerLoadResponse>> HandleDeepeningData();
    engine::Task<std::shared_ptr<TW::PlayerLoadResponse>> HandleLuckyShot();
    void InitPlayerProgression();
    void SceneLoader(const std::string& sceneName, bool isCheckPending);
    bool IsPnChallengePending() const;
    // The deep-link handler of "/join" and "private_room"; works in every scene.
    static void handleQueryParams(const std::optional<QueryMap>& queryParams);
    // Whether a deep-link room code has a code's form: 6 or 7 digits.
    static bool IsRoomCodeText(const std::string& roomCode);
    // Whether a deep-link room code may be used: that form, of a mode the live table knows (false
    // while there is no table, before the first login).
    static bool IsUsableRoomCode(const std::string& roomCode);
    // A deep-link code that cannot be joined: a warning line, then the invalid-link dialog, whose
    // button runs afterClose (at once in a scene without the dialog).
    static void RefuseDeepLink(const std::string& roomCode, std::function<void()> afterClose);

    // The scene objects' names the layout gives (tests and scripts press them).
    static constexpr const char* kObjectName = "loginScene";

    // Lays out the login scene: the controller, its views, and the hub and dispatcher objects kept
    // across loads. The scene builder registered as "loginScene".
    static void BuildLayout();

    // A fresh process's statics (tests).
    static void ResetStatics();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

  private:
    engine::Task<void> TryAutoLogin();
    engine::Task<void> RunGuestLogin();
    engine::Task<void> RunFacebookLogin();
    engine::Task<void> RunAppleLogin();
    engine::Task<void> AwaitLoadHandling(std::shared_ptr<TW::PlayerLoadResponse> reply);
    // The end of a login that answered: the reply's handling, or the login view when there is none.
    engine::Task<void> AwaitLoadHandlingOrShowLogin(std::shared_ptr<TW::PlayerLoadResponse> reply);
    // A login that failed: the update dialog for an outdated client (empty text), else the error.
    void ShowLoginFailure(const std::string& error);
    void StartSequence();
    void ShowLoading(const std::string& text);
    void ShowLoginView();
    void SetBar(float value);
    void Keep(engine::Task<void> task);
    static void JoinFromGame(const std::string& roomCode);
    // Shows the scene's shared dialog; a scene without one logs the dialog's title instead.
    static void ShowDialog(const std::string& title, const std::string& msg, const std::string& positiveBtnText,
                           const std::string& negativeBtnText, std::function<void()> callbackPositive,
                           std::function<void()> callbackNegative, bool closeOnBlackOverlayclick,
                           bool controlledUpdateLoop, bool showCloseBtn);
    static void StoreDeepLink(const std::string& roomCode, const char* breadcrumb);

    double sceneLoadTime_ = 0;
    engine::Tween barTween_;
    engine::Coroutine loadRoutine_;
    std::vector<engine::Task<void>> running_;
    std::optional<TW::TWListener> listener_;
};
