// The statistics controller: rows, batches, immediate rows, app-open records, the two ticks and
// their passes. See StatsController.h.
#include "services/StatsController.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>
#include <thread>
#include <utility>

#include "engine/Engine.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "platform/Singleton.h"
#include "platform/device/CrashReporter.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/ConfigFile.h"
#include "sdk/RepeatingTimer.h"
#include "sdk/TWLogger.h"
#include "sdk/Utility.h"
#include "services/GlobalVariables.h"
#include "services/HeartBeatStat.h"
#include "services/StatsFileHandler.h"

namespace TW {

namespace {

// The controller connected as the SDK's sink, to disconnect it when the controller is dropped.
std::weak_ptr<StatsController>& StatsSinkSlot() {
    // Weak, so that the slot does not keep a dropped controller alive.
    static std::weak_ptr<StatsController> slot;
    return slot;
}

platform::Singleton<StatsController>& Instance() {
    static platform::Singleton<StatsController> instance("TW::StatsController", [] {
        // The lock fails once the last owner has let go, and then there is nothing to disconnect.
        // The resets that follow empty the upload address and put the heartbeat counters back to 0
        // for the next controller.
        if (auto waiting = StatsSinkSlot().lock()) StatsSink::Disconnect(waiting.get());
        StatsFileHandler::Reset();
        GlobalVariables::Reset();
        HeartBeatStat::Reset();
    });
    return instance;
}

// Integer division drops the milliseconds: 1700000000999 gives 1700000000.
std::int64_t NowSeconds() { return engine::Time::UtcNowMilliseconds() / 1000; }

// Epoch seconds without their first two digits, "_", and a number from 10000 to 99998 of a
// freshly seeded generator.
std::string NewSessionId() {
    std::string stamp = std::to_string(NowSeconds());
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> number(10000, 99998);
    // At 1700000123 with the number 54321 the id is "00000123_54321". The size check keeps a stamp
    // of one or two digits whole instead of cutting it to nothing.
    return (stamp.size() > 2 ? stamp.substr(2) : stamp) + "_" + std::to_string(number(generator));
}

// A configuration that cannot be read yields the fallback, so it does not stop Initialize.
std::string ConfigValue(const std::string& section, const std::string& entry, const std::string& fallback) {
    try {
        return ConfigFile::getInstance().Value(section, entry, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

// Keys are grouped by dividing by this number: 0 to 4 form group 0, 5 to 9 group 1.
// TryFlushToServer holds back the whole group of the current batch.
constexpr std::int32_t kBatchesPerFile = 5;

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

StatsController::StatsController(std::string playerId, std::string deviceId, std::string gameId,
                                 std::int32_t diskPeriodSeconds, std::int32_t uploadPeriodSeconds)
    : deviceId_(std::move(deviceId)),
      gameId_(std::move(gameId)),
      diskPeriodSeconds_(std::max(diskPeriodSeconds, 3)),
      uploadPeriodSeconds_(std::max(uploadPeriodSeconds, 30)) {
    // Initialize rebuilds the columns and stores the id again, so this value holds until then. The
    // periods above have lower bounds: asking for 1 and 10 seconds gives 3 and 30.
    columns_.pid = std::move(playerId);
}

StatsController::~StatsController() {
    if (dispatchTimerToDisk_) dispatchTimerToDisk_->Stop();
    if (dispatchTimer_) dispatchTimer_->Stop();
}

// The object must already be owned by a shared_ptr. Otherwise weak_from_this() is empty and the
// timer ticks, which go through it, would do nothing.
void StatsController::Initialize(const std::string& playerId) {
    if (m_initialized.load()) return;
    std::weak_ptr<StatsController> weak = weak_from_this();
    // Turns a member function into a timer callback. The controller owns the timers, so a strong
    // reference here would be a cycle that keeps it alive for good. Locking the weak one at each
    // tick keeps the controller alive just for that pass and skips the pass once it is gone.
    auto tick = [weak](void (StatsController::*pass)()) {
        return [weak, pass] {
            if (auto self = weak.lock()) ((*self).*pass)();
        };
    };
    dispatchTimerToDisk_ =
        std::make_unique<RepeatingTimer>(std::chrono::seconds(diskPeriodSeconds_), RepeatingTimer::Runs::OnWorker,
                                         tick(&StatsController::OnTimerEventForSavingToDisk));
    dispatchTimer_ =
        std::make_unique<RepeatingTimer>(std::chrono::seconds(uploadPeriodSeconds_), RepeatingTimer::Runs::OnWorker,
                                         tick(&StatsController::OnTimerEventToDipatchStatsToServer));
    dispatchTimerToDisk_->Start();
    dispatchTimer_->Start();

    ResumeCounterStat();
    m_stats_batch_dispatch_in_progress = false;
    m_stats_batch_flush_disk_in_progress = false;
    m_initialized = true;
    m_enabled = true;
    {
        std::lock_guard lock(columnsMutex_);
        // Drops the values of every column. The device id survives because the constructor kept it
        // in deviceId_.
        columns_ = Columns{};
        columns_.pid = playerId;
        columns_.duid = deviceId_;
    }
    {
        std::lock_guard lock(batchMutex_);
        dictOfCounterQueues_.clear();
        // Rows need a current batch from the start, so key 0 exists before the controller is
        // connected as the sink.
        dictOfCounterQueues_[0] = std::make_shared<CounterQueue>();
        highestKeyofCQ_ = 0;
    }
    // Rows are filled from a separate copy of the columns, which has to follow the reset above.
    UpdateRowColumns();

    std::string url = ConfigValue("TW_Stats", "CurrentServerDetails", "");
    PassOn("UpdatePid", playerId, false, true);
    PassOn("UpdateOs", "", false, true);
    PassOn("SetStatsURL", url, false, true);
    // An address that was set earlier is kept. The configured one fills only an empty setting.
    if (GlobalVariables::STATS_SERVER_URL().empty()) GlobalVariables::SetStatsServerUrl(url);

    // Has to come after the columns were reset, which would erase the id, and before the file
    // handler below is given it.
    SetSessoinId(NewSessionId());
    // What the game frame's LocationFinder gives: the English name of the device's region.
    SetCountry(engine::SystemInfo::regionName());

    http_ = std::make_shared<StatsHttp>();
    httpCounterStatsUtil_ = std::make_shared<HttpCounterStatsUtil>(http_);
    httpOpenStatsUtil_ = std::make_shared<HttpOpenStatsUtil>(http_);
    // The last argument is a callback rather than a text, so the prefix carries the player id and
    // os of the moment it is asked for. It holds the controller weakly and gives an empty string
    // once the controller is gone.
    statsFileHandler_ =
        StatsFileHandler::GetInstance(GetSessoinId(), httpCounterStatsUtil_, httpOpenStatsUtil_, [weak] {
            auto self = weak.lock();
            return self ? self->GetStaticStatsPrefix() : std::string();
        });
}

std::shared_ptr<StatsController> StatsController::GetSharedController(const std::string& playerId,
                                                                      const std::string& deviceId,
                                                                      const std::string& gameId,
                                                                      std::int32_t diskPeriodSeconds,
                                                                      std::int32_t uploadPeriodSeconds) {
    // The arguments matter only when the factory runs. It initializes the controller before
    // connecting it, so a row arriving through the sink finds its columns and batch 0 in place.
    return Instance().getShared([&] {
        auto made =
            std::make_shared<StatsController>(playerId, deviceId, gameId, diskPeriodSeconds, uploadPeriodSeconds);
        made->Initialize(playerId);
        StatsSinkSlot() = made;
        StatsSink::Connect(made);
        return made;
    });
}

std::shared_ptr<StatsController> StatsController::GetInstance() { return Instance().current(); }

void StatsController::clearInstance() { Instance().reset(); }

void StatsController::ReleaseReference() {
    if (dispatchTimerToDisk_) dispatchTimerToDisk_->Stop();
    if (dispatchTimer_) dispatchTimer_->Stop();
    // Resetting the singleton may drop the last other owner, so this reference keeps the object
    // alive until the method returns.
    auto self = shared_from_this();
    Instance().reset();
}

void StatsController::Reset() { Instance().reset(); }

// Hands a job to the engine's workers and returns false when there is no engine, so the caller can
// keep its data. The captured shared pointer keeps the controller alive until the job is done
// with.
bool StatsController::OnWorker(std::function<void(StatsController&)> job) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return false;
    std::shared_ptr<StatsController> self = shared_from_this();
    return engine->SubmitJob([self, job = std::move(job)](bool cancelled) {
        // A cancelled job touches nothing. An immediate row is already in its buffer by then and
        // stays there.
        if (!cancelled) job(*self);
    });
}

// ---- Cleaning ---------------------------------------------------------------------------------

std::string StatsController::CheckAndResizeStatVal(std::optional<std::string_view> value, std::size_t length) {
    if (!value) return {};
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < value->size(); ++end) {
        // In UTF-8 the bytes after the first of a character look like 10xxxxxx, so a byte of any
        // other form starts a character.
        bool continuation = (static_cast<unsigned char>((*value)[end]) & 0xC0) == 0x80;
        // Stops at the first byte of the character that is one too many. With length 2, "aéb"
        // counts a and é, passes over the second byte of é, and breaks at b, so end is 3 and the
        // result is "aé".
        if (!continuation && ++characters > length) break;
    }
    return std::string(value->substr(0, end));
}

// Drops the separators, line breaks and quotes, so "a,b|c" becomes "abc". Going byte by byte is
// fine for UTF-8, because these ASCII values do not occur inside a longer character.
std::string StatsController::SanitizeStatVal(std::optional<std::string_view> value) {
    if (!value) return {};
    std::string clean;
    clean.reserve(value->size());
    for (char c : *value) {
        const auto& invalid = GlobalVariables::INVALID_STATS_CHARS;
        if (std::find(invalid.begin(), invalid.end(), c) == invalid.end()) clean += c;
    }
    return clean;
}

// ---- Recording --------------------------------------------------------------------------------

void StatsController::Count(const std::string& counter, std::int32_t count, const std::string& kingdom,
                            const std::string& phylum, const std::string& classs, const std::string& family,
                            const std::string& genus, bool dispatchImmediately) {
    // Before Initialize has raised this flag a counted row is dropped without a log entry.
    if (!m_enabled.load(std::memory_order_relaxed)) return;
    try {
        auto row = std::make_shared<StatsCounter>(NowSeconds());
        constexpr std::size_t n = GlobalVariables::STATS_COUNTER_COLUMN_LENGTH;
        // Cut first, cleaned second, so a value can end up below the limit: 50 characters with two
        // commas among them leave 48.
        row->counter = SanitizeStatVal(CheckAndResizeStatVal(counter, n));
        row->count = count;
        row->kingdom = SanitizeStatVal(CheckAndResizeStatVal(kingdom, n));
        row->phylum = SanitizeStatVal(CheckAndResizeStatVal(phylum, n));
        row->classs = SanitizeStatVal(CheckAndResizeStatVal(classs, n));
        row->family = SanitizeStatVal(CheckAndResizeStatVal(family, n));
        row->genus = SanitizeStatVal(CheckAndResizeStatVal(genus, n));
        row->immediate = dispatchImmediately;
        if (!dispatchImmediately) {
            AppendCounter(std::move(row));
            return;
        }
        {
            // The sequence number and the row columns belong to batchMutex_, although this row
            // does not enter a batch.
            std::lock_guard lock(batchMutex_);
            FillColumns(*row);
        }
        // The text is fixed here, so a later change of city or session does not alter it. The row
        // object is kept beside it for PendingRows.
        ImmediateRow entry{row, row->serialize()};
        {
            // In the buffer at once, so the row is pending (and spooled at quit) from the moment it
            // is counted, before the worker takes it.
            std::lock_guard lock(immediateMutex_);
            immediate_.push_back(std::move(entry));
        }
        // Without an engine (it is stopping) the row waits for the next spool tick or the quit spool.
        OnWorker([](StatsController& self) { self.PostImmediate({}); });
    } catch (const std::exception& error) {
        TWLogger::error("Stats", std::string("Error while counting a stat: ") + error.what());
        TWLogger::sendCrashException(error);
    }
}

// Rows coming through the sink take the same path as direct calls, with the same cleaning and
// error handling.
void StatsController::AcceptRow(const StatsRow& row) {
    Count(row.counter, row.count, row.kingdom, row.phylum, row.classs, row.family, row.genus, row.dispatchImmediately);
}

// The row is stored as it comes. Being const, it gets no sequence number and no columns here,
// unlike a row that goes through AppendCounter.
void StatsController::AppendToStatsCounterQueue(std::shared_ptr<const StatsBase> row) {
    try {
        std::lock_guard lock(batchMutex_);
        CurrentBatch().Enqueue(std::move(row));
    } catch (const std::exception& error) {
        TWLogger::error("Stats", std::string("Error while appending a stat: ") + error.what());
        TWLogger::sendCrashException(error);
    }
}

void StatsController::AppendCounter(std::shared_ptr<StatsCounter> row) {
    try {
        // The columns and the batch are taken under one lock: a row counted after a batch switch
        // never lands in the batch it finished.
        std::lock_guard lock(batchMutex_);
        FillColumns(*row);
        CurrentBatch().Enqueue(std::move(row));
    } catch (const std::exception& error) {
        TWLogger::error("Stats", std::string("Error while appending a stat: ") + error.what());
        TWLogger::sendCrashException(error);
    }
}

// The caller must hold batchMutex_, for the lookup and for as long as it uses the reference, since
// another pass may switch or erase batches.
CounterQueue& StatsController::CurrentBatch() {
    auto& batch = dictOfCounterQueues_[highestKeyofCQ_];
    if (!batch) batch = std::make_shared<CounterQueue>();
    return *batch;
}

// The caller must hold batchMutex_. The sequence number runs across batches and immediate rows
// alike, which lets PendingRows put them back in counting order.
void StatsController::FillColumns(StatsCounter& row) {
    row.sequence = nextSequence_++;
    row.clientversion = rowColumns_.clientversion;
    row.sessionid = rowColumns_.sessionid;
    row.country = rowColumns_.country;
    row.city = rowColumns_.city;
    row.isp = rowColumns_.isp;
}

// "a" and "b" give "a|b". There is no leading bar, unlike in a batch's text, so callers add one.
std::string StatsController::JoinTexts(const std::vector<ImmediateRow>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += '|';
        text += rows[i].text;
    }
    return text;
}

void StatsController::tryFlushingImmediateCounterStatsToServer(const std::string& data) {
    // A text from outside the buffer (tests, tools): one entry holding it.
    PostImmediate({ImmediateRow{nullptr, data}});
}

void StatsController::PostImmediate(std::vector<ImmediateRow> rows) {
    {
        std::lock_guard lock(immediateMutex_);
        // The rows join the buffer before the claim below. When another post is running, the early
        // return then leaves them waiting instead of losing them.
        immediate_.insert(immediate_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    bool expected = false;
    // One flag covers immediate, open and batch posts, so a single post runs at a time.
    if (!m_stats_batch_dispatch_in_progress.compare_exchange_strong(expected, true)) return;
    std::vector<ImmediateRow> data;
    {
        // The whole buffer, with any rows that arrived meanwhile: a row added while this post was
        // being claimed must not be dropped by emptying the buffer.
        std::lock_guard lock(immediateMutex_);
        data = std::exchange(immediate_, {});
        // A copy stays visible to PendingRows while the post is under way, as the rows have
        // already left the buffer.
        immediateInFlight_ = data;
    }
    if (!data.empty()) {
        // For a prefix "p,os" and rows "a" and "b" this hands over "p,os|a|b". The post then adds
        // the heartbeat row.
        bool sent = httpCounterStatsUtil_->HttpPostCounterStatsAsync(GetStaticStatsPrefix() + "|" + JoinTexts(data),
                                                                     GlobalVariables::STATS_SERVER_URL());
        std::lock_guard lock(immediateMutex_);
        // Put back at the front, ahead of rows counted during the post, so the oldest go first
        // next time. Clearing the in-flight copy under the same lock means that PendingRows does
        // not list a row twice.
        if (!sent) immediate_.insert(immediate_.begin(), data.begin(), data.end());
        immediateInFlight_.clear();
    }
    m_stats_batch_dispatch_in_progress = false;
}

// Builds device id and os, a bar, then model, os, os version, language, locale, client version,
// network state, carrier, event, duration and session id, separated by commas. The event must
// already be cleaned, since a comma in it would shift the fields after it.
std::string StatsController::OpenText(const std::string& event, std::int32_t duration) const {
    std::lock_guard lock(columnsMutex_);
    const Columns& c = columns_;
    std::string text = c.duid + "," + c.os + "|";
    for (const std::string* field : {&c.model, &c.os}) text += *field + ",";
    text += c.osVersion.value_or("") + ",";
    for (const std::string* field : {&c.language, &c.locale, &c.clientVersion, &c.networkState, &c.carrirer})
        text += *field + ",";
    text += event + "," + std::to_string(duration) + "," + c.sessionId;
    return text;
}

void StatsController::Open(const std::string& eventName, std::int32_t duration, std::int32_t /*shortDuration*/,
                           std::int32_t /*sample*/) {
    // Records still waiting travel with the new one, which goes last, so the order of events is
    // kept.
    std::vector<OpenStatRecord> records = RetriveAndDequeueAllOpenStatsQueue();
    records.push_back(OpenStatRecord{OpenText(SanitizeStatVal(eventName), duration)});
    std::string url = GlobalVariables::STATS_SERVER_URL();
    // The job gets a copy of the records, because the originals are needed below if it cannot be
    // queued.
    bool queued = OnWorker([url, records](StatsController& self) { self.tryFlushingOpenStatsToServer(url, records); });
    if (!queued) {
        std::lock_guard lock(openMutex_);
        for (auto& record : records) openQueue_.push_back(std::move(record.o));
    }
}

std::vector<OpenStatRecord> StatsController::RetriveAndDequeueAllOpenStatsQueue() {
    std::vector<std::string> texts;
    {
        std::lock_guard lock(openMutex_);
        // Emptied in one locked step. The wrapping into records happens after the lock is
        // released.
        texts = std::exchange(openQueue_, {});
    }
    std::vector<OpenStatRecord> records;
    records.reserve(texts.size());
    for (auto& text : texts) records.push_back(OpenStatRecord{std::move(text)});
    return records;
}

void StatsController::tryFlushingOpenStatsToServer(const std::string& url, std::vector<OpenStatRecord> records) {
    bool expected = false;
    // Another post holds the flag. The records go back to the queue instead of making this worker
    // wait.
    if (!m_stats_batch_dispatch_in_progress.compare_exchange_strong(expected, true)) {
        std::lock_guard lock(openMutex_);
        for (auto& record : records) openQueue_.push_back(std::move(record.o));
        return;
    }
    auto unsent = httpOpenStatsUtil_->HttpPostOpenStats(url, records, "");
    // Null means success or nothing to send. Otherwise the returned texts go back to the end of
    // the queue, behind records that arrived during the post.
    if (unsent) {
        std::lock_guard lock(openMutex_);
        for (auto& text : *unsent) openQueue_.push_back(std::move(text));
    }
    m_stats_batch_dispatch_in_progress = false;
}

// ---- Batches ----------------------------------------------------------------------------------

void StatsController::AddNewQueueToListOfCounterQueues() {
    // Raising the current key is what finishes a batch: from then on CurrentBatch picks the new
    // one, and the passes may serialize the old one.
    std::lock_guard lock(batchMutex_);
    std::int32_t key = highestKeyofCQ_ + 1;
    if (dictOfCounterQueues_.count(key) != 0) {
        std::string text = "Unable to add a new stats queue: key " + std::to_string(key) + " is taken";
        TWLogger::error("Stats", text);
        TWLogger::sendCrashLogs(text);
        // The last key of the ordered map is the largest, so the one after it is free. With keys
        // 0, 1 and 2 and a recorded highest of 1, key 2 is taken and the new batch gets 3.
        highestKeyofCQ_ = dictOfCounterQueues_.rbegin()->first;
        key = highestKeyofCQ_ + 1;
    }
    dictOfCounterQueues_[key] = std::make_shared<CounterQueue>();
    highestKeyofCQ_ = key;
}

std::string StatsController::SerializeQueue(CounterQueue& queue) { return queue.serializeData(); }

// Puts a bar before each row and one at the end: "a" and "b" give "|a|b|", and an empty list gives
// "|".
std::string StatsController::SerializeCounterList(const std::vector<std::shared_ptr<const StatsBase>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        text += '|';
        row->serializeTo(text);
    }
    return text + "|";
}

std::vector<std::shared_ptr<const StatsBase>> StatsController::RetriveAndDequeAllQueueEntries(CounterQueue& queue) {
    return queue.DequeueAll();
}

// The text that opens a counter post. Both values are read under one lock, so they belong
// together.
std::string StatsController::GetStaticStatsPrefix() const {
    std::lock_guard lock(columnsMutex_);
    return columns_.pid + "," + columns_.os;
}

// The current key and the map are copied under one lock, so they describe the same moment. The
// shared pointers keep a batch usable for the pass even if another one erases it from the map.
std::pair<std::vector<std::pair<std::int32_t, std::shared_ptr<CounterQueue>>>, std::int32_t>
StatsController::SnapshotBatches() const {
    std::lock_guard lock(batchMutex_);
    return {{dictOfCounterQueues_.begin(), dictOfCounterQueues_.end()}, highestKeyofCQ_};
}

std::vector<std::int32_t> StatsController::SnapshotKeys() const {
    std::lock_guard lock(batchMutex_);
    std::vector<std::int32_t> keys;
    keys.reserve(dictOfCounterQueues_.size());
    for (const auto& entry : dictOfCounterQueues_) keys.push_back(entry.first);
    return keys;
}

// ---- Passes -----------------------------------------------------------------------------------

bool StatsController::PauseAllowsPass() {
    // The question also ends a pause that has run out. With a resume time of 1060, a pass at 1059
    // is refused, while one at 1060 goes ahead and clears the pause.
    std::lock_guard lock(columnsMutex_);
    if (isCounterStatPaused_ && NowSeconds() < counterResumeTimestamp_) return false;
    isCounterStatPaused_ = false;
    counterResumeTimestamp_ = -1;
    return true;
}

void StatsController::ReportMissingPid() {
    // Stays quiet until more than two heartbeat rows of one kind were made, so a missing id early
    // in a session is not reported.
    if (HeartBeatStat::heartBeatCounterSeqNo() > 2 || HeartBeatStat::heartBeatOpenSeqNo() > 2) {
        TWLogger::error("Stats", "Not Flushing stats. Pid not present.");
        TWLogger::sendCrashLogs("Not Flushing stats. Pid not present.");
    }
}

void StatsController::TrySaveQueuesToDisk(const std::optional<std::string>& pid) {
    bool expected = false;
    // A single spool pass at a time. This flag is separate from the dispatch flag, so files can be
    // written while a post is waiting for its reply.
    if (!m_stats_batch_flush_disk_in_progress.compare_exchange_strong(expected, true)) return;
    // Lowers the flag on every way out, exceptions included. It is created after the claim
    // succeeded, so a pass that was turned away does not clear the flag of the one running.
    struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag = false; }
    } clear{m_stats_batch_flush_disk_in_progress};
    if (!PauseAllowsPass()) return;
    if (GetPid().empty()) {
        ReportMissingPid();
        return;
    }
    // One look at the map: the pass must not keep taking the lock every Count takes.
    auto [batches, current] = SnapshotBatches();
    for (auto& [key, batch] : batches) {
        // The current batch still takes rows. Serializing it would fix its text for good, and rows
        // added afterwards would be missing from it.
        if (key == current || !batch) continue;
        // Spares the serialization of batches that are already done. BeginWrite repeats the check
        // under the batch's lock, since the state may change in between.
        if (batch->isUploadedToServer() || batch->isAddedToFile()) continue;
        try {
            const std::string& text = batch->serializeData();
            if (!batch->BeginWrite()) continue;
            std::optional<std::string> path;
            try {
                path = trySaveToDiskWithParticularListIndex(text, pid, key);
            } catch (...) {
                // Gives the claim back before passing the error on. Without this the batch would
                // count as being written forever and no later pass could spool it.
                batch->EndWrite(std::nullopt);
                throw;
            }
            // True means the upload finished during the write. MarkUploaded had no path to return
            // at that time, so the file is deleted here.
            if (batch->EndWrite(path) && path) Utility::DeleteFile(*path);
        } catch (const std::exception& error) {
            // Caught inside the loop, so one failing batch does not keep the others from being
            // written.
            TWLogger::error("Stats", std::string("Error while saving to file") + error.what());
        }
    }
}

std::optional<std::string> StatsController::trySaveToDiskWithParticularListIndex(
    const std::string& serializedCounterStats, const std::optional<std::string>& pid, std::int32_t listIndex) {
    // Null counts as a failed write, so the batch stays unspooled and is tried again at the next
    // pass.
    if (!statsFileHandler_) return std::nullopt;
    return statsFileHandler_->FlushCounterStatsToDisk(serializedCounterStats, pid.value_or(""), listIndex);
}

void StatsController::TryFlushToServer(const std::optional<std::string>& pid) {
    if (!PauseAllowsPass()) return;
    if (pid.has_value() || GetPid().empty()) {
        ReportMissingPid();
        return;
    }
    auto [batches, current] = SnapshotBatches();
    bool expected = false;
    if (!m_stats_batch_dispatch_in_progress.compare_exchange_strong(expected, true)) return;
    std::string text;
    std::vector<std::pair<std::int32_t, std::shared_ptr<CounterQueue>>> sent;
    for (auto& [key, batch] : batches) {
        // With current key 12 the group 10 to 14 is held back and keys up to 9 are sent. This also
        // leaves out the current batch, whose text must not be fixed while it takes rows.
        if (!batch || key / kBatchesPerFile == current / kBatchesPerFile) continue;
        if (batch->isUploadedToServer()) continue;
        // Batches already in a spool file are included: they are sent from memory and their files
        // are deleted after the upload.
        text += batch->serializeData();
        // Remembers what went into the text, so that exactly these batches are erased afterwards,
        // whatever was added to the map meanwhile.
        sent.emplace_back(key, batch);
    }
    if (text.empty()) {
        // Finished batches without rows have nothing to send; kept, they would pile up for as long
        // as the app runs idle.
        std::lock_guard lock(batchMutex_);
        for (const auto& [key, batch] : sent) dictOfCounterQueues_.erase(key);
    } else if (httpCounterStatsUtil_->HttpPostCounterStatsAsync(GetStaticStatsPrefix() + text,
                                                                GlobalVariables::STATS_SERVER_URL())) {
        // Reached only after a successful post. After a failure nothing is marked or erased, and
        // the next tick sends the same batches again.
        for (const auto& [key, batch] : sent) {
            // Marked before it is erased, because a spool pass may hold this batch in its snapshot
            // and learns of the upload from the mark alone.
            if (auto path = batch->MarkUploaded()) Utility::DeleteFile(*path);
            // Taken for each batch after its file is deleted, so counting does not wait for the
            // file system.
            std::lock_guard lock(batchMutex_);
            dictOfCounterQueues_.erase(key);
        }
    }
    m_stats_batch_dispatch_in_progress = false;
}

void StatsController::OnTimerEventForSavingToDisk() {
    // Comes first, so the rows counted up to now are in a finished batch that the spool pass below
    // may write.
    AddNewQueueToListOfCounterQueues();
    TrySaveQueuesToDisk(std::nullopt);
    std::vector<OpenStatRecord> records = RetriveAndDequeueAllOpenStatsQueue();
    // Posts on this timer's worker, so the steps after it wait for the server's reply.
    if (!records.empty()) tryFlushingOpenStatsToServer(GlobalVariables::STATS_SERVER_URL(), std::move(records));
    // A record the post put back has had its second attempt: dropped.
    RetriveAndDequeueAllOpenStatsQueue();
    std::vector<ImmediateRow> waiting;
    {
        std::lock_guard lock(immediateMutex_);
        waiting = std::exchange(immediate_, {});
    }
    // PostImmediate puts the rows into the buffer again before it tries to claim the post, so a
    // busy flag does not lose them.
    if (!waiting.empty()) PostImmediate(std::move(waiting));
}

void StatsController::OnTimerEventToDipatchStatsToServer() {
    // An early look that saves the snapshot when a post is running. The claim itself is made
    // inside TryFlushToServer.
    if (!m_stats_batch_dispatch_in_progress.load()) TryFlushToServer(std::nullopt);
}

void StatsController::SaveDiskQueueAndOpenStatsToDisk() {
    try {
        TrySaveQueuesToDisk(std::nullopt);
        std::string text;
        // The records leave the queue here and are joined with nothing between them, the same way
        // the open post joins them.
        for (const auto& record : RetriveAndDequeueAllOpenStatsQueue()) text += record.o;
        if (!text.empty() && statsFileHandler_) statsFileHandler_->FlushOpenStatsToDisk(text);
    } catch (const std::exception& error) {
        std::string message = std::string("Error processed while saving to disk") + error.what();
        TWLogger::error("Stats", message);
        TWLogger::sendCrashLogs(message);
    }
}

// Brings the rows that are still in memory into finished batches and then runs one spool pass over
// them. Immediate rows get a batch of their own, since the pass writes batches and knows nothing
// of the immediate buffer.
void StatsController::SpoolPendingForNextStart() {
    // Finishes the current batch, which the spool pass would otherwise skip.
    AddNewQueueToListOfCounterQueues();
    std::vector<ImmediateRow> waiting;
    {
        std::lock_guard lock(immediateMutex_);
        waiting = std::exchange(immediate_, {});
    }
    if (!waiting.empty()) {
        std::vector<std::shared_ptr<const StatsBase>> rows;
        // An entry that came in as bare text has no row object. Its content is still in the joined
        // text below.
        for (const auto& entry : waiting)
            if (entry.row) rows.push_back(entry.row);
        // The bar in front gives the text the form of serializeData, where a bar comes before each
        // row.
        auto batch = std::make_shared<CounterQueue>(std::move(rows), "|" + JoinTexts(waiting));
        std::lock_guard lock(batchMutex_);
        // Two keys are used. With 4 as the highest, the immediate rows go to 5 and an empty batch
        // at 6 becomes current, so that the pass does not skip 5 as the current one.
        std::int32_t key = highestKeyofCQ_ + 1;
        dictOfCounterQueues_[key] = std::move(batch);
        dictOfCounterQueues_[key + 1] = std::make_shared<CounterQueue>();
        highestKeyofCQ_ = key + 1;
    }
    // A spool pass of a tick still running holds the flag; it only writes files, so it ends soon.
    for (int i = 0; i < 2000 && m_stats_batch_flush_disk_in_progress.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SaveDiskQueueAndOpenStatsToDisk();
}

// ---- Deferral, hooks, timers ------------------------------------------------------------------

void StatsController::PauseCounterStat(std::int64_t seconds) {
    std::lock_guard lock(columnsMutex_);
    if (!isCounterStatPaused_) {
        isCounterStatPaused_ = true;
        counterResumeTimestamp_ = NowSeconds() + seconds;
    } else {
        // A second call extends the resume time and does not start from now: 60 seconds asked for
        // at 1000 give 1060, and another 30 give 1090 whenever they are asked for.
        counterResumeTimestamp_ += seconds;
    }
}

void StatsController::ResumeCounterStat() {
    std::lock_guard lock(columnsMutex_);
    isCounterStatPaused_ = false;
    // Only a filler value. The flag alone decides whether the time is looked at.
    counterResumeTimestamp_ = -1;
}

bool StatsController::IsCounterStatPaused() const {
    std::lock_guard lock(columnsMutex_);
    // Reports the flag, not the clock: it stays true after the time has run out until the next
    // pass clears it in PauseAllowsPass.
    return isCounterStatPaused_;
}

void StatsController::OnAppKillOrBackgroundCallback() {
    // The action is copied out first and runs without columnsMutex_, so it may call the getters
    // and setters that take this lock.
    if (auto action = DoOnDestroy()) action();
}

std::function<void()> StatsController::DoOnDestroy() const {
    std::lock_guard lock(columnsMutex_);
    return doOnDestroy_;
}

void StatsController::SetDoOnDestroy(std::function<void()> action) {
    std::lock_guard lock(columnsMutex_);
    doOnDestroy_ = std::move(action);
}

// Stops or restarts just the two ticks. Rows can still be counted meanwhile, and they gather in
// the current batch.
void StatsController::EnableStatsTimers(bool foreground) {
    for (auto* timer : {dispatchTimerToDisk_.get(), dispatchTimer_.get()}) {
        // The timers do not exist until Initialize has made them.
        if (!timer) continue;
        if (foreground)
            timer->Start();
        else
            timer->Stop();
    }
}

bool StatsController::statsTimersEnabled() const {
    // True only when both exist and run.
    return dispatchTimerToDisk_ && dispatchTimer_ && dispatchTimerToDisk_->running() && dispatchTimer_->running();
}

// ---- Columns ----------------------------------------------------------------------------------

void StatsController::PassOn(const char* method, const std::string& value, bool uploader, bool backgroundThread) {
    try {
        if (uploader) BackgroundStatsUploader::updateJarVariables(method, value);
        if (backgroundThread) AndroidBackgroundThread::updateJarVariablesWithContext(method, value);
    } catch (const std::exception& error) {
        std::string text = std::string("Unable to update stats ") + method + ": " + error.what();
        TWLogger::error("Stats", text);
        TWLogger::sendCrashLogs(text);
    }
}

// Prepares the five columns that rows share once per change, instead of cleaning them for each
// row. The result lives under batchMutex_, so FillColumns needs no second lock. Setters of these
// columns must call this after storing, because it reads columns_.
void StatsController::UpdateRowColumns() {
    RowColumns values;
    {
        std::lock_guard lock(columnsMutex_);
        constexpr std::size_t n = GlobalVariables::STATS_COUNTER_COLUMN_LENGTH;
        values.clientversion = SanitizeStatVal(CheckAndResizeStatVal(columns_.clientVersion, n));
        values.sessionid = SanitizeStatVal(CheckAndResizeStatVal(columns_.sessionId, n));
        // Country, city and isp are cleaned but not cut to the column length, unlike the two
        // above.
        values.country = SanitizeStatVal(columns_.country);
        values.city = SanitizeStatVal(columns_.city);
        values.isp = SanitizeStatVal(columns_.isp);
    }
    // Taken after columnsMutex_ is released. The two locks are not nested here, and keeping it so
    // rules out a deadlock between them.
    std::lock_guard lock(batchMutex_);
    rowColumns_ = std::move(values);
}

namespace {
// Stores value into the column under the lock.
template <class Field>
void Store(std::mutex& mutex, Field& field, std::string value) {
    std::lock_guard lock(mutex);
    field = std::move(value);
}
}  // namespace

void StatsController::setPid(const std::string& pid) {
    TryFlushToServer(GetPid());
    Store(columnsMutex_, columns_.pid, pid);
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey("pid", pid);
    PassOn("UpdatePid", pid, true, true);
}

void StatsController::SetOs(const std::string& value) {
    // The value goes into the prefix and into the open text, where a comma or bar would shift the
    // fields.
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.os, clean);
    PassOn("UpdateOs", clean, true, true);
}

void StatsController::SetSessoinId(const std::string& value) {
    // Stored as given. Rows get a cleaned and shortened copy through UpdateRowColumns, while
    // heartbeat rows and open records use this stored value.
    Store(columnsMutex_, columns_.sessionId, value);
    UpdateRowColumns();
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey("sessionId", value);
    PassOn("UpdateSessionId", value, true, true);
}

void StatsController::SetClientVersion(const std::string& value) {
    // As with the session id, the stored value stays as given and only the copy for rows is
    // cleaned and cut.
    Store(columnsMutex_, columns_.clientVersion, value);
    UpdateRowColumns();
    PassOn("UpdateClientVersion", value, true, true);
}

void StatsController::SetOsVersion(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    {
        std::lock_guard lock(columnsMutex_);
        columns_.osVersion = clean;
    }
    PassOn("UpdateOsVersion", clean, true, false);
}

// Model, like carrier, locale and language, appears in the open text but not in the shared row
// columns, so no UpdateRowColumns is needed.
void StatsController::SetModel(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.model, clean);
    PassOn("UpdateModel", clean, true, false);
}

