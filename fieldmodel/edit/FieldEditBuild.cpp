// Building a field edit: adding inputs and outputs, following the definition, and the small
// questions the dialogs and the quantiset application ask of it.

#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/time/TimeUnits.h"

#include <initializer_list>

namespace {

constexpr const char* kTagAddInput = "FE:AI";
constexpr const char* kTagAddFieldInput = "FE:AI2";
constexpr const char* kTagAddOutput = "FE:AO";
constexpr const char* kTagAddAnalysisOutput = "FE:AOFSA";
constexpr const char* kTagTradingStyle = "FE:DTSID";
constexpr const char* kTagLastDate = "FE:ELDFO";
constexpr const char* kTagFirstDate = "FE:LFDFO";
constexpr const char* kTagCommonDate = "FE:LDFOOI";
constexpr const char* kTagSignalInputs = "FE:HOSI";
constexpr const char* kTagSeriesTrading = "FE:IMFFS";
constexpr const char* kTagSaveAsNew = "FE:FSAN";
constexpr std::uint32_t kLowByte = 0xFF;
constexpr int kMergeFill = 18;
constexpr int kMergeSeriesToo = 4098;
// Default range lengths handed out by GetDefaultRangeLength. The unit depends on the periodicity:
// GetDefaultOptimizationStart counts the intraday figure in weeks and the other three in years.
constexpr int kIntradayMixedWeeks = 60;
constexpr int kWeeklyYears = 10;
constexpr int kMonthlyYears = 25;
constexpr int kDailyYears = 5;
// A statistic code packs several parts: the low byte is the kind, bits 16 to 19 the sub-kind, and
// bit 20 marks a percentage. The signal bits are the upper half of the kind byte, so the two masks
// overlap. For example 0xA0007 splits into kind 7 and sub-kind 0xA0000.
constexpr std::uint32_t kStatisticKindMask = 0xFF;
constexpr std::uint32_t kStatisticSubKindMask = 0xF0000;
constexpr std::uint32_t kStatisticSignalBits = 0xF0;
constexpr std::uint32_t kStatisticPercent = 0x100000;
constexpr std::uint32_t kStatisticValue = 7;
// Statistics shown as money (equity, gain, buy-and-hold, profit, largest gain and loss) and as
// counts (trades, bars).
constexpr std::initializer_list<std::uint32_t> kCurrencyStatistics = {1, 5, 6, 8, 9, 10};
constexpr std::initializer_list<std::uint32_t> kCountStatistics = {2, 4};
constexpr std::uint32_t kSubKindTradingSignal = 0xA0000;
constexpr std::uint32_t kSubKindBarsLeft = 0xB0000;
constexpr std::uint32_t kSubKindStopLength = 0xC0000;
constexpr std::uint32_t kSubKindAverage = 0x20000;
constexpr std::uint32_t kLayerKind = 0x1100;
constexpr std::uint32_t kLayerKindMask = 0xFF00;
constexpr short kMaxModularPEs = 2;

bool isOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> values)
{
    for (std::uint32_t v : values)
        if (value == v)
            return true;
    return false;
}

} // namespace

// Returns a pointer still owned by m_inputs. It survives later additions because the list holds
// unique_ptrs, but it dies with the input. Null comes back, with the edit unchanged, for source id
// 0 or when the portfolio scope can't be had.
CFieldInputEdit* CFieldEdit::AddInput(long sourceFieldId, const std::string& text, std::uint32_t flags,
                                      short processingSize, short samples, short lead)
{
    if (sourceFieldId == 0)
        return nullptr;
    fieldmodel::PortfolioScope db(nullptr, kTagAddInput);
    if (!db)
        return nullptr;
    // What the defaults flag does depends on the current output. A prediction drops the low byte
    // and the flag itself, then takes the portfolio's preprocessing bits for this source, keeping
    // the higher bits the caller passed. A committee discards the caller's flags altogether and
    // uses plain sampling with one sample.
    if (flags & kInputFlagDefaults) {
        if (IsPrediction()) {
            flags = (flags & ~kLowByte & ~static_cast<std::uint32_t>(kInputFlagDefaults)) |
                    static_cast<std::uint32_t>(db->GetDefaultPreprocessingFlags(sourceFieldId, false));
            // The sizes are defaulted only when the caller left all three at zero. A call with 0,
            // 5, 0 keeps its 5 samples and its processing size of 0.
            if (processingSize == 0 && samples == 0 && lead == 0)
                processingSize = samples = 1;
        } else if (IsCommittee()) {
            flags = kInputFlagSampling;
            samples = 1;
        }
    }
    // The order number is one-based and computed before the list grows, so the third input gets 3
    // while its index is 2.
    m_inputs.push_back(std::make_unique<CFieldInputEdit>(this, static_cast<short>(m_inputs.size() + 1), sourceFieldId,
                                                         text, flags, processingSize, samples, lead));
    CFieldInputEdit* input = m_inputs.back().get();
    input->UpdateOwnerText(db.get(), m_dataID, m_groupID);
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    if (IsCommittee()) {
        MarkOutputChanged();
        // The old signal state has to be read before the format is reset, since only the change
        // from non-signal to signal turns post-processing on. If the output was a signal already,
        // a post-processing switch that is off stays off when another input is added.
        const bool wasSignal = m_currentOutput && m_currentOutput->IsSignal();
        SetOutputFormatToDefault();
        if (!wasSignal && m_currentOutput && m_currentOutput->IsSignal() && !m_postProcessingOn) {
            m_postProcessingOn = true;
            SetChangeLevel(kChangeDisplay);
            m_settingsChanged = true;
        }
    } else if (IsPrediction()) {
        AdjustHiddenLayerSizes(false);
    }
    SetCurrentInput(static_cast<int>(m_inputs.size()) - 1);
    // The cached date was computed from the previous set of inputs. Zero is the mark for "not
    // loaded", so the next GetFirstCommonInputDate works it out again.
    m_firstCommonInputDate = foundation::DateTime(0.0);
    return input;
}

