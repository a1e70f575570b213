// Training, optimisation and trading defaults; the optimisation range; network sizing.

#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/DateTime.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/DefaultOptimizationRanges.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kTagTrainingDefaults = "FE:STTD";
constexpr const char* kTagDefaultSettings = "FE:STTDS";
constexpr const char* kTagOptimizationDefaults = "FE:SOTD";
constexpr const char* kTagOutputGenetic = "FIE:SOGF";
constexpr const char* kTagTrainingGenetic = "FIE:TOGF";
constexpr const char* kTagRangeSamples = "FE:ORE";
constexpr const char* kTagEndFromStart = "FE:SOEDFSD";
constexpr const char* kTagStartFromEnd = "FE:SOSDFED";
constexpr const char* kTagTopology = "FE:LTCL";
constexpr const char* kRatioKey = "Default Samples To Weights Ratio";
constexpr const char* kRatioDefault = "10";
constexpr const char* kPassesKey = "Default Training Passes #";
constexpr const char* kEpochsKey = "Default Training Epochs #";
constexpr const char* kImpEpochsKey = "Default Training ImpEpochs #";
constexpr short kTopologyWithHistory = 0x0100;
constexpr short kTopologyTimeLagged = 0x3113;
constexpr short kCriterionValueBits = 0x2 | 0x4;
constexpr short kGeneticTypeTraining = 10;
constexpr short kGeneticTypeOutput = 20;
constexpr std::uint32_t kGeneticUseDefaults = 0x10000000;
constexpr std::uint32_t kGeneticSignalOnly = 0x100;
constexpr std::uint32_t kGeneticDllCleared = 0x003F0000 | 0x0C000000;
constexpr std::uint32_t kDefaultOutputGeneticFlags = 2059;
constexpr std::int32_t kTestSetOrderMask = 0xF;
constexpr int kMaxPercent = 99;
constexpr int kSeriesForAverage = 5;
constexpr int kMaxLayerProduct = 30;
constexpr short kHiddenLayerSize = 2;
constexpr int kFamilyTimeLagged = 0x3;
constexpr int kFamilyRecurrent = 0x4;

struct TrainingModeDefaults {
    std::int32_t epochs;
    short improvementEpochs;
    std::int32_t passes;
};
constexpr std::array<TrainingModeDefaults, 3> kModeDefaults = {{{500, 50, 5}, {100, 50, 1}, {500, 50, 5}}};

enum Unit : int {
    kUnitMinutes = 1,
    kUnitHours = 2,
    kUnitDays = 3,
    kUnitWeeks = 4,
    kUnitMonths = 5,
    kUnitQuarters = 6,
    kUnitYears = 7,
    kUnitBars = 8,
};

bool isRealPath(const std::string& path)
{
    return !path.empty() && path != CFieldEdit::kNoDll;
}

int topologyFamily(short code)
{
    return (static_cast<std::uint16_t>(code) >> 12) & 0xF;
}

bool sameDate(const foundation::DateTime& a, const foundation::DateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.Value() == b.Value();
}

} // namespace

// ---- defaults ----

void CFieldEdit::SetTrainingToDefaults()
{
    fieldmodel::PortfolioScope db(nullptr, kTagTrainingDefaults);
    if (!db)
        return;
    m_targetRatio = static_cast<short>(std::atoi(db->GetSetting(kRatioKey, kRatioDefault).c_str()));
    SetTopology(HasInputWithHistory() ? kTopologyWithHistory : kTopologyTimeLagged);
    const bool signal = m_currentOutput && m_currentOutput->IsSignal();
    const short criterion = signal ? static_cast<short>(m_criterionFlags & ~kCriterionValueBits)
                                   : static_cast<short>(m_criterionFlags | kCriterionValueBits);
    if (criterion != m_criterionFlags) {
        m_criterionFlags = criterion;
        SetChangeLevel(kChangeRetrain);
    }
    LoadDefaultTrainingSettings(1, db.get());
    if (m_currentOutput)
        m_currentOutput->LoadDefaultGeneticSettings(db.get());
    LoadOptimizationDefaults(db.get());
    SetExcludeDisabledInputs(true);
}