void StatsController::SetCarrier(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.carrirer, clean);
    PassOn("UpdateCarrier", clean, true, false);
}

void StatsController::SetLocale(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.locale, clean);
    PassOn("UpdateLocale", clean, true, false);
}

void StatsController::SetLanguage(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.language, clean);
    PassOn("UpdateLanguage", clean, true, false);
}

void StatsController::SetCity(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.city, clean);
    // Has to follow the store. Rows counted before this point keep the old city, since their
    // columns were filled when they were counted.
    UpdateRowColumns();
    PassOn("UpdateCity", clean, true, true);
}

void StatsController::SetIsp(const std::string& value) {
    std::string clean = SanitizeStatVal(value);
    Store(columnsMutex_, columns_.isp, clean);
    UpdateRowColumns();
    PassOn("UpdateIsp", clean, true, true);
}

void StatsController::SetNetworkState(const std::string& value) {
    Store(columnsMutex_, columns_.networkState, value);
    PassOn("UpdateNetworkState", value, true, false);
}

void StatsController::setDuid(const std::string& value) {
    Store(columnsMutex_, columns_.duid, value);
    PassOn("UpdateDuid", value, true, false);
}

// The value stays inside the controller: unlike the other setters, this one passes nothing on to
// the uploader or the background thread.
void StatsController::SetCountry(const std::string& value) {
    Store(columnsMutex_, columns_.country, value);
    UpdateRowColumns();
}

