#include "import/metastock/MetaStockFolder.h"
#include "foundation/text/NumberText.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/TimeUnits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace import::metastock {

namespace {

// MASTER: a 53-byte header, then one 53-byte record per data file (at most 255).
constexpr size_t kMasterRecord = 53;
constexpr size_t kMaxSecurities = 255;
constexpr size_t kOffFileNumber = 0;
constexpr size_t kOffRecordLength = 3;
constexpr size_t kOffFieldCount = 4;
constexpr size_t kOffName = 7;
constexpr size_t kNameLength = 16;
constexpr size_t kOffTimeFrame = 33;
constexpr size_t kOffTimeBase = 34;
constexpr size_t kOffSymbol = 36;
constexpr size_t kSymbolLength = 14;
// Data records hold 4-byte fields: date, [time], [open], high, low, close, volume, [open interest].
constexpr int kMinFields = 5;
constexpr int kMaxFields = 8;
constexpr size_t kFieldBytes = 4;
// Years in the data files count from 1900: 1030102 is 2 January 2003.
constexpr std::int32_t kYearBase = 19000000;
// A file larger than this is refused rather than read into memory.
constexpr std::uintmax_t kMaxDataFile = 512u * 1024u * 1024u;
constexpr int kMbfBiasShift = 2;
constexpr std::int32_t kTimeHourScale = 10000;
constexpr std::int32_t kTimeMinuteScale = 100;
constexpr std::int32_t kRecordHourScale = 100000;
constexpr std::int32_t kRecordMinuteScale = 1000;
constexpr std::int32_t kLargestDate = 99991231;
constexpr std::int32_t kLargestTimeOfDay = 235959;
constexpr unsigned char kMbfSignBit = 0x80;
constexpr unsigned char kMbfMantissaMask = 0x7F;
constexpr int kIeeeExponentShift = 7;
// Price fields of a record beyond date and time: high, low, close, volume, then open, then
// open interest.
constexpr int kPriceFieldsWithOpen = 5;
constexpr int kPriceFieldsWithInterest = 6;

std::string trimmed(const char* text, size_t length)
{
    std::string s(text, strnlen(text, length));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    for (char& c : s)
        if (!std::isprint(static_cast<unsigned char>(c)))
            c = ' ';
    return s;
}

bool readFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxDataFile)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) ||
           size == 0;
}

// The data file's name; MetaStock writes F<n>.DAT (any letter case on this file system).
std::filesystem::path dataFile(const std::string& folder, int number)
{
    const std::string name = Folder::DataFileName(number);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string candidate = entry.path().filename().string();
        std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (candidate == name)
            return entry.path();
    }
    return std::filesystem::path(folder) / name;
}

// The header's 16-bit number of its last record (the header itself is record 1) as the records it
// lists; 0 when it gives none.
long listedRecords(const unsigned char* header, size_t size)
{
    const long last = size >= 4 ? static_cast<long>(header[2] | (header[3] << 8)) : 0;
    return last > 1 ? last - 1 : 0;
}

// The time field (hhmmss) as the record's time (hour * 100000 + minute * 1000); false for a
// value that is no time of day, which would otherwise overflow the scaling.
bool readTimeOfDay(float field, std::int32_t& time)
{
    if (!(field >= 0.0F && field <= static_cast<float>(kLargestTimeOfDay)))
        return false;
    const auto hhmmss = static_cast<std::int32_t>(std::lround(field));
    const std::int32_t hours = hhmmss / kTimeHourScale;
    const std::int32_t minutes = hhmmss / kTimeMinuteScale % kTimeMinuteScale;
    if (hours >= foundation::kHoursPerDay || minutes >= foundation::kMinutesPerHour ||
        hhmmss % kTimeMinuteScale >= foundation::kSecondsPerMinute)
        return false;
    time = hours * kRecordHourScale + minutes * kRecordMinuteScale;
    return true;
}