void CFieldEdit::LoadDefaultTrainingSettings(int mode, CUDBDatabase* database)
{
    fieldmodel::PortfolioScope db(database, kTagDefaultSettings);
    if (!db)
        return;
    m_geneticTrainingOn = mode > 0;
    if (mode >= 0 && mode < static_cast<int>(kModeDefaults.size())) {
        const TrainingModeDefaults& defaults = kModeDefaults[static_cast<std::size_t>(mode)];
        m_epochs = defaults.epochs;
        m_improvementEpochs = defaults.improvementEpochs;
        m_passes = defaults.passes;
    }
    const std::string suffix = std::to_string(mode);
    m_passes = std::atoi(db->GetSetting(kPassesKey + suffix, std::to_string(m_passes)).c_str());
    m_epochs = std::atoi(db->GetSetting(kEpochsKey + suffix, std::to_string(m_epochs)).c_str());
    m_improvementEpochs = static_cast<short>(
        std::atoi(db->GetSetting(kImpEpochsKey + suffix, std::to_string(m_improvementEpochs)).c_str()));
    m_trainingGenetic.Init(kGeneticTypeTraining);
    foundation::Guarded(
        [&] { db->LoadGeneticSettings(m_trainingGenetic, mode <= 1 ? -1 : 0, kGeneticTypeTraining, mode <= 1); });
    if (!(m_currentOutput && m_currentOutput->IsSignal()))
        m_trainingGenetic.m_flags &= ~kGeneticSignalOnly;
    if (IsPrediction() && isRealPath(m_predictionDllPath))
        m_trainingGenetic.m_flags &= ~kGeneticDllCleared;
}

void CFieldEdit::SetOptimizationToDefaults(CUDBDatabase* database)
{
    fieldmodel::PortfolioScope db(database, kTagOptimizationDefaults);
    if (!db)
        return;
    LoadOptimizationDefaults(db.get());
    if (m_currentOutput)
        m_currentOutput->LoadDefaultGeneticSettings(db.get());
    const CUDBTradingStyleData* style = m_currentOutput ? m_currentOutput->PeekTradingStyle() : nullptr;
    if (!style || style->m_tradingStyleId == 0)
        SetTradingStyleID(db->GetDefaultTradingStyleId(GetMarketType(false), true, false));
}

void CFieldEdit::LoadOptimizationDefaults(CUDBDatabase* database)
{
    if (!database)
        return;
    const foundation::DateTime first = GetFirstCommonInputDate(database);
    const foundation::DateTime last = GetDataLastDate(database);
    foundation::DateTime start(0.0);
    short crossValidation = kDefaultPercent;
    short testing = kDefaultPercent;
    std::int32_t order = 0;
    bool found = false;
    const std::int32_t mode = IsPrediction() ? ::database::kDefaultRangeTraining : ::database::kDefaultRangeSignal;
    foundation::Guarded([&] {
        const auto stored = ::database::DefaultOptimizationRanges::Load(*database, mode, GetDataPeriodicity());
        if (!stored)
            return;
        found = true;
        crossValidation = stored->crossValPercent;
        testing = stored->testingPercent;
        order = stored->flags & kTestSetOrderMask;
        start = ::database::DefaultOptimizationRanges::MovedStart(*stored, first, last);
    });
    if (!found || start > last)
        start = GetDefaultOptimizationStart(database);
    SetOptimizationStartDate(start);
    SetOptimizationEndDate(last);
    SetCrossValidationPercent(crossValidation);
    SetTestingPercent(testing);
    if ((m_optimizationFlags & kTestSetOrderMask) != order) {
        m_optimizationFlags = (m_optimizationFlags & ~kTestSetOrderMask) | order;
        m_hasOptimizationSettings = true;
        m_trainingSettingsChanged = true;
        SetChangeLevel(kChangeDisplay);
        m_settingsChanged = true;
        if (IsPrediction())
            AdjustHiddenLayerSizes(true);
    }
}

std::uint32_t CFieldEdit::GetOutputGeneticFlags(bool resolveDefaults)
{
    if (!m_currentOutput)
        return 0;
    std::uint32_t flags = m_currentOutput->m_genetic.m_flags;
    if (resolveDefaults && (flags & kGeneticUseDefaults)) {
        fieldmodel::PortfolioScope db(nullptr, kTagOutputGenetic);
        if (db) {
            flags = kDefaultOutputGeneticFlags;
            foundation::Guarded([&] {
                CUDBFieldGeneticSet row(db.get());
                row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, 0, CUDBFieldGeneticTable::kType,
                                    kGeneticTypeOutput);
                row.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!row.IsEOF())
                    flags = row.m_flags;
            });
        }
    }
    return flags;
}

