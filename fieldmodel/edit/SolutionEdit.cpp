// The quantiset application: reading a quantiset's fields, binding them to the portfolio's data,
// and saving them in one operation.

#include "fieldmodel/edit/SolutionEdit.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace {

constexpr const char* kTagInputs = "SE:IIF";
constexpr const char* kTagResolve = "SE:RF";
constexpr const char* kTagSave = "SE:S";
// Base style names that stand for a child's own style. ResolveBaseTradingStyle answers them with
// the negative ids below, without a lookup; being nonzero, those ids pass the callers' test for a
// resolved base.
constexpr const char* kChildDefault = "<CHILD DEFAULT>";
constexpr const char* kChildCurrent = "<CHILD CURRENT>";
constexpr std::int32_t kChildDefaultId = -1;
constexpr std::int32_t kChildCurrentId = -2;
constexpr int kMergeFill = 18;
constexpr int kNewFieldsTaskKind = 2;
constexpr int kFieldSubTaskSteps = 5;
constexpr int kSaveTaskKind = 3;
// Bits of m_solutionAdjustFlags, which record what was changed to fit the data: ResolveFields sets
// or clears the market bit, and ResolveFieldDateRange sets the start and end bits.
constexpr short kSolutionAdjustMarket = 0x10;
constexpr short kSolutionAdjustStart = 1;
constexpr short kSolutionAdjustEnd = 2;
// Options for CFieldEdit::Save. kSaveLast is kSaveEach plus bit 0x2, and kSaveService is kSaveEach
// plus bit 0x200, so a service application gets no special value for its last field.
constexpr int kSaveEach = 0x110;
constexpr int kSaveLast = 0x112;
constexpr int kSaveService = 0x310;
constexpr const char* kMissingInputs = "The quantiset contains an error. It is missing inputs from its inputs list.";

// The parts of a tab-separated data reference. An empty owner means the reference names no series
// of its own and belongs to the data of the field or application that uses it.
struct Reference {
    std::string owner;
    long period = foundation::kPeriodDaily;
    std::string name;
};

Reference parse(const std::string& text)
{
    Reference reference;
    foundation::ParseTabbedReference(text, reference.name, reference.owner, reference.period);
    return reference;
}

// Drops a trailing carriage return, so text with CRLF line ends still compares equal to exact
// markers such as " END OF STYLE". A last line without a line end is still returned as read.
bool readLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Shows the time of day only when it is not midnight, so daily dates stay short in the adjustment
// messages.
std::string formatDate(const foundation::DateTime& date)
{
    return date.TimePart() != 0.0 ? date.Format("%m/%d/%Y %H:%M") : date.Format("%m/%d/%Y");
}

} // namespace

// Defined here, after the includes, because the field and style types must be complete where the
// objects created with make_unique are deleted.
CSolutionEdit::CSolutionEdit() = default;
CSolutionEdit::~CSolutionEdit() = default;

// Makes a deep copy: fields, data entries and styles are cloned, so editing one quantiset leaves
// the other alone. The source must be a different object, since each list is cleared before it is
// refilled. m_saved is not copied.
void CSolutionEdit::CopyFrom(const CSolutionEdit& other)
{
    m_quantisetId = other.m_quantisetId;
    m_resolved = other.m_resolved;
    m_readSuccessfully = other.m_readSuccessfully;
    m_serviceApplication = other.m_serviceApplication;
    m_noMatching = other.m_noMatching;
    m_reoptimize = other.m_reoptimize;
    m_edited = other.m_edited;
    m_useWeightFiles = other.m_useWeightFiles;
    m_appliedToSource = other.m_appliedToSource;
    m_sourceTicker = other.m_sourceTicker;
    m_sourcePeriodicity = other.m_sourcePeriodicity;
    m_currentDataIndex = other.m_currentDataIndex;
    // The pointer would refer to an entry of the other object's list, so it is dropped while the
    // index is kept. SetCurrentSolutionData turns the index into a pointer again.
    m_currentData = nullptr;
    m_firstDate = other.m_firstDate;
    m_lastDate = other.m_lastDate;
    m_errorText = other.m_errorText;
    m_fields.clear();
    for (const auto& field : other.m_fields)
        m_fields.push_back(std::make_unique<CFieldEdit>(*field));
    m_data.clear();
    for (const auto& entry : other.m_data)
        m_data.push_back(std::make_unique<CSolutionDataEdit>(*entry));
    m_styles.clear();
    for (const auto& style : other.m_styles) {
        // Identity is copied explicitly after Assign. Base styles are looked up by the names as
        // read, so a copy that lost them could no longer be found by the styles built on it.
        auto copy = std::make_unique<CUDBTradingStyleData>();
        copy->Assign(*style, true);
        copy->m_name = style->m_name;
        copy->m_tradingStyleId = style->m_tradingStyleId;
        copy->m_nameAsRead = style->m_nameAsRead;
        copy->m_baseStyleNameAsRead = style->m_baseStyleNameAsRead;
        m_styles.push_back(std::move(copy));
    }
    m_styleInUse = other.m_styleInUse;
}

// ---- reading ----

void CSolutionEdit::ReadQuantiset(CUDBDatabase* database, CMDBDatabase* functions, long quantisetId)
{
    // Asking again for the quantiset already held returns at once and keeps its fields, with any
    // edits made to them.
    if (!database || !functions || quantisetId == m_quantisetId)
        return;
    m_fields.clear();
    m_quantisetId = quantisetId;
    m_sourceTicker.clear();
    m_sourcePeriodicity = foundation::kPeriodDaily;
    // Looks up the ticker and periodicity recorded with the quantiset. When there is no record,
    // the empty ticker and daily period set above stand.
    foundation::Guarded([&] {
        CMDBSolutionInfoSet info(functions);
        info.SetFilterId(CMDBSolutionInfoTable::kFunctionDefId, quantisetId);
        info.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (!info.IsEOF()) {
            m_sourceTicker = info.m_sourceTicker;
            m_sourcePeriodicity = info.m_sourcePeriodicity;
        }
    });
    // The work directory is joined without a separator, so it has to end in one. Id 12 gives the
    // file name "VQ Solution 12.vqx".
    const std::string path =
        foundation::App().GetWorkDirectory() + "VQ Solution " + std::to_string(quantisetId) + ".vqx";
    std::ifstream in(path);
    if (!in) {
        foundation::App().ReportFileException(path, "the file cannot be opened.");
        m_resolved = m_readSuccessfully = false;
        return;
    }
    ReadQuantisetText(database, functions, in, path);
}

