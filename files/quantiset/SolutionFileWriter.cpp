#include "files/quantiset/SolutionFileWriter.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "files/common/ElfSymbols.h"
#include "files/common/FunctionTree.h"
#include "files/common/TextFileStream.h"
#include "files/function/FieldsUsingDefinition.h"
#include "files/function/FunctionFileWriter.h"
#include "files/quantiset/SolutionFileFormat.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace files {

namespace {

namespace fs = std::filesystem;
namespace sf = files::solution;
using database::ReadTextLine;
using database::SplitKeyLine;
using database::WriteTextLine;

constexpr int kExportSteps = 6;
constexpr std::uint32_t kOriginFixedField = 0x80;
constexpr std::uint32_t kOriginDisabledInputs = 0x100000;
constexpr long kInputDisabledBit = 0x1000000;
constexpr long kOldOriginMask = 0x8F0FBF;
constexpr long kOriginBitsOf21 = ~0x7FFFL;
constexpr long kLargeTermination = 32767;
constexpr long kAdvancedOrderType = 0x100;
constexpr long kAdvancedStopFlags = 0x108CC00;
constexpr long kNoLotSizeFlag = 0x40000;
constexpr long kPositionModeMask = 0xF0;
constexpr long kFitnessTableFlags = 240;
constexpr long kCrossvalFlag = 0x100; // bit 8 of " G_FLAGS: "
constexpr long kSignalGeneticType = 20;
constexpr int kFuturesMarket = 4;
constexpr int kForexMarket = 5;
constexpr double kPlainPositionSize = 100.0;
constexpr const char* kVersionSymbol = "getVersionNumber";

// The unsupported-feature list, in the order of its messages.
enum Refusal : int {
    kRefuse21Flags,
    kRefuseAutoDataRatio,
    kRefuseMaxDrawdown,
    kRefuseCrossval,
    kRefuseLargeTermination,
    kRefuseFitness,
    kRefuseFuturesForex,
    kRefuseAdvancedStops,
    kRefuseAdvancedSizing,
    kRefusalCount,
};
constexpr const char* kRefusalMessages[kRefusalCount] = {
    "\n- Fields include type or flags only available in 2.1 or later.",
    "\n- Auto-data ratio target other than 10 only available in 3.0 or later.",
    "\n- Optimal signal maximum drawdown only available in 3.0 or later.",
    "\n- Postprocessing optimization checks crossval, which is only available in 3.0 or later.",
    "\n- Genetic optimization uses large termination criteria, which are only available in 3.1 or later.",
    "\n- Trading style non-table fitness settings only available in 3.0 or later.",
    "\n- Trading style is for Futures or FOREX trading, which is only available in 3.1 or later.",
    "\n- Trading style advanced stops and limits only available in 3.1 or later.",
    "\n- Trading style advanced position sizing only available in 3.1 or later.",
};

const double kMissing = std::numeric_limits<double>::quiet_NaN();

std::string formatReal(double value)
{
    return foundation::FormatDoubleFull(value);
}

bool hasExclusion(const std::vector<std::pair<std::string, long>>& list, const std::string& name, long input)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) {
        return entry.second == input && foundation::EqualsIgnoringCase(entry.first, name);
    });
}

bool appendTextFile(const std::string& path, std::ostream& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (ReadTextLine(in, line))
        WriteTextLine(out, line);
    return true;
}

} // namespace

SolutionFileWriter::SolutionFileWriter(CMDBDatabase& database) : m_database(database) {}