// Adds an input that is built by CreateFieldInput and carries the added and optimize flags. Unlike
// AddInput, the defaults flag is resolved for whatever kind of output is current, and genetic
// training is switched on as part of the addition.
CFieldInputEdit* CFieldEdit::AddFieldInput(long sourceFieldId, std::uint32_t flags)
{
    if (sourceFieldId == 0)
        return nullptr;
    fieldmodel::PortfolioScope db(nullptr, kTagAddFieldInput);
    if (!db)
        return nullptr;
    if (flags & kInputFlagDefaults)
        flags = (flags & ~kLowByte & ~static_cast<std::uint32_t>(kInputFlagDefaults)) |
                static_cast<std::uint32_t>(db->GetDefaultPreprocessingFlags(sourceFieldId, true));
    // Collects the source texts of the inputs that already hold a nested field, for
    // CreateFieldInput to take into account. The list must be built before the new input joins
    // m_inputs, or it would contain the newcomer too.
    CKStringPtrList names;
    for (const auto& input : m_inputs)
        if (input->HasNestedField())
            names.AddTailCopy(input->m_sourceText);
    auto input = CFieldInputEdit::CreateFieldInput(this, db.get(), static_cast<short>(m_inputs.size() + 1),
                                                   sourceFieldId, m_dataID, m_groupID, flags | kInputFlagAdded, names);
    // The added flag was passed to CreateFieldInput, but the result is tested rather than assumed.
    // The owner is notified only when a bit really has to be set here.
    if (!(input->m_processingFlags & kInputFlagAdded)) {
        input->m_processingFlags |= kInputFlagAdded;
        input->NotifyOwnerChanged(true, true);
    }
    if (!(input->m_processingFlags & kInputFlagOptimize)) {
        input->m_processingFlags |= kInputFlagOptimize;
        input->NotifyOwnerChanged(false, false);
    }
    // The local pointer is empty after this move, which is why the function returns the input
    // through m_inputs.back().
    m_inputs.push_back(std::move(input));
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
    // Switching genetic training on asks for a retrain even when the output is not a prediction.
    // If it was on already, the level requested just above is enough.
    if (!m_geneticTrainingOn) {
        m_geneticTrainingOn = true;
        SetChangeLevel(kChangeRetrain);
    }
    if (IsPrediction())
        AdjustHiddenLayerSizes(false);
    SetCurrentInput(static_cast<int>(m_inputs.size()) - 1);
    SetExcludeDisabledInputs(true);
    return m_inputs.back().get();
}

// Appends an output and makes it current. In a prediction the newcomer takes over the first
// output's origin flags, without the primary mark, and its definition field, so that the outputs
// stay of one kind.
CFieldOutputEdit* CFieldEdit::AddOutput()
{
    m_outputs.push_back(std::make_unique<CFieldOutputEdit>());
    CFieldOutputEdit* output = m_outputs.back().get();
    // Sampled once, before SetCurrentOutput below, because IsPrediction looks at the current
    // output and the new one has no origin flags of its own yet.
    const bool prediction = IsPrediction();
    SetChangeLevel(prediction ? kChangeRetrain : kChangeReprocess);
    if (prediction) {
        AdjustHiddenLayerSizes(false);
        const CFieldOutputEdit& first = *m_outputs.front();
        output->SetOriginFlags(first.m_originFlags & ~static_cast<std::uint32_t>(kOriginPrimaryOutput));
        fieldmodel::PortfolioScope db(nullptr, kTagAddOutput);
        output->SetDefinitionFieldID(db.get(), first.m_definitionFieldId, false);
    }
    SetCurrentOutput(static_cast<int>(m_outputs.size()) - 1);
    output->m_outputOrder = static_cast<short>(m_outputs.size());
    // The primary mark follows position: the sole output of the edit gets it, and an output added
    // behind others has it cleared, even if it came along with copied flags.
    if (m_outputs.size() == 1)
        output->m_originFlags |= kOriginPrimaryOutput;
    else
        output->m_originFlags &= ~static_cast<std::uint32_t>(kOriginPrimaryOutput);
    return output;
}

