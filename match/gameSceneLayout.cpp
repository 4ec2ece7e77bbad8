// The layout of the scene "gameScene", in code: what the scene's objects are, how they nest and
// which fields point where. Starts run in creation order, so the board is laid out before the
// scene object, whose start builds the match (the match's set-up initialises the solver, whose
// answers reach the callbacks the board registers in its own start).
#include <string>
#include <vector>

#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupGameScenePurchase.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/PopupVoicePackRefil.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "frame/AudioController.h"
#include "levels/DeepeningBoard.h"
#include "levels/DeepeningScorePanel.h"
#include "levels/LuckyShotBoard.h"
#include "lobby/CoinVFXController.h"
#include "lobby/DebugIngame.h"
#include "lobby/DropdownController.h"
#include "lobby/FPSText.h"
#include "lobby/GameScenePlayerStatsDisplay.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupLevelUp.h"
#include "lobby/PopupMiniSettings.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/PopupUnlock.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/AIScriptor.h"
#include "match/Board.h"
#include "match/BurgerSelect.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/GameSessionController.h"
#include "match/IngameTopHUD.h"
#include "match/Stricker.h"
#include "match/gameScene.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "social/EmoticonMenu.h"
#include "social/IncomingFreindsNotif.h"
#include "social/PopupFriends.h"
#include "social/TextchatAndEmojiController.h"
#include "social/VoiceChatManager.h"
#include "social/playerEmoticon.h"

