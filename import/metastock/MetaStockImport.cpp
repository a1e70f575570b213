// MetaStock folders in an import request: listing the securities, reading each checked one into
// its own import table and merging it into its series.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/metastock/MetaStockFolder.h"
#include "import/request/ImportRequest.h"
#include "import/source/HistoryBars.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using foundation::App;
using foundation::DateTime;
using import::metastock::Folder;
using import::metastock::PriceRecord;
using import::metastock::Security;

constexpr int kEventSecurityNotFound = 2;
// MergeSeriesDateRange mode of a series' own first and last bar dates.
constexpr int kExistingDatesMode = 0x12;
constexpr int kTaskKindRead = 11;
// Dates are packed in decimal as yyyymmdd: 20030102 / 10000 is the year 2003, 20030102 % 10000 /
// 100 is the month 1, and 20030102 % 100 is the day 2.
constexpr std::int32_t kDateYear = 10000;
constexpr std::int32_t kDateMonth = 100;
// Times are packed as hour * 100000 + minute * 1000, so 9:30 is 930000: 930000 / 100000 gives 9,
// and 930000 % 100000 / 1000 gives 30.
constexpr std::int32_t kTimeHour = 100000;
constexpr std::int32_t kTimeMinute = 1000;
// A float's seven significant digits, and ten times its epsilon as the agreement needed.
constexpr int kFloatDigits = 7;
constexpr double kFloatAgreement = 1.1920928955078125e-6;

// A valid date whose value is 0.0 stands for "no date", as for a series without bars. An invalid
// date gives false here, so callers that must catch both test IsValid as well.
bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

// Turns a listing's letter into the period code that series are found by. Intraday bars add their
// length to the intraday bit, so 5-minute and 10-minute bars of one symbol get different codes.
// Tick data (barMinutes 0) gives 0, and a letter without a case counts as daily.
std::int32_t periodicityOf(const Security& s)
{
    switch (s.periodicity) {
    case 'I':
        return s.barMinutes > 0 ? foundation::kPeriodIntradayBit + static_cast<std::int32_t>(s.barMinutes) : 0;
    case 'M':
        return foundation::kPeriodMonthly;
    case 'W':
        return foundation::kPeriodWeekly;
    default:
        return foundation::kPeriodDaily;
    }
}

std::string missingDataFileText(int number)
{
    return "The data file " + Folder::DataFileName(number) +
           " of this security is missing from the MetaStock folder: nothing of it was imported.";
}

// Why nothing of a security's data file can be read, in words; empty when its header is whole
// and it holds a record or lists none.
std::string unreadableDataFileText(const Folder& folder, int number)
{
    // The checks run from the coarsest to the finest: no file, an empty file, a cut header, then a
    // header without the records it lists. Every other outcome gives an empty string and is left
    // to the caller's own checks.
    if (!folder.HasDataFile(number))
        return missingDataFileText(number);
    import::metastock::ReadReport shape;
    const auto measured = folder.Measure(number, shape);
    const std::string file = "The data file " + Folder::DataFileName(number) + " of this security ";
    // When the header is cut, loose counts the bytes of the whole file, so a damaged file with
    // loose 0 has no bytes at all. This test must come before the next one, which an empty file
    // would pass too.
    if (measured == import::metastock::kDamaged && shape.loose == 0)
        return file + "is empty: nothing of it was imported.";
    if (measured == import::metastock::kDamaged && shape.records == 0)
        return file + "is cut short inside its header record: nothing of it was imported.";
    if (measured == import::metastock::kOk && shape.records == 0 && shape.EndsEarly())
        return file + "is cut short after its header record: " +
               (shape.listed == 1 ? std::string("the record the header lists is not")
                                  : "none of the " + std::to_string(shape.listed) + " records the header lists is") +
               " in it, and nothing of it was imported.";
    return {};
}

// A yyyymmdd as 2003-01-02.
std::string isoDate(std::int32_t date)
{
    // Ten characters and the terminating null fit easily for a four-digit year, and snprintf cuts
    // longer text at the buffer's size.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / kDateYear, date % kDateYear / kDateMonth,
                  date % kDateMonth);
    return text;
}

