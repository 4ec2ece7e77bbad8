// The login scene: start sequence, the four login flows, their views and failure handling, the
// per-frame bar and error timer, and the destroy and quit hooks.
#include "frame/loginScene.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/CarromTWSDKBridge.h"
#include "frame/ConfigManager.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Localisation.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/clog.h"
#include "lobby/PopupGeneric.h"
#include "realtime/WormHole.h"
#include "sdk/ApiError.h"
#include "sdk/ConfigFile.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/DownLoadMgr.h"
#include "sdk/ErrorResponse.h"
#include "sdk/LoginResponse.h"
#include "sdk/MethodCallResponse.h"
#include "sdk/TWException.h"
#include "sdk/StatsService.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

using CRASH = Globals::CRASH_ACTION;

// A settings entry, or the default when the settings (or their section) cannot give it.
std::string Setting(const std::string& section, const std::string& entry, const std::string& fallback) {
    try {
        return TW::ConfigFile::getInstance().Value(section, entry, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

void Crumb(CRASH action, const std::string& param) {
    Globals::SendCrashLogNamed(SceneName::login_screen, "loginScene", action, param);
}

std::string DeviceId() { return TW::TWSDK::GetDuid(); }

bool IsUnsupportedClient(const TW::TWException& e) {
    return e.apiError() && e.apiError()->errorCode == TW::ApiErrorCode::UnsupportedClient;
}

std::string NumberText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// ---- Creation, start, frames, destruction -------------------------------------------------------

void loginScene::Awake() {
    instance = this;
    if (androidView) androidView->SetActive(true);
    RegisterMessageHandler("OnNativeCallback", [this](const std::string& answer) { OnNativeCallback(answer); });
}

void loginScene::Start() { StartSequence(); }

void loginScene::StartSequence() {
    Crumb(CRASH::START, "Start");
    sceneLoadTime_ = Globals::getSceneLoadTimeForStats();
    clog::log("Start Login Scene. " + Setting("TWSDK", "AppVersion", ""), clog::LEVEL::LEVEL0);
    clog::SetDebugFromSetting(Setting("cLogLevel", "isDebugOn", "0"));
    loginErrorHappened = false;
    engine::Application::SetKeepScreenAwake(true);
    Localisation& table = Localisation::getInstance();
    if (loadingView) loadingView->SetActive(false);
    SetBar(0);
    if (loginView) loginView->SetActive(false);

    duid = TW::UserManager::GenerateDuid();
    expVarient = AssignExpVarient();
    reward = DecideLoginRewardForExp();
    if (fbLoginRewardText && reward > 0) fbLoginRewardText->text = "  " + std::to_string(reward) + " Free Coins";
    nativeAlert = TarnwickNativeAlert::NativeAlertDialog(
        kObjectName, "OnNativeCallback", "Login using Facebook",
        "- Play with your Facebook Friends\n- Get " + std::to_string(reward) +
            " coins Free!\n- Get Exclusive Striker\n- Keep coins across devices",
        "Login using Facebook", "Continue as Guest");

    if (!table.isLoaded()) {
        if (loadingView) loadingView->SetActive(true);
        if (loadingViewText) loadingViewText->text = "Unexpected error. Try after some time.";
        Globals::SendCrashException(std::runtime_error("Unexpected error before twsdk init"));
        if (loginView) loginView->SetActive(false);
    } else {
        TW::TWSDK::Init(std::make_shared<CarromTWSDKBridge>());
        if (TW::DownLoadMgr* downloads = TW::TWSDK::InitTWDLC(nullptr)) {
            Keep([](TW::DownLoadMgr* manager) -> engine::Task<void> {
                try {
                    co_await manager->StartDownloading();
                } catch (const std::exception& e) {
                    clog::error(e, "Downloaded content not updated");
                }
            }(downloads));
        }
        TW::TWSDK::InitTWStat(TW::TWSDK::GetDuid(), "");
        TW::TWSDK::RecorderInstance();
        if (auto stats = TW::TWSDK::StatsInstance()) stats->Open("appOpen", 1, 0, 0);
        Globals::sendStats(Counter::visit, 1, "login_screen", "", DeviceId(), NumberText(sceneLoadTime_),
                           SceneName::none, true);
        Globals::sendGenericStat("live_experiment", 1, "bz_fb_bonus", std::to_string(expVarient), duid, "", "", true);
        TW::TWSDK::RegisterLoginCallBack(&loginScene::HandleLoginCallback);
        listener_ = TW::TWListener::Function(&loginScene::OnTWUpdateView);
        TW::UserManager::AddListener(*listener_);
        for (const char* route : {"/join", "private_room"})
            TW::TWSDK::RegisterURIHandler(route, [](const QueryMap& query) { handleQueryParams(query); });
        clog::log("TW_Brem.ServerDetails " + Setting("TW_Brem", "CurrentServerDetails", ""), clog::LEVEL::LEVEL0);
        ConfigManager::Init();
        Keep(TryAutoLogin());
    }
    Crumb(CRASH::END, "Start");
    if (buildversionText) buildversionText->text = "v" + Setting("TWSDK", "AppVersion", "");
}

void loginScene::Update() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    if (loadingProgressBar) {
        float bar = loadingProgressBar->value();
        if (startLoginLoad && bar < loginPercent) {
            bar += (loginPercent - bar) * std::clamp(2.0f * dt, 0.0f, 1.0f);
            SetBar(bar);
            if (loadingViewText) loadingViewText->text = std::to_string(std::lround(bar * 100)) + "%";
        }
        if (loadingParticle) loadingParticle->SetActive(loadingProgressBar->value() >= 0.1f);
    }
    if (loginErrorHappened) {
        elapsedSinceError += dt;
        if (elapsedSinceError > kLoginErrorSeconds && loginView && !loginView->activeSelf()) {
            loginView->SetActive(true);
            if (loadingView) loadingView->SetActive(false);
            loginErrorHappened = false;
        }
    }
}

void loginScene::OnDestroy() {
    Crumb(CRASH::GENERIC, "OnDestroy_start");
    if (listener_) TW::UserManager::RemoveListener(*listener_);
    barTween_.Kill();
    if (instance == this) instance.reset();
    clog::debug("LoginScene OnDestroy.");
    Crumb(CRASH::GENERIC, "OnDestroy_end");
}

void loginScene::OnApplicationQuit() {
    clog::debug("LoginScene OnApplicationQuit.");
    Crumb(CRASH::GENERIC, "OnApplicationQuit");
    Globals::OnApplicationQuitGlobal();
    Globals::sendStatWithRoomId(Counter::debug, 1, "login.c.onapp_quit", "", "", "login_screen", false);
}

void loginScene::Keep(engine::Task<void> task) {
    std::erase_if(running_, [](const engine::Task<void>& t) { return t.IsCompleted(); });
    running_.push_back(std::move(task));
}

// ---- Views ----------------------------------------------------------------------------------

void loginScene::SetBar(float value) {
    if (loadingProgressBar) loadingProgressBar->SetValue(value);
}

void loginScene::ShowLoading(const std::string& text) {
    if (loadingView) loadingView->SetActive(true);
    if (loadingViewText) loadingViewText->text = text;
    if (loginView) loginView->SetActive(false);
}

void loginScene::ShowLoginView() {
    if (loadingView) loadingView->SetActive(false);
    if (loginView) loginView->SetActive(true);
}

void loginScene::ResetLoading() { SetBar(0); }

void loginScene::LoginError(const std::string& message) {
    if (loadingView) loadingView->SetActive(true);
    if (loadingViewText) loadingViewText->text = message;
    // The creeping bar would write its percentage over the message.
    startLoginLoad = false;
    loginErrorHappened = true;
    elapsedSinceError = 0;
    Globals::SendCrashException(std::runtime_error("LoginError" + message));
}

void loginScene::SetFbPromptView(bool show) {
    Globals::sendStats(Counter::popup, 1, "Fb_promo_popup", "", DeviceId(), show ? "show" : "hide",
                       SceneName::login_screen, true);
    if (fbPromptView) fbPromptView->SetActive(show);
}

void loginScene::OnFbPromptButton() {
    Globals::sendStats(Counter::button, 1, "fb_login", "", DeviceId(), "Fb_promo_popup", SceneName::login_screen, true);
    OnFBLoginSeletcted();
    SetFbPromptView(false);
}

void loginScene::OnFbPromptGuestButton() {
    Globals::sendStats(Counter::button, 1, "guest_login", "", DeviceId(), "Fb_promo_popup", SceneName::login_screen,
                       true);
    OnGuestClicked();
    SetFbPromptView(false);
}

void loginScene::OnFbPromptCloseButton() {
    Globals::sendStats(Counter::button, 1, "exit", "", DeviceId(), "Fb_promo_popup", SceneName::login_screen, true);
    SetFbPromptView(false);
}

void loginScene::ShowAppUpdatePopUp() {
    ShowDialog(
        "Update Required !!!", "Please update Brinzel from playstore to continue.", "OKAY", "",
        [] {
            const std::string package = Setting("TWSDK", "PackageName", "");
            engine::Application::OpenURL("market://details?id=" + package);
        },
        nullptr, false, false, false);
}

void loginScene::OnTWUpdateView(const std::any& payload) {
    MainThreadDispatcher::Enqueue([payload] {
        if (std::any_cast<std::shared_ptr<TW::MethodCallResponse>>(&payload)) {
            clog::debug("Method call response from observable");
        } else if (std::any_cast<std::shared_ptr<TW::LoginResponse>>(&payload)) {
            clog::debug("LoginResponse response from observable");
        } else if (auto error = std::any_cast<std::shared_ptr<TW::ErrorResponse>>(&payload); error && *error) {
            clog::error("ErrorResponse response from observable: " + (*error)->error);
        }
    });
}

// ---- The Facebook-bonus experiment -----------------------------------------------------------

std::int32_t loginScene::ExpVarientOf(const std::string& deviceId) {
    const std::string id = deviceId.empty() ? std::string("bz_bonus_fb") : deviceId;
    const std::string last = std::to_string(static_cast<unsigned char>(id.back()));
    static constexpr std::int32_t kByDigit[10] = {1, 0, 0, 1, 1, 2, 2, 3, 2, 3};
    return kByDigit[last.back() - '0'];
}

std::int32_t loginScene::RewardOf(std::int32_t variant) {
    switch (variant) {
        case 2:
            return 4000;
        case 3:
            return 500;
        default:
            return 2000;
    }
}

std::int32_t loginScene::AssignExpVarient() {
    if (duid.empty()) duid = "bz_bonus_fb";
    return ExpVarientOf(duid);
}

std::int32_t loginScene::DecideLoginRewardForExp() const { return RewardOf(expVarient); }

// ---- Choices -----------------------------------------------------------------------------------

void loginScene::OnGuestClicked() {
    Globals::sendStats(Counter::popup, 1, "native_fb_popup", "show", DeviceId(), "", SceneName::login_screen, true);
    nativeAlert.Show();
}

void loginScene::OnNativeCallback(const std::string& answer) {
    if (answer == TarnwickNativeAlert::NativeAlertDialog::kNegativeAnswer) {
        NativeClickGuest();
    } else {
        NativeClickFacebook();
    }
}

void loginScene::NativeClickFacebook() {
    Globals::sendStats(Counter::button, 1, "fb_login", "", DeviceId(), "native_fb_popup", SceneName::login_screen,
                       true);
    if (instance) instance->OnFBLoginSeletcted();
}

void loginScene::NativeClickGuest() {
    Globals::sendStats(Counter::button, 1, "guest_login", "", DeviceId(), "native_fb_popup", SceneName::login_screen,
                       true);
    if (instance) instance->OnGeustLoginSelected();
}

void loginScene::OnGeustLoginSelected() { Keep(RunGuestLogin()); }
void loginScene::OnFBLoginSeletcted() { Keep(RunFacebookLogin()); }
void loginScene::OnAppleLoginPressed() { Keep(RunAppleLogin()); }

// ---- Flows -------------------------------------------------------------------------------------

engine::Task<void> loginScene::AwaitLoadHandling(std::shared_ptr<TW::PlayerLoadResponse> reply) {
    // handleLoadResponse returns here at its first wait; the peer channel opens meanwhile.
    engine::Task<void> handling = handleLoadResponse(reply);
    onLoginSuccess(reply);
    co_await handling;
}

engine::Task<void> loginScene::AwaitLoadHandlingOrShowLogin(std::shared_ptr<TW::PlayerLoadResponse> reply) {
    if (reply) {
        co_await AwaitLoadHandling(reply);
    } else {
        ShowLoginView();
    }
}

void loginScene::ShowLoginFailure(const std::string& error) {
    // An outdated client (an empty text) gets the update dialog rather than a bar that never moves.
    if (error.empty()) {
        ShowAppUpdatePopUp();
    } else {
        LoginError(error);
    }
}

engine::Task<void> loginScene::TryAutoLogin() {
    engine::Ref<loginScene> self(this);
    Crumb(CRASH::START, "TryAutoLogin");
    clog::log("Trying auto login ...", clog::LEVEL::LEVEL0);
    ShowLoading("Loading ...");
    startLoginLoad = true;
    try {
        currentLoginMode = TW::DiskCacheHandler::getInstance().Value(TW::UserManager::kCacheSection, "login_mode", "");
    } catch (const std::exception&) {
        // An unreadable cache is the same as no cached login.
    }
    if (currentLoginMode != "LOGIN_FACEBOOK" && currentLoginMode != "LOGIN_APPLE") {
        Globals::sendGenericStat("preloader", 0, "autologin", "", "", "", "", true);
        ShowLoginView();
        co_return;
    }
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    bool failed = false;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->AutoLogin(nullptr);
    } catch (const TW::TWException& e) {
        failed = true;
        const bool unsupported = IsUnsupportedClient(e);
        clog::error(e, unsupported ? " unsupported client !!!" : " auto login error");
        Crumb(CRASH::GENERIC, "1_" + TW::TWException::FullText(e));
        Globals::SendCrashException(e);
        Globals::sendGenericStat("debug", 0, "autoLogin", "twexception", e.what(), "", "", true);
        if (self) {
            if (unsupported) {
                ShowAppUpdatePopUp();
            } else {
                ShowLoginView();
            }
        }
    } catch (const std::exception& e) {
        failed = true;
        clog::error(e, " auto login error");
        Crumb(CRASH::GENERIC, "2_" + TW::TWException::FullText(e));
        Globals::SendCrashException(e);
        Globals::sendGenericStat("debug", 0, "autoLogin", "exception", e.what(), "", "", true);
        if (self) ShowLoginView();
    }
    if (failed || !self) co_return;
    if (reply) {
        Globals::sendGenericStat("preloader", 1, "autologin_success", currentLoginMode, "", "", "", true);
        co_await AwaitLoadHandling(reply);
    } else if (currentLoginMode == "LOGIN_FACEBOOK") {
        OnFBLoginSeletcted();
    } else {
        LoginError("autologin resulted in null response");
    }
}

engine::Task<void> loginScene::RunGuestLogin() {
    engine::Ref<loginScene> self(this);
    Crumb(CRASH::BUTTON, "OnGuestClickedFormNativePopup");
    ShowLoading("Loading ...");
    startLoginLoad = true;
    Globals::sendStats(Counter::button, 1, "guest_login", "", DeviceId(), "", SceneName::login_screen, true);
    clog::debug("Guest login: /userLoadOrCreate");
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    std::optional<std::string> error;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
    } catch (const TW::TWException& e) {
        const bool unsupported = IsUnsupportedClient(e);
        clog::error(e, unsupported ? " unsupported client !!!" : " guest login error");
        Crumb(CRASH::GENERIC, "1_" + TW::TWException::FullText(e));
        Globals::SendCrashException(e);
        Globals::sendGenericStat("preloader", 0, "guestButton", e.what(), "", "", "", true);
        error = unsupported ? "" : "Login error.";
    } catch (const std::exception& e) {
        clog::error(e, " check palyer load response !!!");
        Crumb(CRASH::GENERIC, "2_" + TW::TWException::FullText(e));
        Globals::SendCrashException(e);
        Globals::sendGenericStat("preloader", 0, "guestButton", e.what(), "", "", "", true);
        error = "Login error.";
    }
    if (!self) co_return;
    if (error) {
        ShowLoginFailure(*error);
        co_return;
    }
    co_await AwaitLoadHandlingOrShowLogin(reply);
}

