/*
 * Edits a quantiset on a private working copy of its files and brings them to the definition's own
 * id on save. The constructor copies the stored files to a fresh negative id, SetSourceField
 * replaces that copy with an export from the portfolio and rebuilds the inputs from its text, and
 * Save copies it back. Each transfer first reads the weight numbers from the quantiset text, which
 * is where the names of the weight files belonging to an id come from. m_filesIntact is cleared
 * when such a copy or an export fails.
 */
#include "definitions/QuantisetEdit.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kWeightFileKey = " T_WEIGHTFILE: ";
constexpr std::string_view kFieldKey = "FIELD: ";
constexpr std::string_view kOriginKey = " ORIGIN: ";
// The origin bit of a raw-data field.
constexpr long kRawDataOrigin = 0x1;
// MergeSeriesDateRange mode that reports the series' own period flags.
constexpr int kSeriesPeriodMode = 18;

// Working ids are negative, so they never name a stored definition; one per edit of this process
// (the work directory belongs to one process at a time).
std::int32_t NextWorkingId()
{
    // The first id is -1, the next -2. The atomic increment keeps edits created on different
    // threads from drawing the same one.
    static std::atomic<std::int32_t> last{0};
    return -(++last);
}

std::string SolutionStem(std::int32_t id)
{
    return foundation::App().GetWorkDirectory() + "VQ Solution " + std::to_string(id);
}

std::string WeightFilePath(std::int32_t id, std::int16_t number)
{
    return SolutionStem(id) + " Weights " + std::to_string(number) + ".pqw";
}

// The weight-file numbers a quantiset file names (0 names none), in the order written.
bool ReadWeightNumbers(const std::string& path, std::vector<std::int16_t>& numbers)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (database::ReadTextLine(in, line)) {
        if (!database::StartsWith(line, kWeightFileKey))
            continue;
        // The number is kept as the 16-bit value the weight-file lines carry.
        const auto n = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(foundation::StringToLong(line.substr(kWeightFileKey.size()))));
        if (n != 0)
            numbers.push_back(n);
    }
    // A list cut short by a read error must not pass for a complete one, or weight files would be
    // left out of a transfer unnoticed.
    return !in.bad();
}

// A copy that replaces the target only when whole, so that a failed copy keeps what was there.
bool CopyWholeFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::string reason;
    const auto result = foundation::WriteFileThroughTemporary(
        to, foundation::TemporaryPathBeside(to),
        [&](std::ostream& out) {
            char buffer[65536];
            while (in) {
                in.read(buffer, sizeof buffer);
                // The last read normally falls short of the buffer and sets the fail bit, yet its
                // bytes still belong to the file: 70000 bytes arrive as 65536 and then 4464.
                if (in.gcount() > 0)
                    out.write(buffer, in.gcount());
            }
            // Reaching the end of the input sets the end and fail bits but not the bad bit, so
            // only a real read or write error makes the copy fail.
            return !in.bad() && out.good();
        },
        reason);
    return result == foundation::FileRewriteResult::kDone;
}

bool MoveFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

} // namespace

CQuantisetEdit::CQuantisetEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database, CDatabaseManager* pool)
    : CFunctionDefEdit(id, groupId, false, nullptr, nullptr, database, pool), m_workingId(NextWorkingId())
{
    m_kind = kFunctionDefSolution;
    // A new quantiset has no files yet, so m_filesIntact stays false until SetSourceField has
    // built them.
    if (id == 0 || !m_database)
        return;
    LoadSolutionInfo();
    // Set before the copy, because CopySolutionFiles only clears the flag and never sets it.
    m_filesIntact = true;
    CopySolutionFiles(id, m_workingId);
    // SetSourceField writes the reference as series or group, a tab, then the field name. A name
    // without a tab, such as kLostSourceName, is no reference and is not looked up.
    if (m_nameInFormula.find('\t') != std::string::npos)
        ResolveSourceReference();
}

CQuantisetEdit::~CQuantisetEdit()
{
    DeleteFiles(m_workingId);
}

std::string CQuantisetEdit::GetSolutionFilePath(std::int32_t id)
{
    return SolutionStem(id) + ".vqx";
}

std::string CQuantisetEdit::GetWorkingFilePath() const
{
    return GetSolutionFilePath(m_workingId);
}

