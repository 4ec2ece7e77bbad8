// What the SDK core needs of the statistics controller, which sits above it (services/): a place
// for statistics rows, and the statistics session id and player id. The controller implements
// StatsSink and connects itself when it is made (StatsSink::Connect), as the crash reporter is
// connected to the SDK log. Until one is connected, rows wait in a bounded queue and are handed to
// the sink, oldest first, when it connects. Depends on the standard library (the relay behind it on
// platform/Singleton.h and sdk/TWLogger.h).
//
// Thread safety: any thread. A sink's AcceptRow is called under the relay's lock, one row at a time,
// in the order the rows were sent; it must not send rows itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TW {

// One statistics row as it is queued, columns in the order the rows are written.
struct StatsRow {
    std::string counter;
    std::int32_t count = 0;
    std::string kingdom;
    std::string phylum;
    std::string classs;
    std::string family;
    std::string genus;
    // True when the row asks for an upload at once instead of waiting for the periodic one.
    bool dispatchImmediately = false;
    // The statistics controller's country when it recorded the row.
    std::string country;

    bool operator==(const StatsRow&) const = default;
};

class StatsSink {
  public:
    virtual ~StatsSink() = default;
    virtual void AcceptRow(const StatsRow& row) = 0;
    // The statistics session id and the player id the controller counts for ("" when none).
    virtual std::string CurrentSessionId() const = 0;
    virtual std::string CurrentPid() const = 0;

    // Rows that wait for a sink beyond this many push out the oldest (counted in DroppedRows), so a
    // process that never connects one cannot grow without bound.
    static constexpr std::size_t kMaxWaitingRows = 10000;

    // Connects the sink (replacing any other) and hands it the waiting rows first.
    static void Connect(std::shared_ptr<StatsSink> sink);
    // Disconnects the sink when it is the connected one; later rows wait again.
    static void Disconnect(const StatsSink* sink);
    // To the connected sink, or into the waiting queue.
    static void Send(StatsRow row);
    // The connected sink's values; "" while none is connected.
    static std::string SessionId();
    static std::string Pid();
    // Rows waiting for a sink, oldest first (a copy), and how many the bound pushed out.
    static std::vector<StatsRow> WaitingRows();
    static std::size_t DroppedRows();
};

}  // namespace TW
