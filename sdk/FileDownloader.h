// One download of a file over HTTP with a time limit: the starter waits on a counting semaphore
// (initial count 0) that the transfer's completion releases, for at most the limit on the engine
// clock (manual in tests). A transfer still running when the wait ends is cancelled, and has
// stopped writing before StartDownload returns, so a retry never races it for the same file. The
// file appears at its target only complete (the HTTP client writes a temporary file beside it).
// Depends on platform/http/HttpClient.h, engine/Time.h, engine/CancellationToken.h,
// sdk/TWLogger.h, sdk/TWObservable.h and sdk/TWException.h.
//
// Thread safety: a downloader belongs to the thread that starts it (a worker or the download
// thread); its completion runs on the HTTP client's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/CancellationToken.h"

namespace TW {

// A counting semaphore whose timed wait is measured on the engine clock.
class ClockSemaphore {
  public:
    explicit ClockSemaphore(std::int64_t initialCount = 0) : count_(initialCount) {}
    void Release();
    // True when a count was taken before the limit passed or stop was requested.
    bool Wait(std::chrono::milliseconds limit, const engine::CancellationToken& stop = {});
    // The same up to a deadline of the engine clock (NowNanoseconds).
    bool WaitUntil(std::int64_t deadlineNanoseconds, const engine::CancellationToken& stop = {});
    std::int64_t CurrentCount() const;

  private:
    mutable std::mutex mutex_;
    std::int64_t count_;
    std::shared_ptr<engine::CancellationTokenSource> waking_;
};

class FileDownloader {
  public:
    // Throws TW::TWException "url" for an empty address and "fullPathWhereToSave" for an empty
    // target path.
    FileDownloader(std::string url, std::string fullPathWhereToSave);
    ~FileDownloader();

    // Downloads to the target path, replacing a file already there. True only when the transfer
    // reported success within the limit and the file is at the target path. A stop request ends
    // the wait early, as a failure (the SDK shutting down).
    bool StartDownload(std::int64_t limitMs, const engine::CancellationToken& stop = {});

    const std::string url;
    const std::string fullPathWhereToSave;
    bool error() const;
    bool isSemaphoreDisposed() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace TW