engine::Task<void> loginScene::RunFacebookLogin() {
    engine::Ref<loginScene> self(this);
    Crumb(CRASH::BUTTON, "OnFBClicked");
    startLoginLoad = true;
    ShowLoading("Loading ...");
    Globals::sendStats(Counter::button, 1, "fb_login", "", DeviceId(), "", SceneName::login_screen, true);
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    std::optional<std::string> error;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_FACEBOOK, true, nullptr);
    } catch (const TW::TWException& e) {
        const bool unsupported = IsUnsupportedClient(e);
        clog::error(e, unsupported ? " unsupported client !!!" : " fb login error");
        Globals::SendCrashException(e);
        Globals::sendGenericStat("preloader", 0, "fbButton", e.what(), DeviceId(), "", "", true);
        error = unsupported ? "" : "FB Login error.";
    } catch (const std::exception& e) {
        clog::error(e, " check player load response !!!");
        Globals::SendCrashException(e);
        Globals::sendGenericStat("preloader", 0, "fbButton", e.what(), "", "", "", true);
        error = "Login error.";
    }
    if (!self) co_return;
    if (error) {
        ShowLoginFailure(*error);
        co_return;
    }
    if (!reply) {
        ShowLoginView();
        co_return;
    }
    engine::Task<void> handling = handleLoadResponse(reply);
    onLoginSuccess(reply);
    try {
        co_await TW::TWSDK::GetUserMgr()->callGameMethod("checkAndGrantFBEquipment", nullptr);
    } catch (const std::exception& e) {
        clog::error(e, " check player load response !!!");
    }
    co_await handling;
}