// Reads the text as a series of blocks, each opened by a header line, and hands the stream to the
// reader of that block. Lines with other headers are skipped. The result is false when a database
// is missing or a SUBFIELD comes before any kept field; a field that cannot be read is left out
// without ending the read.
bool CSolutionEdit::ReadQuantisetText(CUDBDatabase* database, CMDBDatabase* functions, std::istream& in,
                                      const std::string& textPath)
{
    m_fields.clear();
    m_styles.clear();
    m_edited = false;
    bool ok = database && functions;
    // Set once a style had to be converted, and then passed to the readers of the fields that
    // follow it in the text.
    bool olderStyle = false;
    int subfield = 0;
    std::string line;
    bool more = ok && readLine(in, line);
    while (ok && more) {
        // Only the first ": " splits the line, so a value may contain the same characters: "FIELD:
        // A: B" gives the key "FIELD: " and the value "A: B". A line without it becomes a key that
        // matches no header.
        const auto at = line.find(": ");
        const std::string key = at == std::string::npos ? line : line.substr(0, at + 2);
        const std::string value = at == std::string::npos ? std::string() : line.substr(at + 2);
        if (key == "FIELD: ") {
            auto field = std::make_unique<CFieldEdit>();
            std::string error;
            const bool read =
                field->ReadDefinitionText(database, functions, this, value, in, textPath, 0, error, olderStyle);
            // Only the latest error is kept. It is reported through m_errorText and does not by
            // itself make the read fail.
            if (!error.empty())
                m_errorText = error;
            // Numbering restarts with each field: the field itself is read as part 0, and its
            // SUBFIELD blocks as 1, 2 and so on.
            subfield = 0;
            const CFieldOutputEdit* output = field->GetCurrentOutput();
            // Fields whose current output is raw data are not kept, because the quantiset does not
            // create them.
            if (read && output && !(output->m_originFlags & kOriginRawData)) {
                if (m_serviceApplication)
                    field->MarkOutputsForQuantiset();
                m_fields.push_back(std::move(field));
            }
            // The field reader has taken its own lines from the same stream, so the next line read
            // here is the first one it left.
            more = readLine(in, line);
            continue;
        }
        if (key == "SUBFIELD: ") {
            // A subfield extends the last field kept, so without one there is nothing to attach it
            // to and the whole read fails.
            if (m_fields.empty()) {
                ok = false;
                break;
            }
            std::string error;
            m_fields.back()->ReadDefinitionText(database, functions, this, value, in, textPath, ++subfield, error,
                                                olderStyle);
            if (!error.empty())
                m_errorText = error;
            more = readLine(in, line);
            continue;
        }
        if (key == "STYLE: ") {
            CUDBTradingStyleData style;
            style.m_name = value;
            // The style reader takes the block from the STYLE line on.
            std::string block = line + "\n";
            std::string next;
            // Collects lines up to the end marker and also takes the line after it, so the main
            // loop resumes at the next header. Without a marker the block runs to the end of the
            // text, which ends the main loop too.
            while (readLine(in, next)) {
                block += next + "\n";
                if (next == " END OF STYLE") {
                    readLine(in, next); // the empty line after it
                    break;
                }
            }
            std::istringstream styleText(block);
            bool converted = false;
            if (style.ReadText(styleText, converted)) {
                if (converted)
                    olderStyle = true;
                AddTradingStyle(database, style);
            }
        }
        more = readLine(in, line);
    }
    m_resolved = ok;
    m_readSuccessfully = ok;
    // Has to wait until all fields are read, because the data list is gathered from their
    // references.
    if (m_resolved && database)
        BuildSolutionData(*database);
    return m_resolved;
}

// Rebuilds the list of other series the quantiset uses, in order of first appearance, from the
// current output of each field and from its input references.
void CSolutionEdit::BuildSolutionData(CUDBDatabase& database)
{
    m_data.clear();
    // The pointer is reset together with the list it points into, since the old entries are gone.
    m_currentData = nullptr;
    m_currentDataIndex = -1;
    for (const auto& field : m_fields) {
        if (!m_resolved)
            break;
        if (const CFieldOutputEdit* output = field->GetCurrentOutput())
            AddSolutionData(database, output->m_dataReference);
        for (const auto& input : field->GetInputs())
            if (!input->m_fieldReference.empty())
                AddSolutionData(database, input->m_fieldReference);
    }
}

void CSolutionEdit::AddSolutionData(CUDBDatabase& database, const std::string& reference)
{
    const Reference parsed = parse(reference);
    // A reference without an owner means the data the quantiset is applied to, which is bound
    // through the application and needs no entry.
    if (parsed.owner.empty())
        return;
    // Entries are unique by owner and period together, so one ticker used at two periods gets two
    // entries.
    for (const auto& entry : m_data)
        if (entry->m_name == parsed.owner && entry->m_number == parsed.period)
            return;
    auto entry = std::make_unique<CSolutionDataEdit>();
    entry->m_name = parsed.owner;
    entry->m_number = static_cast<std::int32_t>(parsed.period);
    entry->m_dataId = database.FindOrAddSeries(parsed.owner, static_cast<std::int32_t>(parsed.period), false);
    // An entry whose series was not found stays in the list with id 0. AreAllDataResolved reports
    // it, and fields that refer to it fall back to the application's data.
    if (entry->m_dataId != 0)
        entry->m_dataName = database.GetSeriesOrGroupName(entry->m_dataId, 0, true, false);
    m_data.push_back(std::move(entry));
}

// Matches owner and period and ignores the name part, so every field of a series leads to the same
// entry. Returns null for references without an owner. The pointer belongs to m_data and ends with
// the next rebuild.
CSolutionDataEdit* CSolutionEdit::FindSolutionData(const std::string& reference) const
{
    const Reference parsed = parse(reference);
    for (const auto& entry : m_data)
        if (entry->m_name == parsed.owner && entry->m_number == parsed.period)
            return entry.get();
    return nullptr;
}