void StatsController::SetServerUrl(const std::string& value) {
    // Counter posts read the address when they go out, so they follow the change at once. A record
    // queued by Open goes to the address that was read when Open was called.
    GlobalVariables::SetStatsServerUrl(value);
    PassOn("UpdateServerUrl", value, true, false);
    PassOn("SetStatsURL", value, false, true);
}

// Defines getters that copy a column under the lock, so the caller's string is unaffected by later
// setters.
#define BRINZEL_STATS_GETTER(name, field)       \
    std::string StatsController::name() const { \
        std::lock_guard lock(columnsMutex_);    \
        return columns_.field;                  \
    }
BRINZEL_STATS_GETTER(GetPid, pid)
BRINZEL_STATS_GETTER(GetOs, os)
BRINZEL_STATS_GETTER(GetSessoinId, sessionId)
BRINZEL_STATS_GETTER(GetClientVersion, clientVersion)
BRINZEL_STATS_GETTER(GetModel, model)
BRINZEL_STATS_GETTER(GetCarrier, carrirer)
BRINZEL_STATS_GETTER(GetLocale, locale)
BRINZEL_STATS_GETTER(GetLanguage, language)
BRINZEL_STATS_GETTER(GetCity, city)
BRINZEL_STATS_GETTER(GetIsp, isp)
BRINZEL_STATS_GETTER(GetNetworkState, networkState)
BRINZEL_STATS_GETTER(GetDuid, duid)
BRINZEL_STATS_GETTER(GetCountry, country)
#undef BRINZEL_STATS_GETTER