// What a data file read in part leaves out, in words; empty when its size agrees with its header
// and its records keep date order.
std::string shapeNote(const import::metastock::ReadReport& report, int number)
{
    const std::string file = Folder::DataFileName(number);
    // Puts a count before its noun in the right number: 1 with "whole " gives "1 whole record", 9
    // gives "9 whole records". The qualifier brings its own trailing space, so an empty one leaves
    // no double space.
    const auto records = [](long n, const char* whole) {
        return std::to_string(n) +
               (n == 1 ? std::string(" ") + whole + "record" : std::string(" ") + whole + "records");
    };
    std::string note;
    // At most one of the three shape branches adds text. With 10 records listed, 9 whole ones
    // present and a few bytes more, the note says that the file ends inside record 10 of the 10
    // its header lists, and that the 9 whole records before the cut were read.
    if (report.EndsEarly()) {
        note = file + " is cut short: it ends " +
               (report.cut ? "inside record " + std::to_string(report.records + 1)
                           : "after record " + std::to_string(report.records));
        // The listed count is quoted only when it can be relied on. For a file too large for the
        // 16-bit field, or a header without a count, the sentence stops at the record number.
        if (report.HeaderCountHolds())
            note += " of the " + std::to_string(report.listed) + " its header lists";
        note += ". The " + records(report.records, report.cut ? "whole " : "") + " before the cut " +
                (report.records == 1 ? "was" : "were") + " read.";
    } else if (const long unlisted = report.Unlisted(); unlisted > 0) {
        // A file with unlisted records can end in stray bytes as well. HasStrayBytes is then true
        // too, but its branch is not reached, so the stray bytes are mentioned here.
        const std::string bytes =
            report.cut ? " and " + std::to_string(report.loose) + (report.loose == 1 ? " stray byte" : " stray bytes")
                       : std::string();
        note = file + " holds " + records(unlisted, "") + bytes + " after the " + records(report.listed, "") +
               " its header lists. The listed " + (report.listed == 1 ? "record was" : "records were") +
               " read; the rest, which the header does not list, was left out.";
    } else if (report.HasStrayBytes()) {
        note = file + " holds " + std::to_string(report.loose) + (report.loose == 1 ? " stray byte" : " stray bytes") +
               " after the " + records(report.listed, "") + " its header lists. The records were read, the stray " +
               (report.loose == 1 ? "byte" : "bytes") + " left out.";
    }
    // Appends a further sentence to the note, with a space only if something stands before it. The
    // findings below are independent of the file's shape and of each other, so several can follow
    // in one note.
    const auto add = [&note](const std::string& text) { note += (note.empty() ? "" : " ") + text; };
    if (report.future > 0) {
        const std::string first =
            "record " + std::to_string(report.firstFuture) + " is dated " + isoDate(report.futureDate);
        add(report.future == 1 ? "In " + file + ", " + first + ", later than today; it was left out."
                               : std::to_string(report.future) + " records of " + file +
                                     " are dated later than today and were left out (the first: " + first + ").");
    }
    if (report.unordered > 0) {
        std::string where;
        // A neighbour date of 0 means that no kept record stands on that side, so the wording
        // names just the neighbours that exist.
        if (report.previousDate != 0 && report.nextDate != 0)
            where = "out of order between " + isoDate(report.previousDate) + " and " + isoDate(report.nextDate) +
                    " of the records around it";
        else if (report.nextDate != 0)
            where = "after " + isoDate(report.nextDate) + " of the record that follows it";
        else
            where = "before " + isoDate(report.previousDate) + " of the record ahead of it";
        const std::string first = "record " + std::to_string(report.firstUnordered) + " is dated " +
                                  isoDate(report.unorderedDate) + ", " + where;
        // The parentheses around the choice make the closing words about date order follow both
        // the singular and the plural sentence. Without them the closing words would belong to the
        // plural alone.
        add((report.unordered == 1 ? "In " + file + ", " + first + "; it was left out"
                                   : std::to_string(report.unordered) + " records of " + file +
                                         " break the date order of the records around them and were left out (the "
                                         "first: " +
                                         first + ")") +
            ", as the file keeps its records in date order.");
    }
    // This record was kept, unlike those above, so its date can become the last date of the
    // series. A later import without overwrite starts from that date and would pass over the
    // ordinary records before it, hence the advice in the text.
    if (report.farPast > 0)
        add("In " + file + ", the last record, record " + std::to_string(report.farPast) + ", is dated " +
            isoDate(report.farPastDate) + ", far past " + isoDate(report.farPastBefore) +
            " of the record before it; it was kept. If its date is wrong, mend the file and import it with "
            "overwrite: an import without overwrite reads on from the series' last date.");
    return note;
}

} // namespace

