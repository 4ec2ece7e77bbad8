// The statistics controller: the one object that takes statistics rows from every part of the SDK
// and the game and gets them to the statistics server. Rows enter numbered batches (the current
// one receives them); every spool tick (15 s) closes the current batch, appends the finished ones
// to spool files (services/StatsFileHandler.h) and posts waiting app-open records and immediate
// rows; every upload tick (60 s) posts the finished groups of five batches in one counter post and
// deletes their file. Rows asked for at once are posted on a worker, app-open records as soon as
// they are made. Both timers run on the engine clock (sdk/RepeatingTimer.h) and their work on the
// engine's workers. At quit the rows still in memory are spooled, so the next start uploads them.
// It is the SDK core's statistics sink and service (sdk/StatsSink.h, sdk/StatsService.h): the
// shared controller connects itself as the sink when it is made, so the rows the SDK sent before
// then reach it first, and RegisterStatsWithSdk lets the SDK root make and find it.
// Depends on sdk/StatsService.h, sdk/BackgroundStatsUploader.h, sdk/RepeatingTimer.h,
// sdk/TWLogger.h, sdk/ConfigFile.h, platform/Singleton.h and the engine.
//
// Thread safety: every member may be called from any thread. One lock covers the batch map and the
// current key, one the immediate buffer, one the columns; the in-progress flags are atomics set by
// compare-exchange. No lock is held across a file write or a post.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/StatsService.h"
#include "services/CounterQueue.h"
#include "services/HttpCounterStatsUtil.h"

namespace TW {

class RepeatingTimer;
class StatsFileHandler;

class StatsController final : public StatsService, public std::enable_shared_from_this<StatsController> {
  public:
    // The controller, made and initialised on the first call with these values; later calls return
    // it unchanged. Periods are in seconds: the upload period at least 30, the spool period at
    // least 3.
    static std::shared_ptr<StatsController> GetSharedController(const std::string& playerId,
                                                                const std::string& deviceId, const std::string& gameId,
                                                                std::int32_t diskPeriodSeconds,
                                                                std::int32_t uploadPeriodSeconds);
    // Null until GetSharedController made the controller.
    static std::shared_ptr<StatsController> GetInstance();
    // Forgets the instance. ReleaseReference also stops both timers for good.
    static void clearInstance();
    void ReleaseReference();
    // Drops the controller and the statistics statics, as in a fresh process (tests).
    static void Reset();

    bool IsInitialized() const { return m_initialized.load(); }
    bool IsStatsCapturingEnabled() const { return m_enabled.load(); }
    void EnableStatsCapturing() { m_enabled = true; }
    void DisableStatsCapturing() { m_enabled = false; }

    // ---- Recording ----
    // One counter row; returns at once. Counter, kingdom, phylum, classs, family and genus are cut
    // to 50 characters and then cleaned of the separators; rows asked for at once are posted on a
    // worker, the others join the current batch. Nothing while capture is disabled.
    void Count(const std::string& counter, std::int32_t count, const std::string& kingdom, const std::string& phylum,
               const std::string& classs, const std::string& family, const std::string& genus,
               bool dispatchImmediately) override;
    // One app-open record, posted on a worker together with the records still waiting (also while
    // capture is disabled). The last two arguments are not used.
    void Open(const std::string& eventName, std::int32_t duration, std::int32_t shortDuration,
              std::int32_t sample) override;

    // ---- Columns ----
    // Each stores the value (cleaned where the column is: os, os version, model, carrier, locale,
    // language, city, isp) and passes it on to the device plugins by method name.
    void setPid(const std::string& pid) override;
    void SetOs(const std::string& value) override;
    void SetSessoinId(const std::string& value);
    void SetClientVersion(const std::string& value) override;
    void SetOsVersion(const std::string& value) override;
    void SetModel(const std::string& value) override;
    void SetCarrier(const std::string& value);
    void SetLocale(const std::string& value);
    void SetLanguage(const std::string& value);
    void SetCity(const std::string& value);
    void SetIsp(const std::string& value);
    void SetNetworkState(const std::string& value);
    void setDuid(const std::string& value);
    void SetCountry(const std::string& value);
    void SetServerUrl(const std::string& value);