void CQuantisetEdit::LoadSolutionInfo()
{
    foundation::GuardedAll([&] {
        CMDBSolutionInfoSet row(m_database);
        row.SetFilterId(CMDBSolutionInfoTable::kFunctionDefId, m_id);
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (!row.IsEOF()) {
            m_sourceTicker = row.m_sourceTicker;
            m_sourcePeriodicity = row.m_sourcePeriodicity;
        }
    });
}

void CQuantisetEdit::ResolveSourceReference()
{
    CUDBDatabase* portfolio = m_pool ? m_pool->AcquirePortfolioDatabase(kLoadTag) : nullptr;
    // Without the portfolio nothing is known of the field: the reference is kept as it is.
    if (!portfolio)
        return;
    foundation::GuardedAll([&] { m_sourceFieldId = portfolio->FindFieldByReference(m_nameInFormula); });
    m_pool->ReleaseDatabase(kLoadTag, portfolio);
    if (m_sourceFieldId <= 0) {
        m_sourceFieldId = 0;
        m_nameInFormula = kLostSourceName;
    }
}

void CQuantisetEdit::DeleteFiles(std::int32_t id)
{
    if (m_database)
        m_database->DeleteSolutionFiles(id);
}

bool CQuantisetEdit::TransferSolutionFiles(std::int32_t fromId, std::int32_t toId, bool move)
{
    const std::string source = GetSolutionFilePath(fromId);
    std::vector<std::int16_t> numbers;
    // Without a readable list nothing is transferred at all, so a missing quantiset file leaves
    // the target's files as they were.
    if (!ReadWeightNumbers(source, numbers))
        return false;
    // One failed file does not stop the others. Whatever can be transferred is, and only the
    // result tells that the set is incomplete.
    bool whole = true;
    try {
        const auto transfer = move ? MoveFile : CopyWholeFile;
        // The weights first: a quantiset file is never there before the weights it names.
        for (const std::int16_t n : numbers)
            if (!transfer(WeightFilePath(fromId, n), WeightFilePath(toId, n)))
                whole = false;
        if (!transfer(source, GetSolutionFilePath(toId)))
            whole = false;
    } catch (const std::exception& e) {
        foundation::App().ReportFileException(source, e.what());
        whole = false;
    }
    return whole;
}

bool CQuantisetEdit::CopySolutionFiles(std::int32_t fromId, std::int32_t toId)
{
    if (!TransferSolutionFiles(fromId, toId, false)) {
        m_filesIntact = false;
        return false;
    }
    return true;
}

bool CQuantisetEdit::ReadSourceInputs(const std::string& path, CKStringPtrList& names)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        foundation::App().ReportFileException(path, "the file cannot be opened.");
        return false;
    }
    std::string current;
    std::string line;
    while (database::ReadTextLine(in, line)) {
        const database::KeyLine split = database::SplitKeyLine(line);
        // A field's name line comes before its origin line, so the name is held until the origin
        // decides. Only the lowest bit counts: origin 3 makes the field an input, origin 2 does
        // not.
        if (split.key == kFieldKey) {
            current = split.value;
        } else if (split.key == kOriginKey && (foundation::StringToLong(split.value) & kRawDataOrigin) != 0) {
            if (!names.AddTailCopy(current))
                return false;
        }
    }
    if (in.bad()) {
        foundation::App().ReportFileException(path, "the file could not be read.");
        return false;
    }
    return true;
}

