// The field definition text of a quantiset: the fields a field needs, in dependency order, with
// the trading styles they use, and copies of the prediction weights beside the text.

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/CrLfStreamBuffer.h"
#include "foundation/text/FileRewrite.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

constexpr int kAnalyzingTaskKind = 2;
// One step each for the three pieces of work given the task: collecting the required fields,
// collecting their styles, and the child task that writes the text.
constexpr int kAnalyzingSteps = 3;
constexpr long kAllFieldTypes = 255;
constexpr short kSignalFieldType = 40;
// A genetic settings row with this flag does not count; the defaults row stands in for it.
constexpr std::uint32_t kGeneticRowUnused = 0x10000000;
constexpr const char* kEndOfSolution = "END OF SOLUTION";

// The copy of a prediction's weights beside the text: "<folder>/<stem> Weights <n>.pqw".
std::string weightCopyPath(const std::string& outputPath, long number)
{
    // The stem drops the folder and the last extension, so "out/Alpha.txt" with number 2 gives
    // "out/Alpha Weights 2.pqw".
    const fs::path output(outputPath);
    return (output.parent_path() / (output.stem().string() + " Weights " + std::to_string(number) + ".pqw")).string();
}

// The genetic settings of the field for the purpose, else the defaults row (field 0) of it.
bool writeGenetic(CUDBDatabase& db, long fieldId, short type, std::ostream& out)
{
    // Tries the field's own row, then row 0. For field 12 with a flagged row, that row is passed
    // over and the defaults are written. False means neither row was usable; the callers here drop
    // that answer, so missing settings do not fail a block.
    for (const long id : {fieldId, 0L}) {
        CUDBFieldGeneticSet set(&db);
        set.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, id, CUDBFieldGeneticTable::kType, type);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        // The end-of-set test comes first because the flags mean something only once a row has
        // been read.
        const bool usable = !set.IsEOF() && (set.m_flags & kGeneticRowUnused) == 0;
        if (usable)
            set.WriteText(out);
        set.Close();
        if (usable)
            return true;
    }
    return false;
}

} // namespace

// Writes one style block, or nothing at all when the id is zero or the style does not load, so a
// false result leaves no half block in the text.
bool CUDBDatabase::WriteTradingStyleText(long styleId, std::ostream& out)
{
    CUDBTradingStyleData style;
    style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
    if (styleId == 0 || !LoadTradingStyle(style, 0, 0, true))
        return false;
    style.WriteText(out, this);
    return true;
}