DateTime CUDBImportDataTable::DateFromMetaStock(std::int32_t date, std::int32_t time)
{
    const int year = date / kDateYear;
    const int month = date % kDateYear / kDateMonth;
    const int day = date % kDateMonth;
    // A time of 0 means that the record has no time of day, as in daily data, and gives a plain
    // date. Midnight is packed as 0 too, so the two cannot be told apart here.
    if (time == 0)
        return DateTime(year, month, day);
    return DateTime(year, month, day, time / kTimeHour, time % kTimeHour / kTimeMinute, 0);
}

// The reverse of DateFromMetaStock, down to the minute: seconds are dropped. A zero or invalid
// date becomes 0 and 0, which ReadRecords takes as "from the first record".
void CUDBImportDataTable::DateToMetaStock(const DateTime& value, std::int32_t& date, std::int32_t& time)
{
    if (isZeroDate(value) || !value.IsValid()) {
        date = time = 0;
        return;
    }
    date = value.GetYear() * kDateYear + value.GetMonth() * kDateMonth + value.GetDay();
    time = value.GetHour() * kTimeHour + value.GetMinute() * kTimeMinute;
}

double MetaStockFloatToDouble(float x)
{
    // The float as written with seven significant digits: 1.1F reads back as 1.1, not
    // 1.100000023841858.
    const double widened = static_cast<double>(x);
    const double decimal =
        foundation::ParseNumber(foundation::FormatSignificant(widened, kFloatDigits)).value_or(widened);
    // Rounding to seven digits moves a value by at most about 5e-7 of its size, well inside the
    // tolerance. The widened value is kept when the text or its parsing gave something further
    // off; for zero both sides are 0 and the decimal is returned.
    if (std::fabs(decimal - widened) > std::fabs(widened) * kFloatAgreement)
        return widened;
    return decimal;
}