std::string StatsController::GetOsVersion() const {
    // Written out because this column is optional. An os version that was not set reads as an
    // empty string.
    std::lock_guard lock(columnsMutex_);
    return columns_.osVersion.value_or("");
}

// ---- Reading the state ------------------------------------------------------------------------

std::vector<StatsRow> StatsController::PendingRows() const {
    // Owns the rows until the method returns. The plain pointers collected further down point into
    // these objects, which an upload may drop from their batches meanwhile.
    std::vector<std::shared_ptr<const StatsBase>> rows;
    {
        std::lock_guard lock(batchMutex_);
        for (const auto& [key, batch] : dictOfCounterQueues_) {
            if (!batch || batch->isUploadedToServer()) continue;
            // Takes the batch's own lock while batchMutex_ is held, as AppendCounter does. Code
            // holding a batch's lock must therefore not ask for batchMutex_.
            auto batchRows = batch->Rows();
            rows.insert(rows.end(), batchRows.begin(), batchRows.end());
        }
    }
    {
        std::lock_guard lock(immediateMutex_);
        // Rows being posted right now are listed too, since they are not delivered until the
        // server has answered.
        for (const auto* list : {&immediateInFlight_, &immediate_})
            for (const auto& entry : *list)
                if (entry.row) rows.push_back(entry.row);
    }
    // Rows of another type than StatsCounter are left out by the cast, as they lack the fields
    // read below.
    std::vector<const StatsCounter*> counters;
    for (const auto& row : rows)
        if (auto* counter = dynamic_cast<const StatsCounter*>(row.get())) counters.push_back(counter);
    // Puts rows from batches and from the immediate buffer back into counting order. Rows with
    // equal numbers stay in the order they were gathered.
    std::stable_sort(counters.begin(), counters.end(),
                     [](const StatsCounter* a, const StatsCounter* b) { return a->sequence < b->sequence; });
    std::vector<StatsRow> out;
    out.reserve(counters.size());
    for (const auto* c : counters)
        out.push_back(StatsRow{c->counter, c->count, c->kingdom, c->phylum, c->classs, c->family, c->genus,
                               c->immediate, c->country});
    return out;
}