// Writes one block of the text. The definition is read from the rows of fieldId, while
// namedFieldId is the field the block is written for; the two differ when a series field takes its
// definition from elsewhere. Once past the two early refusals, a failure is remembered in r and
// the block is still closed with its end line.
bool CUDBDatabase::WriteFieldDefinitionText(long fieldId, std::ostream& out, bool withSeriesKey, long& weightCounter,
                                            long namedFieldId, CIDList& written, const std::string& outputPath)
{
    if (fieldId <= 0)
        return false;
    long namedDataId = 0;
    long namedGroupId = 0;
    // Called for the two ids it fills in; the name itself is not needed here.
    if (namedFieldId != 0)
        GetFieldName(namedFieldId, &namedDataId, &namedGroupId, false, true);
    // A series key can be written only for a field that lies in a series. The refusal comes before
    // any output, so no partial block is left.
    if (withSeriesKey && namedDataId == 0)
        return false;
    // Rows that belong to the instance are read under this id; without a named field it is the
    // defining field itself.
    const long named = namedFieldId != 0 ? namedFieldId : fieldId;

    bool r = true;
    std::uint32_t origin = 0;
    short type = 0;
    foundation::Guarded([&] {
        CUDBFieldsSet row(this);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        // A row waiting to be deleted counts as missing. The flags and the type then stay zero, so
        // none of the optional parts below run.
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete) {
            r = false;
        } else {
            r = row.WriteText(out, withSeriesKey, namedDataId, namedFieldId);
            origin = row.m_originFlags;
            type = row.m_type;
        }
        row.Close();
    });
    const bool prediction = origin & kOriginPrediction;
    const bool primary = origin & kOriginPrimaryOutput;
    // This flag decides whose rows count further down: with it set, training, component and input
    // rows come from the named field instead of the defining one.
    const bool instance = origin & kOriginOwnInputs;
    const bool weights = origin & kOriginSuppliedWeights;
    const bool signal = type == kSignalFieldType;
    const bool analysis = origin & kOriginSignalAnalysis;
    // Each step runs only while the block has not failed; a failure of its own ends the step.
    auto step = [&](auto&& body) {
        if (r && !foundation::Guarded(body))
            r = false;
    };

    // The row is required: a field flagged this way without one fails the block.
    if (origin & kOriginOptimalSignal) {
        step([&] {
            CUDBFieldOptimalSet set(this);
            set.SetFilterId(CUDBFieldOptimalTable::kFieldID, fieldId);
            set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            if (set.IsEOF())
                r = false;
            else
                set.WriteText(out);
        });
    }
    if (prediction && primary && r) {
        // A failed weight copy fails the block but the training lines are still written.
        if (weightCounter >= 0 && namedFieldId != 0) {
            // The number goes up before the copy, so a failed copy uses it up: if copy 2 fails, no
            // line names 2 and the next weights become 3. The counter is passed by reference and
            // runs on through the whole export; a negative one switches copying off.
            ++weightCounter;
            std::error_code ec;
            // With the error code argument a failed copy is reported in ec and not thrown, so the
            // lines after it still run.
            fs::copy_file(GetNetworkFileName(namedFieldId, false), weightCopyPath(outputPath, weightCounter),
                          fs::copy_options::overwrite_existing, ec);
            if (ec)
                r = false;
            else
                out << " T_WEIGHTFILE: " << weightCounter << '\n';
        }
        // Set when the training row names a library path; an empty path and "?" both count as
        // none. The component lines are then left out.
        bool external = false;
        // Calls Guarded directly and not through step, which would skip this part once a weight
        // copy had cleared r.
        if (!foundation::Guarded([&] {
                CUDBFieldTrainingSet set(this);
                // With definition 12 and named field 40, an instance with its own inputs reads the
                // row of 40, otherwise the row of 12.
                set.SetFilterId(CUDBFieldTrainingTable::kFieldID, instance ? named : fieldId);
                set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                if (set.IsEOF()) {
                    r = false;
                } else {
                    set.WriteText(out);
                    external = !set.m_klvdllPathName.empty() && set.m_klvdllPathName != "?";
                }
            }))
            r = false;
        // Looks under the defining field even for an instance; only an exception fails the block
        // here.
        if (!foundation::Guarded([&] { writeGenetic(*this, fieldId, CUDBFieldGeneticData::kTypeTraining, out); }))
            r = false;
        if (!external && !foundation::Guarded([&] {
                CUDBFieldComponentsSet set(this);
                set.SetFilterId(CUDBFieldComponentsSet::kFieldId, instance ? named : fieldId);
                // The components are written in their display order, so the sort belongs to the
                // format of the text.
                set.SetSortOrder(CUDBFieldComponentsSet::kDisplayOrder);
                set.Open(kDaoForwardOnly | kDaoReadOnly);
                for (; !set.IsEOF(); set.MoveNext())
                    set.WriteText(out);
            }))
            r = false;
    }
    if (prediction || weights || instance) {
        // A primary output must have an optimization row; a missing one fails the block.
        if (primary) {
            step([&] {
                CUDBFieldOptimizationSet set(this);
                set.SetFilterId(CUDBFieldOptimizationTable::kFieldID, fieldId);
                set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                if (set.IsEOF())
                    r = false;
                else
                    set.WriteText(out);
            });
        }
        if (prediction && signal) {
            step([&] {
                CUDBFieldPostprocessingSet set(this);
                // Read under the named field, and optional: without a row nothing is written and
                // the block still succeeds.
                set.SetFilterId(CUDBFieldPostprocessingTable::kFieldID, named);
                set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                if (!set.IsEOF())
                    set.WriteText(out);
            });
        }
    }
    if ((analysis || signal) && primary) {
        step([&] {
            CUDBTradingStyleData style;
            GetFieldTradingStyle(fieldId, 0, style, 0, true);
            // An id still zero after the lookup means no style was found, which fails the block.
            // The data trading lines are optional by contrast, and are tried only for a named
            // field.
            if (style.m_tradingStyleId == 0) {
                r = false;
                return;
            }
            style.WriteUsageStyleText(out, analysis);
            CUDBDataTradingData dataTrading;
            if (namedFieldId != 0 && GetDataTrading(dataTrading, 0, namedFieldId))
                dataTrading.WriteText(out);
        });
    }
    if ((prediction || weights || instance) && signal)
        step([&] { writeGenetic(*this, fieldId, CUDBFieldGeneticData::kTypeSignal, out); });

    // Runs even after an earlier failure. Without own inputs all the inputs are then still
    // written, while the instance loop stops as soon as r is false.
    foundation::Guarded([&] {
        CUDBFieldInputsSet own(this);
        own.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
        own.SetSortOrder(CUDBFieldInputsTable::kOrder);
        own.Open(kDaoForwardOnly | kDaoReadOnly);
        if (instance) {
            // The instance's own inputs where it has them; its extra inputs move the numbers on.
            CUDBFieldInputsSet inst(this);
            inst.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, named);
            inst.SetSortOrder(CUDBFieldInputsTable::kOrder);
            inst.Open(kDaoForwardOnly | kDaoReadOnly);
            int extra = 0;
            // Walks two lists sorted by order number in step; inst moves on only when its number
            // matches. Take own inputs 1, 2, 3 and instance inputs 1, 2, 3 with 2 marked: instance
            // 1 and 2 are written with offset 0, own 2 follows with offset 1, then instance 3 with
            // offset 1.
            for (; !own.IsEOF() && r; own.MoveNext()) {
                const bool usedInstance = !inst.IsEOF() && inst.m_order == own.m_order;
                if (usedInstance && !inst.WriteText(out, withSeriesKey, namedDataId, written, extra))
                    r = false;
                // The defining field's input is written when the instance has none of that number,
                // or when the instance's input is marked and so stands beside it as an extra one.
                if (!usedInstance || (inst.m_processing & kInputMarked)) {
                    if (usedInstance)
                        ++extra;
                    if (!own.WriteText(out, withSeriesKey, namedDataId, written, extra))
                        r = false;
                }
                if (usedInstance)
                    inst.MoveNext();
            }
        } else {
            for (; !own.IsEOF(); own.MoveNext())
                if (!own.WriteText(out, withSeriesKey, namedDataId, written, 0))
                    r = false;
        }
    });
    // Written for failed blocks too, so a block that was begun is closed before the next one
    // starts.
    out << " END OF FIELD\n\n";
    // Recorded after the inputs, so the input lines of this field saw only the fields written
    // before it, while its outputs, written later, find it in the list.
    written.push_back(named);
    return r;
}