// Fills this table with one security's bars and leaves the outcome in m_status and m_errorText,
// which ReadMetaStockSecurities reads afterwards. The merge into the series is a separate, later
// step.
void CUDBImportDataTable::ReadMetaStockSecurity(foundation::TaskHandle task, CImportDataTreeNode* node, bool overwrite,
                                                const Folder& folder)
{
    // This status remains if a step below returns without setting another. The caller's switch has
    // no case for it, so it ends up in the default branch as an internal error.
    m_status = kStatusCreated;
    if (!RemovePreviousTable())
        return;
    const int number = node->data().metaStockSecurity;
    const Security* security = number != 0 ? folder.Find(number) : nullptr;
    if (!security) {
        SetError("Internal error. The handle to the security is not available.");
        return;
    }
    // ReadMetaStockSecurities makes the same check before it creates the table, so that a bad file
    // fails just its own node. Here it covers callers that come without that check, and gives the
    // precise reason before the general message below.
    if (const std::string unreadable = unreadableDataFileText(folder, number); !unreadable.empty()) {
        SetError(unreadable);
        return;
    }
    long count = 0;
    if (folder.CountRecords(number, count) != import::metastock::kOk || count == 0) {
        m_status = kStatusNoData;
        m_errorText = "No data was available for import from this MetaStock file.";
        return;
    }
    std::vector<PriceRecord> records;
    std::int32_t fromDate = 0;
    std::int32_t fromTime = 0;
    const DateTime existingFirst = node->data().existingFirst;
    // Without overwrite, just the records from the series' last bar on would be read, and older
    // history added at the front of the file would be missed. The whole file is therefore read
    // once to compare its first date with that of the series. A failed or empty read also sets
    // overwrite: the full read below then repeats it and reports the reason. The parameter is a
    // copy, so the request's own setting does not change.
    if (!overwrite && !isZeroDate(existingFirst)) {
        std::vector<PriceRecord> all;
        if (folder.ReadRecords(number, 0, 0, all) != import::metastock::kOk || all.empty() ||
            DateFromMetaStock(all.front().date, all.front().time) < existingFirst)
            overwrite = true; // the file now starts earlier than the series: read it whole
    }
    // This must follow the comparison above, which may have switched overwrite on. When it is
    // skipped, fromDate and fromTime stay 0 and the whole file is read.
    if (!overwrite && !isZeroDate(existingFirst))
        DateToMetaStock(node->data().existingLast, fromDate, fromTime);
    import::metastock::ReadReport report;
    const auto read = folder.ReadRecords(number, fromDate, fromTime, records, &report);
    if (read == import::metastock::kBadDate) {
        SetError("The MetaStock file library returned invalid date information for this stock. " + report.problem);
        return;
    }
    if (read != import::metastock::kOk) {
        SetError("The MetaStock file library could not read the data. " + Folder::ResultText(read));
        return;
    }
    // The file was found to hold records above, so an empty result means that none of them
    // qualified from the starting date on. That is reported as "no new data", which lets the
    // caller go on with the next security.
    if (records.empty()) {
        m_status = kStatusNoNewData;
        m_errorText = "No new data was imported. The option to overwrite old data was turned off and no new data was "
                      "available.";
        return;
    }
    CHistoryRequest bars;
    bars.bars.reserve(records.size());
    for (const PriceRecord& r : records) {
        const DateTime date = DateFromMetaStock(r.date, r.time);
        // ReadRecords has its own date check with its own result code. This one covers dates that
        // pass there but do not make a usable DateTime, and one such date refuses the whole
        // security.
        if (!date.IsValid() || date.Value() == 0.0) {
            SetError("The MetaStock file library returned invalid date information for this stock.");
            return;
        }
        bars.bars.push_back({date, MetaStockFloatToDouble(r.open), MetaStockFloatToDouble(r.high),
                             MetaStockFloatToDouble(r.low), MetaStockFloatToDouble(r.close),
                             MetaStockFloatToDouble(r.volume), MetaStockFloatToDouble(r.openInterest), true});
    }
    bars.received = static_cast<long>(bars.bars.size());
    if (!CreateInternalTable())
        return;
    m_status = kStatusCreated;
    m_dateColumn = 0;
    m_tickerColumn = 1;
    m_dataNameColumn = -1;
    foundation::TaskScope progress(
        task != 0 ? App().AddTask(task, kTaskKindRead, node->GetDisplayName(), static_cast<int>(records.size())) : 0);
    // The rows carry an empty ticker: the series is the node's.
    const std::string symbol = node->GetText();
    node->SetText(std::string());
    // Bars without an open price in the file still carry a 0 in PriceRecord, so the table is told
    // from the security's field bits whether the open is real.
    m_barsHaveOpen = (security->fieldsPresent & import::metastock::kFieldOpen) != 0;
    FillFromRequestedBars(0, node, bars);
    // The node's text is its real symbol, which was cleared just for the fill. Code put between
    // the two calls must not return early, or the node would lose its symbol.
    node->SetText(symbol);
    if (const std::string note = shapeNote(report, number); !note.empty() && m_status != kStatusFailed) {
        // The whole records are good: they are kept, and the user learns what the file lacks or holds besides.
        node->SetNote(node->GetNote().empty() ? note : node->GetNote() + " " + note);
    }
    // Without a task no progress entry was added and progress is 0, so there is nothing to advance
    // or complete.
    if (progress != 0) {
        App().AdvanceTaskProgress(progress, static_cast<int>(records.size()));
        progress.Complete(m_status == kStatusFailed);
    }
    if (m_status != kStatusFailed)
        m_status = kStatusReady;
}