namespace {

using engine::GameObject;

// The solver's board is 540 units square; the board's rectangle has the same units, so a touch
// mapped into it is a board position.
constexpr float kBoardSize = 540;

// The defaults leave a zero-sized rectangle at the parent's anchor point, which is enough for
// grouping nodes and for children whose position does not matter to the layout. The object belongs
// to the scene's hierarchy, so the returned reference is good only while that object exists.
GameObject& UI(const char* name, GameObject& parent, engine::Vector2 position = {}, engine::Vector2 size = {}) {
    auto& object = GameObject::CreateUI(name, &parent);
    auto& rect = *object.rectTransform();
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return object;
}

// The label gets no string, position or size here; callers keep the pointer in a field so that the
// text can be written while the match runs.
engine::ui::Text& MakeText(const char* name, GameObject& parent) {
    return UI(name, parent).AddComponent<engine::ui::Text>();
}

// Uses Create rather than CreateUI, so the object is a plain scene object even when its parent
// lies on the canvas. No sprite is assigned here.
engine::SpriteRenderer& MakeSprite(const char* name, GameObject& parent) {
    return GameObject::Create(name, &parent).AddComponent<engine::SpriteRenderer>();
}

// The inactive copies the board instantiates for each announced coin and striker.
void BuildTemplates(Board& board) {
    // The parent is switched off before the Coin and Stricker components are added, so both
    // templates are assembled inside an inactive hierarchy and take no part in the match
    // themselves. The two template objects keep their own active flag; only the parent's is
    // cleared.
    auto& templates = GameObject::Create("Templates", &board.gameObject());
    templates.SetActive(false);
    auto& coinTemplate = GameObject::Create("CoinTemplate", &templates);
    // The art is a child of the template, so it belongs to the object tree that gets copied.
    // Moving it elsewhere would leave the copies without art of their own.
    coinTemplate.AddComponent<Coin>().coinSprite = &MakeSprite("Art", coinTemplate);
    auto& strikerTemplate = GameObject::Create("StrikerTemplate", &templates);
    auto& striker = strikerTemplate.AddComponent<Stricker>();
    striker.strickerSprite = &MakeSprite("Art", strikerTemplate);
    striker.strickerShadow = &MakeSprite("Shadow", strikerTemplate);
    board.coinPrefab = &coinTemplate;
    board.strickerPrefab = &strikerTemplate;
}

// The Board component is added to an active object, so its creation hook runs before the
// templates, roots and labels below are assigned. Code in that hook can't use these fields; code
// in the board's start can. The top bar and the two menus are linked later still, by BuildTopBar
// and BuildLayout.
Board& BuildBoard(GameObject& canvas) {
    auto& object = UI("Board", canvas, {0, 0}, {kBoardSize, kBoardSize});
    auto& board = object.AddComponent<Board>();
    BuildTemplates(board);
    board.coinsRoot = &GameObject::Create("Coins", &object);
    board.strickersRoot = &GameObject::Create("Strikers", &object);
    board.boardBg = &MakeSprite("BoardBg", object);
    board.boardGlow = &MakeSprite("BoardGlow", object);
    board.strikerPanel = &MakeSprite("StrikerPanel", object);
    board.playerStrickerHolder = &MakeSprite("PlayerStrickerHolder", object);
    board.opponentStrickerHolder = &MakeSprite("OpponentStrickerHolder", object);
    board.dupePlayerStricker = &MakeSprite("DupeP", object);
    board.dupeOpponentStricker = &MakeSprite("DupeO", object);
    board.playerNameOnStrickerArea = &MakeText("PlayerName", object);
    board.playerTopNameOnStrickerArea = &MakeText("PlayerTopName", object);
    board.playerLeftNameOnStrickerArea = &MakeText("PlayerLeftName", object);
    board.playerRightNameOnStrickerArea = &MakeText("PlayerRightName", object);
    return board;
}

// A seat panel with its colour and queen icons, score, timer, name and side hint.
CarromPlayer& BuildSeatPanel(const char* name, GameObject& parent, bool leftTooltip) {
    // The panel is complete except for statsView, which BuildLayout fills in once the shared
    // player card exists.
    auto& object = UI(name, parent);
    auto& seat = object.AddComponent<CarromPlayer>();
    seat.myCoinType = &GameObject::Create("CoinType", &object).AddComponent<Coin>();
    seat.redCoin = &GameObject::Create("Queen", &object).AddComponent<Coin>();
    seat.scoreText = &MakeText("Score", object);
    seat.timer = &UI("Timer", object).AddComponent<engine::ui::Image>();
    seat.playerNameNormal = &MakeText("Name", object);
    seat.tooltip = &Tooltip::Build(object, leftTooltip);
    seat.playerEmoticonView = &UI("Emoticon", object).AddComponent<playerEmoticon>();
    // The two freestyle labels hang under one holder, so they can be shown or hidden together. The
    // name "Score" therefore occurs twice in a panel, once directly under the seat and once under
    // this holder, and a search by name alone is ambiguous.
    seat.freestyleScoreHolder = &UI("FreestyleScore", object);
    seat.freeStyleScore = &MakeText("Score", *seat.freestyleScoreHolder);
    seat.freestyleMaxScore = &MakeText("MaxScore", *seat.freestyleScoreHolder);
    return seat;
}

// Hands the HUD to BuildLayout together with the two seat areas, which the HUD has no field for
// here and which become the scene's player1Rect and player2Rect. The pointers own nothing.
struct TopBar {
    IngameTopHUD* hud = nullptr;
    engine::RectTransform* player1Rect = nullptr;
    engine::RectTransform* player2Rect = nullptr;
};

// Builds the panels for two and for four players whatever mode is selected, so the layout does not
// depend on modeId. The board must exist first because the two are linked to each other at the
// end.
TopBar BuildTopBar(GameObject& canvas, Board& board) {
    auto& object = UI("TopHUD", canvas, {0, 700});
    auto& hud = object.AddComponent<IngameTopHUD>();
    hud.vsType1x1Panel = &UI("vs1x1", object);
    hud.vsType2x2Panel = &UI("vs2x2", object);
    // The offset of 270 is half of kBoardSize, so the two areas are centred on the board's left
    // and right edges. Their height adds to the bar's: 700 + 45 puts them 745 units above the
    // bar's anchor point.
    auto& area1 = UI("Player1Area", *hud.vsType1x1Panel, {-270, 45});
    auto& area2 = UI("Player2Area", *hud.vsType1x1Panel, {270, 45});
    // The bottom team's seats use the left-hand bubble, the others the right-hand one.
    hud.vsType1x1_Player1 = &BuildSeatPanel("vsType1x1_Player1", area1, true);
    hud.vsType1x1_Player2 = &BuildSeatPanel("vsType1x1_Player2", area2, false);
    hud.vsType2x2_Player1 = &BuildSeatPanel("vsType2x2_Player1", *hud.vsType2x2Panel, true);
    hud.vsType2x2_Player2 = &BuildSeatPanel("vsType2x2_Player2", *hud.vsType2x2Panel, false);
    hud.vsType2x2_Player3 = &BuildSeatPanel("vsType2x2_Player3", *hud.vsType2x2Panel, true);
    hud.vsType2x2_Player4 = &BuildSeatPanel("vsType2x2_Player4", *hud.vsType2x2Panel, false);
    hud.teamAScore = &MakeText("TeamA", object);
    hud.teamBScore = &MakeText("TeamB", object);
    // The loop walks the addresses of the HUD's pointer fields, so each pass creates a separate
    // icon and writes it straight into the HUD. All four objects share one name; tell them apart
    // by field, not by name.
    for (auto** team : {&hud.teamAredCoin, &hud.teamBredCoin, &hud.teamAMyCoinType, &hud.teamBMyCoinType}) {
        *team = &GameObject::Create("TeamIcon", &object).AddComponent<Coin>();
    }
    // The link runs both ways: the HUD reaches the board and the board reaches the HUD. Replacing
    // either one means updating both pointers.
    hud.board = &board;
    board.ingameTopHUD = &hud;
    return {&hud, area1.rectTransform(), area2.rectTransform()};
}

// A popup is added while its object is active (so its creation hook registers it), then hidden.
template <class Popup>
Popup& AddPopup(const char* name, GameObject& parent) {
    auto& object = UI(name, parent);
    auto& popup = object.AddComponent<Popup>();
    object.SetActive(false);
    return popup;
}

// Creation order is stacking order here, with later popups lying over earlier ones, so moving a
// line can change which dialog covers which. The controller's fields are filled one by one after
// the component is added, so its creation hook can't rely on them.
void BuildPopups(GameObject& canvas) {
    auto& object = UI("PopupController", canvas);
    auto& popups = object.AddComponent<PopupController>();
    popups.popupMiniSettings = &PopupMiniSettings::Build(object);
    popups.popupRoomJoin = &PopupRoomJoin::Build(&object);
    popups.popupResult = &PopupResult::Build(&object);
    popups.popupHighlightSharing = &PopupHighlightSharing::Build(&object);
    // The result is dropped on purpose of the layout: no field of the controller holds this popup,
    // so other code has to reach it through what its creation hook registers.
    AddPopup<TextchatAndEmojiController>("TextchatAndEmojiController", object);
    popups.popupDebug = &PopupDebug::Build(&object);
    popups.popupFriends = &AddPopup<PopupFriends>("PopupFriends", object);
    popups.popupLevelUp = &PopupLevelUp::Build(&object);
    popups.popupUnlock = &PopupUnlock::Build(&object);
    // The private-table join of an in-game link: the join dialog hands it the code.
    popups.popupPlayWithFriends = &AddPopup<PopupPlayWithFriends>("PopupPlayWithFriends", object);
    // Under the in-match purchase popup, which its store button opens over it.
    popups.popupVoicePackRefil = &PopupVoicePackRefil::Build(&object);
    popups.popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&object);
    popups.popupGameScenePurchase = &PopupGameScenePurchase::Build(&object);
    popups.paymentSuccessfulPopup = &PaymentSuccessfulPopup::Build(&object);
    // Last, so that the dialog lies over the other popups.
    PopupGeneric::Build(&object);
}