// Writes the block of the primary output and then one for each further output that shares its
// definition. The primary comes first because the other outputs depend on it.
bool CUDBDatabase::WriteFieldDefinitionWithOutputs(long fieldId, std::ostream& out, bool withSeriesKey,
                                                   long& weightCounter, CIDList& written, const std::string& outputPath)
{
    if (fieldId <= 0)
        return false;
    // The two ids differ when the definition is held apart from the field's own primary output;
    // the block is then read from the first and named after the second.
    const long definition = GetDefinitionFieldId(fieldId, true, true);
    const long own = GetDefinitionFieldId(fieldId, true, false);
    if (definition == 0 || own == 0)
        return false;
    long ownDataId = 0;
    long ownGroupId = 0;
    if (definition != own) {
        GetFieldName(own, &ownDataId, &ownGroupId);
        // A group's definition is written only for a series instance.
        if (ownDataId == 0)
            return false;
    }
    // A failed primary ends the work here, so no outputs follow a block that is not whole.
    if (!WriteFieldDefinitionText(definition, out, withSeriesKey, weightCounter, own, written, outputPath))
        return false;
    bool result = true;
    foundation::Guarded([&] {
        // The outputs are gathered and the set closed before any is written, because each block
        // opens record sets of its own.
        std::vector<std::pair<long, std::string>> outputs;
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, definition);
        set.SetSortOrder(CUDBFieldsTable::kOutputFieldOrder);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && set.m_fieldID != definition)
                outputs.emplace_back(set.m_fieldID, set.m_name);
        set.Close();
        for (const auto& [output, name] : outputs) {
            if (!result)
                break;
            // With a shared definition each output is looked up by name in the instance's own
            // series. An output the series does not have gives 0, which fails the result and ends
            // the loop.
            const long named = definition == own ? output : FindFieldId(name, ownDataId, ownGroupId);
            if (named == 0)
                result = false;
            else
                result =
                    WriteFieldDefinitionText(output, out, withSeriesKey, weightCounter, named, written, outputPath);
        }
    });
    return result;
}

