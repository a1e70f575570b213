// The per-field reader of the field-definition text that quantisets carry.

#include "fieldmodel/edit/FieldEdit.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

// The leading blank is part of the mark. It holds no ": ", so split returns the whole line as the
// key and the comparison in ReadDefinitionText matches it.
constexpr const char* kEndOfField = " END OF FIELD";
constexpr short kTextTargetRatio = 10;
// These three are the values a " G_TYPE: " line can give. 10 directs the " G_" lines that follow
// to the training settings, while 20 and 30 both lead to the current output's settings.
constexpr short kGeneticTraining = 10;
constexpr short kGeneticOutput = 20;
constexpr short kGeneticOther = 30;
// A " G_FLAGS: " value must share at least one bit with the mask for its genetic type, or the
// block fails. For an output, 0x2000 lies outside 0x1FFF and is refused.
constexpr std::uint32_t kTrainingFlagsUsed = 0xF3F0FFF;
constexpr std::uint32_t kOutputFlagsUsed = 0x1FFF;
// The origin bits a prediction keeps when its text had no " T_TARGETRATIO: " line; the others are
// cleared after the loop.
constexpr std::uint32_t kPredictionOriginKept = 0x8F0FBF;
// A bit carried inside the numbers of " O_TYPE: " and " SA_TRADETYPE: " beside their own low
// digits. It ends up as the last argument of AddTradingField.
constexpr short kSignalTradingFields = 0x1000;
constexpr const char* kSignalFormatName = "Signal";
// The test set order takes the low four bits of the optimization flags, which leaves room for the
// codes 0 to 5 of testSetOrderCode.
constexpr std::int32_t kTestSetOrderMask = 0xF;
constexpr std::int32_t kTradeTypeMask = 0xF;
constexpr double kFullPositionSize = 100.0;
constexpr std::uint32_t kCriterionHighByte = 0xFF00;
constexpr short kOptimalTypeLow = 0xF;
constexpr short kOptimalTypeOld = 4;
constexpr short kOptimalTypeNew = 8;
constexpr int kPostprocessingCount = 4;
constexpr const char* kWeightFileMark = "#PQWeightFileVersion";

// One line cut in two. The key keeps its leading blank and its closing ": ", so the comparisons in
// the reader must spell out both.
struct Line {
    std::string key;
    std::string value;
};

Line split(const std::string& text)
{
    // The first ": " is the cut, so a value may contain further ones. " FUNCTION: A: B" gives the
    // key " FUNCTION: " and the value "A: B".
    const auto at = text.find(": ");
    if (at == std::string::npos)
        return {text, {}};
    // The + 2 leaves the separator with the key. That keeps a key with a value distinct from a
    // bare mark such as " T_AUTOSET", which comes back whole with an empty value.
    return {text.substr(0, at + 2), text.substr(at + 2)};
}

bool readLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    // getline removes the line feed alone, so text with CR LF endings would otherwise keep a
    // carriage return in its values and its end mark would not match.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

long readInteger(const std::string& text)
{
    // Text that doesn't start with a number gives 0, and digits followed by other characters give
    // the leading number. The step through 32 bits lets a flag word written unsigned come back as
    // its bit pattern: where long has 64 bits, 4294967295 becomes -1.
    return static_cast<long>(static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)));
}

double readReal(const std::string& text)
{
    return foundation::StringToDouble(text);
}

bool parseDate(const std::string& text, foundation::DateTime& date)
{
    // Parsing goes into a local, so on failure the caller's date keeps its earlier value. The "
    // T_DATES: " branch relies on this by passing in dates that start out invalid.
    foundation::DateTime parsed;
    if (!parsed.ParseDateTime(text, 0, foundation::DateTime::DateOrder::MDY))
        return false;
    date = parsed;
    return true;
}

short testSetOrderCode(const std::string& text)
{
    // The position in this table plus one is the stored code, so reordering the entries would
    // change the meaning of the flags. "CXT" is at index 2 and gives 3; text not in the table
    // gives 0.
    static constexpr std::string_view kCodes[] = {"XCT", "CTX", "CXT", "TXC", "XTC"};
    for (short i = 0; i < 5; ++i)
        if (text == kCodes[i])
            return static_cast<short>(i + 1);
    return 0;
}

