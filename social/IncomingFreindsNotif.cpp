/*
 * Shows a banner for a friend event, either a request to answer or a notice that one was accepted,
 * and hides it after a set time. SetProperties fills one of two layouts and starts the countdown,
 * which Update checks until OnTimerEnd hides the banner. The accept and reject buttons start
 * coroutines that call the friends manager and then end the banner the same way. Those coroutines
 * can outlive the component, so they hold a Ref to it and test it after waiting.
 */
#include "social/IncomingFreindsNotif.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"
#include "social/FriendsView.h"

namespace {

// One layout: picture, name and message on the left, its buttons on the right.
engine::GameObject& Holder(const char* name, engine::GameObject& banner, engine::ui::Image*& picture,
                           engine::ui::Text*& friendName, engine::ui::Text*& message) {
    // The holder stretches over the whole banner: anchors from corner to corner with a zero size
    // delta. It starts inactive, and SetProperties turns on the one that is needed. The three
    // widgets go back through the reference parameters, so each layout fills its own set of
    // fields.
    auto& holder = engine::GameObject::CreateUI(name, &banner);
    holder.rectTransform()->SetAnchors({0, 0}, {1, 1});
    holder.rectTransform()->SetSizeDelta({0, 0});
    picture = PopupLayout::AddImage("ProfilePic", holder, {-380, 0}, {120, 120});
    friendName = PopupLayout::AddText("FriendName", holder, {-120, 30});
    message = PopupLayout::AddText("Message", holder, {-120, -30});
    holder.SetActive(false);
    return holder;
}

bool Offline() { return TW::TWSDK::platformSpecificNetworkState.load() == engine::NetworkReachability::NotReachable; }

}  // namespace

IncomingFreindsNotif& IncomingFreindsNotif::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("IncomingFreindsNotif", parent);
    root.rectTransform()->SetAnchors({0, 1}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& notif = root.AddComponent<IncomingFreindsNotif>();
    // At the top edge, over the bars; it slides in by showing and out by hiding.
    auto& banner = engine::GameObject::CreateUI("Banner", &root);
    banner.rectTransform()->SetAnchoredPosition({0, -110});
    banner.rectTransform()->SetSizeDelta({1000, 180});
    banner.AddComponent<engine::ui::Image>();
    notif.banner = &banner;
    auto& request = Holder("RequestHolder", banner, notif.profilePic, notif.friendNameTxt, notif.msgTxt);
    notif.incomingFriendReqHolder = &request;
    notif.acceptButton = PopupLayout::AddButton("AcceptButton", request, {250, 0}, {120, 80});
    notif.rejectButton = PopupLayout::AddButton("RejectButton", request, {390, 0}, {120, 80});
    notif.crossButton = PopupLayout::AddButton("CrossButton", request, {470, 70}, {120, 80});
    auto& accepted = Holder("NotifHolder", banner, notif.profilePicNotif, notif.friendNameNotifTxt, notif.msgNotifTxt);
    notif.incomingFriendNotifHolder = &accepted;
    notif.crossNotifButton = PopupLayout::AddButton("CrossButton", accepted, {470, 70}, {120, 80});
    // The buttons exist now, so this call attaches the listeners that the Bind from Awake had to
    // leave out.
    notif.Bind();
    // Only the banner is hidden. The component sits on the root, which stays active so that Update
    // can run the countdown.
    banner.SetActive(false);
    return notif;
}

void IncomingFreindsNotif::Awake() {
    instance = this;
    Bind();
}

void IncomingFreindsNotif::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void IncomingFreindsNotif::Bind() {
    // Awake runs when the component is added, before Build has set the buttons.
    if (bound_ || !crossButton) return;
    // Both Awake and Build call Bind. Without this flag a second pass would add the listeners
    // again, and one press would send the answer twice.
    bound_ = true;
    engine::Ref<IncomingFreindsNotif> self(this);
    for (engine::ui::Button* cross : {crossButton, crossNotifButton})
        if (cross)
            cross->onClick.AddListener([self] {
                if (self) self->CrossButton();
            });
    if (acceptButton)
        acceptButton->onClick.AddListener([self] {
            if (self) self->Keep(self->AcceptRequest());
        });
    if (rejectButton)
        rejectButton->onClick.AddListener([self] {
            if (self) self->Keep(self->RejectRequest());
        });
}