std::uint32_t CFieldEdit::GetTrainingGeneticFlags(bool resolveDefaults)
{
    std::uint32_t flags = m_trainingGenetic.m_flags;
    if (resolveDefaults && (flags & kGeneticUseDefaults)) {
        fieldmodel::PortfolioScope db(nullptr, kTagTrainingGenetic);
        if (db)
            foundation::Guarded([&] {
                CUDBFieldGeneticSet row(db.get());
                row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, 0, CUDBFieldGeneticTable::kType,
                                    kGeneticTypeTraining);
                row.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!row.IsEOF())
                    flags = row.m_flags;
            });
    }
    if (!(m_currentOutput && m_currentOutput->IsSignal()))
        flags &= ~kGeneticSignalOnly;
    return flags;
}

std::string CFieldEdit::GetUseOriginalTradingSettingsText() const
{
    std::string what = "data trading settings";
    if (HasChangedTradingSettings()) {
        const std::string description = m_ownTradingSettings.Describe(m_seriesTradingSettings);
        if (!description.empty())
            what = description;
    }
    return "Use original " + what + ".";
}

std::string CFieldEdit::GetPredictionDllStatusText() const
{
    switch (m_dllStatus) {
    case 1:
        return "DLL not found.";
    case 2:
        return "Unsupported non-KLV DLL.";
    case 3:
        return "Unsupported recall-only DLL.";
    case 5:
        if (m_dllOutputCount == static_cast<std::int32_t>(m_outputs.size())) {
            if (m_dllInputCount == static_cast<std::int32_t>(m_inputs.size()))
                return "Supported learning DLL.";
            return "Required Inputs: " + std::to_string(m_dllInputCount);
        }
        return "Desired Outputs: " + std::to_string(m_dllOutputCount);
    case 6:
        return "Supported Orvanta DLL.";
    default:
        return "No DLL selected.";
    }
}

bool CFieldEdit::AreComponentSettingsValid() const
{
    if (isRealPath(m_predictionDllPath))
        return true;
    if (m_topologyCode == 0)
        return false;
    for (const auto& component : m_components)
        if (!component->IsValid())
            return false;
    return true;
}

// ---- the optimisation range ----

void CFieldEdit::SetOptimizationStartDate(const foundation::DateTime& date)
{
    foundation::DateTime start = date;
    const foundation::DateTime first = GetFirstCommonInputDate();
    if (start.IsValid() && first.IsValid() && first.Value() != 0.0 && start < first)
        start = first;
    if (sameDate(start, m_optimizationStart))
        return;
    m_optimizationStart = start;
    m_rangeSampleCount = 0;
    m_hasOptimizationSettings = true;
    m_trainingSettingsChanged = true;
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
    if (IsPrediction())
        AdjustHiddenLayerSizes(true);
}

void CFieldEdit::SetOptimizationEndDate(const foundation::DateTime& date)
{
    foundation::DateTime end = date;
    const foundation::DateTime last = GetDataLastDate();
    if (end.IsValid() && last.IsValid() && last.Value() != 0.0 && end > last)
        end = last;
    if (sameDate(end, m_optimizationEnd))
        return;
    m_optimizationEnd = end;
    m_rangeSampleCount = 0;
    m_hasOptimizationSettings = true;
    m_trainingSettingsChanged = true;
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
    if (IsPrediction())
        AdjustHiddenLayerSizes(true);
}

foundation::DateTime CFieldEdit::AddUnits(const foundation::DateTime& date, int count, int unit, bool forwards)
{
    const int sign = forwards ? 1 : -1;
    switch (unit) {
    case kUnitMinutes:
        return date + sign * count / foundation::kMinutesPerDay;
    case kUnitHours:
        return date + sign * count / static_cast<double>(foundation::kHoursPerDay);
    case kUnitDays:
        return date + static_cast<double>(sign * count);
    case kUnitWeeks:
        return date + static_cast<double>(sign * count * foundation::kDaysPerWeek);
    case kUnitMonths:
    case kUnitQuarters:
    case kUnitYears: {
        const int months = count * (unit == kUnitMonths     ? 1
                                    : unit == kUnitQuarters ? foundation::kMonthsPerQuarter
                                                            : foundation::kMonthsPerYear);
        int total = date.GetYear() * foundation::kMonthsPerYear + (date.GetMonth() - 1) + sign * months;
        const int year = total / foundation::kMonthsPerYear;
        const int month = total % foundation::kMonthsPerYear + 1;
        // The day of the month stays, within the target month: 31 in a 30-day month becomes 30,
        // and 29 February exists only in Gregorian leap years.
        const int day = std::min(date.GetDay(), foundation::DateTime::DaysInMonth(year, month));
        foundation::DateTime result(year, month, day);
        return result + date.TimePart();
    }
    default:
        return date;
    }
}

