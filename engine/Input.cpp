// Input: queued events per finger, one taken per finger per frame, so that no phase goes unseen.
#include "engine/Input.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Time.h"

namespace engine {

namespace {

struct PendingEvent {
    TouchPhase phase = TouchPhase::Began;  // Began, Moved, Ended or Canceled
    Vector2 position;
};

struct InputState {
    bool backPressed = false;
    bool backDown = false;
    std::map<int, std::deque<PendingEvent>> pending;
    std::vector<int> pendingOrder;  // fingers in the order their first event arrived
    std::vector<Touch> touches;
    Vector2 mousePosition;
};

InputState& S() {
    static InputState state;
    return state;
}

void Queue(int finger, TouchPhase phase, Vector2 position) {
    auto& s = S();
    if (s.pending[finger].empty() &&
        std::find(s.pendingOrder.begin(), s.pendingOrder.end(), finger) == s.pendingOrder.end())
        s.pendingOrder.push_back(finger);
    s.pending[finger].push_back(PendingEvent{phase, position});
}

const char* PhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "begin";
        case TouchPhase::Moved:
            return "move";
        case TouchPhase::Stationary:
            return "stay";
        case TouchPhase::Ended:
            return "end";
        case TouchPhase::Canceled:
            return "cancel";
    }
    return "event";
}

}  // namespace

bool Input::GetBackKeyDown() { return S().backDown; }
void Input::PressBackKey() {
    BRINZEL_MAIN_THREAD_ONLY("Input::PressBackKey");
    S().backPressed = true;
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
const std::vector<Touch>& Input::touches() { return S().touches; }

const Touch& Input::GetTouch(int index) {
    const auto& touches = S().touches;
    if (index < 0 || index >= static_cast<int>(touches.size()))
        throw std::out_of_range("Input::GetTouch: index " + std::to_string(index) + " outside 0.." +
                                std::to_string(static_cast<int>(touches.size()) - 1));
    return touches[static_cast<std::size_t>(index)];
}

namespace {
const Touch* MouseTouch() {
    for (const auto& t : S().touches)
        if (t.fingerId == Input::kMouseFinger) return &t;
    return nullptr;
}
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && t->phase == TouchPhase::Began;
}

bool Input::GetMouseButton(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
}

bool Input::GetMouseButtonUp(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled);
}

Vector2 Input::mousePosition() { return S().mousePosition; }

void Input::BeginTouch(int fingerId, Vector2 position) {
    BRINZEL_MAIN_THREAD_ONLY("Input::BeginTouch");
    Queue(fingerId, TouchPhase::Began, position);
}
void Input::MoveTouch(int fingerId, Vector2 position) {
    BRINZEL_MAIN_THREAD_ONLY("Input::MoveTouch");
    Queue(fingerId, TouchPhase::Moved, position);
}
void Input::EndTouch(int fingerId, Vector2 position) {
    BRINZEL_MAIN_THREAD_ONLY("Input::EndTouch");
    Queue(fingerId, TouchPhase::Ended, position);
}
void Input::CancelTouch(int fingerId) {
    BRINZEL_MAIN_THREAD_ONLY("Input::CancelTouch");
    Queue(fingerId, TouchPhase::Canceled, {});
}

bool Input::HasPendingInput() {
    for (const auto& [finger, events] : S().pending)
        if (!events.empty()) return true;
    return false;
}

void Input::BeginFrame() {
    auto& s = S();
    s.backDown = s.backPressed;
    s.backPressed = false;
    std::erase_if(s.touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    float dt = Time::unscaledDeltaTime();
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        t.deltaTime = dt;
    }
    std::vector<int> order;
    order.swap(s.pendingOrder);
    for (int finger : order) {
        auto& queue = s.pending[finger];
        if (queue.empty()) continue;
        PendingEvent event = queue.front();
        queue.pop_front();
        if (!queue.empty()) s.pendingOrder.push_back(finger);
        auto it =
            std::find_if(s.touches.begin(), s.touches.end(), [finger](const Touch& t) { return t.fingerId == finger; });
        bool down = it != s.touches.end();
        if (event.phase == TouchPhase::Began) {
            if (down) {
                Log::Warning("Input: finger " + std::to_string(finger) + " began while already down; ignored");
                continue;
            }
            Touch touch;
            touch.fingerId = finger;
            touch.position = event.position;
            touch.deltaTime = dt;
            touch.phase = TouchPhase::Began;
            s.touches.push_back(touch);
        } else {
            if (!down) {
                Log::Warning(std::string("Input: finger ") + std::to_string(finger) + " is not down; its " +
                             PhaseName(event.phase) + " is ignored");
                continue;
            }
            if (event.phase != TouchPhase::Canceled) {
                it->deltaPosition = event.position - it->position;
                it->position = event.position;
            }
            it->phase = event.phase;
        }
    }
    std::erase_if(s.pending, [](const auto& entry) { return entry.second.empty(); });
    if (const Touch* t = MouseTouch()) s.mousePosition = t->position;
}

void Input::Reset() { S() = InputState(); }

}  // namespace engine