int CQuantisetEdit::SetSourceField(std::int32_t fieldId, std::int32_t includeWeights)
{
    // The new export may name other weight files, and those of the earlier source would then stay
    // behind under the working id.
    if (m_sourceFieldId != 0)
        DeleteFiles(m_workingId);
    m_sourceFieldId = fieldId;
    CUDBDatabase* portfolio = m_pool ? m_pool->AcquirePortfolioDatabase(kSetSourceTag) : nullptr;
    if (!portfolio || !m_database) {
        if (portfolio)
            m_pool->ReleaseDatabase(kSetSourceTag, portfolio);
        return kSourceFieldFailed;
    }

    // Starts as failed, so that leaving the guarded block early for an unknown field reports a
    // failure.
    int result = kSourceFieldFailed;
    foundation::GuardedAll([&] {
        long dataId = 0;
        long groupId = 0;
        portfolio->GetFieldName(fieldId, &dataId, &groupId);
        // A field that is not in the portfolio gives no quantiset.
        if (dataId == 0 && groupId == 0)
            return;
        if (dataId != 0) {
            m_nameInFormula = portfolio->GetSeriesKey(dataId) + "\t";
            m_sourceTicker = portfolio->GetSeriesTicker(dataId);
            foundation::DateTime first{0.0};
            foundation::DateTime last{0.0};
            std::int32_t period = 0;
            portfolio->MergeSeriesDateRange(dataId, first, last, period, kSeriesPeriodMode);
            m_sourcePeriodicity = period;
        } else {
            m_nameInFormula = portfolio->GetSeriesOrGroupName(0, groupId, false, false) + "\t";
            m_sourceTicker.clear();
        }
        m_nameInFormula += portfolio->GetQualifiedFieldName(fieldId, false, false);
        result = portfolio->ExportQuantiset(fieldId, GetWorkingFilePath(), includeWeights != 0);
    });

    SetModified(true);
    // The old inputs belong to the former text, so they go even when the export failed, and the
    // definition then has none.
    m_inputs->clear();
    m_inputsChanged = true;
    if (result == kSourceFieldSet) {
        CKStringPtrList names;
        if (!ReadSourceInputs(GetWorkingFilePath(), names)) {
            result = kSourceFieldFailed;
        } else {
            // Inputs are numbered from 1 in the order of the text. This constructor gives each a
            // use count of one, since a quantiset has no formula nodes that would count as uses.
            short number = 1;
            for (const std::string& name : names)
                m_inputs->push_back(std::make_unique<CFunctionDefInputEdit>(name, number++));
        }
    }
    // The export alone is not enough: a text whose inputs could not be read has turned the result
    // into a failure above.
    m_filesIntact = result == kSourceFieldSet;
    m_pool->ReleaseDatabase(kSetSourceTag, portfolio);
    return result;
}

std::string CQuantisetEdit::GetSourceFieldName() const
{
    // The stored reference is the fallback when the source field is not known or the portfolio
    // cannot be acquired.
    std::string name = m_nameInFormula;
    if (m_sourceFieldId != 0 && m_pool) {
        if (CUDBDatabase* portfolio = m_pool->AcquirePortfolioDatabase(kSourceNameTag)) {
            foundation::GuardedAll([&] { name = portfolio->GetQualifiedFieldName(m_sourceFieldId, false, true); });
            m_pool->ReleaseDatabase(kSourceNameTag, portfolio);
        }
    }
    return foundation::EscapeAmpersands(name);
}

bool CQuantisetEdit::SaveSolutionInfo()
{
    return foundation::GuardedAll([&] {
        CMDBSolutionInfoSet row(m_database);
        row.SetFilterId(CMDBSolutionInfoTable::kFunctionDefId, m_id);
        row.Open(kFirstRowEditable);
        // Reuses the definition's row if there is one, so repeated saves do not pile up rows for
        // the same id.
        row.EditOrAddNew();
        row.m_functionDefId = m_id;
        row.m_sourceTicker = m_sourceTicker;
        row.m_sourcePeriodicity = m_sourcePeriodicity;
        row.Update();
    });
}

void CQuantisetEdit::Save()
{
    // Storing the row drops the definition's parts, its quantiset files among them: the stored
    // files are put aside until the save is known, so that a failed save keeps them.
    const std::int32_t storedId = m_id;
    // A definition that was never stored has no files to put aside.
    const std::int32_t parkedId = storedId != 0 ? NextWorkingId() : 0;
    const bool parked = parkedId != 0 && TransferSolutionFiles(storedId, parkedId, true);

    // A quantiset has no formula.
    SaveDefinition();
    // Both steps work by m_id, which is read again here because it may still have been 0 when
    // storedId was taken. The row comes first, and the files are copied only if it was written.
    if (!m_saveFailed && m_id != 0 && !SaveSolutionInfo())
        NoteSaveFailure();
    if (!m_saveFailed && m_id != 0 && !CopySolutionFiles(m_workingId, m_id))
        NoteSaveFailure();

    // Removes whatever part of the new files got through. This must come before the parked files
    // return: for an existing definition m_id equals storedId, and deleting afterwards would take
    // the restored files as well.
    if (m_saveFailed && m_id != 0)
        DeleteFiles(m_id);
    if (parked) {
        if (m_saveFailed)
            TransferSolutionFiles(parkedId, storedId, true);
        // After a good save this drops the replaced files; after a failed one it clears what could
        // not be moved back.
        DeleteFiles(parkedId);
    }
}