CFieldOutputEdit* CFieldEdit::AddSignalAnalysisOutput(std::uint32_t statisticCode)
{
    fieldmodel::PortfolioScope db(nullptr, kTagAddAnalysisOutput);
    if (!db)
        return nullptr;
    CFieldOutputEdit* output = nullptr;
    // A lone output whose statistic code is still 0 has not been given a statistic, so the first
    // one fills it instead of adding a second output. From then on its code is normally non-zero
    // and further statistics append.
    if (m_outputs.size() == 1 && m_outputs.front()->m_definitionProcessingFlags == 0) {
        output = m_outputs.front().get();
    } else {
        m_outputs.push_back(std::make_unique<CFieldOutputEdit>());
        output = m_outputs.back().get();
    }
    // Read before the loop below changes the current output. The placeholder state of the output
    // that was current is carried over to the new one further down.
    const bool previousPlaceholder = m_currentOutput && (m_currentOutput->m_originFlags & kOriginPlaceholder);
    SetChangeLevel(kChangeReprocess);
    // The output may be the reused first one or the appended last one, so its index is looked up
    // by address.
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        if (m_outputs[i].get() == output)
            SetCurrentOutput(static_cast<int>(i));
    output->m_outputOrder = static_cast<short>(m_outputs.size());
    // Initialisation comes first; the primary and placeholder marks, the statistic code and the
    // format are then set on top of whatever it leaves.
    output->InitSignalAnalysis(m_outputs.size() == 1);
    if (m_outputs.size() == 1)
        output->m_originFlags |= kOriginPrimaryOutput;
    else
        output->m_originFlags &= ~static_cast<std::uint32_t>(kOriginPrimaryOutput);
    if (previousPlaceholder)
        output->m_originFlags |= kOriginPlaceholder;
    output->m_definitionProcessingFlags = statisticCode;
    const std::uint32_t kind = statisticCode & kStatisticKindMask;
    const std::uint32_t subKind = statisticCode & kStatisticSubKindMask;
    std::string format;
    bool signal = false;
    // The order of these tests decides the format. Signal bits win over the percent bit, and
    // percent wins over the kind: 0x100005 is a percentage although kind 5 alone is currency. An
    // average of a count, such as 0x20002, matches no branch because it need not be a whole
    // number.
    if (statisticCode & kStatisticSignalBits) {
        format = "Signal";
        signal = true;
    } else if (statisticCode & kStatisticPercent) {
        format = "Percentage";
    } else if (isOneOf(kind, kCurrencyStatistics)) {
        format = "Currency";
    } else if (isOneOf(kind, kCountStatistics) && subKind != kSubKindAverage) {
        format = "Integer";
    } else if (kind == kStatisticValue) {
        if (subKind == kSubKindTradingSignal) {
            format = "Signal";
            signal = true;
        } else if (subKind == kSubKindBarsLeft || subKind == kSubKindStopLength) {
            format = "Integer";
        }
    }
    // With no format chosen, the output keeps the one it had after InitSignalAnalysis.
    if (!format.empty())
        output->SetFormatID(db->FindFormatId(format), signal);
    // Statistics are computed on the same definition field as the first output, so an appended
    // output copies it. The first output itself is left out, as it would only be assigned its own
    // value.
    const long definition = m_outputs.front()->m_definitionFieldId;
    if (definition != 0 && output != m_outputs.front().get())
        output->SetDefinitionFieldID(db.get(), definition, false);
    // The default name is requested last, when the output is current and its code, format and
    // definition are in place. The changed mark is set only if the name really differs.
    const std::string name = GetDefaultName(true, nullptr);
    if (!name.empty() && name != output->m_name) {
        output->m_name = name;
        output->m_nameChanged = true;
    }
    return output;
}

