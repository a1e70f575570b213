#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace import::metastock {

// One security of a MetaStock folder as its MASTER file lists it.
struct Security {
    int number = 0; // the data file's number (F<number>.DAT)
    std::string name;
    std::string symbol;
    char periodicity = 'D';  // 'I' intraday, 'W' weekly, 'M' monthly, else daily
    unsigned barMinutes = 0; // intraday bar length; 0 means tick data
    bool composite = false;
    int fieldsPresent = 0; // kFieldClose | kFieldVolume | ...
    int recordLength = 0;
    int fieldCount = 0;
};

enum FieldBits : int {
    kFieldClose = 0x02,
    kFieldVolume = 0x04,
    kFieldHigh = 0x08,
    kFieldLow = 0x10,
    kFieldOpen = 0x20,
    kFieldOpenInterest = 0x40,
};

// One price record: the date as yyyymmdd, the time as hour * 100000 + minute * 1000.
struct PriceRecord {
    std::int32_t date = 0;
    std::int32_t time = 0;
    float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
};

// Result codes of the folder operations.
enum Result : int {
    kOk = 0,
    kNotFound = 1,   // no MASTER file, or no such security
    kDamaged = 2,    // a file is shorter or longer than its records say, or a field is out of range
    kUnreadable = 3, // the file could not be opened
    kBadDate = 4,    // a price record holds no date or time of day
    kBadMaster = 5,  // a MASTER record lists fields no security can have
};

// What a data file's size says beside its header's count of records, and the record that refused
// a read.
struct ReadReport {
    bool cut = false;               // the file ends inside a record (the whole records before it were read)
    long records = 0;               // whole price records in the file
    long listed = 0;                // price records the file's header lists (0: not given)
    long loose = 0;                 // bytes after the last whole record (the whole file when its header is cut)
    std::string problem;            // why a read was refused, in words
    long unordered = 0;             // records left out as they break the date order of those around them
    long firstUnordered = 0;        // the first of them (records count from 1)
    std::int32_t unorderedDate = 0; // its date (yyyymmdd), and those of the records kept before and
    std::int32_t previousDate = 0;  // after it (0: none)
    std::int32_t nextDate = 0;
    long placed = 0;              // records out of place put back at their dates
    long farPast = 0;             // the last record, when it lies far past the others (kept)
    std::int32_t farPastDate = 0; // its date, and that of the record before it
    std::int32_t farPastBefore = 0;
    long future = 0;      // records left out as dated later than today
    long firstFuture = 0; // the first of them, and its date
    std::int32_t futureDate = 0;

    // Whether the header's count can be held against the records: it is given, and the file is
    // small enough that its 16-bit field has not wrapped.
    bool HeaderCountHolds() const;
    // The file ends before the last record its header lists (inside a record or on its boundary).
    bool EndsEarly() const { return HeaderCountHolds() ? records < listed : cut; }
    // Bytes that are no record after every record the header lists.
    bool HasStrayBytes() const { return cut && HeaderCountHolds() && records >= listed; }
    // Whole records after the last one the header lists: no one listed them, and they are not read.
    long Unlisted() const { return HeaderCountHolds() && records > listed ? records - listed : 0; }
};

// The reader of a MetaStock data folder (MASTER and F<n>.DAT files), the stand-in for the vendor's
// file library. The files are outside input: every count and length is checked against the file's
// size before anything is read, and a damaged file gives a result code, never a crash.
class Folder {
public:
    // Reads the folder of the MASTER file path.
    Result Open(const std::string& masterPath);
    const std::vector<Security>& GetSecurities() const { return m_securities; }
    const Security* Find(int number) const;
    // Why Open refused the folder, in words (empty when it did not).
    const std::string& Problem() const { return m_problem; }
    // What Open left out of the MASTER file, in words (empty when it read it whole): records its
    // header does not list, a second listing of a data file, stray bytes, a cut.
    const std::string& Warnings() const { return m_warnings; }
    // The name of the security's data file, and whether the folder holds it.
    static std::string DataFileName(int number);
    bool HasDataFile(int number) const;
    // The number of price records in the security's data file (from its size, not from the 16-bit
    // count in its header, which cannot hold more than 65,535 records).
    Result CountRecords(int number, long& count) const;
    // The data file's records, its header's count and the bytes after its last whole record (no
    // record is read); kDamaged for a file shorter than its header record, kUnreadable for one too
    // large to be read.
    Result Measure(int number, ReadReport& report) const;
    // The records dated on or after fromDate (0: all), oldest first: those the header lists, less
    // those dated later than today and those that break the date order of the records around them
    // (the files keep date order; records that changed places with a few neighbours are put back
    // at their dates).
    Result ReadRecords(int number, std::int32_t fromDate, std::int32_t fromTime, std::vector<PriceRecord>& out,
                       ReadReport* report = nullptr) const;
    static std::string ResultText(Result result);

    // Microsoft binary format single to IEEE.
    static float MbfToFloat(const unsigned char bytes[4]);

private:
    std::string m_folder;
    std::vector<Security> m_securities;
    std::string m_problem;
    std::string m_warnings;
};

} // namespace import::metastock