// Opens the folder once per node: a node that already has a handle returns true at once. After a
// failure the handle stays 0, so a later call tries again.
bool CImportRequest::OpenMetaStockDirectory(CImportDataTreeNode* node)
{
    if (!node || node->data().kind != kSourceKindMetaStock)
        return false;
    if (node->data().metaStockFolder != 0)
        return true;
    auto folder = std::make_unique<Folder>();
    const auto result = folder->Open(node->GetText());
    if (result != import::metastock::kOk) {
        node->SetFailed("MetaStock directory could not be opened.  Reason: " +
                        (folder->Problem().empty() ? Folder::ResultText(result) : folder->Problem()));
        return false;
    }
    // What the MASTER file held beside its listing is reported with the folder's import.
    node->SetNote(folder->Warnings());
    m_metaStockFolders.push_back(std::move(folder));
    // The handle is the folder's position counted from 1, taken after the push: the first folder
    // gets 1. That keeps 0 free to mean "not open", and metaStockFolder subtracts the 1 again.
    node->data().metaStockFolder = static_cast<int>(m_metaStockFolders.size());
    return true;
}

const Folder* CImportRequest::metaStockFolder(const CImportDataTreeNode* node) const
{
    const int index = node ? node->data().metaStockFolder : 0;
    // Handles that are 0, negative or beyond the list give a null pointer, which callers test
    // before use.
    if (index <= 0 || static_cast<size_t>(index) > m_metaStockFolders.size())
        return nullptr;
    return m_metaStockFolders[static_cast<size_t>(index) - 1].get();
}

// The handles are reset along with the list. A handle left behind would make
// OpenMetaStockDirectory believe the folder is still open. Pointers obtained from metaStockFolder
// end here, as the list owns the folders.
void CImportRequest::CloseMetaStockDirectories()
{
    for (int t = 0; m_tree && t < m_tree->GetChildCount(); ++t)
        if (m_tree->GetChild(t)->data().kind == kSourceKindMetaStock)
            m_tree->GetChild(t)->data().metaStockFolder = 0;
    m_metaStockFolders.clear();
}

// Adds one child node per listed security, including those that cannot be imported, so that the
// user sees why they are unavailable. The nodes also receive what the later read needs: the file
// number, the period and the dates the series already covers.
bool CImportRequest::AddMetaStockSecurityNodes(CUDBDatabase* database, CImportDataTreeNode* folderNode,
                                               const CIDList& targetIds, bool noTargetSeries)
{
    const Folder* folder = metaStockFolder(folderNode);
    if (!database || !folder)
        return false;
    for (const Security& s : folder->GetSecurities()) {
        auto node = std::make_unique<CImportDataTreeNode>(kNodeRequest);
        std::string name = s.name;
        foundation::CapitalizeWords(name);
        std::int32_t period = periodicityOf(s);
        bool supported = true;
        std::string symbol = s.symbol;
        if (s.periodicity == 'I' && s.barMinutes > 0) {
            name += " (" + std::to_string(s.barMinutes) + " Minute Bars)";
        } else if (s.periodicity == 'I') {
            supported = false;
            symbol = "Tick data not supported";
        } else if (s.periodicity == 'M') {
            name += " (Monthly)";
        } else if (s.periodicity == 'W') {
            name += " (Weekly)";
        }
        // This comes after the periodicity cases, so for a composite of tick data the composite
        // message replaces the tick message.
        if (s.composite) {
            supported = false;
            symbol = "Composite data not supported";
        }
        if (!node->SetName(name))
            node->SetName(s.symbol);
        node->SetSymbol(symbol);
        // The symbol shown may have been replaced by a message above; the text keeps the real one
        // from the MASTER file.
        node->SetText(s.symbol);
        node->data().periodicity = period;
        // An unsupported security gets no file number and no series lookup, and its state keeps it
        // from being read.
        if (!supported) {
            node->SetState(kStateNotSupported);
            folderNode->AddChild(std::move(node));
            continue;
        }
        node->data().metaStockSecurity = s.number;
        const long id = database->FindOrAddSeries(s.symbol, period, false);
        node->SetState(noTargetSeries || (id != 0 && ContainsId(targetIds, id)) ? kStateChecked : kStateUnchecked);
        if (id != 0) {
            std::int32_t merged = 0;
            // These dates decide later, in ReadMetaStockSecurity, whether the file is read whole
            // or from the last bar on. For a security without a series they stay as they were, and
            // the exchange is noted instead.
            database->MergeSeriesDateRange(id, node->data().existingFirst, node->data().existingLast, merged,
                                           kExistingDatesMode);
        } else {
            node->data().exchangeId = m_exchangeId;
        }
        folderNode->AddChild(std::move(node));
    }
    return true;
}