// Brings the inputs into line with the function's parameter rows, by position and not by name.
// True means the counts already agreed. With two inputs and three rows, two are updated, one is
// created and the result is false; with five inputs and three rows, the last two are destroyed and
// the result is also false.
bool CFieldEdit::SyncInputsWithDefinition(CUDBDatabase* database, CMDBDatabase* functions, bool keepUnbound)
{
    if (!database || !functions || !m_currentOutput)
        return false;
    SetCurrentInput(0);
    const bool optimizable =
        (m_currentOutput->IsEntryExit() && m_currentOutput->HasInputs()) || m_currentOutput->IsFixed();
    bool matched = true;
    std::size_t index = 0;
    foundation::Guarded([&] {
        CMDBFunctionDefInputsSet rows(functions);
        rows.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, m_currentOutput->m_functionDefId);
        // Row n is applied to input n, so the rows must arrive in parameter order; another order
        // would update the wrong inputs.
        rows.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
        rows.Open(kDaoReadOnly);
        for (; !rows.IsEOF(); rows.MoveNext(), ++index) {
            if (index < m_inputs.size()) {
                m_inputs[index]->UpdateFromDefinition(rows);
                continue;
            }
            matched = false;
            m_inputs.push_back(CFieldInputEdit::CreateFromDefinition(this, rows, optimizable));
            CFieldInputEdit& input = *m_inputs.back();
            const bool constant = input.m_inputType == kInputTypeInteger || input.m_inputType == kInputTypeConstant ||
                                  input.m_inputType == kInputTypeConstantOrSeries;
            // A constant parameter starts without a source field, and an edit tied to neither a
            // series nor a group has nowhere to look one up. The input stays in the list unbound,
            // and the loop header still advances the row and the index.
            if (constant || (m_dataID == 0 && m_groupID == 0))
                continue;
            // The group id is passed only when there is no series, so a series takes precedence
            // over the group. The same rule is used for the other name lookups in this class.
            long source = database->FindFieldId(input.m_parameterName, m_dataID, m_dataID != 0 ? 0 : m_groupID);
            std::string text;
            // When no field bears the parameter's name, the fallbacks are tried in order: the
            // suggested field, then nothing if the caller accepts unbound inputs, then the
            // built-in primary signal, and finally the Close field.
            if (source == 0) {
                if (m_suggestedFieldID != 0) {
                    source = m_suggestedFieldID;
                    text = database->GetQualifiedFieldName(source, true, true);
                } else if (keepUnbound) {
                    // Matching on "ignal" accepts both "Signal" and "signal" anywhere in the
                    // parameter name.
                    continue;
                } else if (input.m_parameterName.find("ignal") != std::string::npos) {
                    source = -kBuiltInPrimarySignal;
                    text = "Primary Signal";
                } else {
                    source = database->FindFieldId("Close", m_dataID, m_dataID != 0 ? 0 : m_groupID);
                }
            }
            // The source can still be 0 here if Close was not found either; the input then remains
            // unbound.
            if (source != 0)
                input.SetSourceFieldID(database, source, m_dataID, m_groupID, text);
        }
    });
    // After the loop, index equals the number of rows read, so inputs from there on have no
    // parameter behind them and are dropped.
    if (index < m_inputs.size()) {
        matched = false;
        m_inputs.resize(index);
    }
    // Selected again because the creation or removal above may have replaced or destroyed the
    // input that was current.
    SetCurrentInput(0);
    return matched;
}

// Turns an edit made for one series into one for its home group. Fields are found again by name
// within the group, and a name the group lacks leaves the old id in place. Without a database only
// the ids of the edit and the placeholder marks change.
void CFieldEdit::RebindToGroup(CUDBDatabase* database)
{
    m_dataID = 0;
    m_groupID = m_homeGroupID;
    for (auto& output : m_outputs) {
        output->m_originFlags |= kOriginPlaceholder;
        if (database && output->m_definitionFieldId > 0) {
            const long groupField = database->FindGroupFieldId(m_groupID, output->m_definitionFieldName);
            if (groupField != 0)
                output->m_definitionFieldId = groupField;
        }
    }
    if (!database)
        return;
    // Inputs with an owner text are skipped and keep pointing at the field they had. Unbound
    // inputs have no id to translate.
    for (auto& input : m_inputs)
        if (input->m_sourceFieldId > 0 && input->m_ownerText.empty()) {
            const long groupField = database->FindGroupFieldId(m_groupID, input->m_sourceText);
            if (groupField != 0)
                input->m_sourceFieldId = groupField;
        }
}

void CFieldEdit::ClearOutputFieldIDs()
{
    if (IsPrediction() && m_changeLevel < kChangeRetrain) {
        // The primary id has to be fetched before the loop below sets the ids to 0, since it is
        // kept as the field to take weights from. Once the change level is at retrain this block
        // is skipped, so a second call does not overwrite the remembered id with 0.
        const long primary = GetPrimaryOutputFieldID(false);
        SetChangeLevel(kChangeRetrain);
        m_weightSourceFieldID = primary;
    }
    for (auto& output : m_outputs)
        output->SetFieldID(0);
    SetChangeLevel(kChangeReprocess);
}