bool SolutionFileWriter::ExpandSolutionFunctionList(std::vector<long>& ids)
{
    return foundation::GuardedOr(false, [&] {
        auto readFlags = [&](long id, std::int32_t& flags) {
            CMDBFunctionDefsSet def(&m_database);
            def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, id);
            def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            const bool found = !def.IsEOF();
            flags = found ? def.m_flags : 0;
            def.Close();
            return found;
        };
        std::vector<long> kept;
        for (const long id : ids) {
            std::int32_t flags = 0;
            if (!readFlags(id, flags))
                return false;
            if ((flags & kFunctionDefFromSeed) == 0)
                kept.push_back(id);
        }
        ids = kept;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::vector<long> performed;
            CMDBFunctionStepsSet steps(&m_database);
            steps.SetFilterId(CMDBFunctionStepsTable::kFunctionDefId, ids[i]);
            steps.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !steps.IsEOF(); steps.MoveNext())
                if (steps.m_performFunctionDefId != 0)
                    performed.push_back(steps.m_performFunctionDefId);
            steps.Close();
            for (const long id : performed) {
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    continue;
                std::int32_t flags = 0;
                if (!readFlags(id, flags))
                    return false;
                if ((flags & kFunctionDefFromSeed) == 0)
                    ids.push_back(id);
            }
        }
        return true;
    });
}

bool SolutionFileWriter::ScanPass(const std::string& internalPath, int targetVersion, std::vector<long>& functionIds,
                                  std::vector<Exclusion>& exclusions, std::string& errorText)
{
    std::ifstream in(internalPath, std::ios::binary);
    if (!in)
        return true;
    std::string field;
    long input = 0;
    bool skip = false;
    bool disabledInputs = false;
    std::string line;
    const bool below30 = targetVersion < sf::kVersion30;
    while (ReadTextLine(in, line)) {
        const auto [key, value] = SplitKeyLine(line);
        if (key == "FIELD: ") {
            field = value;
            disabledInputs = false;
            continue;
        }
        if (key == " END OF FIELD") {
            field.clear();
            skip = false;
            continue;
        }
        if (below30 && key == " ORIGIN: ") {
            const auto origin = static_cast<std::uint32_t>(foundation::StringToLong(value));
            if (origin & kOriginFixedField) {
                skip = true;
                exclusions.push_back({field, -1});
            }
            if (origin & kOriginDisabledInputs)
                disabledInputs = true;
        }
        if (skip)
            continue;
        if (below30 && key == " INPUT: ") {
            if (field.empty())
                return false;
            input = foundation::StringToLong(value);
        } else if (below30 && key == " I_PROCESSING: ") {
            if ((foundation::StringToLong(value) & kInputDisabledBit) && disabledInputs && !field.empty()) {
                if (input < 0)
                    return false;
                exclusions.push_back({field, input});
            }
        } else if (key == " FUNCTION: ") {
            const std::string name = database::UnescapeLineValue(value);
            CMDBFunctionDefsSet def(&m_database);
            def.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection, foundation::DbValue(name));
            def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            const long id = def.IsEOF() ? 0 : def.m_functionDefId;
            def.Close();
            if (id == 0) {
                errorText =
                    "This solution references a function " + foundation::QuoteText(name) + " which cannot be found.";
                return false;
            }
            if (std::find(functionIds.begin(), functionIds.end(), id) == functionIds.end())
                functionIds.push_back(id);
        }
    }
    return true;
}

