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
    auto& clock = engine::Time::clock();
    const std::int64_t deadline = clock.NowNanoseconds() + std::chrono::nanoseconds(limit).count();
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
    try {
        const std::filesystem::path target(fullPathWhereToSave);
        std::error_code ec;
        if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) throw TWException("cannot create " + target.parent_path().string() + ": " + ec.message());
        std::filesystem::remove(target, ec);
        if (ec) throw TWException("cannot delete " + target.string() + ": " + ec.message());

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
        const bool released = shared_->semaphore.Wait(std::chrono::milliseconds(limitMs), stop);
        if (!released) {
            // Abandoned at its limit: stop the transfer before anyone writes this file again.
            transfer.cancel();
        }
        std::lock_guard lock(shared_->mutex);
        result = released && shared_->succeeded;
        // Leaving this scope ends the client, which waits for a cancelled transfer to stop.
    } catch (const std::exception& failure) {
        TWLogger::error("DLC", std::string("Was not able to download file!") + failure.what());
        result = false;
    }
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->disposed) {
            TWLogger::info("DLC", "semaphore dispose : " + std::to_string(shared_->semaphore.CurrentCount()));
            shared_->disposed = true;
        }
    }
    return result && std::filesystem::exists(std::filesystem::path(fullPathWhereToSave));
}

}  // namespace TW