    std::string GetPid() const override;
    std::string GetOs() const;
    std::string GetSessoinId() const;
    std::string GetClientVersion() const;
    std::string GetOsVersion() const;
    std::string GetModel() const;
    std::string GetCarrier() const;
    std::string GetLocale() const;
    std::string GetLanguage() const;
    std::string GetCity() const;
    std::string GetIsp() const;
    std::string GetNetworkState() const;
    std::string GetDuid() const;
    std::string GetCountry() const;

    // The SDK's names for the same columns.
    std::string sessionId() const override { return GetSessoinId(); }
    std::string country() const override { return GetCountry(); }
    void setCountry(const std::string& country) override { SetCountry(country); }
    std::string clientVersion() const { return GetClientVersion(); }
    std::string osVersion() const { return GetOsVersion(); }
    std::string model() const { return GetModel(); }
    std::string os() const { return GetOs(); }

    // ---- Deferral and hooks ----
    void PauseCounterStat(std::int64_t seconds);
    void ResumeCounterStat();
    bool IsCounterStatPaused() const;
    void SetOnDestroyCallback(std::function<void()> action) { SetDoOnDestroy(std::move(action)); }
    void OnAppKillOrBackgroundCallback();
    std::function<void()> DoOnDestroy() const override;
    void SetDoOnDestroy(std::function<void()> action) override;
    void Set_m_stats_batch_dispatch_in_progress(bool value) { m_stats_batch_dispatch_in_progress = value; }

    // ---- Timers and their passes ----
    void EnableStatsTimers(bool foreground) override;
    bool statsTimersEnabled() const override;
    // The spool tick: batch switch, spool pass, post of the waiting app-open records, the records
    // still waiting then dropped, post of the immediate buffer.
    void OnTimerEventForSavingToDisk();
    // The upload tick: the upload pass unless a post is under way.
    void OnTimerEventToDipatchStatsToServer();
    // Writes every finished batch not yet in a file. A running pass makes it return at once.
    void TrySaveQueuesToDisk(const std::optional<std::string>& pid);
    // Posts every finished group of batches (only with no argument and a pid) and removes them.
    void TryFlushToServer(const std::optional<std::string>& pid);
    // The spool pass, then the waiting app-open records appended to the open file.
    void SaveDiskQueueAndOpenStatsToDisk();
    // What the quit hook runs once the timers stop: the current batch and the immediate buffer
    // become finished batches and are spooled with the waiting app-open records, for the next start.
    void SpoolPendingForNextStart() override;
    std::optional<std::string> trySaveToDiskWithParticularListIndex(const std::string& serializedCounterStats,
                                                                    const std::optional<std::string>& pid,
                                                                    std::int32_t listIndex);
    void tryFlushingImmediateCounterStatsToServer(const std::string& data);
    void tryFlushingOpenStatsToServer(const std::string& url, std::vector<OpenStatRecord> records);

    // ---- Batches ----
    void AppendToStatsCounterQueue(std::shared_ptr<const StatsBase> row);
    // A new empty batch becomes current (a taken key is repaired: the new batch goes one above the
    // largest key).
    void AddNewQueueToListOfCounterQueues();
    static std::string SerializeQueue(CounterQueue& queue);
    static std::string SerializeCounterList(const std::vector<std::shared_ptr<const StatsBase>>& rows);
    static std::vector<std::shared_ptr<const StatsBase>> RetriveAndDequeAllQueueEntries(CounterQueue& queue);
    std::vector<OpenStatRecord> RetriveAndDequeueAllOpenStatsQueue();
    std::string GetStaticStatsPrefix() const;
    // Null becomes empty; longer texts keep their first length characters.
    static std::string CheckAndResizeStatVal(std::optional<std::string_view> value, std::size_t length);
    // Without newline, carriage return, '|', ',' and '"'.
    static std::string SanitizeStatVal(std::optional<std::string_view> value);

    // ---- Reading the state (tests, debug tools) ----
    // Rows counted and not yet sent: those in batches and those waiting to be posted at once, in
    // the order they were counted, as the SDK's row records (values as stored, cleaned and cut).
    std::vector<StatsRow> PendingRows() const;
    // The "o" texts waiting in the open queue, oldest first.
    std::vector<std::string> OpenQueue() const;
    // The immediate rows waiting, joined by "|".
    std::string ImmediateBuffer() const;
    std::vector<std::int32_t> BatchKeys() const;
    std::int32_t highestKeyofCQ() const;
    std::shared_ptr<CounterQueue> Batch(std::int32_t key) const;
    bool DispatchInProgress() const { return m_stats_batch_dispatch_in_progress.load(); }

