/*
 * Plays queued bot actions in order by chaining their end callbacks. BeginExecution starts the
 * head, Update feeds it, and the head's own stop calls StopActionCallbackHandler, which removes it
 * and starts the next until the queue is empty. executeScript stays set along that chain and
 * refuses a second start.
 */
#include "match/AIScriptor.h"

#include "engine/Time.h"
#include "frame/clog.h"

void AIScriptor::Start() { instance = this; }

void AIScriptor::OnDestroy() {
    // Another runner may have taken the slot since, and its entry must stay.
    if (instance == this) instance = nullptr;
}

void AIScriptor::AddAIScript(std::shared_ptr<AIAction> action) {
    if (action) aiActions.push_back(std::move(action));
}

void AIScriptor::BeginExecution() {
    if (aiActions.empty()) {
        clog::log("Nothing to execute. Cancelling !!!");
        return;
    }
    if (executeScript) {
        clog::warn("Already Scriptor in execution. Cancelling !!!");
        return;
    }
    if (aiActions.front()->IsActive()) {
        clog::warn("Scrip in active state. Cancelling !!!");
        return;
    }
    executeScript = true;
    StartHead();
}

void AIScriptor::StartHead() {
    // The callback keeps a plain pointer to this runner, so the runner must outlive any action
    // that can still end by itself.
    aiActions.front()->StartAction([this](AIAction* ended) { StopActionCallbackHandler(ended); }, false);
}

void AIScriptor::Update() {
    if (aiActions.empty()) return;
    // Held for the call: the head may end inside it and leave the queue.
    const std::shared_ptr<AIAction> head = aiActions.front();
    // Only the head fetched above is updated; an action started by its end waits for the next
    // frame.
    if (head->IsActive()) head->OnUpdateAction(engine::Time::deltaTime());
}

void AIScriptor::StopActionCallbackHandler(AIAction* action) {
    if (!executeScript) clog::warn("StopActionCallbackHandler called. But scriptor is not active !!!");
    if (aiActions.empty()) {
        clog::warn("List is empty. Cancelling !!!");
        return;
    }
    if (aiActions.front().get() != action) clog::warn("action not the top. But top will be removed !!!");
    aiActions.erase(aiActions.begin());
    if (!aiActions.empty()) {
        if (aiActions.front()->IsActive()) {
            clog::warn("Scrip in active state. Cancelling !!!");
            return;
        }
        StartHead();
        return;
    }
    // Cleared before the end callback, so that callback can queue and begin a new script.
    executeScript = false;
    clog::log("--------- END OF SCRIPTOR ---------");
    if (aIScriptorEndCallback) aIScriptorEndCallback();
}

void AIScriptor::ForceEndExecution() {
    if (aiActions.empty()) return;
    // Over a copy, so a stop hook cannot move the queue under the loop.
    const auto actions = aiActions;
    for (const auto& action : actions) action->StopAction(true);
    executeScript = false;
    clog::log("--------- FORCE END OF SCRIPTOR ---------");
    if (aIScriptorEndCallback) aIScriptorEndCallback();
}
