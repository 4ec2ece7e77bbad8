// One batch of statistics rows, and where it stands: written to a spool file or not (and which),
// uploaded or not. Its text, "|" before each row's text, is computed the first time it is asked
// for and kept: rows only enter the current batch, and a batch's text is asked for only once it is
// finished. Depends on services/StatsCounter.h.
//
// Thread safety: any thread. Each batch guards its own rows and state; nothing is held while the
// caller writes a file or posts.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/StatsCounter.h"

namespace TW {

class CounterQueue {
  public:
    CounterQueue() = default;
    // A finished batch whose text is already known: rows that were waiting as text.
    CounterQueue(std::vector<std::shared_ptr<const StatsBase>> rows, std::string text);

    void Enqueue(std::shared_ptr<const StatsBase> row);
    // Takes every row out, oldest first.
    std::vector<std::shared_ptr<const StatsBase>> DequeueAll();
    // A copy of the rows, oldest first.
    std::vector<std::shared_ptr<const StatsBase>> Rows() const;
    std::size_t size() const;

    // The batch text; the first call computes it, later calls return the same text.
    const std::string& serializeData();

    bool isAddedToFile() const;
    bool isUploadedToServer() const;
    // Null until the batch is in a spool file.
    std::optional<std::string> filePath() const;

    // The spool pass's claim on the batch: false (nothing to write) when the batch is already in a
    // file, uploaded or being written. Every true is followed by EndWrite.
    bool BeginWrite();
    // The write's outcome (the file, or null when it failed). True when the batch was uploaded
    // while it was written: the caller then deletes the file it wrote, which holds only rows of
    // the uploaded group.
    bool EndWrite(std::optional<std::string> path);
    // Marks the batch uploaded; returns its file, to delete, when it has one.
    std::optional<std::string> MarkUploaded();

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const StatsBase>> cQueue_;
    std::optional<std::string> serializeData_;
    bool isAddedToFile_ = false;
    bool isUploadedToServer_ = false;
    bool writing_ = false;
    std::optional<std::string> filePath_;
};

}  // namespace TW
