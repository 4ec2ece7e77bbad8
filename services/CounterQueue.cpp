// A batch's rows, text and spool state. See CounterQueue.h.
#include "services/CounterQueue.h"

#include <utility>

namespace TW {

// Stores a ready text, so serializeData hands it back and never walks these rows. The text may
// describe more entries than the vector holds, because some waiting entries have text but no row
// object.
CounterQueue::CounterQueue(std::vector<std::shared_ptr<const StatsBase>> rows, std::string text)
    : cQueue_(std::move(rows)), serializeData_(std::move(text)) {}

void CounterQueue::Enqueue(std::shared_ptr<const StatsBase> row) {
    std::lock_guard lock(mutex_);
    cQueue_.push_back(std::move(row));
}

std::vector<std::shared_ptr<const StatsBase>> CounterQueue::DequeueAll() {
    std::lock_guard lock(mutex_);
    // Taking the rows and leaving an empty vector happen in one locked step, so a row enqueued
    // meanwhile cannot be lost.
    return std::exchange(cQueue_, {});
}

std::vector<std::shared_ptr<const StatsBase>> CounterQueue::Rows() const {
    std::lock_guard lock(mutex_);
    return cQueue_;
}

std::size_t CounterQueue::size() const {
    std::lock_guard lock(mutex_);
    return cQueue_.size();
}

const std::string& CounterQueue::serializeData() {
    std::lock_guard lock(mutex_);
    if (!serializeData_) {
        std::string text;
        // One allocation for a typical row length instead of a chain of regrowths.
        text.reserve(cQueue_.size() * 96);
        for (const auto& row : cQueue_) {
            // Rows "a" and "b" give "|a|b", so batch texts can be appended to each other and to a
            // prefix as they are.
            text += '|';
            row->serializeTo(text);
        }
        serializeData_ = std::move(text);
    }
    // Never recomputed or replaced, so the reference stays valid for the batch's life.
    return *serializeData_;
}

bool CounterQueue::isAddedToFile() const {
    std::lock_guard lock(mutex_);
    return isAddedToFile_;
}

bool CounterQueue::isUploadedToServer() const {
    std::lock_guard lock(mutex_);
    return isUploadedToServer_;
}

std::optional<std::string> CounterQueue::filePath() const {
    std::lock_guard lock(mutex_);
    return filePath_;
}

bool CounterQueue::BeginWrite() {
    std::lock_guard lock(mutex_);
    if (isAddedToFile_ || isUploadedToServer_ || writing_) return false;
    writing_ = true;
    return true;
}

bool CounterQueue::EndWrite(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    // Lowered after a failed write too, so a later pass can claim the batch again.
    writing_ = false;
    if (path) {
        filePath_ = std::move(path);
        isAddedToFile_ = true;
    }
    // EndWrite and MarkUploaded use the same lock, so exactly one side learns that the file must
    // go: whichever runs second.
    return isUploadedToServer_;
}

std::optional<std::string> CounterQueue::MarkUploaded() {
    std::lock_guard lock(mutex_);
    isUploadedToServer_ = true;
    return filePath_;
}

}  // namespace TW