// "1 record", "3 records".
std::string countOf(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A yyyymmdd that is a day of the calendar.
bool isCalendarDate(std::int32_t date)
{
    const int year = date / 10000;
    const int month = date / 100 % 100;
    const int day = date % 100;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

// A record read, with its number in the file (from 1) and its date as a day serial.
struct Dated {
    PriceRecord record;
    long number = 0;
    double serial = 0;
};

std::int64_t orderKey(const PriceRecord& p)
{
    constexpr std::int64_t kTimesPerDay = 10000000;
    return static_cast<std::int64_t>(p.date) * kTimesPerDay + p.time;
}

double daySerial(std::int32_t date, std::int32_t time)
{
    const foundation::DateTime day(date / 10000, date / 100 % 100, date % 100);
    return day.Value() + static_cast<double>(time / kRecordHourScale) / foundation::kHoursPerDay +
           static_cast<double>(time % kRecordHourScale / kRecordMinuteScale) / foundation::kMinutesPerDay;
}

std::int32_t todayDate()
{
    const foundation::DateTime now = foundation::DateTime::Now();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

// A record set aside from the date order is put back at its date when that date lies between the
// records kept this many places before and after it: records that changed places with a few
// neighbours. One farther from its place cannot be told from a damaged date.
constexpr size_t kPlaceReach = 3;
constexpr double kSmallestStep = 1.0 / foundation::kMinutesPerDay;
// A last record farther past the one before it than this many times the widest step between the
// others is named: the next import without overwrite reads on from its date.
constexpr double kFarPastSteps = 10;

// The files keep date order. The fewest records are set aside so that the rest keep it (the
// longest run in order, not necessarily adjacent), so that one damaged date costs its own record
// and not those around it; among equally long runs the one spanning the fewest days stands, as
// damaged dates lie far from the good ones. A record set aside whose date fits between the kept
// records around it is put back at its date; the others are left out and counted.
void keepDateOrder(std::vector<Dated>& dated, ReadReport& r)
{
    const size_t n = dated.size();
    const auto inOrder = [](const Dated& a, const Dated& b) { return orderKey(a.record) < orderKey(b.record); };
    if (std::is_sorted(dated.begin(), dated.end(), inOrder))
        return;
    const auto key = [&](size_t i) { return orderKey(dated[i].record); };
    // The longest run in order by a prefix maximum over the ranks of the keys: for each record the
    // best chain ending at it, longest first, then latest start.
    std::vector<std::int64_t> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = key(i);
    std::vector<std::int64_t> ranks = keys;
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    struct Chain {
        long length = 0;
        double start = 0;
        long end = -1; // the record the chain ends at
        bool operator<(const Chain& o) const { return length != o.length ? length < o.length : start < o.start; }
    };
    std::vector<Chain> tree(ranks.size() + 1);
    std::vector<long> previous(n, -1);
    std::vector<Chain> ending(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t rank =
            static_cast<size_t>(std::lower_bound(ranks.begin(), ranks.end(), keys[i]) - ranks.begin()) + 1;
        Chain best;
        for (size_t k = rank; k > 0; k -= k & (~k + 1))
            if (best < tree[k])
                best = tree[k];
        Chain here{best.length + 1, best.length > 0 ? best.start : dated[i].serial, static_cast<long>(i)};
        previous[i] = best.end;
        ending[i] = here;
        for (size_t k = rank; k < tree.size(); k += k & (~k + 1))
            if (tree[k] < here)
                tree[k] = here;
    }
    long last = 0;
    for (size_t i = 1; i < n; ++i) {
        const Chain& a = ending[i];
        const Chain& b = ending[static_cast<size_t>(last)];
        if (a.length > b.length || (a.length == b.length && dated[i].serial - a.start < dated[last].serial - b.start))
            last = static_cast<long>(i);
    }
    std::vector<bool> kept(n, false);
    for (long i = last; i >= 0; i = previous[static_cast<size_t>(i)])
        kept[static_cast<size_t>(i)] = true;
    // The kept records around each place: the nearest kPlaceReach before it and after it.
    std::vector<size_t> spine;
    for (size_t i = 0; i < n; ++i)
        if (kept[i])
            spine.push_back(i);
    // Where fewer kept records lie on one side (at the file's ends), that side reaches as far as
    // kPlaceReach of the file's usual steps past the farthest of them.
    std::vector<double> steps;
    for (size_t k = 1; k < spine.size(); ++k)
        steps.push_back(dated[spine[k]].serial - dated[spine[k - 1]].serial);
    double usualStep = kSmallestStep;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
        usualStep = std::max(steps[steps.size() / 2], kSmallestStep);
    }
    const double openReach = static_cast<double>(kPlaceReach) * usualStep;
    std::vector<bool> placed(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (kept[i])
            continue;
        const auto after = std::lower_bound(spine.begin(), spine.end(), i);
        const size_t before = static_cast<size_t>(after - spine.begin());
        const size_t behind = static_cast<size_t>(spine.end() - after);
        const bool aboveLow = before >= kPlaceReach ? key(spine[before - kPlaceReach]) <= key(i)
                                                    : dated[spine.front()].serial - openReach <= dated[i].serial;
        const bool belowHigh = behind >= kPlaceReach ? key(i) <= key(*(after + (kPlaceReach - 1)))
                                                     : dated[i].serial <= dated[spine.back()].serial + openReach;
        if (aboveLow && belowHigh) {
            placed[i] = true;
            ++r.placed;
            continue;
        }
        if (r.unordered++ == 0) {
            r.firstUnordered = dated[i].number;
            r.unorderedDate = dated[i].record.date;
            r.previousDate = before > 0 ? dated[spine[before - 1]].record.date : 0;
            r.nextDate = behind > 0 ? dated[*after].record.date : 0;
        }
    }
    // The kept run first, so that a record put back on a date already kept comes after it and is
    // the one dropped as a repeated date.
    std::vector<Dated> ordered;
    ordered.reserve(spine.size() + static_cast<size_t>(r.placed));
    for (const size_t i : spine)
        ordered.push_back(dated[i]);
    for (size_t i = 0; i < n; ++i)
        if (placed[i])
            ordered.push_back(dated[i]);
    std::stable_sort(ordered.begin(), ordered.end(), inOrder);
    dated = std::move(ordered);
}

// Names the last record when it lies far past the others (kept: its date may be true).
void markFarPast(const std::vector<Dated>& dated, ReadReport& r)
{
    const size_t n = dated.size();
    if (n < 3)
        return;
    double widest = 0;
    for (size_t i = 1; i + 1 < n; ++i)
        widest = std::max(widest, dated[i].serial - dated[i - 1].serial);
    const double step = dated[n - 1].serial - dated[n - 2].serial;
    if (widest > 0 && step > kFarPastSteps * widest) {
        r.farPast = dated[n - 1].number;
        r.farPastDate = dated[n - 1].record.date;
        r.farPastBefore = dated[n - 2].record.date;
    }
}

} // namespace

std::string Folder::DataFileName(int number)
{
    return "F" + std::to_string(number) + ".DAT";
}

bool Folder::HasDataFile(int number) const
{
    std::error_code ec;
    return std::filesystem::is_regular_file(dataFile(m_folder, number), ec);
}

float Folder::MbfToFloat(const unsigned char bytes[4])
{
    const unsigned exponent = bytes[3];
    if (exponent < kMbfBiasShift)
        return 0.0F;
    const unsigned char sign = bytes[2] & kMbfSignBit;
    const unsigned ieeeExponent = exponent - kMbfBiasShift;
    unsigned char ieee[4] = {
        bytes[0], bytes[1],
        static_cast<unsigned char>((bytes[2] & kMbfMantissaMask) | ((ieeeExponent & 1) << kIeeeExponentShift)),
        static_cast<unsigned char>(sign | (ieeeExponent >> 1))};
    float value = 0;
    std::memcpy(&value, ieee, sizeof value);
    return std::isfinite(value) ? value : 0.0F;
}

Result Folder::Open(const std::string& masterPath)
{
    m_securities.clear();
    m_problem.clear();
    m_warnings.clear();
    m_folder = std::filesystem::path(masterPath).parent_path().string();
    std::vector<unsigned char> master;
    if (!std::filesystem::exists(masterPath))
        return kNotFound;
    if (!readFile(masterPath, master))
        return kUnreadable;
    if (master.size() < kMasterRecord) {
        m_problem = "The MASTER file is shorter than its header.";
        return kDamaged;
    }
    const size_t whole = master.size() / kMasterRecord - 1;
    const size_t loose = master.size() % kMasterRecord;
    // The header's count of data files; 0 gives none, and then every whole record is read.
    const size_t listed = static_cast<size_t>(master[0] | (master[1] << 8));
    size_t records = listed > 0 ? std::min(whole, listed) : whole;
    std::vector<std::string> notes;
    if (listed > whole) {
        notes.push_back(
            "The MASTER file is cut short: it ends " +
            (loose != 0 ? "inside record " + std::to_string(whole + 1) : "after record " + std::to_string(whole)) +
            " of the " + std::to_string(listed) + " its header lists. The " + countOf(whole, "security", "securities") +
            " before the cut " + (whole == 1 ? "was" : "were") + " read.");
    } else if (loose != 0) {
        notes.push_back("The MASTER file holds " + countOf(loose, "stray byte", "stray bytes") + " after its " +
                        countOf(whole, "record", "records") + "; " + (loose == 1 ? "it was" : "they were") +
                        " left out.");
    }
    if (records > kMaxSecurities) {
        notes.push_back("The MASTER file lists " + std::to_string(records) + " securities; those after the " +
                        std::to_string(kMaxSecurities) + "th were left out, as a MASTER file holds at most " +
                        std::to_string(kMaxSecurities) + ".");
        records = kMaxSecurities;
    }
    // Records after those the header lists: no one listed them.
    std::string unlisted;
    size_t unlistedCount = 0;
    for (size_t i = listed + 1; listed > 0 && i <= whole; ++i) {
        const unsigned char* r = master.data() + i * kMasterRecord;
        if (r[kOffFileNumber] == 0)
            continue;
        ++unlistedCount;
        unlisted += std::string(unlisted.empty() ? "" : ", ") + DataFileName(r[kOffFileNumber]) + " (" +
                    trimmed(reinterpret_cast<const char*>(r + kOffSymbol), kSymbolLength) + ")";
    }
    if (unlistedCount > 0)
        notes.push_back("The MASTER file holds " + countOf(unlistedCount, "security", "securities") + " after the " +
                        std::to_string(listed) + " its header lists; " + (unlistedCount == 1 ? "it was" : "they were") +
                        " left out: " + unlisted + ".");
    for (size_t i = 1; i <= records; ++i) {
        const unsigned char* r = master.data() + i * kMasterRecord;
        Security s;
        s.number = r[kOffFileNumber];
        if (s.number == 0)
            continue;
        s.recordLength = r[kOffRecordLength];
        s.fieldCount = r[kOffFieldCount];
        s.name = trimmed(reinterpret_cast<const char*>(r + kOffName), kNameLength);
        s.symbol = trimmed(reinterpret_cast<const char*>(r + kOffSymbol), kSymbolLength);
        // One data file holds one security: a second listing of it would read the first one's
        // records (with its own record length) into a series of its own.
        if (const Security* first = Find(s.number)) {
            notes.push_back("The MASTER file lists " + DataFileName(s.number) + " a second time, in record " +
                            std::to_string(i) + " as " + (s.symbol.empty() ? std::string("no symbol") : s.symbol) +
                            " (first as " + first->symbol + "); the second listing was left out.");
            continue;
        }
        if (s.fieldCount < kMinFields || s.fieldCount > kMaxFields) {
            m_problem = "The MASTER record of " + DataFileName(s.number) + " (" + s.symbol + ") lists " +
                        std::to_string(s.fieldCount) + " fields; a security has " + std::to_string(kMinFields) +
                        " to " + std::to_string(kMaxFields) + ".";
            return kBadMaster;
        }
        if (static_cast<size_t>(s.recordLength) < static_cast<size_t>(s.fieldCount) * kFieldBytes) {
            m_problem = "The MASTER record of " + DataFileName(s.number) + " (" + s.symbol + ") lists records of " +
                        std::to_string(s.recordLength) + " bytes, too short for its " + std::to_string(s.fieldCount) +
                        " fields.";
            return kBadMaster;
        }
        const char frame = static_cast<char>(std::toupper(r[kOffTimeFrame]));
        s.periodicity = frame == 'I' || frame == 'W' || frame == 'M' ? frame : 'D';
        s.barMinutes = static_cast<unsigned>(r[kOffTimeBase] | (r[kOffTimeBase + 1] << 8));
        s.fieldsPresent = kFieldClose | kFieldHigh | kFieldLow | kFieldVolume;
        const int priceFields = s.fieldCount - (s.fieldCount == kMaxFields ? 2 : 1); // less date and time
        if (priceFields >= kPriceFieldsWithOpen)
            s.fieldsPresent |= kFieldOpen;
        if (priceFields >= kPriceFieldsWithInterest)
            s.fieldsPresent |= kFieldOpenInterest;
        m_securities.push_back(s);
    }
    for (const std::string& note : notes)
        m_warnings += (m_warnings.empty() ? "" : " ") + note;
    return kOk;
}

const Security* Folder::Find(int number) const
{
    for (const Security& s : m_securities)
        if (s.number == number)
            return &s;
    return nullptr;
}

Result Folder::CountRecords(int number, long& count) const
{
    count = 0;
    const Security* s = Find(number);
    if (!s)
        return kNotFound;
    std::error_code ec;
    const auto size = std::filesystem::file_size(dataFile(m_folder, number), ec);
    if (ec)
        return kUnreadable;
    const auto length = static_cast<std::uintmax_t>(s->recordLength);
    if (size > kMaxDataFile || size < length)
        return kDamaged;
    // The first record is the file's header.
    count = static_cast<long>(size / length - 1);
    return kOk;
}

bool ReadReport::HeaderCountHolds() const
{
    // Beyond 65,534 records the header's field holds the count modulo 65,536.
    constexpr long kLargestListed = 0xFFFF - 1;
    return listed > 0 && records <= kLargestListed;
}

Result Folder::Measure(int number, ReadReport& report) const
{
    report = ReadReport();
    const Security* s = Find(number);
    if (!s)
        return kNotFound;
    const std::filesystem::path path = dataFile(m_folder, number);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A file too large to be read is refused as unreadable, as a read refuses it.
    if (ec || size > kMaxDataFile)
        return kUnreadable;
    const auto length = static_cast<std::uintmax_t>(s->recordLength);
    if (size < length) {
        report.loose = static_cast<long>(size);
        return kDamaged;
    }
    unsigned char header[4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return kUnreadable;
    report.records = static_cast<long>(size / length - 1);
    report.loose = static_cast<long>(size % length);
    report.cut = report.loose != 0;
    report.listed = listedRecords(header, sizeof header);
    return kOk;
}

Result Folder::ReadRecords(int number, std::int32_t fromDate, std::int32_t fromTime, std::vector<PriceRecord>& out,
                           ReadReport* report) const
{
    out.clear();
    ReadReport ignored;
    ReadReport& r = report ? *report : ignored;
    r = ReadReport();
    const Security* s = Find(number);
    if (!s)
        return kNotFound;
    std::vector<unsigned char> bytes;
    if (!readFile(dataFile(m_folder, number), bytes))
        return kUnreadable;
    const size_t length = static_cast<size_t>(s->recordLength);
    if (bytes.size() < length)
        return kDamaged;
    const size_t records = bytes.size() / length - 1;
    r.records = static_cast<long>(records);
    r.loose = static_cast<long>(bytes.size() % length);
    r.cut = r.loose != 0;
    r.listed = listedRecords(bytes.data(), bytes.size());
    const bool hasTime = s->fieldCount == kMaxFields;
    const bool hasOpen = (s->fieldsPresent & kFieldOpen) != 0;
    const bool hasInterest = (s->fieldsPresent & kFieldOpenInterest) != 0;
    // Records after those the header lists are no one's: they are left out.
    const size_t read = records - static_cast<size_t>(r.Unlisted());
    std::vector<Dated> dated;
    dated.reserve(read);
    const std::int32_t today = todayDate();
    for (size_t i = 1; i <= read; ++i) {
        const unsigned char* record = bytes.data() + i * length;
        size_t field = 0;
        auto next = [&] {
            // fieldCount * 4 <= recordLength was checked when the folder was opened.
            return MbfToFloat(record + kFieldBytes * field++);
        };
        PriceRecord p;
        const double date = next();
        // A damaged record refuses the whole read: no records before it are handed on.
        const auto refuse = [&](const std::string& what) {
            out.clear();
            r.problem = "Record " + std::to_string(i) + " of " + DataFileName(number) + " holds " + what + ".";
            return kBadDate;
        };
        if (!(date > 0) || date + kYearBase > kLargestDate ||
            !isCalendarDate(static_cast<std::int32_t>(std::lround(date)) + kYearBase))
            return refuse("no valid date (" + foundation::FormatRoundTrip(date) + ")");
        p.date = static_cast<std::int32_t>(std::lround(date)) + kYearBase;
        if (hasTime && !readTimeOfDay(next(), p.time))
            return refuse("no valid time of day");
        p.open = hasOpen ? next() : 0.0F;
        p.high = next();
        p.low = next();
        p.close = next();
        p.volume = next();
        p.openInterest = hasInterest ? next() : 0.0F;
        // No market has traded on a day still to come: the date is damaged, and taken it would
        // become the series' last update, from which the next import reads on.
        if (p.date > today) {
            if (r.future++ == 0) {
                r.firstFuture = static_cast<long>(i);
                r.futureDate = p.date;
            }
            continue;
        }
        dated.push_back({p, static_cast<long>(i), daySerial(p.date, p.time)});
    }
    keepDateOrder(dated, r);
    markFarPast(dated, r);
    out.reserve(dated.size());
    for (const Dated& d : dated)
        if (d.record.date > fromDate || (d.record.date == fromDate && d.record.time >= fromTime))
            out.push_back(d.record);
    if (out.empty())
        r.farPast = 0; // the last record is not read
    return kOk;
}

std::string Folder::ResultText(Result result)
{
    switch (result) {
    case kOk:
        return {};
    case kNotFound:
        return "The MASTER file or the security's data file was not found.";
    case kDamaged:
        return "A file of the folder is damaged: its length does not match its records.";
    case kUnreadable:
        return "A file of the folder could not be read.";
    case kBadDate:
        return "A price record of the security holds no valid date or time.";
    case kBadMaster:
        return "The MASTER file lists a security with fields no MetaStock file has.";
    }
    return {};
}

} // namespace import::metastock