std::vector<std::string> StatsController::OpenQueue() const {
    std::lock_guard lock(openMutex_);
    return openQueue_;
}

std::string StatsController::ImmediateBuffer() const {
    std::lock_guard lock(immediateMutex_);
    // Shows what waits in the buffer. Rows in a running post are not part of it.
    return JoinTexts(immediate_);
}

std::vector<std::int32_t> StatsController::BatchKeys() const { return SnapshotKeys(); }

std::int32_t StatsController::highestKeyofCQ() const {
    std::lock_guard lock(batchMutex_);
    return highestKeyofCQ_;
}

std::shared_ptr<CounterQueue> StatsController::Batch(std::int32_t key) const {
    std::lock_guard lock(batchMutex_);
    auto found = dictOfCounterQueues_.find(key);
    // The returned pointer keeps the batch usable after an upload erases it from the map. An
    // unknown key gives null.
    return found == dictOfCounterQueues_.end() ? nullptr : found->second;
}

// Registers two callbacks, one that starts the shared controller and one that looks up the present
// one. No controller is created by the registration itself.
void RegisterStatsWithSdk() {
    StatsServiceSlot::Register(
        [](const StatsStart& start) -> std::shared_ptr<StatsService> {
            return StatsController::GetSharedController(start.playerId, start.deviceId, start.gameId,
                                                        start.diskPeriodSeconds, start.uploadPeriodSeconds);
        },
        []() -> std::shared_ptr<StatsService> { return StatsController::GetInstance(); });
}

}  // namespace TW