// Zero covers both cases: a reference with no entry, and an entry not yet bound to a series.
long CSolutionEdit::GetDataSeriesID(const std::string& reference) const
{
    const CSolutionDataEdit* entry = FindSolutionData(reference);
    return entry ? entry->m_dataId : 0;
}

void CSolutionEdit::SetCurrentSolutionData(int index)
{
    if (m_data.empty()) {
        m_currentDataIndex = -1;
        m_currentData = nullptr;
        return;
    }
    // An index out of range selects the first entry instead of failing: with three entries, 3 and
    // -1 both select entry 0.
    if (index < 0 || index >= static_cast<int>(m_data.size()))
        index = 0;
    m_currentDataIndex = index;
    m_currentData = m_data[static_cast<std::size_t>(index)].get();
}

// ---- binding ----

void CSolutionEdit::ResolveFieldInputs(CFieldEdit& field, CUDBDatabase* database)
{
    fieldmodel::PortfolioScope db(database, kTagInputs);
    if (!db)
        return;
    // Binds each input by its parameter name and not by m_fieldReference, which ResolveInputs
    // uses. A name with an owner is looked up on that series, and one without on the field's own
    // data.
    for (const auto& input : field.GetInputs()) {
        const Reference reference = parse(input->m_parameterName);
        long found = 0;
        if (!reference.owner.empty()) {
            const CSolutionDataEdit* entry = FindSolutionData(input->m_parameterName);
            // An entry already in the data list decides the series, even when its id is 0; the
            // portfolio is asked only for owners that have no entry.
            const long dataId =
                entry ? entry->m_dataId
                      : db->FindOrAddSeries(reference.owner, static_cast<std::int32_t>(reference.period), false);
            if (dataId == 0)
                continue; // no series of the portfolio matches: the source stays
            found = db->FindSeriesFieldId(dataId, reference.name, true);
        } else {
            // A series id takes precedence: the group is passed only when the field is not on a
            // single series.
            found = db->FindFieldId(reference.name, field.m_dataID, field.m_dataID != 0 ? 0 : field.m_groupID);
        }
        // When the data is known but has no such field, the source is cleared so that an older
        // binding does not survive. This differs from the unknown series above, where the source
        // is left as it is.
        if (found != 0)
            input->SetSourceFieldID(db.get(), found, field.m_dataID, field.m_groupID, {});
        else
            input->ClearSource();
    }
}

// Judged by the first output alone: a zero id means the field is not stored yet. Save writes only
// fields for which this is true.
bool CSolutionEdit::isNewField(const CFieldEdit& field) const
{
    return field.GetOutputs().empty() || field.GetOutputs().front()->m_fieldId == 0;
}