engine::Task<void> loginScene::RunAppleLogin() {
    engine::Ref<loginScene> self(this);
    Crumb(CRASH::BUTTON, "OnAppleClicked");
    ShowLoading("Loading ...");
    Globals::sendStats(Counter::button, 1, "apple_login", "", DeviceId(), "", SceneName::login_screen, true);
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    std::optional<std::string> error;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_APPLE, true, nullptr);
    } catch (const TW::TWException& e) {
        const bool unsupported = IsUnsupportedClient(e);
        clog::error(e, unsupported ? " unsupported client !!!" : " Apple login error");
        error = unsupported ? "" : "Apple Login error.";
    } catch (const std::exception& e) {
        clog::error(e, " check player load response !!!");
        error = "Login error.";
    }
    if (!self) co_return;
    if (error) {
        ShowLoginFailure(*error);
        co_return;
    }
    co_await AwaitLoadHandlingOrShowLogin(reply);
}

void loginScene::onLoginSuccess(const std::shared_ptr<TW::PlayerLoadResponse>&) {
    auto profile = TW::TWSDK::GetUserMgr()->GetPlayerObject<CarromPlayerProfile>();
    if (!profile) {
        clog::error("login error. player profile not found.");
        if (loadingView) loadingView->SetActive(true);
        if (loadingViewText) loadingViewText->text = "Login error. Player profile not found.";
        return;
    }
    const std::string pid = profile->pid.value_or("");
    clog::log("login suceeded. PID : " + pid, clog::LEVEL::LEVEL0);
    Globals::cacheCurrentTimeForStats();
    auto cached = Globals::carromPlayerLoadResponse;
    if (cached && cached->whEnable) {
        clog::log("Opening a wormhole...", clog::LEVEL::LEVEL0);
        TW::WormHole::Init(cached->whEndpoint.value_or(""), Globals::CONST_MG_GAME_ID, pid);
        Globals::sendStats(Counter::debug, 1, "wormHoleInit", "", DeviceId(), "", SceneName::none, true);
    }
    Crumb(CRASH::GENERIC, "onLoginSuccess " + pid);
}

