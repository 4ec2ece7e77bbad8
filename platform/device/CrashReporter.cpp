// The local crash reporter of platform/device/CrashReporter.h: JSON lines in a file, and sinks.
#include "platform/device/CrashReporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/file/AtomicFile.h"
#include "platform/json/JsonRecord.h"

namespace platform {

namespace {

constexpr mode_t kReportMode = 0600;

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The bytes after the last line break belong to a write cut off midway; they are cut away so the
// next record starts a line of its own instead of being glued onto the fragment. size is the
// file's size, and becomes what is left.
bool cutTornTail(int fd, off_t& size) {
    std::array<char, 4096> chunk;
    for (off_t end = size; end > 0;) {
        const off_t start = end > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : 0;
        const ssize_t n = ::pread(fd, chunk.data(), static_cast<std::size_t>(end - start), start);
        if (n != end - start) return false;
        for (ssize_t i = n - 1; i >= 0; --i)
            if (chunk[static_cast<std::size_t>(i)] == '\n') {
                if (start + i + 1 == size) return true;
                size = start + i + 1;
                return ::ftruncate(fd, size) == 0;
            }
        end = start;
    }
    if (size == 0) return true;
    size = 0;
    return ::ftruncate(fd, 0) == 0;
}

std::optional<std::string> readAll(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::array<char, 16 * 1024> chunk;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Rewrites the file with its newest whole lines that fit in keepBytes, replaced atomically, so a
// kill leaves either the old file or the new one.
bool dropOldest(const std::filesystem::path& file, std::size_t keepBytes) {
    auto text = readAll(file);
    if (!text) return false;
    if (auto end = text->rfind('\n'); end != std::string::npos)
        text->resize(end + 1);
    else
        text->clear();
    std::size_t from = 0;
    while (text->size() - from > keepBytes) {
        const auto next = text->find('\n', from);
        from = next == std::string::npos ? text->size() : next + 1;
    }
    return ReplaceFile(file, std::string_view(*text).substr(from), {.access = FileAccess::OwnerOnly}).ok();
}

}  // namespace

LocalCrashReporter::LocalCrashReporter(LocalCrashReporterSettings settings) : settings_(std::move(settings)) {
    if (!settings_.clock)
        settings_.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

void LocalCrashReporter::breadcrumb(const std::string& message) {
    CrashEvent e;
    e.kind = CrashEvent::Kind::Breadcrumb;
    e.message = message;
    emit(std::move(e));
}

void LocalCrashReporter::recordException(const std::string& type, const std::string& message) {
    CrashEvent e;
    e.kind = CrashEvent::Kind::Exception;
    e.type = type;
    e.message = message;
    emit(std::move(e));
}

void LocalCrashReporter::setCustomKey(const std::string& key, const std::string& value) {
    CrashEvent e;
    e.kind = CrashEvent::Kind::CustomKey;
    e.key = key;
    e.value = value;
    emit(std::move(e));
}

void LocalCrashReporter::addSink(std::shared_ptr<CrashSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

std::map<std::string, std::string> LocalCrashReporter::customKeys() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

std::size_t LocalCrashReporter::failedWrites() const {
    std::lock_guard lock(mutex_);
    return failedWrites_;
}

void LocalCrashReporter::emit(CrashEvent event) {
    if (!settings_.enabled) return;
    std::vector<std::shared_ptr<CrashSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        event.timeMs = settings_.clock();
        nlohmann::json line{{"time", event.timeMs}};
        switch (event.kind) {
            case CrashEvent::Kind::Breadcrumb:
                breadcrumbs_.push_back(event.message);
                while (breadcrumbs_.size() > settings_.breadcrumbsKept) breadcrumbs_.pop_front();
                line["kind"] = "breadcrumb";
                line["message"] = event.message;
                break;
            case CrashEvent::Kind::Exception:
                line["kind"] = "exception";
                line["type"] = event.type;
                line["message"] = event.message;
                line["keys"] = keys_;
                line["breadcrumbs"] = breadcrumbs_;
                break;
            case CrashEvent::Kind::CustomKey:
                keys_[event.key] = event.value;
                line["kind"] = "key";
                line["key"] = event.key;
                line["value"] = event.value;
                break;
        }
        if (!settings_.file.empty() &&
            !append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"))
            ++failedWrites_;
        sinks = sinks_;
    }
    for (auto& sink : sinks) sink->record(event);
}

// Called under the lock. One write() of the whole line, with O_APPEND: a kill can only cut the
// line short, which the next append (or the reader) recognises by the missing line break.
bool LocalCrashReporter::append(const std::string& line) {
    if (line.size() > settings_.maxFileBytes) return false;
    for (int pass = 0; pass < 2; ++pass) {
        const int fd = ::open(settings_.file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                              kReportMode);
        if (fd < 0) return false;
        struct stat st {};
        // A file an older version made readable by others is restricted too.
        bool good = ::fstat(fd, &st) == 0 && ::fchmod(fd, kReportMode) == 0;
        off_t size = st.st_size;
        good = good && cutTornTail(fd, size);
        if (good && pass == 0 && static_cast<std::size_t>(size) + line.size() > settings_.maxFileBytes) {
            ::close(fd);
            if (!dropOldest(settings_.file, std::min(settings_.maxFileBytes / 2, settings_.maxFileBytes - line.size())))
                return false;
            continue;
        }
        good = good && writeAll(fd, line);
        return ::close(fd) == 0 && good;
    }
    return false;
}

std::vector<std::string> LocalCrashReporter::readRecords(const std::filesystem::path& file) {
    std::vector<std::string> records;
    auto text = readAll(file);
    if (!text) return records;
    std::size_t from = 0;
    for (auto end = text->find('\n'); end != std::string::npos; from = end + 1, end = text->find('\n', from)) {
        std::string line = text->substr(from, end - from);
        auto parsed = json::parse(line);
        if (parsed && parsed->is_object()) records.push_back(std::move(line));
    }
    return records;
}

void RecordingCrashSink::record(const CrashEvent& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

std::vector<CrashEvent> RecordingCrashSink::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace platform