bool SolutionFileWriter::CopyPass(const std::string& internalPath, std::ostream& out, int targetVersion,
                                  const std::vector<Exclusion>& exclusions, const std::string& quantisetName,
                                  std::vector<std::string>& libraries, std::vector<int>& weightNumbers,
                                  std::string& errorText)
{
    std::ifstream in(internalPath, std::ios::binary);
    if (!in) {
        errorText = "Internal error. Internal solution file could not be opened.";
        return false;
    }
    std::vector<std::pair<std::string, long>> excluded;
    for (const auto& e : exclusions)
        excluded.emplace_back(e.field, e.input);
    const bool below31 = targetVersion < sf::kVersion31;
    const bool below30 = targetVersion < sf::kVersion30;
    bool refusals[kRefusalCount] = {};
    bool failed = false;
    auto refuse = [&](Refusal r) {
        refusals[r] = true;
        failed = true;
    };
    bool inputSkip = false;
    bool fieldSkip = false;
    std::string field;
    long inputCounter = 1;
    bool autoSet = false;
    long gType = 0;
    long gFlags = 0;
    double investment = kMissing, positionSize = kMissing, lotSize = kMissing;
    std::string line;
    while (ReadTextLine(in, line)) {
        const auto [key, value] = SplitKeyLine(line);
        std::string written = line;
        bool drop = false;
        if (inputSkip) {
            if (line.empty())
                inputSkip = false;
            continue;
        }
        if (fieldSkip) {
            if (key == " END OF FIELD") {
                fieldSkip = false;
                inputSkip = true;
            }
            continue;
        }
        if (key == "FIELD: ") {
            field = value;
            inputCounter = 1;
            autoSet = false;
            if (hasExclusion(excluded, field, -1)) {
                fieldSkip = true;
                continue;
            }
        } else if (key == " INPUT: ") {
            if (hasExclusion(excluded, field, foundation::StringToLong(value))) {
                inputSkip = true;
                continue;
            }
            if (below30 && foundation::StringToLong(value) > 0)
                written = key + std::to_string(inputCounter++);
        } else if (key == " T_AUTOSET") {
            autoSet = true;
        } else if (key == " T_KLVDLL: ") {
            if (std::find(libraries.begin(), libraries.end(), value) == libraries.end())
                libraries.push_back(value);
            written = key + sf::InsideLibraryName(value, quantisetName);
        } else if (key == " T_WEIGHTFILE: ") {
            weightNumbers.push_back(static_cast<std::int16_t>(foundation::StringToLong(value)));
        } else {
            const long number = foundation::StringToLong(value);
            if (below31) {
                if (key == " DT_MARKET: " || key == " VQ_MARKETTYPE: ") {
                    drop = true;
                    if (number == kFuturesMarket || number == kForexMarket)
                        refuse(kRefuseFuturesForex);
                } else if (key == " G_MAXGEN: " || key == " G_MAXTIME: " || key == " G_IMPGEN: ") {
                    if (number > kLargeTermination)
                        refuse(kRefuseLargeTermination);
                } else if (key == " O_TYPE: ") {
                    if (number & kAdvancedOrderType)
                        refuse(kRefuseAdvancedStops);
                } else if (key == "STYLE: ") {
                    investment = positionSize = lotSize = kMissing;
                } else if (key == " VQ_INVESTMENT: ") {
                    drop = true;
                    investment = foundation::StringToDouble(value);
                } else if (key == " VQ_POSSIZE: ") {
                    drop = true;
                    positionSize = foundation::StringToDouble(value);
                } else if (key == " VQ_LOTSIZE: ") {
                    drop = true;
                    // A lot size above 1 has no meaning for the older readers.
                    const double lot = foundation::StringToDouble(value);
                    if (lot > 1.0)
                        refuse(kRefuseAdvancedSizing);
                    else
                        lotSize = lot;
                } else if (key == " VQ_FLAGS: ") {
                    long flags = number;
                    if (flags & kAdvancedStopFlags)
                        refuse(kRefuseAdvancedStops);
                    if (lotSize == 0.0)
                        flags |= kNoLotSizeFlag;
                    switch (flags & kPositionModeMask) {
                    case 0x00:
                        if (positionSize != kPlainPositionSize)
                            refuse(kRefuseAdvancedSizing);
                        break;
                    case 0x10:
                        if (investment == 0.0)
                            investment = positionSize;
                        else if (positionSize != investment)
                            refuse(kRefuseAdvancedSizing);
                        break;
                    case 0x20:
                        investment = positionSize;
                        break;
                    case 0x30:
                        refuse(kRefuseAdvancedSizing);
                        break;
                    default:
                        break;
                    }
                    WriteTextLine(out, " VQ_INVESTMENT: " + formatReal(investment));
                    written = key + std::to_string(flags);
                } else if (key == " VQ_LIMIT: ") {
                    if (foundation::StringToDouble(value) < 0)
                        refuse(kRefuseAdvancedStops);
                } else if (key == " VQ_STOPPROFIT: " || key == " VQ_STOPLENGTH: " || key == " VQ_MAXLEVERAGE: ") {
                    drop = true;
                }
            }
            if (below30 && !drop) {
                if (key == " ORIGIN: ") {
                    const long origin = number & kOldOriginMask;
                    if (targetVersion == sf::kVersion20 && (origin & kOriginBitsOf21))
                        refuse(kRefuse21Flags);
                    written = key + std::to_string(origin);
                } else if (key == " G_TYPE: ") {
                    gType = number;
                    if (number == 10 || number == 30) {
                        inputSkip = true;
                        continue;
                    }
                } else if (key == " G_FLAGS: ") {
                    gFlags = number;
                    if (gType == kSignalGeneticType && (number & kCrossvalFlag))
                        written = key + std::to_string(number & ~kCrossvalFlag);
                } else if (key == " G_IMPGEN: ") {
                    drop = true;
                    if (gFlags & kCrossvalFlag)
                        refuse(kRefuseCrossval);
                } else if (key == " O_MAXDRAWDOWN: ") {
                    drop = true;
                    refuse(kRefuseMaxDrawdown);
                } else if (key == " T_TARGETRATIO: ") {
                    drop = true;
                    if (value != "10" && autoSet)
                        refuse(kRefuseAutoDataRatio);
                } else if (key == " VQ_FITNESSFLAGS: ") {
                    drop = true;
                    if (number != kFitnessTableFlags)
                        refuse(kRefuseFitness);
                } else if (key == " VQ_FITNESSMINIMUM: " || key == " VQ_FITNESSMAXIMUM: ") {
                    drop = true;
                    refuse(kRefuseFitness);
                }
            }
        }
        if (!drop)
            WriteTextLine(out, written);
    }
    if (failed && errorText.empty()) {
        std::string reasons;
        for (int r = 0; r < kRefusalCount; ++r)
            if (refusals[r])
                reasons += kRefusalMessages[r];
        errorText = reasons.empty() ? "Internal error. The solution file could not be exported for an unknown reason."
                                    : "This solution contains fields or other information not\nsupported in the "
                                      "selected version of Orvanta.\n" +
                                          reasons;
    }
    return !failed;
}