void CSolutionEdit::ResolveFields(CFieldEdit& application, foundation::TaskHandle parentTask, bool noTask)
{
    fieldmodel::PortfolioScope db(nullptr, kTagResolve);
    if (!db)
        return;
    // Gathers the date ranges before any field is handled, because ResolveFieldDateRange fits each
    // optimization range into them: m_firstDate and m_lastDate for the application's data, and the
    // entry's own dates for other series.
    std::int32_t period = 0;
    foundation::Guarded([&] {
        if (application.m_dataID != 0)
            db->MergeSeriesDateRange(application.m_dataID, m_firstDate, m_lastDate, period, kMergeFill);
        else
            db->MergeGroupDateRange(application.m_groupID, m_firstDate, m_lastDate, period, kMergeFill);
        for (auto& entry : m_data)
            if (entry->m_dataId != 0) {
                std::int32_t entryPeriod = 0;
                db->MergeSeriesDateRange(entry->m_dataId, entry->m_firstDate, entry->m_lastDate, entryPeriod,
                                         kMergeFill);
            }
    });
    // The counters grow while fields are resolved, so they start at zero on each run; a second run
    // would otherwise count the same new outputs twice.
    for (auto& entry : m_data)
        entry->m_newFieldCount = 0;
    // New outputs on the application's own data are counted here, and those on other series in
    // their entries. The name lists hold what this run has handed out, so that two fields not yet
    // stored do not get the same name.
    int ownNewFields = 0;
    CKStringPtrList ownNames;
    foundation::TaskHandle task = 0;
    if (!noTask) {
        task =
            foundation::App().AddTask(parentTask, kNewFieldsTaskKind, "New Fields", static_cast<int>(m_fields.size()));
        if (parentTask == 0)
            foundation::App().DisableTaskCancel(task);
    }
    // Completed on every path, failed when the fields were not resolved (or left by an exception).
    struct ResolveTaskEnd {
        // Holds m_resolved by reference, so the outcome is read when the guard ends and not when
        // it is created. The same type guards the main task and each field's subtask.
        foundation::TaskScope task;
        const bool& resolved;
        ~ResolveTaskEnd()
        {
            if (!resolved)
                task.Fail();
        }
        void Complete() { task.Complete(!resolved); }
    } taskEnd{foundation::TaskScope(task), m_resolved};
    // The market comparison in the loop needs every series bound; with one missing, the market
    // flags are left as they are.
    const bool allBound = AreAllDataResolved();
    // Works in list order and stops at the first field that cannot be resolved. The order matters:
    // a definition that refers to an unsaved output takes the name this loop has already given to
    // it.
    for (std::size_t i = 0; i < m_fields.size() && m_resolved; ++i) {
        CFieldEdit& field = *m_fields[i];
        foundation::TaskHandle subTask = 0;
        if (task != 0)
            subTask = foundation::App().AddTask(
                task, kNewFieldsTaskKind,
                foundation::FormatTabbedReference(field.GetOutputs().front()->m_dataReference), kFieldSubTaskSteps);
        ResolveTaskEnd subTaskEnd{foundation::TaskScope(subTask), m_resolved};
        for (auto& output : field.m_outputs) {
            output->FreeAnalysisData();
            field.SetChangeLevel(kChangeDisplay);
            field.m_settingsChanged = true;
            // An output that names a bound series puts the field on that series. Otherwise the
            // field goes to the application's series or, when there is none, to its group.
            const CSolutionDataEdit* entry = FindSolutionData(output->m_dataReference);
            if (entry && entry->m_dataId != 0)
                field.SetDataIDAndGroupID(entry->m_dataId, 0, db.get());
            else
                field.SetDataIDAndGroupID(application.m_dataID, application.m_dataID != 0 ? 0 : application.m_groupID,
                                          db.get());
            // Applied to a group, the outputs are marked as placeholders, since no single series
            // stands behind them.
            if (application.m_dataID == 0)
                output->m_originFlags |= kOriginPlaceholder;
        }
        if (field.m_dataID == 0)
            field.m_homeGroupID = field.m_groupID;
        // Inputs marked for removal stay at this stage, as the last argument shows; Save passes
        // true and drops them when reoptimizing.
        if (!ResolveInputs(*db, application, field, false)) {
            m_errorText = kMissingInputs;
            m_resolved = false;
        }
        const CFieldOutputEdit* current = field.GetCurrentOutput();
        // Only predictions and fields with supplied weights get their optimization range fitted to
        // the data.
        if (field.IsPrediction() || (current && (current->m_originFlags & kOriginSuppliedWeights)))
            ResolveFieldDateRange(*db, field);
        if (allBound)
            if (CUDBTradingStyleData* style = field.GetTradingStyle(); style && style->m_tradingStyleId != 0) {
                // The flag is cleared when the market types agree, so one left from an earlier run
                // on other data does not stay.
                if (style->m_marketType != field.GetMarketType(!UsesOwnDataTrading()))
                    field.m_solutionAdjustFlags |= kSolutionAdjustMarket;
                else
                    field.m_solutionAdjustFlags &= ~kSolutionAdjustMarket;
            }
        // An equal field already in the portfolio can stand in for a new one, but never for the
        // last field, which is the result of the application. With four fields, only indexes 0 to
        // 2 are matched.
        if (!m_noMatching && field.AreInputsValid() && i + 1 < m_fields.size())
            MatchExistingField(*db, field);
        // Only fields without a stored id are named here; a field bound to an existing one keeps
        // the name it has.
        if (isNewField(field)) {
            for (std::size_t o = 0; o < field.m_outputs.size(); ++o) {
                CFieldOutputEdit& output = *field.m_outputs[o];
                CSolutionDataEdit* entry = FindSolutionData(output.m_dataReference);
                CKStringPtrList& names = entry ? entry->m_fieldNames : ownNames;
                // Fixed outputs get a name like the others but do not count towards the field
                // limit.
                if (!output.IsFixed()) {
                    if (entry)
                        ++entry->m_newFieldCount;
                    else
                        ++ownNewFields;
                }
                // The naming calls below take no output argument and work on the current one, so
                // it is moved along with the loop and set back to the first afterwards.
                field.SetCurrentOutput(static_cast<int>(o));
                if (!output.m_name.empty()) {
                    output.m_name.clear();
                    output.m_nameChanged = true;
                    field.MarkMinorChange(false);
                }
                // After edits the name in the text may no longer fit the settings, so a default
                // name is built from them. An unedited quantiset keeps the name from its
                // reference, made unique against the portfolio and the names of this run.
                if (m_edited) {
                    field.UpdateDefaultOutputName(&names, true,
                                                  (output.m_originFlags & kOriginSuppliedWeights) && m_reoptimize);
                } else {
                    output.m_name = field.MakeUniqueName(db.get(), parse(output.m_dataReference).name, &names, true);
                    output.m_nameChanged = true;
                    field.SetChangeLevel(kChangeDisplay);
                    field.m_settingsChanged = true;
                }
                names.AddTailCopy(output.m_name);
            }
            field.SetCurrentOutput(0);
        }
        // The subtask's steps are advanced together, because the field is done at this point.
        if (subTask != 0)
            foundation::App().AdvanceTaskProgress(subTask, kFieldSubTaskSteps);
        if (task != 0)
            foundation::App().AdvanceTaskProgress(task, 1);
    }
    // Ends the main task before the limits are checked. The guard's destructor still reads
    // m_resolved on return, so an exceeded limit also reaches Fail.
    taskEnd.Complete();
    if (!m_resolved)
        return;
    // MarkUsedFields uses this flag both as its result and to stop its recursion, so it must be
    // false on every field before the walk starts.
    for (auto& field : m_fields)
        field->m_solutionResolved = false;
    m_styleInUse.assign(m_styles.size(), false);
    // The walk starts at the last field and follows references back. If the last of A, B and C
    // reads only A, then B stays unmarked and Save skips it.
    if (!m_fields.empty())
        MarkUsedFields(*m_fields.back());
    // One field limit: what the save of each field allows.
    if (application.GetFieldCountOnData() + ownNewFields > CFieldEdit::kMaxFieldsOnData) {
        // Reaching the limit exactly is allowed; only going beyond it fails. For a group the
        // message speaks of one or more series, as the count does not belong to a single one.
        m_errorText = std::string("The maximum number of fields for ") +
                      (application.m_dataID != 0 ? "this" : "one or more") + " data series would be exceeded.";
        m_resolved = false;
    }
    for (auto& entry : m_data) {
        // The collected names serve this run only, so they are cleared for every entry, including
        // those skipped below.
        entry->m_fieldNames.clear();
        if (!m_resolved || entry->m_dataId == 0 || entry->m_newFieldCount == 0)
            continue;
        if (entry->m_newFieldCount + db->CountSeriesFields(entry->m_dataId, 0) > CFieldEdit::kMaxFieldsOnData) {
            m_errorText = "The maximum number of fields for " + entry->m_dataName + " would be exceeded.";
            m_resolved = false;
        }
    }
}

