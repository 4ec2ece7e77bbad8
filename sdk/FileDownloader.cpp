// One timed download. See FileDownloader.h.
#include "sdk/FileDownloader.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "engine/Time.h"
#include "platform/http/HttpClient.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"

namespace TW {

void ClockSemaphore::Release() {
    std::shared_ptr<engine::CancellationTokenSource> waking;
    {
        std::lock_guard lock(mutex_);
        ++count_;
        waking = std::move(waking_);
    }
    if (waking) waking->Cancel();
}

bool ClockSemaphore::Wait(std::chrono::milliseconds limit, const engine::CancellationToken& stop) {
    return WaitUntil(engine::Time::clock().NowNanoseconds() + std::chrono::nanoseconds(limit).count(), stop);
}

bool ClockSemaphore::WaitUntil(std::int64_t deadline, const engine::CancellationToken& stop) {
    auto& clock = engine::Time::clock();
    for (;;) {
        std::shared_ptr<engine::CancellationTokenSource> waking;
        {
            std::lock_guard lock(mutex_);
            if (count_ > 0) {
                --count_;
                return true;
            }
            if (stop.IsCancellationRequested() || clock.NowNanoseconds() >= deadline) return false;
            if (!waking_) waking_ = std::make_shared<engine::CancellationTokenSource>();
            waking = waking_;
        }
        // Woken by a release or a stop request, or the deadline passed: look again.
        auto fromStop = stop.Register([waking] { waking->Cancel(); });
        clock.SleepUntil(deadline, waking->Token());
    }
}

std::int64_t ClockSemaphore::CurrentCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

struct FileDownloader::Shared {
    std::mutex mutex;
    ClockSemaphore semaphore{0};
    bool error = false;
    bool disposed = false;
    bool succeeded = false;
};

FileDownloader::FileDownloader(std::string url_, std::string fullPathWhereToSave_)
    : url(std::move(url_)), fullPathWhereToSave(std::move(fullPathWhereToSave_)), shared_(std::make_shared<Shared>()) {
    if (url.empty()) throw TWException("url");
    if (fullPathWhereToSave.empty()) throw TWException("fullPathWhereToSave");
}

FileDownloader::~FileDownloader() = default;

bool FileDownloader::error() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

bool FileDownloader::isSemaphoreDisposed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->disposed;
}

bool FileDownloader::StartDownload(std::int64_t limitMs, const engine::CancellationToken& stop) {
    bool result = false;
    // Marks the semaphore disposed once: a completion arriving later releases nothing.
    auto dispose = [this] {
        std::lock_guard lock(shared_->mutex);
        if (shared_->disposed) return;
        TWLogger::info("DLC", "semaphore dispose : " + std::to_string(shared_->semaphore.CurrentCount()));
        shared_->disposed = true;
    };
    try {
        const std::filesystem::path target(fullPathWhereToSave);
        std::error_code ec;
        if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) throw TWException("cannot create " + target.parent_path().string() + ": " + ec.message());
        std::filesystem::remove(target, ec);
        if (ec) throw TWException("cannot delete " + target.string() + ": " + ec.message());

        // The limit runs from the start of the transfer, not from whenever this thread gets to wait.
        const std::int64_t deadline = engine::Time::clock().NowNanoseconds() +
                                      std::chrono::nanoseconds(std::chrono::milliseconds(limitMs)).count();
        platform::HttpClient client;
        auto request = platform::HttpRequest::get(url);
        request.timeout = std::chrono::milliseconds(limitMs);
        auto shared = shared_;
        const std::string address = url;
        const std::string path = fullPathWhereToSave;
        auto transfer = client.downloadAsync(request, target, [shared, address, path](platform::DownloadResult done) {
            const bool failed = !done.ok();
            {
                std::lock_guard lock(shared->mutex);
                shared->error = failed;
                shared->succeeded = !failed;
            }
            if (failed) {
                TWLogger::error("DLC", std::string(platform::toString(done.failure)) + ": " + done.error);
                TWObservable::Instance().ExecuteListener(std::string("Download error! : ") + address,
                                                         TWObservableType::Downloader);
            } else {
                TWLogger::info("DLC", "Downloader log :: finished downloading file : " + address + " :at: " + path);
            }
            std::lock_guard lock(shared->mutex);
            if (!shared->disposed) shared->semaphore.Release();
        });
        const bool released = shared_->semaphore.WaitUntil(deadline, stop);
        {
            std::lock_guard lock(shared_->mutex);
            result = released && shared_->succeeded;
        }
        dispose();
        // Abandoned at its limit: the transfer is stopped, and the client's end below waits until it
        // has stopped writing, before anyone downloads to this file again.
        if (!released) transfer.cancel();
    } catch (const std::exception& failure) {
        TWLogger::error("DLC", std::string("Was not able to download file!") + failure.what());
        result = false;
    }
    dispose();
    std::error_code ec;
    return result && std::filesystem::is_regular_file(std::filesystem::path(fullPathWhereToSave), ec);
}

}  // namespace TW