void CFieldEdit::PrepareSaveAsNew()
{
    // A primary id of 0 means the edit has not been saved yet, so it is new already.
    if (GetPrimaryOutputFieldID(false) == 0)
        return;
    fieldmodel::PortfolioScope db(nullptr, kTagSaveAsNew);
    m_inUseBySolutionService = false;
    const int current = m_currentOutputIndex;
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        CFieldOutputEdit& output = *m_outputs[i];
        output.SetFieldID(0);
        // Clearing the id does not remove the stored field, so the old name is normally still
        // taken in the portfolio and a unique one is made. Without a database the ids are cleared
        // but the names stay.
        if (db && db->FindFieldId(output.m_name, m_dataID, m_dataID != 0 ? 0 : m_groupID) != 0) {
            SetCurrentOutput(static_cast<int>(i));
            CKStringPtrList avoid;
            avoid.AddTailCopy(output.m_name);
            const std::string name = MakeUniqueName(db.get(), output.m_name, &avoid, true);
            if (name != output.m_name) {
                output.m_name = name;
                output.m_nameChanged = true;
            }
        }
    }
    // The loop moves the current output while naming. It is put back before the next line, because
    // IsPrediction judges the current output.
    SetCurrentOutput(current);
    SetChangeLevel(IsPrediction() ? kChangeRetrain : kChangeReprocess);
}

// ---- data dates ----

void CFieldEdit::fillDateCache(CUDBDatabase* database)
{
    if (!database)
        return;
    // One merge fills the first date, the last date and the periodicity together, so either getter
    // below loads the cache for both. With neither a series nor a group nothing is stored, and the
    // next request tries again.
    foundation::Guarded([&] {
        if (m_dataID != 0)
            database->MergeSeriesDateRange(m_dataID, m_dataFirstDate, m_dataLastDate, m_dataPeriodicity, kMergeFill);
        else if (m_groupID != 0)
            database->MergeGroupDateRange(m_groupID, m_dataFirstDate, m_dataLastDate, m_dataPeriodicity, kMergeFill);
    });
}

foundation::DateTime CFieldEdit::GetDataFirstDate(CUDBDatabase* database)
{
    // A valid date with value 0 means "not loaded yet". An invalid date is returned as it is,
    // without asking the portfolio again.
    if (m_dataFirstDate.Value() == 0.0 && m_dataFirstDate.IsValid()) {
        fieldmodel::PortfolioScope db(database, kTagFirstDate);
        fillDateCache(db.get());
    }
    return m_dataFirstDate;
}

foundation::DateTime CFieldEdit::GetDataLastDate(CUDBDatabase* database)
{
    if (m_dataLastDate.Value() == 0.0 && m_dataLastDate.IsValid()) {
        fieldmodel::PortfolioScope db(database, kTagLastDate);
        fillDateCache(db.get());
    }
    return m_dataLastDate;
}

foundation::DateTime CFieldEdit::GetFirstCommonInputDate(CUDBDatabase* database)
{
    if (m_firstCommonInputDate.Value() == 0.0 && m_firstCommonInputDate.IsValid()) {
        fieldmodel::PortfolioScope db(database, kTagCommonDate);
        if (!db)
            return m_firstCommonInputDate;
        // Only positive ids take part, which leaves out unbound inputs and the negated built-in
        // sources.
        CIDList ids;
        if (m_currentOutput && m_currentOutput->m_definitionFieldId > 0)
            ids.push_back(m_currentOutput->m_definitionFieldId);
        for (const auto& input : m_inputs)
            if (input->m_sourceFieldId > 0)
                ids.push_back(input->m_sourceFieldId);
        foundation::DateTime first;
        foundation::DateTime last;
        std::int32_t period = 0;
        foundation::Guarded([&] {
            db->MergeFieldDateRange(ids, first, last, period, kMergeFill);
            // Without a definition field the list holds input sources at most, so the range of the
            // series or group itself is merged in as well.
            if (!m_currentOutput || m_currentOutput->m_definitionFieldId == 0) {
                if (m_dataID != 0)
                    db->MergeSeriesDateRange(m_dataID, first, last, period, kMergeSeriesToo);
                else if (m_groupID != 0)
                    db->MergeGroupDateRange(m_groupID, first, last, period, kMergeSeriesToo);
            }
        });
        m_firstCommonInputDate = first;
    }
    return m_firstCommonInputDate;
}