void CFieldEdit::SetOptimizationEndFromStart(int count, int unit)
{
    count = std::max(count, 0);
    if (unit == kUnitBars) {
        fieldmodel::PortfolioScope db(nullptr, kTagEndFromStart);
        if (!db)
            return;
        long dataId = m_dataID;
        if (dataId == 0) {
            CIDList series;
            db->GetGroupSeriesIds(m_groupID, series, true);
            dataId = series.empty() ? 0 : series.front();
        }
        foundation::DateTime end;
        foundation::Guarded([&] {
            CUDBSeriesSet set(db.get(), dataId, 0);
            end = set.GetDateAtIndex(count, m_optimizationStart, false);
        });
        SetOptimizationEndDate(end);
        return;
    }
    SetOptimizationEndDate(AddUnits(m_optimizationStart, count, unit, true));
}

void CFieldEdit::SetOptimizationStartFromEnd(int count, int unit)
{
    count = std::max(count, 0);
    if (unit == kUnitBars) {
        fieldmodel::PortfolioScope db(nullptr, kTagStartFromEnd);
        if (!db)
            return;
        long dataId = m_dataID;
        if (dataId == 0) {
            CIDList series;
            db->GetGroupSeriesIds(m_groupID, series, true);
            dataId = series.empty() ? 0 : series.front();
        }
        foundation::DateTime start;
        foundation::Guarded([&] {
            CUDBSeriesSet set(db.get(), dataId, 0);
            start = set.GetDateAtIndex(count, m_optimizationEnd, true);
        });
        SetOptimizationStartDate(start);
        return;
    }
    SetOptimizationStartDate(AddUnits(m_optimizationEnd, count, unit, false));
}

void CFieldEdit::SetCrossValidationPercent(int percent)
{
    setHeldOutPercent(m_crossValidationPercent, m_testingPercent, percent);
}

void CFieldEdit::SetTestingPercent(int percent)
{
    setHeldOutPercent(m_testingPercent, m_crossValidationPercent, percent);
}

void CFieldEdit::setHeldOutPercent(short& target, short& other, int percent)
{
    // The two held-out parts share the data: one taking all of it leaves the other a single percent.
    int value = percent;
    if (value <= 0) {
        value = 0;
    } else if (other > kMaxPercent - 1) {
        --other;
        value = 1;
    } else {
        value = std::min(value, kMaxPercent - other);
    }
    if (value == target)
        return;
    target = static_cast<short>(value);
    m_hasOptimizationSettings = true;
    m_trainingSettingsChanged = true;
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
    if (IsPrediction())
        AdjustHiddenLayerSizes(true);
}

long CFieldEdit::CountBarsInRange(const foundation::DateTime& start, const foundation::DateTime& end)
{
    long bars = 0;
    if (!start.IsValid() || !end.IsValid())
        return bars;
    fieldmodel::PortfolioScope db(nullptr, kTagRangeSamples);
    if (db)
        foundation::Guarded([&] {
            if (m_dataID != 0) {
                CUDBSeriesSet set(db.get(), m_dataID, 0);
                bars = set.CountRowsInRange(start, end);
                return;
            }
            CIDList series;
            db->GetGroupSeriesIds(m_groupID, series, true);
            long total = 0;
            int counted = 0;
            for (long id : series) {
                CUDBSeriesSet set(db.get(), id, 0);
                const int rows = set.CountRowsInRange(start, end);
                if (rows > 0) {
                    total += rows;
                    if (++counted == kSeriesForAverage)
                        break;
                }
            }
            bars = counted > 0 ? total / counted : 0;
        });
    return bars;
}

long CFieldEdit::CountOptimizationRangeSamples(int part)
{
    if (m_rangeSampleCount == 0)
        m_rangeSampleCount = CountBarsInRange(m_optimizationStart, m_optimizationEnd);
    const long count = m_rangeSampleCount;
    if (count <= 0)
        return count;
    const long crossValidation = count * m_crossValidationPercent / 100;
    const long testing = count * m_testingPercent / 100;
    if (part == 1)
        return crossValidation;
    if (part == 2)
        return testing;
    return count - crossValidation - testing;
}