// A name the text may give a file: a bare name without separators, parent steps or control
// characters.
bool isBareFileName(const std::string& name)
{
    // The test for ".." looks anywhere in the name, so "a..b" is refused as well as a plain parent
    // step.
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // The colon is refused along with both slashes because it can introduce a drive or a stream on
    // Windows. The cast is needed because iscntrl is undefined for negative char values.
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || std::iscntrl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string withSlash(std::string folder)
{
    // An empty folder stays empty, because a slash added to it would turn a relative name into one
    // at the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool looksLikeWeightFile(const std::filesystem::path& path)
{
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path);
    std::string first;
    // Blank lines before the mark are skipped, including those that hold just a carriage return.
    // If the file has nothing else, the prefix test below fails on what is left in first.
    while (std::getline(in, first))
        if (!first.empty() && first != "\r")
            break;
    // rfind with position 0 can match at the start alone, so this is a prefix test and a version
    // after the mark doesn't matter.
    return first.rfind(kWeightFileMark, 0) == 0;
}

long findFunctionByName(CMDBDatabase& functions, const std::string& name)
{
    // 0 stands for "not found" and is also the fallback given to GuardedOr, so the caller can't
    // tell a failed lookup from an absent name.
    return foundation::GuardedOr(0L, [&] {
        CMDBFunctionDefsSet set(&functions);
        set.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection, foundation::DbValue(name));
        set.Open(kDaoReadOnly | kDaoFirstRowOnly);
        return set.IsEOF() ? 0L : static_cast<long>(set.m_functionDefId);
    });
}

} // namespace