// ---- Layout ------------------------------------------------------------------------------------

namespace {

engine::GameObject& Panel(const std::string& name, engine::GameObject& parent, engine::Vector2 center,
                          engine::Vector2 size, bool image) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    auto& rect = *object.rectTransform();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(center);
    if (image) object.AddComponent<engine::ui::Image>();
    return object;
}

engine::ui::Button& MakeButton(const std::string& name, engine::GameObject& parent, engine::Vector2 center) {
    auto& object = Panel(name, parent, center, {600, 140}, true);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = object.GetComponent<engine::ui::Image>();
    return button;
}

engine::ui::Text& MakeText(const std::string& name, engine::GameObject& parent, engine::Vector2 center) {
    auto& object = Panel(name, parent, center, {900, 100}, false);
    auto& text = object.AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return text;
}

// The hub and the dispatcher live once per process, kept across loads.
void KeepAcrossLoads() {
    if (!MainThreadDispatcher::Exists()) {
        auto& dispatcher = engine::GameObject::Create("MainThreadDispatcher");
        dispatcher.AddComponent<MainThreadDispatcher>();
        engine::GameObject::DontDestroyOnLoad(&dispatcher);
    }
    if (!engine::GameObject::Find("GlobalObserver")) {
        auto& hub = engine::GameObject::Create("GlobalObserver");
        hub.AddComponent<GlobalObserver>();
        engine::GameObject::DontDestroyOnLoad(&hub);
    }
}

}  // namespace