// ---- network sizing ----

long CFieldEdit::CountNetworkInputs(bool withOptimized) const
{
    long count = 0;
    for (const auto& input : m_inputs) {
        if (input->m_processingFlags & kInputFlagCondition)
            continue;
        if (input->m_processingFlags & kInputFlagAdded) {
            if (!(withOptimized && m_geneticTrainingOn && (input->IsOptimized() || input->HasNestedField())))
                continue;
        }
        count += input->m_samples;
    }
    return count;
}

int CFieldEdit::CountOptimizedInputs() const
{
    if (!HasOptimizableInputs())
        return 0;
    int count = 0;
    for (const auto& input : m_inputs) {
        const bool numeric = input->m_inputType == kInputTypeInteger || input->m_inputType == kInputTypeConstant ||
                             (input->m_inputType == kInputTypeConstantOrSeries && input->m_sourceFieldId == 0);
        if (numeric && input->IsOptimized())
            ++count;
    }
    return count;
}

long CFieldEdit::CountNetworkWeights()
{
    if (!IsPrediction() || isRealPath(m_predictionDllPath))
        return 0;
    for (auto& component : m_components)
        component->m_inputCounter = component->m_outputCounter = 0;
    const auto at = [&](short position) -> CFieldComponentEdit* {
        if (position < 1 || position > static_cast<short>(m_components.size()))
            return nullptr;
        return m_components[static_cast<std::size_t>(position - 1)].get();
    };
    const long outputs = static_cast<long>(m_outputs.size());
    const long inputs = std::max(CountNetworkInputs(false), 1L);
    for (auto& component : m_components) {
        if (component->IsCriterion())
            for (short feeder : component->m_inputs)
                if (CFieldComponentEdit* source = at(feeder))
                    source->m_pes = static_cast<short>(outputs);
        if (component->m_inputs[0] == 0)
            component->m_pes = static_cast<short>(inputs);
    }
    for (auto& component : m_components) {
        if (!(component->IsMemoryKind() || component->TakesFeederSize()))
            continue;
        for (short feeder : component->m_inputs)
            if (CFieldComponentEdit* source = at(feeder))
                component->m_pes = source->m_pes;
    }
    for (auto& target : m_components)
        for (short feeder : target->m_inputs) {
            CFieldComponentEdit* source = at(feeder);
            if (!source)
                continue;
            if (source->IsSynapse())
                source->m_outputCounter += target->m_pes;
            else if (target->IsSynapse())
                target->m_inputCounter += source->m_pes * (source->IsMemoryKind() ? source->m_memoryTaps : 1);
        }
    long weights = 0;
    for (auto& component : m_components) {
        if (component->m_inputs[0] == 0 || component->IsMemoryKind() || component->TakesFeederSize())
            component->m_pes = 0;
        if (component->IsCriterion())
            for (short feeder : component->m_inputs)
                if (CFieldComponentEdit* source = at(feeder))
                    source->m_pes = 0;
        if (component->IsSynapse())
            weights += component->m_inputCounter * component->m_outputCounter;
        else if (component->IsHiddenLayerKind() && component->m_hiddenLayer != 0)
            weights += component->m_pes;
    }
    return weights;
}

double CFieldEdit::GetSamplesPerWeight()
{
    const long weights = CountNetworkWeights();
    if (weights <= 0)
        return foundation::kMissingValue;
    return static_cast<double>(CountOptimizationRangeSamples(0)) / static_cast<double>(weights);
}

void CFieldEdit::SetTopology(short code)
{
    if (!IsPrediction() || code == m_topologyCode)
        return;
    m_topologyCode = code;
    SetChangeLevel(kChangeRetrain);
    LoadTopologyComponents();
    AdjustHiddenLayerSizes(false);
    if (!m_autosetComponents) {
        if (m_memoryDepth <= 0)
            m_memoryDepth = kDefaultMemoryDepth;
        for (auto& component : m_components)
            if (component->IsMemoryKind())
                component->m_memoryTaps = m_memoryDepth;
        const int family = topologyFamily(code);
        if ((family == kFamilyTimeLagged || family == kFamilyRecurrent) && m_weightUpdateSamples <= 0) {
            m_weightUpdateSamples = static_cast<short>(2 * m_memoryDepth);
            m_trainingSettingsChanged = true;
            SetChangeLevel(kChangeDisplay);
            m_settingsChanged = true;
        }
    }
}