int CUDBDatabase::ExportQuantiset(long fieldId, const std::string& path, bool copyWeights)
{
    // Refused before a task is made or the file is touched.
    if (fieldId <= 0 || path.empty())
        return kQuantisetIncomplete;
    auto& app = foundation::App();
    long ownDataId = 0;
    long ownGroupId = 0;
    const std::string name = GetFieldName(fieldId, &ownDataId, &ownGroupId);
    foundation::TaskScope task(app.AddTask(0, kAnalyzingTaskKind, name, kAnalyzingSteps));
    int result = kQuantisetWritten;
    foundation::TaskHandle child = 0;
    // Lives outside the try block so that the child can be completed with the final result after
    // an exception; it stays empty if the failure came before the child was made.
    std::optional<foundation::TaskScope> childEnd; // completes `child`
    try {
        CIDList fields;
        GetRequiredFieldIds(fieldId, fields, kAllFieldTypes, true, task);
        // The field itself goes last, after everything it needs. Should this give 0, its turn in
        // the loop below fails and the result is incomplete.
        fields.push_back(GetDefinitionFieldId(fieldId, true, false));
        CIDList styles;
        // Must follow the line above, or styles used only by the field itself would be missed.
        CollectFieldTradingStyles(fields, styles, task);
        child =
            childEnd.emplace(app.AddTask(task, kTaskExporting, name, static_cast<int>(styles.size() + fields.size())));
        // Written beside the file and put in its place only when whole: a failed or stopped
        // export keeps the file that was there.
        std::string reason;
        const foundation::FileRewriteResult replaced = foundation::WriteFileThroughTemporary(
            path, foundation::TemporaryPathBeside(path),
            [&](std::ostream& file) {
                // A text file of the Windows kind: the line writers end their lines with a line feed.
                foundation::CrLfStreamBuffer lines(file.rdbuf());
                std::ostream out(&lines);
                for (const long style : styles) {
                    if (child != 0 && app.ShouldTaskStop(child, true))
                        break;
                    // A style that cannot be loaded writes nothing; the other blocks still follow.
                    (void)WriteTradingStyleText(style, out);
                    app.AdvanceTaskProgress(child, 1);
                }
                // Counting starts at 0, so the first copy is number 1; -1 means no weights are
                // copied.
                long weightCounter = copyWeights ? 0 : -1;
                // One list for the whole file, so a later field can see which fields have been
                // written already.
                CIDList written;
                for (const long field : fields) {
                    // A stop only leaves the loop; the check after the last line turns it into a
                    // cancelled export.
                    if (child != 0 && app.ShouldTaskStop(child, true))
                        break;
                    long dataId = 0;
                    long groupId = 0;
                    GetFieldName(field, &dataId, &groupId);
                    // A field of another place is named with its series.
                    const bool withSeriesKey = dataId != 0 && (dataId != ownDataId || groupId != ownGroupId);
                    // A failed field is remembered in the result and the remaining fields are
                    // still written.
                    if (!WriteFieldDefinitionWithOutputs(field, out, withSeriesKey, weightCounter, written, path))
                        result = kQuantisetIncomplete;
                    app.AdvanceTaskProgress(child, 1);
                }
                out << kEndOfSolution << '\n';
                // Flushed before the stream is tested, so that a write error still waiting in the
                // buffer shows up in the test.
                out.flush();
                // Asked again at the end, since a stop may have come during the last block.
                // Cancelled replaces an earlier incomplete result.
                if (child != 0 && app.ShouldTaskStop(child, true)) {
                    result = kQuantisetCancelled;
                    return false;
                }
                return !out.fail();
            },
            reason);
        // Thrown so that a failed rewrite is reported through the same handler as any other
        // exception.
        if (!reason.empty())
            throw std::runtime_error(reason);
        // A cancelled export also ends without replacing the file, and must keep its own result
        // code.
        if (replaced != foundation::FileRewriteResult::kDone && result != kQuantisetCancelled)
            result = kQuantisetFileFailed;
    } catch (const std::exception& e) {
        app.ReportAnyException(e);
        result = kQuantisetFileFailed;
    }
    // The child is completed before its parent, and both are marked failed for any result other
    // than written.
    if (childEnd)
        childEnd->Complete(result != kQuantisetWritten);
    task.Complete(result != kQuantisetWritten);
    return result;
}