bool CImportRequest::FindMetaStockSecurity(CImportDataTreeNode* requestNode)
{
    const Folder* folder = metaStockFolder(requestNode ? requestNode->GetParent() : nullptr);
    if (!folder)
        return false;
    requestNode->SetText(requestNode->GetSymbol());
    for (const Security& s : folder->GetSecurities()) {
        // The symbol alone is not enough, as a folder can list the same symbol with daily and
        // weekly data. The first listing that matches in both wins.
        if (s.symbol == requestNode->GetSymbol() && periodicityOf(s) == requestNode->data().periodicity) {
            requestNode->data().metaStockSecurity = s.number;
            return true;
        }
    }
    requestNode->SetFailed("Security not found with this periodicity in the selected MetaStock file.");
    import::FireImportEvent(kEventSecurityNotFound, requestNode->data().targetId, 0.0);
    return false;
}

// Reads the checked securities into tables of their own. A missing file or a lack of new data
// concerns one node and the loop goes on; a failed table ends it. Cancelling also returns false,
// and m_state tells the two apart.
bool CImportRequest::ReadMetaStockSecurities(CUDBDatabase* database, CImportDataTreeNode* folderNode)
{
    const Folder* folder = metaStockFolder(folderNode);
    if (!folder)
        return false;
    bool result = true;
    for (int i = 0; i < folderNode->GetChildCount() && result; ++i) {
        CImportDataTreeNode* node = folderNode->GetChild(i);
        if (!node->IsChecked())
            continue;
        if (App().ShouldTaskStop(m_task, false)) {
            m_state = kRequestCancelled;
            return false;
        }
        // A security whose data file is missing or holds no record says nothing about the others:
        // it fails, they go on.
        const int number = node->data().metaStockSecurity;
        // A number the folder does not list skips this check and goes on to the table's reader,
        // which reports it as an internal error.
        if (number != 0 && folder->Find(number))
            if (const std::string unreadable = unreadableDataFileText(*folder, number); !unreadable.empty()) {
                node->SetFailed(unreadable);
                continue;
            }
        auto owned =
            std::make_unique<CUDBImportDataTable>(database, "Import Data:" + std::to_string(NextTableNumber()));
        // The node owns the table from the next line on. The plain pointer stays usable until the
        // node closes its import tables, so the error text is taken before that happens.
        CUDBImportDataTable* table = owned.get();
        node->SetImportTable(std::move(owned));
        table->ReadMetaStockSecurity(m_task, node, m_overwrite, *folder);
        switch (table->GetStatus()) {
        case CUDBImportDataTable::kStatusReady:
            break;
        case CUDBImportDataTable::kStatusNoData:
        case CUDBImportDataTable::kStatusNoNewData:
            // One security without (new) data says nothing about the others: note it, go on.
            node->SetNote(table->GetErrorText());
            node->SetState(kStateNoNewData);
            node->CloseImportTables(false);
            break;
        case CUDBImportDataTable::kStatusFailed:
            node->SetFailed(table->GetErrorText());
            result = false;
            break;
        default:
            node->SetFailed("Internal error. MetaStock file reader failed for unknown reason.");
            result = false;
            break;
        }
    }
    return result;
}