// Binds a field's inputs, then the fields its output definitions refer to. It carries on after a
// missing source, so everything that can be bound is bound, and returns false if anything was left
// open. It runs twice: from ResolveFields, and again from Save, when earlier fields have been
// stored.
bool CSolutionEdit::ResolveInputs(CUDBDatabase& database, CFieldEdit& application, CFieldEdit& field, bool removeMarked)
{
    bool result = true;
    const CFieldOutputEdit* output = field.GetCurrentOutput();
    const std::string ownReference = output ? output->m_dataReference : std::string();
    // The index advances inside the loop, because removing an input moves the next one into its
    // place.
    for (std::size_t i = 0; i < field.m_inputs.size();) {
        CFieldInputEdit& input = *field.m_inputs[i];
        // Integers and constants carry their own value and need no source.
        if (input.m_inputType == kInputTypeInteger || input.m_inputType == kInputTypeConstant) {
            ++i;
            continue;
        }
        if ((input.m_processingFlags & kInputFlagMarked) && m_reoptimize && removeMarked) {
            field.RemoveInput(static_cast<int>(i));
            continue;
        }
        if (!input.m_fieldReference.empty()) {
            std::string reference = input.m_fieldReference;
            // For a field on another series than the application, a reference without an owner
            // means that other series. With an output owned by "ABC", the input "Close" is looked
            // up as "ABC\tClose".
            if (field.m_dataID != application.m_dataID && parse(reference).owner.empty()) {
                const Reference own = parse(ownReference);
                if (!own.owner.empty())
                    reference = own.owner + "\t" + reference;
            }
            // The application's inputs come first, so the source chosen there wins over a
            // quantiset output with the same reference. The lookup also moves the application's
            // current input.
            const int index = application.FindInputIndexByName(reference);
            if (index >= 0) {
                application.SetCurrentInput(index);
                input.CopySourceFrom(*application.GetInputs()[static_cast<std::size_t>(index)]);
            } else {
                bool found = false;
                // Accepts both the extended reference and the one written in the text, and stops
                // at the first output that fits.
                for (const auto& other : m_fields) {
                    for (const auto& candidate : other->GetOutputs())
                        if (candidate->m_dataReference == reference ||
                            candidate->m_dataReference == input.m_fieldReference) {
                            input.SetSourceFromOutput(*candidate);
                            found = true;
                            break;
                        }
                    if (found)
                        break;
                }
                if (!found)
                    result = false;
            }
        } else if (input.m_inputType == kInputTypeSeriesOnly || field.IsPrediction() || field.IsCommittee()) {
            // Without a reference, the source must already be set for series inputs and for any
            // input of a prediction or committee. Other fields may have inputs that are still
            // open.
            if (input.m_sourceFieldId == 0)
                result = false;
        }
        ++i;
    }
    if (field.IsPrediction() || (output && output->IsSignalAnalysis())) {
        for (auto& out : field.m_outputs) {
            const std::string& name = out->m_definitionFieldReference;
            if (name.empty())
                continue;
            // Zero means not found and -1 means waiting for a field not yet saved. Other values
            // are ids: 57, for example, is bound at once, while 0 makes the result false.
            long id = 0;
            if (foundation::IsInAngleBrackets(name)) {
                id = CUDBDatabase::GetBuiltInFieldId(name);
            } else if (const int index = application.FindInputIndexByName(name); index >= 0) {
                application.SetCurrentInput(index);
                id = application.GetInputs()[static_cast<std::size_t>(index)]->m_sourceFieldId;
            } else {
                for (const auto& other : m_fields)
                    for (const auto& candidate : other->GetOutputs())
                        if (id == 0 && candidate->m_dataReference == name) {
                            // An output without an id is remembered by name. Save looks that name
                            // up once the field behind it has been stored, so the field has to
                            // come earlier in the list.
                            if (candidate->m_fieldId != 0) {
                                id = candidate->m_fieldId;
                            } else {
                                out->m_definitionFieldName = candidate->m_name;
                                id = -1; // bound by name when the field is saved
                            }
                        }
            }
            // The negative range lets built-in ids through, while -1 and -2 are kept from being
            // bound as if they were fields.
            if (id > 0 || id < -2) {
                out->SetDefinitionFieldID(&database, id, false);
            } else if (id == -1) {
                // The quantiset field it names is saved first; the definition follows by name then.
            } else {
                result = false;
            }
        }
    }
    (void)database;
    return result;
}

// Moves the optimization range from the text into the dates the data covers, keeping its length
// where possible, and describes each changed end in the field's error text.
void CSolutionEdit::ResolveFieldDateRange(CUDBDatabase& database, CFieldEdit& field)
{
    const CFieldOutputEdit* output = field.GetCurrentOutput();
    const CSolutionDataEdit* entry = output ? FindSolutionData(output->m_dataReference) : nullptr;
    foundation::DateTime first = entry ? entry->m_firstDate : m_firstDate;
    const foundation::DateTime last = entry ? entry->m_lastDate : m_lastDate;
    // The range cannot start before every input has data, so the latest first date among the
    // inputs becomes the lower bound. An input not yet bound uses the dates of the series it
    // names.
    for (const auto& input : field.GetInputs()) {
        foundation::DateTime inputFirst;
        foundation::DateTime inputLast;
        std::int32_t period = 0;
        if (input->m_sourceFieldId > 0) {
            CIDList ids{input->m_sourceFieldId};
            database.MergeFieldDateRange(ids, inputFirst, inputLast, period, kMergeFill);
        } else if (const CSolutionDataEdit* own = FindSolutionData(input->m_fieldReference)) {
            inputFirst = own->m_firstDate;
        }
        if (inputFirst.IsValid() && inputFirst > first)
            first = inputFirst;
    }
    // Starts from the dates in the text and not from the current ones, so resolving again does not
    // shift a range that was already shifted.
    foundation::DateTime start = field.m_textOptimizationStart;
    foundation::DateTime end = field.m_textOptimizationEnd;
    // Both ends move by the same amount. With data from day 100 to 1000, a range of 50 to 300
    // becomes 100 to 350.
    if (start < first) {
        const double shift = first - start;
        start = start + shift;
        end = end + shift;
    }
    const bool lastSet = last.IsValid() && last.Value() != 0.0;
    // A range that ends too late is moved back in the same way: 800 to 1100 becomes 700 to 1000.
    // Only a range longer than the data is cut: 50 to 1150 becomes 100 to 1200, then -100 to 1000,
    // and finally 100 to 1000.
    if (lastSet && end > last) {
        const double excess = end - last;
        start = start - excess;
        end = end - excess;
        if (start < first)
            start = first;
    }
    // Without a usable last date the field keeps its present range and only gets the message.
    if (!lastSet || !(last > first)) {
        field.m_errorText = "Date range cannot be resolved until data resolved.";
        return;
    }
    std::string text;
    // A message appears only when a valid earlier date is replaced. Two messages are joined by a
    // tab.
    if (!(start == field.m_optimizationStart) && field.m_optimizationStart.IsValid()) {
        text = "Start date adjusted from " + formatDate(field.m_optimizationStart) + " to " + formatDate(start) + ".";
        field.m_solutionAdjustFlags |= kSolutionAdjustStart;
    }
    if (!(end == field.m_optimizationEnd) && field.m_optimizationEnd.IsValid()) {
        if (!text.empty())
            text += "\t";
        text += "End date adjusted from " + formatDate(field.m_optimizationEnd) + " to " + formatDate(end) + ".";
        field.m_solutionAdjustFlags |= kSolutionAdjustEnd;
    }
    field.m_optimizationStart = start;
    field.m_optimizationEnd = end;
    // The count belonged to the previous range, so it is reset with the new dates.
    field.m_rangeSampleCount = 0;
    field.m_hasOptimizationSettings = true;
    if (!text.empty())
        field.m_errorText = text;
}