void loginScene::BuildLayout() {
    KeepAcrossLoads();
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();

    auto& loading = Panel("LoadingView", canvas, {540, 600}, {1080, 400}, false);
    auto& barObject = Panel("ProgressBar", loading, {540, 250}, {900, 40}, false);
    auto& bar = barObject.AddComponent<engine::ui::Slider>();
    auto& particle = Panel("Particle", loading, {540, 300}, {40, 40}, false);
    particle.SetActive(false);
    auto& loadingText = MakeText("LoadingText", loading, {540, 150});

    auto& login = Panel("LoginView", canvas, {540, 960}, {1080, 900}, false);
    auto& android = Panel("AndroidView", login, {540, 450}, {1080, 900}, false);
    auto& rewardText = MakeText("FbLoginRewardText", android, {540, 800});
    auto& guest = MakeButton("GuestButton", android, {540, 250});
    auto& facebook = MakeButton("FacebookButton", android, {540, 450});
    auto& apple = MakeButton("AppleButton", android, {540, 650});

    auto& prompt = Panel("FbPromptView", canvas, {540, 960}, {1080, 1920}, true);
    auto& promptFacebook = MakeButton("FacebookButton", prompt, {540, 1100});
    auto& promptGuest = MakeButton("GuestButton", prompt, {540, 900});
    auto& promptClose = MakeButton("CloseButton", prompt, {900, 1600});
    prompt.SetActive(false);

    auto& version = MakeText("BuildVersion", canvas, {540, 40});

    PopupGeneric::Build(&canvas);

    // Inactive while its fields are set, so that its creation hook sees the laid-out views.
    auto& controllerObject = engine::GameObject::Create(kObjectName);
    controllerObject.SetActive(false);
    auto& controller = controllerObject.AddComponent<loginScene>();
    controller.loadingView = &loading;
    controller.loadingProgressBar = &bar;
    controller.loadingParticle = &particle;
    controller.loadingViewText = &loadingText;
    controller.loginView = &login;
    controller.androidView = &android;
    controller.fbPromptView = &prompt;
    controller.buildversionText = &version;
    controller.fbLoginRewardText = &rewardText;
    android.SetActive(false);
    engine::Ref<loginScene> self(&controller);
    const auto bind = [self](engine::ui::Button& button, void (loginScene::*action)()) {
        button.onClick.AddListener([self, action] {
            if (self) (self.get()->*action)();
        });
    };
    bind(guest, &loginScene::OnGuestClicked);
    bind(facebook, &loginScene::OnFBLoginSeletcted);
    bind(apple, &loginScene::OnAppleLoginPressed);
    bind(promptFacebook, &loginScene::OnFbPromptButton);
    bind(promptGuest, &loginScene::OnFbPromptGuestButton);
    bind(promptClose, &loginScene::OnFbPromptCloseButton);
    controllerObject.SetActive(true);
}

void loginScene::ShowDialog(const std::string& title, const std::string& msg, const std::string& positiveBtnText,
                            const std::string& negativeBtnText, std::function<void()> callbackPositive,
                            std::function<void()> callbackNegative, bool closeOnBlackOverlayclick,
                            bool controlledUpdateLoop, bool showCloseBtn) {
    if (!PopupGeneric::popupInstance) {
        clog::warn("No dialog in this scene for \"" + title + "\"");
        return;
    }
    PopupGeneric::popupInstance->ShowGenericPopup(title, msg, positiveBtnText, negativeBtnText,
                                                  std::move(callbackPositive), std::move(callbackNegative),
                                                  closeOnBlackOverlayclick, controlledUpdateLoop, showCloseBtn, "", "",
                                                  "");
}

void loginScene::ResetStatics() {
    instance.reset();
}