// For plain intraday data the period's own length number serves as the number of weeks: a length
// of 5 gives 5 weeks and 30 gives 30, so longer bars get a longer range. Mixed lengths or
// end-of-day data mixed in have no single length and use the fixed figure.
int CFieldEdit::GetDefaultRangeLength()
{
    const std::int32_t period = GetDataPeriodicity();
    if (period & foundation::kPeriodIntradayBit)
        return (period & (foundation::kPeriodMixedLengthsBit | foundation::kPeriodEndOfDayBit))
                   ? kIntradayMixedWeeks
                   : (period & foundation::kPeriodLengthMask);
    if (period == foundation::kPeriodWeekly)
        return kWeeklyYears;
    if (period == foundation::kPeriodMonthly)
        return kMonthlyYears;
    return kDailyYears;
}

// Counts back from the last data date by the default length, but never starts before the date from
// which the inputs have data.
foundation::DateTime CFieldEdit::GetDefaultOptimizationStart(CUDBDatabase* database)
{
    if (!database)
        return foundation::DateTime(0.0);
    const int length = GetDefaultRangeLength();
    const foundation::DateTime first = GetFirstCommonInputDate(database);
    const foundation::DateTime last = GetDataLastDate(database);
    foundation::DateTime start;
    if (GetDataPeriodicity() & foundation::kPeriodIntradayBit) {
        // Intraday ranges are counted in whole weeks, so a length of 30 goes back 210 days. The
        // time of day is cut off so that the range starts with a full day.
        start = (last - static_cast<double>(foundation::kDaysPerWeek * length)).DatePart();
    } else {
        // Going back by calendar years keeps month and day. From 29 February 2024, weekly data
        // goes back ten years to 2014, which is no leap year, so the start becomes 28 February
        // 2014.
        int year = last.GetYear() - length;
        int month = last.GetMonth();
        int day = last.GetDay();
        // 29 February lands on a year that has it only when the Gregorian calendar says so.
        if (month == 2 && day == 29 && !foundation::DateTime::IsLeapYear(year))
            day = 28;
        start = foundation::DateTime(year, month, day);
    }
    return first > start ? first : start;
}

long CFieldEdit::GetDefaultTradingStyleID()
{
    fieldmodel::PortfolioScope db(nullptr, kTagTradingStyle);
    if (!db)
        return 0;
    return db->GetSeriesOrGroupTradingStyleId(m_dataID, m_dataID != 0 ? 0 : m_groupID);
}

// True means that at least one series has incomplete trading settings. The search stops at the
// first one. False is also the answer for a group without series and when the portfolio can't be
// reached.
bool CFieldEdit::CheckSeriesTradingSettings(CUDBDatabase* database)
{
    fieldmodel::PortfolioScope db(database, kTagSeriesTrading);
    if (!db)
        return false;
    CIDList series;
    if (m_dataID != 0)
        series.push_back(m_dataID);
    else
        db->GetGroupSeriesIds(m_groupID, series, true);
    for (long id : series) {
        CUDBDataTradingData settings;
        (void)db->GetDataTrading(settings, id, 0);
        if (!settings.IsComplete())
            return true;
    }
    return false;
}

// ---- predicates and lists ----

bool CFieldEdit::AreInputsValid() const
{
    for (const auto& input : m_inputs)
        if (!input->m_valid)
            return false;
    return true;
}

// Applies to prediction and signal analysis outputs only. A definition id of -2, -1 or 0 counts as
// not chosen; ids below -2 and positive ids pass.
bool CFieldEdit::HaveOutputsDefinitionFields() const
{
    for (const auto& output : m_outputs)
        if ((output->IsPrediction() || output->IsSignalAnalysis()) && output->m_definitionFieldId >= -2 &&
            output->m_definitionFieldId <= 0)
            return false;
    return true;
}

bool CFieldEdit::IsReadyToSave() const
{
    if (!AreInputsValid())
        return false;
    // A quantiset depends on its solution edit having been read, and its outputs are not asked for
    // definition fields.
    if (m_currentOutput && m_currentOutput->IsQuantiset())
        return m_solutionEdit && m_solutionEdit->m_readSuccessfully;
    return HaveOutputsDefinitionFields();
}

// Raw data that is not a placeholder qualifies at once. Anything else needs inputs first: a raw
// data placeholder with inputs passes through the last test, while one without them is refused.
// Functions qualify unless they are entry/exit rules or alerts.
bool CFieldEdit::IsOutputFormatSelectable() const
{
    if (!m_currentOutput)
        return true;
    const std::uint32_t origin = m_currentOutput->m_originFlags;
    if ((origin & kOriginRawData) && !(origin & kOriginPlaceholder))
        return true;
    if (!(origin & kOriginHasInputs))
        return false;
    return (origin & (kOriginCommittee | kOriginRawData)) ||
           ((origin & kOriginFunction) && !(origin & (kOriginEntryExit | kOriginAlert)));
}