void CFieldEdit::LoadTopologyComponents()
{
    m_components.clear();
    m_currentComponent = nullptr;
    if (m_topologyCode != 0) {
        fieldmodel::FunctionScope functions(nullptr, kTagTopology);
        if (functions)
            foundation::Guarded([&] {
                CMDBComponentsSet rows(functions.get());
                rows.SetFilterId(CMDBComponentsTable::kTopology, m_topologyCode);
                rows.SetSortOrder(CMDBComponentsTable::kDisplayOrder);
                rows.Open(kDaoReadOnly);
                for (; !rows.IsEOF(); rows.MoveNext())
                    m_components.push_back(std::make_unique<CFieldComponentEdit>(rows));
            });
    }
    SetCurrentComponent(0);
}

void CFieldEdit::SetMemoryDepth(short depth)
{
    depth = std::max(depth, GetMinimumMemoryDepth());
    m_memoryDepth = depth;
    bool changed = false;
    for (auto& component : m_components)
        if (component->IsMemoryKind())
            changed = component->SetMemoryTaps(depth) || changed;
    if (changed) {
        SetChangeLevel(kChangeRetrain);
        AdjustHiddenLayerSizes(false);
    }
}

short CFieldEdit::GetMinimumMemoryDepth() const
{
    return (m_topologyCode & 0xF) == 1 ? 1 : 2;
}

short CFieldEdit::GetEffectiveMemoryDepth() const
{
    if (m_components.empty() || !m_components.front()->IsMemoryKind())
        return 0;
    const CFieldComponentEdit& first = *m_components.front();
    if (first.IsGammaOrLaguerre())
        return static_cast<short>((3 * first.m_memoryTaps + 2) / 2);
    return first.m_memoryTaps;
}

void CFieldEdit::SetSamplesToWeightsRatio(short ratio)
{
    if (ratio == m_targetRatio)
        return;
    m_targetRatio = ratio;
    SetChangeLevel(kChangeDisplay);
    m_settingsChanged = true;
    if (m_autosetComponents)
        AdjustHiddenLayerSizes(false);
}

void CFieldEdit::AdjustHiddenLayerSizes(bool onlyWhenTrainingNeeded)
{
    if (!IsPrediction() || !m_autosetComponents || m_readFromText)
        return;
    if ((onlyWhenTrainingNeeded && !NeedsTraining()) || (m_dataID == 0 && m_groupID == 0)) {
        m_sizingIncomplete = true;
        return;
    }
    m_sizingIncomplete = false;
    const long samples = CountOptimizationRangeSamples(0);
    for (auto& component : m_components) {
        component->SetDefaultLearningRates();
        if (component->IsHiddenLayerKind() && component->m_hiddenLayer != 0)
            component->m_pes = kHiddenLayerSize;
        if (component->IsMemoryKind())
            component->SetMemoryTaps(m_memoryDepth);
    }
    auto gap = [&] {
        return static_cast<double>(samples) / static_cast<double>(std::max(CountNetworkWeights(), 1L)) - m_targetRatio;
    };
    double d = gap();
    while (d > 0) {
        CFieldComponentEdit* smallest = nullptr;
        for (auto& component : m_components)
            if (component->IsHiddenLayerKind() && component->m_hiddenLayer != 0 &&
                component->m_pes * component->m_hiddenLayer < kMaxLayerProduct &&
                (!smallest || component->m_pes * component->m_hiddenLayer < smallest->m_pes * smallest->m_hiddenLayer))
                smallest = component.get();
        if (!smallest)
            break;
        ++smallest->m_pes;
        const double next = gap();
        if (next > 0) {
            d = next;
            continue;
        }
        if (std::fabs(next) > std::fabs(d))
            --smallest->m_pes;
        break;
    }
    const int family = topologyFamily(m_topologyCode);
    if (family == kFamilyTimeLagged || family == kFamilyRecurrent)
        m_weightUpdateSamples = static_cast<short>((m_topologyCode & 0xF) != 0 ? 2 * GetEffectiveMemoryDepth() : 1);
    else
        m_weightUpdateSamples = 0;
    SetChangeLevel(kChangeRetrain);
}