bool SolutionFileWriter::WriteSolutionFile(std::int32_t solutionId, std::ostream& file, int targetVersion,
                                           bool& cancelled, std::string& errorText)
{
    auto& app = foundation::App();
    TextFileStream textFile(file);
    std::ostream& out = textFile.Stream();
    errorText.clear();
    if (solutionId == 0) {
        errorText = "Internal error. No solution selected.";
        return false;
    }
    std::string name, description, notes, groupName, groupDescription;
    std::int32_t groupId = 0;
    bool found = false;
    if (!foundation::Guarded([&] {
            CMDBFunctionDefsSet def(&m_database);
            def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, solutionId);
            def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            if (!def.IsEOF()) {
                found = true;
                name = def.m_nameInSelection;
                groupId = def.m_functionGroupId;
                description = def.m_description;
                notes = def.m_notes;
            }
            def.Close();
        })) {
        errorText = "Internal error. Selected solution could not be accessed.";
        return false;
    }
    if (!found) {
        errorText = "Solution not found.";
        return false;
    }
    CSolutionSourceInfo source;
    GetSolutionSource(m_database, solutionId, source);
    bool groupFound = false;
    foundation::Guarded([&] {
        CMDBFunctionGroupsSet group(&m_database);
        group.SetFilterId(CMDBFunctionGroupsTable::kFunctionGroupId, groupId);
        group.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!group.IsEOF()) {
            groupFound = true;
            groupName = group.m_name;
            groupDescription = group.m_description;
        }
        group.Close();
    });
    if (!groupFound) {
        errorText = "Selected solution group could not be accessed.";
        return false;
    }

    const std::string work = app.GetWorkDirectory();
    const std::string internalPath = sf::InternalFilePath(work, solutionId);
    foundation::TaskScope task(app.AddTask(0, kTaskExporting, name, kExportSteps));
    bool ok = true;
    auto step = [&] {
        app.AdvanceTaskProgress(task, 1);
        if (task != 0 && app.ShouldTaskStop(task, true))
            cancelled = true;
    };

    std::vector<long> functionIds;
    std::vector<Exclusion> exclusions;
    ok = ScanPass(internalPath, targetVersion, functionIds, exclusions, errorText);
    step();

    std::unique_ptr<FunctionTreeNode> tree;
    if (ok && !cancelled) {
        tree = BuildFunctionExportTree(m_database, "Root", false);
        if (!ExpandSolutionFunctionList(functionIds)) {
            ok = false;
        } else {
            // With no user functions nothing stays ticked: the section is left out.
            tree->CheckNodesInIdList(functionIds);
            tree->PruneUnchecked();
            if (tree->AnyNodeFlagged() && targetVersion < sf::kVersion31) {
                errorText = "Fields using external function DLL's only available in 3.1 or later.";
                ok = false;
            }
        }
    }

    if (ok && !cancelled) {
        using database::EscapeLineValue;
        WriteTextLine(out, sf::kVersionLine + std::to_string(targetVersion));
        WriteTextLine(out, sf::kName + EscapeLineValue(name));
        WriteTextLine(out, sf::kGroup + EscapeLineValue(groupName));
        if (!groupDescription.empty())
            WriteTextLine(out, sf::kGroupDesc + EscapeLineValue(groupDescription));
        if (!source.m_sourceTicker.empty()) {
            std::string line = sf::kSource + EscapeLineValue(source.m_sourceTicker);
            const auto periodicity = source.m_sourcePeriodicity;
            if (periodicity != 0) {
                if (targetVersion <= sf::kVersion20)
                    line += (periodicity & foundation::kPeriodIntradayBit) ? "\t2" : "\t1";
                else if (periodicity != foundation::kPeriodDaily)
                    line += "\t" + std::to_string(periodicity);
            }
            WriteTextLine(out, line);
        }
        WriteTextLine(out, sf::kDesc + EscapeLineValue(description));
        WriteTextLine(out, sf::kNotes);
        std::string text;
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (!(notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n'))
                text += notes[i];
        std::size_t begin = 0;
        do {
            const auto end = text.find('\n', begin);
            WriteTextLine(out, database::StuffEndMarker(text.substr(begin, end - begin), sf::kNotesEnd));
            begin = end == std::string::npos ? std::string::npos : end + 1;
        } while (begin != std::string::npos);
        WriteTextLine(out, sf::kNotesEnd);
        const bool inputsRead = foundation::Guarded([&] {
            CMDBFunctionDefInputsSet inputs(&m_database);
            inputs.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, solutionId);
            inputs.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
            inputs.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !inputs.IsEOF(); inputs.MoveNext())
                WriteTextLine(out, sf::kInput + EscapeLineValue(inputs.m_defaultName));
            inputs.Close();
        });
        if (!inputsRead) {
            errorText = "Solution inputs could not be resolved.";
            ok = false;
        }
        WriteTextLine(out, sf::kHeaderEnd);
        step();
    }

    std::vector<std::string> libraries;
    std::vector<int> weightNumbers;
    if (ok && !cancelled) {
        ok = CopyPass(internalPath, out, targetVersion, exclusions, name, libraries, weightNumbers, errorText);
        step();
    }
    if (ok && !cancelled) {
        for (const int n : weightNumbers) {
            WriteTextLine(out, sf::kWeights + std::to_string(n));
            const std::string path = sf::WeightFilePath(work, solutionId, std::to_string(n));
            const bool copied = appendTextFile(path, out);
            WriteTextLine(out, sf::kWeightsEnd);
            if (!copied) {
                errorText = "Prediction weights file " + foundation::QuoteText(path) + " could not be copied.";
                ok = false;
                break;
            }
        }
        step();
    }
    if (ok && !cancelled) {
        const int count = tree ? tree->CountCheckedDefinitions() : 0;
        if (count > 0) {
            foundation::TaskScope subTask(app.AddTask(task, kTaskExporting, "User Functions", count));
            WriteTextLine(out, sf::kFunction);
            FunctionFileWriter writer(m_database);
            if (!tree->HasChildren() ||
                !writer.WriteFunctionFile(*tree, out, FunctionFileWriter::kCurrentFileVersion, subTask, false)) {
                errorText = "User functions could not be exported.";
                ok = false;
            }
            subTask.Complete(!ok);
        }
        step();
    }
    if (ok && !cancelled) {
        for (const auto& library : libraries) {
            std::string path = foundation::ToInternalPath(library);
            if (path.find('/') == std::string::npos)
                path = work + path;
            if (targetVersion < sf::kVersion31 && ElfExportsSymbol(path, kVersionSymbol)) {
                errorText = "Kelvatra DLL file " + foundation::QuoteText(path) + " only supported in 3.1 or later.";
                ok = false;
                break;
            }
            const std::string inside = sf::InsideLibraryName(path, name);
            WriteTextLine(out, sf::kKlvDll + inside);
            const bool embedded = CMDBDatabase::WriteEmbeddedFile(path, out);
            if (!embedded) {
                errorText = "Kelvatra DLL file " + foundation::QuoteText(path) + " could not be copied.";
                ok = false;
                break;
            }
            WriteTextLine(out, sf::kKlvDllEnd);
            const std::string weights = fs::path(path).replace_extension(".pqw").string();
            std::error_code ec;
            if (fs::exists(weights, ec)) {
                WriteTextLine(out, sf::kKlvWeights + fs::path(inside).replace_extension(".pqw").string());
                const bool copied = appendTextFile(weights, out);
                WriteTextLine(out, sf::kKlvWeightsEnd);
                if (!copied) {
                    errorText = "Kelvatra DLL weights file " + foundation::QuoteText(weights) + " could not be copied.";
                    ok = false;
                    break;
                }
            }
            if (task != 0 && app.ShouldTaskStop(task, true)) {
                cancelled = true;
                break;
            }
        }
        app.AdvanceTaskProgress(task, 1);
    }
    task.Complete(!ok);
    return ok;
}