// Reads one block up to " END OF FIELD" and applies each recognised line at once to this field,
// its current output or its current input. Some lines depend on earlier ones, so their order
// matters. Trading style values gather in a local style that is handed over at the end. False
// means failure, but changes already made stay in place, and errorText may be empty because
// several failures set no message. Keys outside the " G_" and " I_" groups that match no branch
// are skipped without failing.
bool CFieldEdit::ReadDefinitionText(CUDBDatabase* database, CMDBDatabase* functions, CSolutionEdit* solution,
                                    const std::string& reference, std::istream& in, const std::string& textPath,
                                    int subfield, std::string& errorText, bool olderStyle)
{
    if (!database || !functions || !solution)
        return false;
    errorText.clear();
    m_readFromText = true;
    // A subfield number is used as a zero-based index into m_outputs, so 2 needs three outputs.
    // The settings shared by the whole field are reset for the main block alone; resetting them
    // for a subfield would wipe what the main block had read.
    if (subfield > 0) {
        while (static_cast<int>(m_outputs.size()) <= subfield)
            AddOutput();
        SetCurrentOutput(subfield);
    } else {
        m_dataID = 0;
        m_groupID = 0;
        m_autosetComponents = 0;
        m_solutionAdjustFlags = 0;
        m_targetRatio = kTextTargetRatio;
        m_trainingGenetic.Init(kGeneticTraining);
    }
    CFieldOutputEdit* output = m_currentOutput;
    if (!output)
        return false;
    // These defaults go in before the first line is read, so a block that leaves out a line ends
    // with the default and not with what the output held before.
    output->m_dataReference = reference;
    CUDBFieldGeneticData initial;
    initial.Init(kGeneticOutput);
    // The change level is raised only if the output's genetic settings really differed from the
    // initial ones.
    if (output->m_genetic.AssignIfChanged(initial)) {
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
    SetOutputProcessingType(0, false);
    SetSamplesInAdvance(0);

    int inputNumber = 0;
    short geneticType = 0;
    // Set by " T_TARGETRATIO: ". It lets a later " G_FLAGS: " line for training count, and without
    // it a prediction loses part of its origin flags after the loop.
    bool targetRatioSeen = false;
    bool maxDrawdownSeen = false;
    // Tells whether the text gave anything for the local style. Without it no trading style is
    // added to the solution at the end.
    bool styleValuesSeen = false;
    bool signalTradingFields = false;
    bool ended = false;
    bool failed = false;
    short typeInText = 0; // the kind the block's " TYPE: " line names
    CUDBTradingStyleData style;
    auto minor = [&] { MarkMinorChange(false); };
    auto level = [&](int value) { SetChangeLevel(value); };
    // Used for settings such as the epochs, where the training settings are marked as changed but
    // no retrain level is raised.
    auto trainingChange = [&] {
        m_trainingSettingsChanged = true;
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    };
    // inputNumber counts from 1, while 0 means no " INPUT: " line yet and a negative number means
    // an output. Both of those give null here.
    auto currentInput = [&]() -> CFieldInputEdit* {
        if (inputNumber <= 0 || inputNumber > static_cast<int>(m_inputs.size()))
            return nullptr;
        return m_inputs[static_cast<std::size_t>(inputNumber - 1)].get();
    };
    // Null means that no known " G_TYPE: " has been read yet, which makes the next " G_" line fail
    // the block.
    auto geneticTarget = [&]() -> CUDBFieldGeneticData* {
        if (geneticType == kGeneticTraining)
            return &m_trainingGenetic;
        if ((geneticType == kGeneticOutput || geneticType == kGeneticOther) && m_currentOutput)
            return &m_currentOutput->m_genetic;
        return nullptr;
    };
    auto geneticChanged = [&] {
        if (geneticType == kGeneticTraining) {
            SetChangeLevel(kChangeDisplay);
            m_settingsChanged = true;
        } else {
            minor();
        }
    };
    // Shared by " T_OPTFLAGS: " and " T_TSETORDER: ". The field is marked as having optimization
    // settings even when the flags are equal, because the presence of the line counts. Hidden
    // layers are adjusted for a prediction, and just on a real change.
    auto optimizationFlagsChanged = [&](std::int32_t flags) {
        if (flags != m_optimizationFlags) {
            m_optimizationFlags = flags;
            m_hasOptimizationSettings = true;
            m_trainingSettingsChanged = true;
            minor();
            if (IsPrediction())
                AdjustHiddenLayerSizes(true);
        }
        m_hasOptimizationSettings = true;
    };

    std::string text;
    // The first line is read ahead of the loop, so a stream with nothing left returns false here,
    // after the defaults above have been applied.
    if (!readLine(in, text))
        return false;
    // The next line is read before ended and failed are tested, so one line beyond the last one
    // handled is taken from the stream. Whoever reads on from the same stream starts after that
    // line. A continue in the body also passes through this read.
    for (bool more = true; more && !ended && !failed; more = readLine(in, text)) {
        if (text.empty())
            continue;
        const Line line = split(text);
        const std::string& key = line.key;
        const std::string& value = line.value;
        // Bound anew for each line, because an " INPUT: " line with a negative number switches the
        // current output. A reference taken before the loop would go on changing the old one.
        CFieldOutputEdit& out = *m_currentOutput;
        if (key == "FIELD: " || key == "SUBFIELD: ") {
            // The start of another block before the end mark means this block is incomplete.
            failed = true;
        } else if (key == kEndOfField) {
            ended = true;
        } else if (key == " ORIGIN: ") {
            // The placeholder bit is masked out, so text can't turn the output into a placeholder.
            if (out.SetOriginFlags(static_cast<std::uint32_t>(readInteger(value)) & ~kOriginPlaceholder)) {
                SetChangeLevel(kChangeDisplay);
                m_settingsChanged = true;
            }
        } else if (key == " TYPE: ") {
            out.m_type = static_cast<short>(readInteger(value));
            // Remembered apart from m_type because later lines, such as the function or the
            // format, can replace the output's type. The check after the loop restores a signal
            // from it.
            typeInText = out.m_type;
        } else if (key == " FUNCTION: ") {
            const long id = findFunctionByName(*functions, value);
            if (id == 0) {
                errorText = "The function definition " + foundation::QuoteText(value) + " could not be found.";
                failed = true;
            } else {
                SetFunctionDefID(id, true);
            }
        } else if (key == " FORMAT: ") {
            SetOutputFormatID(database->FindFormatId(value), database);
        } else if (key == " OFFSET: ") {
            if (out.SetIndexOffset(static_cast<short>(readInteger(value)))) {
                SetChangeLevel(kChangeDisplay);
                m_settingsChanged = true;
            }
        } else if (key == " POSTPROC: ") {
            // The line holds four values separated by commas. They are compared one by one, so
            // text that repeats the present values doesn't ask for reprocessing.
            for (int i = 0; i < kPostprocessingCount; ++i) {
                const double v = readReal(foundation::GetToken(value, ',', i));
                if (v != out.m_postprocessing[static_cast<std::size_t>(i)]) {
                    out.m_postprocessing[static_cast<std::size_t>(i)] = v;
                    level(kChangeReprocess);
                }
            }
        } else if (key == " O_LEAD: ") {
            if (out.SetOptimalSignalLead(static_cast<short>(readInteger(value))))
                level(kChangeReprocess);
        } else if (key == " O_MAXDRAWDOWN: ") {
            if (out.SetOptimalSignalMaxDrawdown(readReal(value)))
                level(kChangeReprocess);
            maxDrawdownSeen = true;
        } else if (key == " O_MINPROFIT: ") {
            if (out.SetOptimalSignalMinProfit(readReal(value)))
                level(kChangeReprocess);
            // A minimum profit with no drawdown line before it means that the text sets no limit,
            // so the missing value replaces whatever the output held. A drawdown line that comes
            // later still sets its own value.
            if (!maxDrawdownSeen && out.SetOptimalSignalMaxDrawdown(foundation::kMissingValue))
                level(kChangeReprocess);
        } else if (key == " O_TYPE: ") {
            const long type = readInteger(value);
            if (out.SetOptimalSignalType(static_cast<short>(type)))
                level(kChangeReprocess);
            // The stored type keeps this bit too. For 4100, which is 0x1004, the output gets the
            // whole number and the style is also marked as having signal trading fields.
            if (type & kSignalTradingFields) {
                signalTradingFields = true;
                styleValuesSeen = true;
            }
        } else if (key == " O_NOISE: ") {
            if (out.SetOptimalSignalNoise(readReal(value)))
                level(kChangeReprocess);
        } else if (key == " O_INVEST: " || key == " SA_INVESTMENT: ") {
            style.m_investment = readReal(value);
            // Text that gives an investment implies a full position, so the size is set here and
            // needs no line of its own.
            style.m_positionSize = kFullPositionSize;
            styleValuesSeen = true;
        } else if (key == " O_COMMISSION: " || key == " SA_COMMISSION: ") {
            style.m_commissionMinimum = readReal(value);
            styleValuesSeen = true;
        } else if (key == " SA_TRADETYPE: ") {
            const long type = readInteger(value);
            // The low four bits are added to the style's flags and the rest is dropped. 4098 is
            // 0x1002: it adds 2 here, and its upper bit sets signalTradingFields below.
            style.m_flags |= static_cast<std::int32_t>(type & kTradeTypeMask);
            if (type & kSignalTradingFields)
                signalTradingFields = true;
            styleValuesSeen = true;
        } else if (key == " SA_STARTDATE: " || key == " SA_ENDDATE: " || key == " TU_STARTDATE: " ||
                   key == " TU_ENDDATE: ") {
            // The second character tells the two families apart. " TU_" dates are skipped unless
            // the output is already a signal analysis, so its type has to be known by this line; "
            // SA_" dates apply to any output.
            const bool usageKey = key[1] == 'T';
            if (usageKey && !out.IsSignalAnalysis())
                continue;
            foundation::DateTime date;
            // A date that can't be parsed leaves the stored one as it was and doesn't fail the
            // block, unlike " T_DATES: ".
            if (parseDate(value, date)) {
                foundation::DateTime& target = (key == " SA_STARTDATE: " || key == " TU_STARTDATE: ")
                                                   ? m_tradingUsageDates.m_startDate
                                                   : m_tradingUsageDates.m_endDate;
                if (!(target == date)) {
                    target = date;
                    level(kChangeReprocess);
                }
            }
        } else if (key == " TU_STARTOFFSET: " || key == " TU_STARTUNITS: ") {
            // As with the " TU_" dates, the line is skipped without failing when the output isn't
            // a signal analysis.
            if (!out.IsSignalAnalysis())
                continue;
            short& target =
                key == " TU_STARTOFFSET: " ? m_tradingUsageDates.m_startOffset : m_tradingUsageDates.m_startOffsetUnits;
            const auto v = static_cast<short>(readInteger(value));
            if (v != target) {
                target = v;
                level(kChangeReprocess);
            }
        } else if (key == CUDBDataTradingData::kMarketKeyword) {
            // The market line is what switches the field to its own trading settings. The trading
            // keywords below fill in values but don't set this mark.
            m_hasOwnTradingSettings = true;
            m_ownTradingSettings.m_marketType = static_cast<std::int16_t>(readInteger(value));
        } else if (key == CUDBDataTradingData::kFlagsKeyword) {
            m_ownTradingSettings.m_flags = static_cast<std::int32_t>(readInteger(value));
        } else if (key == CUDBDataTradingData::kMinMoveKeyword) {
            m_ownTradingSettings.m_minPriceMovement = readReal(value);
        } else if (key == CUDBDataTradingData::kMinEquivKeyword) {
            m_ownTradingSettings.m_minPriceEquivalent = readReal(value);
        } else if (key == CUDBDataTradingData::kBidAskKeyword) {
            m_ownTradingSettings.m_bidAskSpread = readReal(value);
        } else if (key == CUDBDataTradingData::kMarginInitKeyword) {
            m_ownTradingSettings.m_marginInitial = readReal(value);
        } else if (key == CUDBDataTradingData::kMarginMaintKeyword) {
            m_ownTradingSettings.m_marginMaint = readReal(value);
        } else if (key == " T_TOPOLOGY: ") {
            SetTopology(static_cast<short>(readInteger(value)));
        } else if (key == " T_KLVDLL: ") {
            // Only a bare file name: the program's own engine folder, else the user's library
            // folder after the user allowed it; anything else is refused.
            if (!isBareFileName(value)) {
                errorText = "The prediction library " + foundation::QuoteText(value) + " is not a plain file name.";
                failed = true;
                continue;
            }
            // The program's folder is looked at first, so a library present in both places is
            // taken from there and no question is asked.
            const std::string installed = withSlash(foundation::App().GetTopologyDirectory()) + value;
            const std::string userFolder = foundation::App().GetUserFunctionDllDirectory();
            const std::string user = userFolder.empty() ? std::string() : withSlash(userFolder) + value;
            std::error_code error;
            if (std::filesystem::exists(installed, error)) {
                m_predictionDllPath = installed;
            } else if (!user.empty() && std::filesystem::exists(user, error)) {
                fieldmodel::FieldModelQuestions* questions = fieldmodel::GetQuestions();
                // With no one to ask, the answer counts as a refusal. The path is stored only
                // after consent, so a refused library leaves m_predictionDllPath untouched.
                if (!questions || !questions->ConfirmForeignLibrary(user)) {
                    errorText = "The prediction library " + foundation::QuoteText(value) +
                                " was not installed by the program and was not allowed to load.";
                    failed = true;
                    continue;
                }
                m_predictionDllPath = user;
            } else {
                // A library found in neither folder doesn't fail the read; the path it would have
                // in the program's folder is kept.
                m_predictionDllPath = installed;
            }
        } else if (key == " T_AUTOSET") {
            m_autosetComponents = 1;
        } else if (key == " T_CRITERION: ") {
            const auto flags = static_cast<short>(readInteger(value));
            if (flags != m_criterionFlags) {
                // XOR leaves the bits that differ, and the mask removes those of the high byte.
                // Going from 0x0102 to 0x0302 leaves nothing, so it is a minor change; going to
                // 0x0103 leaves 1 and asks for a retrain.
                const bool highByteOnly = ((flags ^ m_criterionFlags) & ~kCriterionHighByte) == 0;
                m_criterionFlags = flags;
                if (highByteOnly) {
                    m_trainingSettingsChanged = true;
                    minor();
                } else {
                    level(kChangeRetrain);
                }
            }
        } else if (key == " T_WTUPDATE: ") {
            const auto v = static_cast<short>(readInteger(value));
            if (v != m_weightUpdateSamples) {
                m_weightUpdateSamples = v;
                trainingChange();
            }
        } else if (key == " T_DATES: ") {
            // The separator is a dash with a blank on both sides, so dates written with plain
            // dashes, such as 1-2-2003, aren't cut in the middle. The + 3 below skips its three
            // characters.
            const auto dash = value.find(" - ");
            if (dash == std::string::npos) {
                errorText = "Date information could not be parsed.";
                failed = true;
                continue;
            }
            // Both start as invalid because parseDate leaves its target alone on failure. The
            // check below then catches a half that wasn't parsed, as well as a zero date.
            foundation::DateTime start = foundation::DateTime::Invalid();
            foundation::DateTime end = foundation::DateTime::Invalid();
            parseDate(value.substr(0, dash), start);
            parseDate(value.substr(dash + 3), end);
            if (!start.IsValid() || !end.IsValid() || start.Value() == 0.0 || end.Value() == 0.0) {
                errorText = "Date information invalid.";
                failed = true;
                continue;
            }
            // The dates are stored twice, once as the optimization range in use and once as the
            // range the text gave.
            m_textOptimizationStart = m_optimizationStart = start;
            m_textOptimizationEnd = m_optimizationEnd = end;
            m_hasOptimizationSettings = true;
        } else if (key == " T_CROSSVAL: ") {
            m_crossValidationPercent = static_cast<short>(readInteger(value));
            m_hasOptimizationSettings = true;
        } else if (key == " T_TESTING: ") {
            m_testingPercent = static_cast<short>(readInteger(value));
            m_hasOptimizationSettings = true;
        } else if (key == " T_OPTFLAGS: ") {
            optimizationFlagsChanged(static_cast<std::int32_t>(readInteger(value)));
        } else if (key == " T_TSETORDER: ") {
            // Replaces the low four bits and keeps the others: with flags 0x25, "CXT" gives 0x23.
            // " T_OPTFLAGS: " replaces the whole word, so an order line has effect only if it
            // comes after the flags line.
            optimizationFlagsChanged((m_optimizationFlags & ~kTestSetOrderMask) | testSetOrderCode(value));
        } else if (key == " T_EPOCHS: " || key == " T_PASSES: " || key == " T_IMPEPOCHS: ") {
            const long v = readInteger(value);
            if (key == " T_EPOCHS: " && v != m_epochs) {
                m_epochs = static_cast<std::int32_t>(v);
                trainingChange();
            } else if (key == " T_PASSES: " && static_cast<short>(v) != m_passes) {
                m_passes = static_cast<short>(v);
                trainingChange();
            } else if (key == " T_IMPEPOCHS: " && v != m_improvementEpochs) {
                m_improvementEpochs = static_cast<short>(v);
                trainingChange();
            }
        } else if (key == " T_TARGETRATIO: ") {
            SetSamplesToWeightsRatio(static_cast<short>(readInteger(value)));
            targetRatioSeen = true;
        } else if (key == " T_WEIGHTFILE: ") {
            // The weight file lies beside the text and is named after it; the number may not
            // lead anywhere else.
            if (!isBareFileName(value)) {
                errorText = "The weight file number " + foundation::QuoteText(value) + " is not valid.";
                failed = true;
                continue;
            }
            // The name is built from the text's own path. For "models/Gold.txt" and the number 3
            // it is "models/Gold Weights 3.pqw"; stem drops just the last extension.
            const std::filesystem::path own(textPath);
            const std::filesystem::path file = own.parent_path() / (own.stem().string() + " Weights " + value + ".pqw");
            if (!looksLikeWeightFile(file)) {
                errorText = "The weight file " + foundation::QuoteText(file.filename().string()) +
                            " is missing or is not a weight file.";
                failed = true;
                continue;
            }
            // Only the path is kept here. The file has been checked for its mark, but its weights
            // aren't read by this method.
            m_weightFileToImport = file.string();
        } else if (key == " T_SEED_TRAINING: ") {
            const auto v = static_cast<std::int32_t>(readInteger(value));
            if (v != m_seedTraining) {
                m_seedTraining = v;
                level(kChangeRetrain);
            }
        } else if (key == " T_SEED_GENETIC_TRAINING: " || key == " T_SEED_GENETIC_SIGNAL: ") {
            // These two keys name their target themselves, so they need no " G_TYPE: " line before
            // them.
            CUDBFieldGeneticData& target =
                key == " T_SEED_GENETIC_TRAINING: " ? m_trainingGenetic : m_currentOutput->m_genetic;
            const auto v = static_cast<std::int32_t>(readInteger(value));
            if (v != target.m_seed) {
                target.m_seed = v;
                if (&target == &m_trainingGenetic) {
                    SetChangeLevel(kChangeDisplay);
                    m_settingsChanged = true;
                } else {
                    minor();
                }
            }
        } else if (key == " COMPONENT: ") {
            // The first value picks an existing component by its display order and the other four
            // are its settings. Components aren't created here, so they must exist before this
            // line; an unknown order fails the block without a message.
            const short order = static_cast<short>(readInteger(foundation::GetToken(value, ',', 0)));
            CFieldComponentEdit* match = nullptr;
            for (auto& component : m_components)
                if (component->m_displayOrder == order) {
                    match = component.get();
                    break;
                }
            if (!match) {
                failed = true;
                continue;
            }
            match->m_pes = static_cast<short>(readInteger(foundation::GetToken(value, ',', 1)));
            match->m_memoryTaps = static_cast<short>(readInteger(foundation::GetToken(value, ',', 2)));
            match->m_stepSize = readReal(foundation::GetToken(value, ',', 3));
            match->m_momentum = readReal(foundation::GetToken(value, ',', 4));
        } else if (key == " TU_STYLE: ") {
            // The style is resolved into a local first and then copied to the field's style if
            // there is one. The id and the name are set separately after Assign.
            CUDBTradingStyleData resolved;
            solution->ResolveBaseTradingStyle(value, resolved, database);
            if (CUDBTradingStyleData* target = GetTradingStyle()) {
                target->Assign(resolved, true);
                target->m_tradingStyleId = resolved.m_tradingStyleId;
                target->m_name = resolved.m_name;
            }
            if (!resolved.m_baseStyleNameAsRead.empty())
                SetCustomTradingStyle(true);
        } else if (key == " G_TYPE: ") {
            // Chooses the settings for the " G_" lines that follow and sets the three limits to
            // zero, so a limit the text leaves out ends as 0 and not as an earlier value. An
            // unknown type is noticed at the next " G_" line. This branch must stay ahead of the
            // general " G_" one, which would match it too.
            geneticType = static_cast<short>(readInteger(value));
            if (CUDBFieldGeneticData* genetic = geneticTarget()) {
                genetic->m_maximumTime = 0;
                genetic->m_maximumGenerations = 0;
                genetic->m_improvementGenerations = 0;
            }
        } else if (key.rfind(" G_", 0) == 0) {
            CUDBFieldGeneticData* genetic = geneticTarget();
            if (!genetic) {
                failed = true;
                continue;
            }
            // Parsed once for the whole group, although the lines with real numbers or two values
            // parse the text again for themselves.
            const long v = readInteger(value);
            bool changed = false;
            auto setInt = [&](std::int32_t& target, long input) {
                if (target != static_cast<std::int32_t>(input)) {
                    target = static_cast<std::int32_t>(input);
                    changed = true;
                }
            };
            if (key == " G_FLAGS: ") {
                // Training flags that come before any " T_TARGETRATIO: " line are ignored, and the
                // test of the used bits is skipped with them.
                if (geneticType == kGeneticTraining && !targetRatioSeen)
                    continue;
                if (genetic->m_flags != static_cast<std::uint32_t>(v)) {
                    genetic->m_flags = static_cast<std::uint32_t>(v);
                    changed = true;
                }
                const std::uint32_t used = geneticType == kGeneticTraining ? kTrainingFlagsUsed : kOutputFlagsUsed;
                if (!(genetic->m_flags & used))
                    failed = true;
            } else if (key == " G_POPSIZE: ") {
                setInt(genetic->m_populationSize, v);
            } else if (key == " G_MUTATION: " || key == " G_CROSSOVER: ") {
                double& target = key == " G_MUTATION: " ? genetic->m_mutation : genetic->m_crossover;
                const double real = readReal(value);
                if (target != real) {
                    target = real;
                    changed = true;
                }
            } else if (key == " G_MAXTIME: ") {
                // The three limits are narrowed to 16 bits before they are stored in 32, so 70000
                // becomes 4464. The population size and the seed aren't narrowed.
                setInt(genetic->m_maximumTime, static_cast<short>(v));
            } else if (key == " G_MAXGEN: ") {
                setInt(genetic->m_maximumGenerations, static_cast<short>(v));
            } else if (key == " G_IMPGEN: ") {
                setInt(genetic->m_improvementGenerations, static_cast<short>(v));
            } else if (key == " G_SEED: ") {
                setInt(genetic->m_seed, v);
            } else if (key == " G_TOPOLOGY: ") {
                if (geneticType != kGeneticTraining) {
                    failed = true;
                    continue;
                }
                // The mask is two 32-bit words separated by a comma and belongs to training alone.
                // Unlike the other lines of the group, it counts as a change even when the values
                // are equal.
                genetic->m_topologyMask[0] =
                    static_cast<std::uint32_t>(readInteger(foundation::GetToken(value, ',', 0)));
                genetic->m_topologyMask[1] =
                    static_cast<std::uint32_t>(readInteger(foundation::GetToken(value, ',', 1)));
                changed = true;
            }
            if (changed)
                geneticChanged();
        } else if (key == " INPUT: ") {
            // A positive number selects an input, a negative one selects an output, and 0 is an
            // error. The " I_" lines that follow apply to whatever was selected here.
            int number = static_cast<short>(readInteger(value));
            if (number == 0) {
                failed = true;
                continue;
            }
            if (number > 0) {
                const int count = static_cast<int>(m_inputs.size());
                // New inputs are added one at a time without gaps. With two inputs present, the
                // number 7 becomes 3 and creates the third; an existing number just selects that
                // input again.
                if (number > count + 1)
                    number = count + 1;
                if (number > count) {
                    m_inputs.push_back(
                        CFieldInputEdit::CreateEmpty(this, static_cast<short>(count + 1), IsPrediction()));
                    number = count + 1;
                }
                SetCurrentInput(number - 1);
                inputNumber = number;
            } else {
                // -2 makes sure that two outputs exist and selects index 1. That output stays
                // current for later lines and for the checks after the loop.
                while (static_cast<int>(m_outputs.size()) < -number)
                    AddOutput();
                SetCurrentOutput(-number - 1);
                inputNumber = number;
            }
        } else if (key.rfind(" I_", 0) == 0) {
            if (inputNumber == 0) {
                failed = true;
                continue;
            }
            if (inputNumber < 0) {
                // For an output the lead and samples lines are accepted but have no effect, and
                // any other unknown " I_" key fails the block. For an input an unknown key is
                // skipped instead.
                if (key == " I_FIELD: ")
                    out.m_definitionFieldReference = value;
                else if (key == " I_PROCESSING: ")
                    SetOutputProcessingType(static_cast<std::uint32_t>(readInteger(value)), true);
                else if (key == " I_PROCSIZE: ")
                    SetSamplesInAdvance(static_cast<short>(readInteger(value)));
                else if (key == " I_LEAD: " || key == " I_SAMPLES: ")
                    continue;
                else
                    failed = true;
                continue;
            }
            CFieldInputEdit* input = currentInput();
            if (!input) {
                failed = true;
                continue;
            }
            if (key == " I_FIELD: ") {
                input->m_fieldReference = value;
            } else if (key == " I_VALUE: ") {
                input->SetConstantValue(readReal(value));
            } else if (key == " I_OPTMIN: " || key == " I_OPTMAX: ") {
                double& target = key == " I_OPTMIN: " ? input->m_optimizationMinimum : input->m_optimizationMaximum;
                const double v = readReal(value);
                if (v != target) {
                    target = v;
                    // The owner is told only when a value really changes. The arguments differ
                    // between the branches, with the samples line the one that passes true twice,
                    // so they shouldn't be merged without keeping that difference.
                    input->NotifyOwnerChanged(false, false);
                }
            } else if (key == " I_LEAD: ") {
                const auto v = static_cast<short>(readInteger(value));
                if (v != input->m_lead) {
                    input->m_lead = v;
                    input->NotifyOwnerChanged(true, false);
                }
            } else if (key == " I_PROCESSING: ") {
                const auto v = static_cast<std::uint32_t>(readInteger(value));
                if (v != input->m_processingFlags) {
                    input->m_processingFlags = v;
                    input->NotifyOwnerChanged(true, false);
                }
            } else if (key == " I_PROCSIZE: ") {
                const auto v = static_cast<short>(readInteger(value));
                if (v != input->m_processingSize) {
                    input->m_processingSize = v;
                    input->NotifyOwnerChanged(true, false);
                }
            } else if (key == " I_SAMPLES: ") {
                const auto v = static_cast<short>(readInteger(value));
                if (v != input->m_samples) {
                    input->m_samples = v;
                    input->NotifyOwnerChanged(true, true);
                }
            }
        }
    }
    // The loop's last read took the line after the end (or after the failing line): it belongs
    // to this block.
    if (!ended)
        failed = true;
    // Taken again because the lines may have switched the current output. The adjustments below
    // run even when the block has failed, except for the trading style.
    CFieldOutputEdit& out = *m_currentOutput;
    // A signal stays a signal: the definition's default format that the " FUNCTION: " line gives
    // (or an input's, or a format the portfolio lacks) would make it a value.
    if (typeInText == kFieldTypeSignal && out.m_type != kFieldTypeSignal) {
        // The format is looked up by name, and if SetFormatID returns false the type is written
        // directly.
        if (!out.SetFormatID(database->FindFormatId(kSignalFormatName), true))
            out.m_type = kFieldTypeSignal;
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
    }
    if (out.IsPrediction() && !targetRatioSeen) {
        if (out.SetOriginFlags(out.m_originFlags & kPredictionOriginKept)) {
            SetChangeLevel(kChangeDisplay);
            m_settingsChanged = true;
        }
    }
    // For older text that gave a drawdown, the low digit 4 of the signal type becomes 8 and the
    // higher bits stay: 0x1004 turns into 0x1008. This has to wait until after the loop, because
    // the type and drawdown lines may come in either order.
    if (olderStyle && maxDrawdownSeen && (out.m_optimalType & kOptimalTypeLow) == kOptimalTypeOld) {
        out.m_optimalType = static_cast<short>((out.m_optimalType & ~kOptimalTypeLow) | kOptimalTypeNew);
        out.SetOptimalSignalText();
        out.m_settingsChanged = true;
        SetChangeLevel(kChangeReprocess);
    }
    if (out.m_functionDefId != 0)
        for (auto& input : m_inputs)
            if (input->IsOptimized() && input->m_optimizationMaximum == input->m_optimizationMinimum) {
                // A range whose ends are equal, such as 5 to 5, leaves nothing to search, so the
                // input stops being optimized. This applies only if the output has a function.
                input->m_processingFlags &= ~static_cast<std::uint32_t>(kInputFlagOptimize);
                input->NotifyOwnerChanged(true, false);
            }
    if (!failed && styleValuesSeen) {
        if ((out.IsOptimalSignal() || out.IsSignalAnalysis()) && !m_inputs.empty()) {
            while (!m_inputs.empty()) {
                // For a signal output the inputs become trading fields of the style, in their
                // order. The reference has to be passed on before the erase below drops the input
                // that holds it.
                style.AddTradingField(0, 0, m_inputs.front()->m_fieldReference,
                                      static_cast<short>(signalTradingFields ? 1 : 0));
                m_inputs.erase(m_inputs.begin());
            }
            // No inputs are left at this point, so the selection is cleared as well.
            SetCurrentInput(-1);
        }
        style.AddDefaultEntries();
        solution->AddTradingStyle(database, style);
        // The name is checked after the style has been added to the solution, and an empty one
        // counts as failure. If the field has no trading style object, nothing is copied and the
        // read still succeeds.
        if (style.m_name.empty()) {
            failed = true;
        } else if (CUDBTradingStyleData* target = GetTradingStyle()) {
            target->Assign(style, true);
            target->m_name = style.m_name;
        }
    }
    return !failed;
}