bool CFieldEdit::IsPrediction() const
{
    return m_currentOutput && m_currentOutput->IsPrediction();
}

bool CFieldEdit::HasOptimizableInputs() const
{
    return m_currentOutput &&
           (m_currentOutput->IsFixed() || m_currentOutput->IsEntryExit() || m_currentOutput->IsCommittee());
}

bool CFieldEdit::IsCurrentInputOptimizable() const
{
    if (m_currentInput && m_currentInput->m_inputType == kInputTypeSeriesOnly)
        return false;
    return HasOptimizableInputs();
}

bool CFieldEdit::HasOptimizedInput() const
{
    // For entry/exit and fixed outputs only constants count as optimized, so an input bound to a
    // source field is ignored there. Other outputs accept either.
    const bool constantsOnly = m_currentOutput && (m_currentOutput->IsEntryExit() || m_currentOutput->IsFixed());
    for (const auto& input : m_inputs)
        if (input->IsOptimized() && (!constantsOnly || input->m_sourceFieldId == 0))
            return true;
    return false;
}

bool CFieldEdit::HasConditionalInput() const
{
    for (const auto& input : m_inputs)
        if ((input->m_processingFlags & kInputFlagCondition) && !(input->m_processingFlags & kInputFlagAdded))
            return true;
    return false;
}

// Conditions don't count, and an added input counts only if it holds a nested field. An edit
// without inputs therefore has no active one.
bool CFieldEdit::HasActiveInput() const
{
    for (const auto& input : m_inputs) {
        const bool condition = (input->m_processingFlags & kInputFlagCondition) != 0;
        const bool addedPlain = (input->m_processingFlags & kInputFlagAdded) && !input->HasNestedField();
        if (!condition && !addedPlain)
            return true;
    }
    return false;
}

bool CFieldEdit::HasInputWithHistory() const
{
    for (const auto& input : m_inputs)
        if (!(input->m_processingFlags & (kInputFlagCondition | kInputFlagAdded)) &&
            (input->m_lead < 0 || input->m_samples >= 2))
            return true;
    return false;
}

bool CFieldEdit::HasNestedInputEdit() const
{
    for (const auto& input : m_inputs)
        if (input->HasNestedField())
            return true;
    return false;
}

bool CFieldEdit::HasSignalOutput() const
{
    for (const auto& output : m_outputs)
        if (output->IsSignal())
            return true;
    return false;
}

// Unbound inputs are skipped, and one bound input of another type settles the answer as false. At
// least one signal must be bound, so an edit with no bound inputs also gives false.
bool CFieldEdit::HasOnlySignalInputs()
{
    fieldmodel::PortfolioScope db(nullptr, kTagSignalInputs);
    if (!db)
        return false;
    bool anySignal = false;
    for (const auto& input : m_inputs) {
        if (input->m_sourceFieldId == 0)
            continue;
        CUDBFieldTypeInfo info;
        db->GetFieldNameAndTypeInfo(input->m_sourceFieldId, info, nullptr, nullptr, true);
        if (info.type != CFieldOutputEdit::kTypeSignal)
            return false;
        anySignal = true;
    }
    return anySignal;
}

bool CFieldEdit::HasMixedPeriodicities()
{
    if (m_dataID != 0)
        return false;
    const std::int32_t period = GetDataPeriodicity();
    return (period & foundation::kPeriodKindMask) == foundation::kPeriodBothKinds ||
           (period & foundation::kPeriodMixedLengthsBit);
}

// The limit of two PEs concerns components whose type code has 0x11 in its second byte and which
// sit in a hidden layer. A code of 0x1134 is masked to 0x1100 and is checked, whatever its low
// byte.
bool CFieldEdit::AreModularLayersValid() const
{
    for (const auto& component : m_components)
        if ((component->m_typeCode & kLayerKindMask) == kLayerKind && component->m_hiddenLayer != 0 &&
            component->m_pes > kMaxModularPEs)
            return false;
    return true;
}

// A comparison makes sense only for a saved output on a single series. Own settings that are
// neither complete nor flagged as present are treated as unchanged.
bool CFieldEdit::HasChangedTradingSettings() const
{
    if (m_dataID == 0 || !m_currentOutput || m_currentOutput->m_fieldId == 0)
        return false;
    if (!m_ownTradingSettings.IsComplete() && !m_hasOwnTradingSettings)
        return false;
    return !m_ownTradingSettings.MatchesForMarketType(m_seriesTradingSettings);
}