void IncomingFreindsNotif::Keep(engine::Task<void> task) {
    // Finished tasks are swept out when the next one arrives, so running_ holds what is still
    // waiting plus at most what finished since the last press. A task that is already complete, as
    // when offline, is not stored.
    std::erase_if(running_, [](const engine::Task<void>& t) { return t.IsCompleted(); });
    if (!task.IsCompleted()) running_.push_back(std::move(task));
}

IncomingFreindsNotif::NOTIF_TYPE IncomingFreindsNotif::TypeOf(const std::string& notifType) {
    // Any text other than exactly "request", the empty string included, is treated as an
    // accepted-request notice.
    return notifType == "request" ? NOTIF_TYPE::REQUEST : NOTIF_TYPE::NOTIF;
}

// Calling this while a banner is up reuses it: the pid and texts are replaced and the countdown
// starts afresh.
void IncomingFreindsNotif::SetProperties(NOTIF_TYPE type, const std::string& pid, const std::string& friendName) {
    isNotifOngoing = true;
    friendPid = pid;
    const std::string name = friendName.empty() ? "A friend" : Globals::GetFirstName(friendName);
    const bool request = type == NOTIF_TYPE::REQUEST;
    if (type == NOTIF_TYPE::REQUEST || type == NOTIF_TYPE::NOTIF) {
        if (incomingFriendReqHolder) incomingFriendReqHolder->SetActive(request);
        if (incomingFriendNotifHolder) incomingFriendNotifHolder->SetActive(!request);
        // From here the text goes to the layout just switched on; the hidden one keeps its old
        // text.
        engine::ui::Text* nameText = request ? friendNameTxt : friendNameNotifTxt;
        engine::ui::Text* message = request ? msgTxt : msgNotifTxt;
        if (message) message->text = request ? "sent you a friend request." : "accepted your friend request";
        if (nameText) nameText->text = name;
    }
    ShowView();
}

void IncomingFreindsNotif::ShowView() {
    if (banner) banner->SetActive(true);
    startCountdown = true;
    startTime = engine::Time::time();
}

void IncomingFreindsNotif::Update() {
    // Ends on the first frame at which showTime has passed: started at 10 with a showTime of 3,
    // that is the first frame at 13 or later.
    if (startCountdown && engine::Time::time() - startTime >= showTime) OnTimerEnd();
}

void IncomingFreindsNotif::OnTimerEnd() {
    isNotifOngoing = false;
    // Stops Update from calling this again on each later frame. Calling it when the banner is
    // already hidden changes nothing.
    startCountdown = false;
    if (banner) banner->SetActive(false);
}

engine::Task<void> IncomingFreindsNotif::AcceptRequest() {
    engine::Ref<IncomingFreindsNotif> self(this);
    if (Offline()) {
        if (auto* ribbon = RibbonText::getInstance())
            ribbon->ShowRibbon("No Internet", "Please Check Your Internet", 2);
    } else {
        // Copied before the await, because SetProperties may set friendPid to another friend while
        // the reply is on its way; the stat below must name the one who was accepted.
        const std::string pid = friendPid;
        auto call = TW::FriendsManager::GetInstance().acceptFriendRequest(pid);
        auto reply = co_await call;
        // A null reply means the call failed or nobody is logged in. Then no stat is sent and the
        // list is not reloaded, but the banner still closes. The page is looked up after the
        // await, since it may have gone in the meantime.
        if (reply && FriendsView::GetInstance()) {
            Globals::sendGenericStat("push_notif_send", 1, "in_game_friend", "", pid, "client", "");
            FriendsView::GetInstance()->LoadFriends();
        }
    }
    // Reached on the offline path as well, so a press closes the banner either way.
    if (self) self->OnTimerEnd();
}

engine::Task<void> IncomingFreindsNotif::RejectRequest() {
    engine::Ref<IncomingFreindsNotif> self(this);
    if (Offline()) {
        if (auto* ribbon = RibbonText::getInstance())
            ribbon->ShowRibbon("No Internet", "Please Check Your Internet", 2);
    } else {
        const std::string pid = friendPid;
        auto call = TW::FriendsManager::GetInstance().cancelFriendRequest(pid);
        // The reply is not looked at: the banner closes whether or not the backend took the
        // rejection, and a failure shows up only in the log written by the friends manager.
        co_await call;
    }
    if (self) self->OnTimerEnd();
}
