// `AIScriptor`: the game scene's bot script runner. A queue of actions (match/AIAction.h) played one
// after another: the head is fed the frame time each frame, and when it ends it leaves the queue
// and the next one starts at once, in the same frame. The runner updates after the game scene, so
// a script begun from a match hook sees its first update in that same frame.
// The static `instance` is the live runner: set when the object starts, cleared when it goes.
// Depends on match/AIAction.h, engine/Component.h and frame/clog.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "match/AIAction.h"

class AIScriptor : public engine::Component {
  public:
    using AIScriptorEndCallback = std::function<void()>;

    // After the game scene (order 0), whose match may begin a script during its own update.
    static constexpr int kExecutionOrder = 100;
    int ExecutionOrder() const override { return kExecutionOrder; }

    // ---- Fields, in declaration order --------------------------------------------------------
    static inline AIScriptor* instance = nullptr;
    AIScriptorEndCallback aIScriptorEndCallback;
    // The queue; index 0 is the running action. Shared, so an action that ends inside its own
    // update outlives its removal from the queue until that update returns.
    std::vector<std::shared_ptr<AIAction>> aiActions;
    bool executeScript = false;

    static AIScriptor* GetInstance() { return instance; }
    void SetScriptorExecutionEndCallback(AIScriptorEndCallback callback) {
        aIScriptorEndCallback = std::move(callback);
    }

    void AddAIScript(std::shared_ptr<AIAction> action);
    // Starts the head; refused (logged) on an empty queue, while a script runs, or when the head
    // is already active.
    void BeginExecution();
    // The end callback of every started action: drops the head and starts the next, or ends the
    // script ("--------- END OF SCRIPTOR ---------" and the end callback).
    void StopActionCallbackHandler(AIAction* action);
    // Stops every queued action without their callbacks and ends the script; the entries stay in
    // the queue, so a later BeginExecution resumes from the head.
    void ForceEndExecution();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void StartHead();
};