CUDBTradingStyleData* CFieldEdit::GetTradingStyle()
{
    if (!m_currentOutput)
        return nullptr;
    // Signal analysis outputs have no say in the trading style: they share that of the first
    // output, and a change made through the returned pointer applies to that output.
    // HasCustomTradingStyle follows the same rule.
    if (m_currentOutput->IsSignalAnalysis() && !m_outputs.empty())
        return m_outputs.front()->GetTradingStyle();
    return m_currentOutput->GetTradingStyle();
}

bool CFieldEdit::HasCustomTradingStyle() const
{
    if (!m_currentOutput)
        return false;
    if (m_currentOutput->IsSignalAnalysis() && !m_outputs.empty())
        return m_outputs.front()->HasCustomTradingStyle();
    return m_currentOutput->HasCustomTradingStyle();
}

int CFieldEdit::FindInputIndexBySourceID(long sourceFieldId) const
{
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i]->m_sourceFieldId == sourceFieldId)
            return static_cast<int>(i);
    return -1;
}

int CFieldEdit::FindInputIndex(const CFieldInputEdit* input) const
{
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i].get() == input)
            return static_cast<int>(i);
    return -1;
}

int CFieldEdit::FindInputIndexByName(const std::string& name) const
{
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        if (m_inputs[i]->m_parameterName == name)
            return static_cast<int>(i);
    return -1;
}

// The flags are compared as a whole word, so the same source with one differing bit, sample count
// or lead counts as a different input.
bool CFieldEdit::ContainsSource(long sourceFieldId, std::uint32_t flags, short samples, short lead) const
{
    for (const auto& input : m_inputs)
        if (input->m_sourceFieldId == sourceFieldId && input->m_processingFlags == flags &&
            input->m_samples == samples && input->m_lead == lead)
            return true;
    return false;
}

// Like the other collectors here, this appends without clearing the list or removing duplicates.
// It skips only 0, so negative ids are passed on as well.
void CFieldEdit::CollectOutputDefinitionIDs(CIDList& ids) const
{
    for (const auto& output : m_outputs)
        if (output->m_definitionFieldId != 0)
            ids.push_back(output->m_definitionFieldId);
}

void CFieldEdit::CollectInputSourceIDs(CIDList& ids) const
{
    for (const auto& input : m_inputs)
        if (input->m_sourceFieldId != 0)
            ids.push_back(input->m_sourceFieldId);
}

void CFieldEdit::CollectMarkedInputIDs(CIDList& ids) const
{
    for (const auto& input : m_inputs)
        if (input->m_sourceFieldId != 0 && (input->m_processingFlags & kInputFlagMarked))
            ids.push_back(input->m_sourceFieldId);
}

void CFieldEdit::CollectOutputFieldIDs(CIDList& ids) const
{
    for (const auto& output : m_outputs)
        if (output->m_fieldId != 0)
            ids.push_back(output->m_fieldId);
}

void CFieldEdit::CollectReferencedFieldIDs(CIDList& ids) const
{
    CollectInputSourceIDs(ids);
    CollectOutputDefinitionIDs(ids);
}

// Finds fields this edit used when loaded but no longer refers to and which may be removed.
// Results are added to the caller's list without duplicates; nothing is deleted here.
void CFieldEdit::GetUnreferencedFormerInputs(CUDBDatabase& database, CIDList& result)
{
    CIDList referenced;
    CollectReferencedFieldIDs(referenced);
    CIDList own;
    CollectOutputFieldIDs(own);
    // The portfolio decides: raw, signal, fixed and shown fields stay, as do fields others need.
    auto removable = [&](long id, const CIDList& disregard) {
        // Built-in and unbound ids are ruled out before the portfolio is asked. The second
        // argument names fields whose own use of the candidate should not count as a reason to
        // keep it.
        return id > 0 && database.CanRemoveField(id, &disregard);
    };
    // The edit's own outputs are disregarded, since the stored versions may still refer to the
    // inputs that were just dropped.
    for (long id : m_loadedReferences)
        if (!ContainsId(referenced, id) && removable(id, own))
            AddUniqueId(result, id);
    // A group edit that had nested inputs and needs training also offers the stored inputs of its
    // primary field. This time the field's instances in the group are disregarded, because they
    // would otherwise hold on to those inputs.
    if (m_hadNestedInputs && m_dataID == 0 && m_groupID != 0 && m_currentOutput &&
        (m_currentOutput->m_originFlags & kOriginOwnInputs) && NeedsTraining()) {
        const long primary = GetPrimaryOutputFieldID(false);
        if (primary == 0)
            return;
        CIDList instances;
        database.GetGroupFieldInstances(primary, instances, false);
        CIDList inputs;
        (void)database.GetFieldInputIds(primary, &inputs, 8);
        for (long id : inputs)
            if (removable(id, instances))
                AddUniqueId(result, id);
    }
}