// A dropdown whose list template carries the list's controller and one item (a toggle with a
// label); the burger's items select by their "prefix:Option" names.
engine::ui::Dropdown& BuildDropdown(const char* name, GameObject& canvas, engine::Vector2 position,
                                    const std::vector<std::string>& options, bool burgerItems) {
    auto& object = UI(name, canvas, position, {120, 120});
    object.AddComponent<engine::ui::Image>();
    auto& dropdown = object.AddComponent<engine::ui::Dropdown>();
    // The list template is larger than its 120 by 120 button and is a child of it, so it moves
    // with the button's position. It is switched off only after its item is complete.
    auto& templ = UI("Template", object, {0, 0}, {300, 300});
    templ.AddComponent<DropdownController>();
    auto& item = UI("Item", templ);
    item.AddComponent<engine::ui::Toggle>();
    dropdown.itemText = &MakeText("Label", item);
    // Only the burger's item gets a BurgerSelect, and BuildLayout later looks for that component
    // to attach the selection listener. The emoji list's item stays a plain toggle with a label.
    if (burgerItems) item.AddComponent<BurgerSelect>().dropdown = &dropdown;
    templ.SetActive(false);
    dropdown.templateRect = templ.rectTransform();
    // Indices follow the order given: {"Settings", "Exit"} makes settings 0 and exit 1, the
    // numbers the burger menu's handling expects. A further option has to go at the end so that
    // these two keep their indices.
    dropdown.AddOptions(options);
    return dropdown;
}

}  // namespace