// Looks for a stored field equal to this one, first under the name in its reference and then under
// its default name if that differs. The field must have at least one output.
bool CSolutionEdit::MatchExistingField(CUDBDatabase& database, CFieldEdit& field)
{
    const bool switchOff = field.m_hasOwnTradingSettings && !UsesOwnDataTrading();
    // Save switches off own trading settings that do not apply to this data. They are switched off
    // here too while comparing, so the field is matched in the form it would be saved in, and then
    // restored.
    if (switchOff) {
        field.m_hasOwnTradingSettings = false;
        field.MarkTradingSettingsChanged();
    }
    const std::string name = parse(field.GetOutputs().front()->m_dataReference).name;
    bool found = field.FindMatchingFieldByName(&database, name, m_serviceApplication);
    if (!found) {
        const std::string defaultName = field.GetDefaultName(false, nullptr);
        if (!defaultName.empty() && defaultName != name)
            found = field.FindMatchingFieldByName(&database, defaultName, m_serviceApplication);
    }
    if (switchOff) {
        field.m_hasOwnTradingSettings = true;
        field.MarkTradingSettingsChanged();
    }
    return found;
}

// Marks a field and, through its inputs and output definitions, every quantiset field it depends
// on. The early return also ends the recursion when fields refer to each other.
void CSolutionEdit::MarkUsedFields(CFieldEdit& field)
{
    if (field.m_solutionResolved)
        return;
    field.m_solutionResolved = true;
    // An output matches by reference on any data, but by name only on the same series, since equal
    // names may occur on different series.
    auto markByReference = [&](const std::string& reference, const std::string& outputName) {
        for (auto& other : m_fields)
            for (const auto& output : other->GetOutputs())
                if ((!reference.empty() && output->m_dataReference == reference) ||
                    (!outputName.empty() && output->m_name == outputName && other->m_dataID == field.m_dataID)) {
                    MarkUsedFields(*other);
                    break;
                }
    };
    for (const auto& input : field.GetInputs())
        markByReference(input->m_fieldReference, input->m_sourceText);
    for (const auto& output : field.GetOutputs())
        markByReference(output->m_definitionFieldReference, {});
    // Styles are compared by name. The size check covers a list of flags shorter than the list of
    // styles.
    if (const CUDBTradingStyleData* style =
            field.GetCurrentOutput() ? field.GetCurrentOutput()->PeekTradingStyle() : nullptr)
        for (std::size_t i = 0; i < m_styles.size(); ++i)
            if (m_styles[i]->m_name == style->m_name && i < m_styleInUse.size())
                m_styleInUse[i] = true;
}

// ---- trading styles ----

void CSolutionEdit::AddTradingStyle(CUDBDatabase* database, const CUDBTradingStyleData& style)
{
    // Stores a copy with its name as read, which falls back to the current name when empty. Later
    // lookups accept either name.
    auto copy = std::make_unique<CUDBTradingStyleData>();
    copy->Assign(style, true);
    copy->m_name = style.m_name;
    copy->m_tradingStyleId = style.m_tradingStyleId;
    copy->m_nameAsRead = style.m_nameAsRead.empty() ? style.m_name : style.m_nameAsRead;
    copy->m_baseStyleNameAsRead = style.m_baseStyleNameAsRead;
    if (database) {
        // A style without a base is treated as shared by the portfolio, and one based on another
        // style as custom. A style that names itself as its base matches neither case and is left
        // alone.
        if (copy->m_baseStyleNameAsRead.empty() && !copy->m_name.empty()) {
            // A shared style of the portfolio: an equal one is reused, else it is stored.
            foundation::Guarded([&] { database->FindOrAddSharedTradingStyle(*copy); });
        } else if (copy->m_baseStyleNameAsRead != copy->m_name) {
            CUDBTradingStyleData base;
            // The base is taken only when it has an id and is not the style itself. One that
            // cannot be resolved yet is tried again in Save.
            if (ResolveBaseTradingStyle(copy->m_baseStyleNameAsRead, base, database) && base.m_tradingStyleId != 0 &&
                base.m_tradingStyleId != copy->m_tradingStyleId)
                copy->m_baseTradingStyleId = base.m_tradingStyleId;
        }
    }
    if (copy->m_name.empty())
        return;
    // The two lists run in parallel, so a style and its flag are always added together.
    m_styles.push_back(std::move(copy));
    m_styleInUse.push_back(false);
}

// Carries a saved style back into the quantiset's list, so that later styles built on it find its
// stored id. The names are kept, because the quantiset refers to the style by them. Only the first
// match is updated.
void CSolutionEdit::UpdateTradingStyle(const CUDBTradingStyleData& style)
{
    for (auto& own : m_styles)
        if (own->m_nameAsRead == style.m_nameAsRead || own->m_name == style.m_name) {
            const std::string name = own->m_name;
            const std::string nameAsRead = own->m_nameAsRead;
            own->Assign(style, true);
            own->m_tradingStyleId = style.m_tradingStyleId;
            own->m_name = name;
            own->m_nameAsRead = nameAsRead;
            return;
        }
}

