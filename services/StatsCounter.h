// One statistics row: the abstract base (its moment) and the counter row with its thirteen
// fields. The row text is the fields joined by ',' in the order counter, count, kingdom, phylum,
// classs, family, genus, timestamp, country, city, isp, clientversion, sessionid, which is not
// the order the fields are declared in. Nothing is quoted: the controller cleans every value of
// the separators before it reaches a row. Depends on the standard library.
//
// Thread safety: a row is filled by one thread and read-only once queued.
#pragma once

#include <cstdint>
#include <string>

namespace TW {

class StatsBase {
  public:
    // Whole seconds since 1970-01-01 UTC when the row was made.
    explicit StatsBase(std::int64_t timestamp) : timestamp(timestamp) {}
    virtual ~StatsBase() = default;

    virtual bool Init() { return true; }
    virtual std::string serialize() const = 0;
    // The same text, appended to out (batch texts are built this way, without a copy per row).
    virtual void serializeTo(std::string& out) const { out += serialize(); }

    std::int64_t timestamp;
};

class StatsCounter : public StatsBase {
  public:
    using StatsBase::StatsBase;

    std::string serialize() const override;
    void serializeTo(std::string& out) const override;

    std::string counter;
    std::int32_t count = 0;
    std::string kingdom;
    std::string phylum;
    std::string classs;
    std::string family;
    std::string genus;
    std::string clientversion;
    std::string sessionid;
    std::string country;
    std::string city;
    std::string isp;

    // Bookkeeping of the controller, never written: the order rows were counted in across batches
    // and the immediate buffer, and whether the row asked to be sent at once.
    std::uint64_t sequence = 0;
    bool immediate = false;
};

}  // namespace TW