// Reads none of the selection statics, so the same objects are laid out for every match type and
// the scene object adapts them at start. A second call would create a second full set of objects.
void gameScene::BuildLayout() {
    auto& cameraObject = GameObject::Create("Main Camera");
    // The tag marks this as the main camera, whose aspect ratio the scene object records when it
    // is created. The camera must therefore exist before the scene object is activated at the end.
    cameraObject.tag = engine::Camera::kMainCameraTag;
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    auto& canvasObject = GameObject::CreateUI("Canvas");
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    // In this mode the canvas is drawn through worldCamera, so the interface and the sprite
    // renderers placed under it share one view.
    canvas.renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceCamera;
    canvas.worldCamera = &camera;

    // Drawn first, so everything else lies over it.
    auto& background = UI("GameBg", canvasObject).AddComponent<engine::ui::Image>();
    auto& boardGlow = MakeSprite("GameBoardGlow", canvasObject);

    Board& board = BuildBoard(canvasObject);
    const TopBar topBar = BuildTopBar(canvasObject, board);
    BuildPopups(canvasObject);
    // The card every seat's avatar opens.
    auto& playerCard = GameScenePlayerStatsDisplay::Build(canvasObject);
    // All six seats point at one card. A seat added to the top bar must also be added to this
    // list, or its statsView is never assigned.
    for (CarromPlayer* seat :
         {topBar.hud->vsType1x1_Player1, topBar.hud->vsType1x1_Player2, topBar.hud->vsType2x2_Player1,
          topBar.hud->vsType2x2_Player2, topBar.hud->vsType2x2_Player3, topBar.hud->vsType2x2_Player4})
        seat->statsView = &playerCard;
    IncomingFreindsNotif::Build(&canvasObject);
    RibbonText::Build(&canvasObject);
    ItemEffectFactory::Build(&canvasObject);
    // Built without a parent, unlike the canvas views above, and the three controllers that follow
    // are top-level objects too.
    CoinVFXController::Build(nullptr);
    GameObject::Create("AudioController").AddComponent<AudioController>();
    GameObject::Create("GameSessionController").AddComponent<GameSessionController>();
    GameObject::Create("VoiceChatManager").AddComponent<VoiceChatManager>();

    // The reward at height 30 and the hint at 230 both fall within the board's half height of 270,
    // so they appear over the board.
    auto& rewardRoot = UI("RewardRoot", canvasObject, {0, 30});
    auto& rewardAmount = MakeText("RewardAmount", rewardRoot);
    auto& freestyleHint = UI("FreestyleHint", canvasObject, {0, 230});
    // With centred pivots the burger covers x from 400 to 520 and the emoji button from -520 to
    // -400. The text chat at -320 then lies 140 units from the emoji button's centre, on the same
    // row.
    auto& burger = BuildDropdown("BurgerMenu", canvasObject, {460, -880}, {"Settings", "Exit"}, true);
    auto& emoji = BuildDropdown("EmojiMenu", canvasObject, {-460, -880}, {}, false);
    auto& textChat = UI("TextChat", canvasObject, {-320, -880});
    board.burgerMenu = &burger;
    board.emoticonMenu = &emoji;
    emoji.gameObject().AddComponent<EmoticonMenu>();

    // The Deepening objects stand outside the canvas, except for the score panel, which needs the
    // canvas to be drawn as interface. They are created for other match types as well.
    auto& deepeningObject = GameObject::Create("DeepeningBoard");
    auto& deepening = deepeningObject.AddComponent<DeepeningBoard>();
    deepening.deepeningScorePanel = &UI("DeepeningScorePanel", canvasObject).AddComponent<DeepeningScorePanel>();
    deepening.boardRoot = &GameObject::Create("DeepeningBoardRoot", &deepeningObject);
    auto& luckyShot = GameObject::Create("LuckyShotBoard").AddComponent<LuckyShotBoard>();

    auto& debugView = UI("DebugView", canvasObject);
    auto& resetButton = UI("ResetGamePlay", debugView).AddComponent<engine::ui::Button>();
    auto& physicsButton = UI("OpenDebugView", debugView).AddComponent<engine::ui::Button>();
    // Laid out before the scene object, so the panel starts (and hides itself) before the scene's
    // start hides the root.
    DebugIngame::Build(debugView, &board);
    auto& fps = UI("FPSText", debugView, {-440, 900});
    fps.AddComponent<FPSText>().fpsTxt = &MakeText("Text", fps);
    // A child of the canvas rather than of DebugView, so it stays usable while that root is
    // hidden. Its off state matches the root being hidden at the scene's start.
    auto& debugToggle = UI("DebugToggle", canvasObject).AddComponent<engine::ui::Toggle>();
    debugToggle.SetIsOnWithoutNotify(false);

    // The bot's script runner; it updates after the scene's match.
    GameObject::Create("AIScriptor").AddComponent<AIScriptor>();

    // Inactive while its fields are set, so that its creation hook sees the laid-out views.
    auto& sceneObject = GameObject::Create("gameScene");
    sceneObject.SetActive(false);
    auto& scene = sceneObject.AddComponent<gameScene>();
    scene.board = &board;
    scene.luckyShotBoard = &luckyShot;
    scene.deepeningBoard = &deepening;
    scene.rewardRoot = &rewardRoot;
    scene.freestyleHint = &freestyleHint;
    scene.player1Rect = topBar.player1Rect;
    scene.player2Rect = topBar.player2Rect;
    // The image and the dropdown share one object, so the dropdown can be found from this pointer.
    // BuildDropdown adds the image, so the lookup finds one.
    scene.burgerMenuImg = burger.gameObject().GetComponent<engine::ui::Image>();
    scene.emojiMenu = &emoji.gameObject();
    scene.textChat = &textChat;
    scene.rewardAmountText = &rewardAmount;
    // This is the object of the board's own sprite, not a copy, so hiding it through the scene
    // hides it for the board too.
    scene.opponentStrickerHolder = &board.opponentStrickerHolder->gameObject();
    scene.debugViewRoot = &debugView;
    scene.debugViewToggle = &debugToggle;
    scene.gameBg = &background;
    scene.gameBoardGlow = &boardGlow;
    // Only stored on the scene; the background image receives no sprite here.
    scene.defaultGameBg = engine::Sprite::Create("defaultGameBg");

    // The controls are separate objects and can outlive the scene object, so each listener holds
    // this checked reference by value. Once the scene is destroyed, the test fails and the click
    // does nothing.
    engine::Ref<gameScene> self(&scene);
    // Item copies carry the template item's listener.
    if (auto* item = burger.templateRect->gameObject().GetComponentInChildren<BurgerSelect>(true)) {
        // The lookup passes true to include inactive objects, because BuildDropdown leaves the
        // template switched off. The event data goes unused: the handler reads the choice from the
        // dropdown. The listener must be in place before the list first opens, since the items are
        // copies.
        item->onBurgerMenuSelection.AddListener([self](engine::ui::PointerEventData&) {
            if (self && self->BurgerDropdown()) self->OnBurgerMenuSelection(*self->BurgerDropdown());
        });
    }
    resetButton.onClick.AddListener([self] {
        if (self) self->CallbackResetGamePlay();
    });
    physicsButton.onClick.AddListener([self] {
        if (self) self->CallbackOpenDebugView();
    });
    // The toggle has its own checked reference because it can disappear independently of the
    // scene. The new value passed in is ignored; the handler reads the state from the toggle
    // itself.
    debugToggle.onValueChanged.AddListener([self, toggle = engine::Ref<engine::ui::Toggle>(&debugToggle)](bool) {
        if (self && toggle) self->OnToggleDebugView(*toggle);
    });
    // Activation comes after the last field and listener, so the creation hook finds them all set.
    // A field assigned below this line would be missing in that hook.
    sceneObject.SetActive(true);
}
