// The crash reporter the client reports to: breadcrumbs, non-fatal exceptions and custom keys. The
// local stand-in appends one JSON line per event to a file (an exception line carries the custom
// keys and the recent breadcrumbs, as a report would) and passes every event to the sinks tests
// attach. It keeps no secrets of its own; callers must not hand it credentials.
// The file is written to survive the process dying at any point: each record is one whole-line
// append, a torn last line (a write cut off) is cut away before the next append and skipped by
// readRecords, and the file is kept under a size limit by dropping the oldest records (rewritten
// atomically). It is made 0600: the breadcrumbs tell what the player did.
// Thread safety: any thread; events are written in the order their calls took the lock.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct CrashEvent {
    enum class Kind { Breadcrumb, Exception, CustomKey };
    Kind kind = Kind::Breadcrumb;
    std::int64_t timeMs = 0;
    std::string message;  // breadcrumb text, or the exception's message
    std::string type;     // exception type name
    std::string key;      // custom key and its value
    std::string value;
};

class CrashSink {
  public:
    virtual ~CrashSink() = default;
    virtual void record(const CrashEvent& event) = 0;
};

class CrashReporter {
  public:
    virtual ~CrashReporter() = default;
    virtual void breadcrumb(const std::string& message) = 0;
    virtual void recordException(const std::string& type, const std::string& message) = 0;
    virtual void setCustomKey(const std::string& key, const std::string& value) = 0;
};

struct LocalCrashReporterSettings {
    std::filesystem::path file;  // empty: no file, sinks only
    bool enabled = true;
    std::size_t breadcrumbsKept = 64;     // attached to each exception line
    // The file's size limit; when a record would pass it the oldest records are dropped until the
    // file holds at most half of it. A record larger than the limit is not written.
    std::size_t maxFileBytes = 1024 * 1024;
    std::function<std::int64_t()> clock;  // UTC milliseconds; the system clock when unset
};

class LocalCrashReporter : public CrashReporter {
  public:
    explicit LocalCrashReporter(LocalCrashReporterSettings settings);

    void breadcrumb(const std::string& message) override;
    void recordException(const std::string& type, const std::string& message) override;
    void setCustomKey(const std::string& key, const std::string& value) override;

    void addSink(std::shared_ptr<CrashSink> sink);
    std::map<std::string, std::string> customKeys() const;
    // Events that could not be written to the file (the sinks still got them).
    std::size_t failedWrites() const;

    // The whole records of a report file, oldest first: a torn last line and lines that are not
    // JSON objects are skipped. Empty when the file is missing or unreadable.
    static std::vector<std::string> readRecords(const std::filesystem::path& file);

  private:
    void emit(CrashEvent event);
    bool append(const std::string& line);

    LocalCrashReporterSettings settings_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CrashSink>> sinks_;
    std::map<std::string, std::string> keys_;
    std::deque<std::string> breadcrumbs_;
    std::size_t failedWrites_ = 0;
};

// A sink that keeps every event, for tests.
class RecordingCrashSink : public CrashSink {
  public:
    void record(const CrashEvent& event) override;
    std::vector<CrashEvent> events() const;

  private:
    mutable std::mutex mutex_;
    std::vector<CrashEvent> events_;
};

}  // namespace platform