    const std::string& gameId() const { return gameId_; }
    const std::string& deviceId() const { return deviceId_; }
    std::int32_t diskPeriodSeconds() const { return diskPeriodSeconds_; }
    std::int32_t uploadPeriodSeconds() const { return uploadPeriodSeconds_; }

    // The SDK core's sink: rows as Count(row...), the session id and player id.
    void AcceptRow(const StatsRow& row) override;
    std::string CurrentSessionId() const override { return GetSessoinId(); }
    std::string CurrentPid() const override { return GetPid(); }

    StatsController(std::string playerId, std::string deviceId, std::string gameId, std::int32_t diskPeriodSeconds,
                    std::int32_t uploadPeriodSeconds);
    ~StatsController() override;

  private:
    struct Columns {
        std::string pid, os, sessionId, clientVersion, model, language, locale, networkState, carrirer, duid, country,
            city, isp;
        std::optional<std::string> osVersion;
    };
    // The column values every row repeats, cut and cleaned once when a column changes.
    struct RowColumns {
        std::string clientversion, sessionid, country, city, isp;
    };
    struct ImmediateRow {
        std::shared_ptr<const StatsCounter> row;
        std::string text;
    };

    void Initialize(const std::string& playerId);
    void AppendCounter(std::shared_ptr<StatsCounter> row);
    // Under batchMutex_.
    CounterQueue& CurrentBatch();
    void FillColumns(StatsCounter& row);
    // Runs a job on the engine's workers with this controller kept alive; false without an engine.
    bool OnWorker(std::function<void(StatsController&)> job);
    void UpdateRowColumns();
    void PassOn(const char* method, const std::string& value, bool uploader, bool backgroundThread);
    // True when the pause lets a pass run (a pause whose time has come is cleared).
    bool PauseAllowsPass();
    void ReportMissingPid();
    std::vector<std::int32_t> SnapshotKeys() const;
    // The batches and the current key, taken together.
    std::pair<std::vector<std::pair<std::int32_t, std::shared_ptr<CounterQueue>>>, std::int32_t> SnapshotBatches()
        const;
    void PostImmediate(std::vector<ImmediateRow> rows);
    static std::string JoinTexts(const std::vector<ImmediateRow>& rows);
    std::string OpenText(const std::string& event, std::int32_t duration) const;

    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_stats_batch_dispatch_in_progress{false};
    std::atomic<bool> m_stats_batch_flush_disk_in_progress{false};
    std::atomic<std::uint64_t> nextSequence_{0};

    mutable std::mutex columnsMutex_;
    Columns columns_;
    std::function<void()> doOnDestroy_;
    bool isCounterStatPaused_ = false;
    std::int64_t counterResumeTimestamp_ = -1;

    // The batches and the current key; also the row columns, read by Count under the same lock.
    mutable std::mutex batchMutex_;
    std::map<std::int32_t, std::shared_ptr<CounterQueue>> dictOfCounterQueues_;
    std::int32_t highestKeyofCQ_ = 0;
    RowColumns rowColumns_;

    mutable std::mutex immediateMutex_;
    std::vector<ImmediateRow> immediate_;
    // Rows of the immediate post under way, still pending until it succeeds.
    std::vector<ImmediateRow> immediateInFlight_;

    mutable std::mutex openMutex_;
    std::vector<std::string> openQueue_;

    const std::string deviceId_;
    const std::string gameId_;
    const std::int32_t diskPeriodSeconds_;
    const std::int32_t uploadPeriodSeconds_;

    std::shared_ptr<StatsHttp> http_;
    std::shared_ptr<HttpCounterStatsUtil> httpCounterStatsUtil_;
    std::shared_ptr<HttpOpenStatsUtil> httpOpenStatsUtil_;
    std::shared_ptr<StatsFileHandler> statsFileHandler_;
    std::unique_ptr<RepeatingTimer> dispatchTimerToDisk_;
    std::unique_ptr<RepeatingTimer> dispatchTimer_;
};

// Connects the controller to the SDK's statistics slot (TW::StatsServiceSlot): call at start-up.
void RegisterStatsWithSdk();

}  // namespace TW