// Tries the two child names, then the quantiset's own styles, then the portfolio. A true result
// may still carry id 0 when an own style has not been stored yet, so callers check the id as well.
bool CSolutionEdit::ResolveBaseTradingStyle(const std::string& name, CUDBTradingStyleData& style,
                                            CUDBDatabase* database) const
{
    if (name == kChildDefault || name == kChildCurrent) {
        style.m_tradingStyleId = name == kChildDefault ? kChildDefaultId : kChildCurrentId;
        style.m_name = name;
        return true;
    }
    for (const auto& own : m_styles)
        if (own->m_nameAsRead == name || own->m_name == name) {
            style.Assign(*own, true);
            style.m_tradingStyleId = own->m_tradingStyleId;
            style.m_name = own->m_name;
            style.m_baseStyleNameAsRead = own->m_baseStyleNameAsRead;
            return true;
        }
    // The quantiset's own styles can be resolved without a database; only this last step needs
    // one.
    if (!database)
        return false;
    style.m_name = name;
    style.m_tradingStyleId = 0;
    return foundation::GuardedOr(false, [&] { return database->LoadTradingStyle(style, 0, 0, false); });
}

// ---- saving ----

bool CSolutionEdit::Save(CUDBDatabase* database, CFieldEdit& application, foundation::TaskHandle task)
{
    // A quantiset is saved once. m_saved is set only by a successful run, so a failed one may be
    // tried again.
    if (m_saved || !database)
        return false;
    // Counts the fields that are new and needed by the result, which is also the length of the
    // progress task. When there are none, the result is false and m_saved stays as it is.
    int toSave = 0;
    for (const auto& field : m_fields)
        if (isNewField(*field) && field->m_solutionResolved)
            ++toSave;
    if (toSave == 0)
        return false;
    fieldmodel::FunctionScope functions(nullptr, kTagSave);
    if (!functions)
        return false;
    CIDList series;
    if (application.m_dataID != 0)
        series.push_back(application.m_dataID);
    else
        database->GetGroupSeriesIds(application.m_groupID, series, true);
    // Notes the series without a primary signal before anything is saved; only these receive the
    // new signal at the end, so an existing choice is kept.
    CIDList withoutSignal;
    for (long id : series)
        if (database->ResolveBuiltInFieldId(id, -kBuiltInPrimarySignal) == 0)
            withoutSignal.push_back(id);
    const std::string title = functions.get()->GetFunctionDefName(static_cast<std::int32_t>(m_quantisetId));
    foundation::TaskScope own(
        application.m_dataID != 0
            ? foundation::App().AddSeriesTask(task, kSaveTaskKind, application.m_dataID, toSave, title)
            : foundation::App().AddGroupTask(task, kSaveTaskKind, application.m_groupID, toSave, title));
    // Both scopes last until the function returns and so enclose all the field saves. They end in
    // reverse order, before the task scope above them.
    const foundation::SeriesChangeScope change(application.m_dataID, application.m_groupID, false);
    const foundation::UpdateScope update(kTagSave);
    bool ok = true;
    CIDList saved;
    // Saves in list order, so a field's sources have their ids before the fields that read them.
    // The first failure ends the loop.
    for (std::size_t i = 0; i < m_fields.size() && ok; ++i) {
        CFieldEdit& field = *m_fields[i];
        if (!field.m_solutionResolved)
            continue;
        CFieldOutputEdit* output = field.GetCurrentOutput();
        // A matched field is already stored, but its custom style is copied back because a later
        // style may be based on it.
        if (!isNewField(field)) {
            if (field.HasCustomTradingStyle())
                if (const CUDBTradingStyleData* style = field.GetTradingStyle())
                    UpdateTradingStyle(*style);
            continue;
        }
        field.m_readFromText = false;
        if (field.IsPrediction()) {
            // Names of weight files are dropped unless the files are to be used, so the save has
            // nothing to import.
            if (!m_useWeightFiles)
                field.m_weightFileToImport.clear();
            const bool rangeMoved = !(field.m_optimizationStart == field.m_textOptimizationStart) ||
                                    !(field.m_optimizationEnd == field.m_textOptimizationEnd);
            // The range was moved to fit the data. Hidden layer sizes are adjusted only when no
            // weight files are used, because weights fit just the layer sizes they were made for.
            if (rangeMoved) {
                if (m_useWeightFiles) {
                    field.m_autosetComponents = 0;
                    field.SetChangeLevel(kChangeDisplay);
                    field.m_settingsChanged = true;
                } else {
                    field.AdjustHiddenLayerSizes(true);
                }
            }
        }
        // Reoptimizing replaces supplied weights: a prediction is trained again with the genetic
        // search, while other fields get their post-processing switched on.
        if (m_reoptimize && output && (output->m_originFlags & kOriginSuppliedWeights)) {
            if (field.IsPrediction()) {
                field.m_geneticTrainingOn = true;
                field.SetChangeLevel(kChangeRetrain);
            } else {
                field.m_postProcessingOn = true;
                field.SetChangeLevel(kChangeDisplay);
                field.m_settingsChanged = true;
            }
        }
        // The lasting counterpart of the temporary switch in MatchExistingField.
        if (field.m_hasOwnTradingSettings && !UsesOwnDataTrading()) {
            field.m_hasOwnTradingSettings = false;
            field.MarkTradingSettingsChanged();
        }
        // Binds again, because sources that were unsaved outputs during ResolveFields have ids by
        // now. Marked inputs are dropped in this pass when reoptimizing.
        if (!ResolveInputs(*database, application, field, true)) {
            ok = false;
            break;
        }
        // Definitions that name a quantiset field saved earlier follow it by name now.
        for (auto& out : field.m_outputs)
            if (out->m_definitionFieldId == 0 && !out->m_definitionFieldReference.empty() &&
                !out->m_definitionFieldName.empty())
                out->SetDefinitionFieldID(database,
                                          database->FindFieldId(out->m_definitionFieldName, field.m_dataID,
                                                                field.m_dataID != 0 ? 0 : field.m_groupID),
                                          false);
        // A prediction signal without any trading style gets the default style of its series or
        // group.
        if (field.IsPrediction() && output && output->IsSignal() && !field.HasCustomTradingStyle()) {
            const CUDBTradingStyleData* style = output->PeekTradingStyle();
            if (!style || style->m_tradingStyleId == 0) {
                CUDBTradingStyleData assigned;
                database->GetDefaultTradingStyle(field.m_dataID, field.m_dataID != 0 ? 0 : field.m_groupID, assigned);
                field.SetTradingStyleID(assigned.m_tradingStyleId);
            }
        }
        // Second try for a base that was not known when the style was read; it may have been
        // stored with an earlier field and copied back by UpdateTradingStyle.
        if (field.HasCustomTradingStyle())
            if (CUDBTradingStyleData* style = field.GetTradingStyle())
                if (style->m_baseTradingStyleId == 0 && !style->m_baseStyleNameAsRead.empty() &&
                    style->m_baseStyleNameAsRead != style->m_nameAsRead) {
                    CUDBTradingStyleData base;
                    if (ResolveBaseTradingStyle(style->m_baseStyleNameAsRead, base, database) &&
                        base.m_tradingStyleId != 0 && base.m_tradingStyleId != style->m_tradingStyleId)
                        style->m_baseTradingStyleId = base.m_tradingStyleId;
                }
        // True when no later field is both new and needed, so that the option for the last save is
        // given exactly once even if unused or matched fields follow.
        bool last = true;
        for (std::size_t j = i + 1; j < m_fields.size(); ++j)
            if (isNewField(*m_fields[j]) && m_fields[j]->m_solutionResolved)
                last = false;
        const int options = m_serviceApplication ? kSaveService : (last ? kSaveLast : kSaveEach);
        if (!field.Save(own, options, database)) {
            ok = false;
            break;
        }
        AddUniqueId(saved, field.m_dataID);
        // Done right after the save, so the next field can already find this style as its base.
        if (field.HasCustomTradingStyle())
            if (const CUDBTradingStyleData* style = field.GetTradingStyle())
                UpdateTradingStyle(*style);
    }
    // The first output of the last field is the quantiset's result and is entered as the signal of
    // the data it was applied to.
    if (ok && !m_fields.empty()) {
        const CFieldEdit& lastField = *m_fields.back();
        const CFieldOutputEdit& first = *lastField.GetOutputs().front();
        if (m_serviceApplication && application.m_dataID != 0) {
            if (first.IsSignal() && first.m_fieldId != 0)
                database->SetSeriesSignalField(kBuiltInServiceSignal, application.m_dataID, first.m_fieldId);
        } else {
            // Each series is searched by name, since the signal has its own id on each member of a
            // group. Zero is passed when the output is not a signal or is an optimal one.
            for (long id : withoutSignal) {
                long signal = 0;
                if (first.IsSignal() && !first.IsOptimalSignal() && !first.m_name.empty())
                    signal = database->FindSeriesFieldId(id, first.m_name, true);
                database->SetSeriesSignalField(kBuiltInPrimarySignal, id, signal);
            }
        }
        // Group fields are noted with series id 0, which names no series and is skipped.
        for (long id : saved)
            if (id != 0)
                database->FlagSeriesForGroupUpdate(id);
    }
    if (!ok)
        own.Fail();
    m_saved = ok;
    return ok;
}