bool CImportRequest::ImportMetaStockSecurity(CUDBDatabase* database, CImportDataTreeNode* securityNode,
                                             CImportDataTreeNode* folderNode)
{
    if (App().ShouldTaskStop(m_task, false)) {
        securityNode->SetCancelled();
        m_state = kRequestCancelled;
        return true;
    }
    if (m_groupId > 0) {
        CIDList members;
        database->GetGroupSeriesIds(m_groupId, members, true);
        // A series that is not yet in the target group, or does not exist yet, will change the
        // group's membership. This is noted before the merge, while the old member list can still
        // be read.
        if (securityNode->data().targetId <= 0 || !ContainsId(members, securityNode->data().targetId))
            m_groupChanged = true;
    }
    const Folder* folder = metaStockFolder(folderNode);
    const Security* security = folder ? folder->Find(securityNode->data().metaStockSecurity) : nullptr;
    const int fields = security ? security->fieldsPresent : 0;
    securityNode->DeleteChildren();
    securityNode->AddImportDataNode("Date", kSourceTypeDate, true);
    // The columns follow the fields the MASTER file lists for the security. A fieldsPresent of
    // 0x1E (0x02 + 0x04 + 0x08 + 0x10) gives High, Low, Close and Volume after the date, without
    // Open or Open Interest. If the security is not found, fields is 0 and just the date column is
    // added.
    const std::pair<int, const char*> columns[] = {
        {import::metastock::kFieldOpen, "Open"},     {import::metastock::kFieldHigh, "High"},
        {import::metastock::kFieldLow, "Low"},       {import::metastock::kFieldClose, "Close"},
        {import::metastock::kFieldVolume, "Volume"}, {import::metastock::kFieldOpenInterest, "Open Interest"}};
    for (const auto& [bit, name] : columns)
        if ((fields & bit) != 0)
            securityNode->AddImportDataNode(name, kSourceTypeNumber, true);
    CUDBImportDataTable* table = securityNode->GetImportTable();
    if (table->ImportTableIntoSeries(m_task, securityNode, m_groupId, m_overwrite, m_keepEmptyRecords)) {
        // A state that the merge itself set is kept; just a node still marked as checked becomes
        // imported.
        if (securityNode->GetState() == kStateChecked)
            securityNode->SetState(kStateImported);
        RecordLastFile(database, securityNode, folderNode);
        return true;
    }
    if (table->GetStatus() == CUDBImportDataTable::kStatusNoData ||
        table->GetStatus() == CUDBImportDataTable::kStatusNoNewData) {
        securityNode->SetNote(table->GetErrorText());
        securityNode->SetState(kStateNoNewData);
    } else {
        securityNode->SetFailed(table->GetErrorText());
    }
    // The status is reset last, as the branches above choose between a note and a failure by it.
    table->SetStatus(CUDBImportDataTable::kStatusReady);
    return false;
}

// Works in two passes: every checked security is read before the first is merged, so a read that
// fails or is cancelled leaves all series of this folder unmerged. The result tells of the reading
// pass; a merge that fails is recorded on its own node and the next one still runs.
bool CImportRequest::ImportMetaStockDirectory(CUDBDatabase* database, CImportDataTreeNode* folderNode)
{
    const bool read = ReadMetaStockSecurities(database, folderNode);
    if (read) {
        for (int i = 0; i < folderNode->GetChildCount(); ++i) {
            CImportDataTreeNode* node = folderNode->GetChild(i);
            // Securities without new data had their tables closed and their state changed in the
            // first pass, so they are passed over here.
            if (node->IsChecked() && node->GetImportTable() && node->data().metaStockSecurity != 0)
                ImportMetaStockSecurity(database, node, folderNode);
        }
    } else if (m_state == kRequestCancelled) {
        folderNode->SetCancelled();
    }
    // Runs on every path, so tables filled before a failed or cancelled read are closed too.
    folderNode->CloseImportTables(true);
    return read;
}