bool SolutionFileWriter::ExportSolutionToFile(std::int32_t solutionId, const std::string& path, bool& cancelled,
                                              std::string& errorText, int targetVersion)
{
    auto& app = foundation::App();
    cancelled = false;
    bool declined = false;
    std::string reason;
    // Written beside the file and put in its place only when whole and not cancelled, so a
    // failure keeps a file that was there.
    const foundation::FileRewriteResult result = foundation::WriteFileThroughTemporary(
        path, foundation::TemporaryPathBeside(path),
        [&](std::ostream& out) {
            declined = !WriteSolutionFile(solutionId, out, targetVersion, cancelled, errorText) || cancelled;
            return !declined;
        },
        reason);
    switch (result) {
    case foundation::FileRewriteResult::kDone:
        return true;
    case foundation::FileRewriteResult::kNotOpened:
        errorText = "Selected file could not be opened.";
        break;
    case foundation::FileRewriteResult::kNotRead:
    case foundation::FileRewriteResult::kNotWritten:
        if (!reason.empty())
            app.ReportFileException(path, reason);
        else if (!declined)
            errorText = "Selected file could not be written; the disk may be full.";
        break;
    case foundation::FileRewriteResult::kNotReplaced:
        errorText = "Selected file could not be replaced: " + reason;
        break;
    }
    return false;
}

} // namespace files