// ---- queries ----

bool CSolutionEdit::AreAllInputsValid() const
{
    // True for a quantiset without fields, as nothing is left open.
    for (const auto& field : m_fields)
        if (!field->AreInputsValid())
            return false;
    return true;
}

bool CSolutionEdit::AreAllDataResolved() const
{
    // An empty list counts as resolved: such a quantiset uses only the data it is applied to.
    for (const auto& entry : m_data)
        if (entry->m_dataId == 0)
            return false;
    return true;
}

bool CSolutionEdit::HasWeightFileNames() const
{
    for (const auto& field : m_fields)
        if (!field->m_weightFileToImport.empty())
            return true;
    return false;
}

bool CSolutionEdit::HasFieldWithSuppliedWeights() const
{
    // Weight files take the place of supplied weights, so these do not count while the files are
    // in use.
    if (m_useWeightFiles)
        return false;
    for (const auto& field : m_fields)
        if (field->GetCurrentOutput() && (field->GetCurrentOutput()->m_originFlags & kOriginSuppliedWeights))
            return true;
    return false;
}

// Finds predictions with supplied weights whose genetic search was long enough. Unlike
// HasFieldWithSuppliedWeights, it does not depend on the use of weight files.
bool CSolutionEdit::HasTunedSuppliedWeights() const
{
    for (const auto& field : m_fields)
        if (field->IsPrediction() && field->GetCurrentOutput() &&
            (field->GetCurrentOutput()->m_originFlags & kOriginSuppliedWeights) &&
            !field->m_trainingGenetic.IsSearchTooShort())
            return true;
    return false;
}

// Tells whether a field's own trading settings are kept. They are only when the quantiset is
// applied to its source and its weights are kept: from files if any field names one, else supplied
// and not reoptimized.
bool CSolutionEdit::UsesOwnDataTrading() const
{
    if (!m_appliedToSource)
        return false;
    if (HasWeightFileNames())
        return m_useWeightFiles;
    return HasFieldWithSuppliedWeights() && !m_reoptimize;
}

// Returns the first field with an output of that name, or null. A nonzero series id decides alone
// and the group is ignored; with 0, only fields on the group itself are considered. The quantiset
// keeps ownership.
CFieldEdit* CSolutionEdit::FindField(const std::string& outputName, long dataId, long groupId) const
{
    for (const auto& field : m_fields) {
        if (dataId != 0 ? field->m_dataID != dataId : (field->m_dataID != 0 || field->m_groupID != groupId))
            continue;
        for (const auto& output : field->GetOutputs())
            if (output->m_name == outputName)
                return field.get();
    }
    return nullptr;
}
