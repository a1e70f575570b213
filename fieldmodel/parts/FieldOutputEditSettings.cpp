// The output edit's trading styles, correlation settings, kind initialisers and setters.

#include "fieldmodel/parts/FieldOutputEdit.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"

#include <chrono>
#include <thread>

namespace {

constexpr const char* kTagSetStyle = "FOE:SDTS";
constexpr const char* kTagDeleteCorrelation = "FOE:DC";
constexpr const char* kTagLoadCorrelation = "FOE:LC";
constexpr const char* kTagSaveCorrelation = "FOE:SC";
constexpr const char* kTagCopyCorrelation = "FOE:CC";
constexpr const char* kTagSetFieldId = "FOE:SFID";
// Cleared from the genetic flags when SetCustomTradingStyle goes back to the base style.
constexpr std::uint32_t kGeneticCustomStyle = 0x100;
constexpr long kNewSignalId = -2;
// Together with the pause this bounds the waiting in SetDefinitionFieldID: 20 tries of 5 ms each
// add up to about 100 ms, not counting the reads themselves.
constexpr int kMaxNameReads = 20;
constexpr auto kNameReadPause = std::chrono::milliseconds(5);
// InitOptimalSignal picks one value from each pair; the daily limits are ten times the intraday
// ones.
constexpr double kIntradayMinProfit = 0.5;
constexpr double kDailyMinProfit = 5.0;
constexpr double kIntradayMaxDrawdown = 0.1;
constexpr double kDailyMaxDrawdown = 1.0;

} // namespace

// ---- trading styles ----

CUDBTradingStyleData* CFieldOutputEdit::GetTradingStyle()
{
    // The style is created on first use and stays owned by this edit. SetCustomTradingStyle and
    // SetTradingStyleID return false while it does not exist, so a caller who wants to change the
    // style has to come through here first.
    if (!m_tradingStyle)
        m_tradingStyle = std::make_unique<CUDBTradingStyleData>();
    return m_tradingStyle.get();
}

// Created on demand like the trading style. Save treats a missing analysis style as a blank one,
// and writes it only for an existing signal on a series.
CUDBTradingStyleData* CFieldOutputEdit::GetAnalysisStyle()
{
    if (!m_analysisStyle)
        m_analysisStyle = std::make_unique<CUDBTradingStyleData>();
    return m_analysisStyle.get();
}

// A style is custom when it is private to this very field and is not an analysis style. For field
// 57 the parent must be 57; before the first save it must be -1, the mark that Save later replaces
// with the real id.
bool CFieldOutputEdit::HasCustomTradingStyle() const
{
    if (!m_tradingStyle)
        return false;
    const long owner = m_fieldId != 0 ? m_fieldId : -1;
    return m_tradingStyle->m_parentFieldId == owner && !(m_tradingStyle->m_flags & kAnalysisStyle);
}

// Switches between a private copy and the shared style it was based on. Returns false when there
// is no style or when it is already in the requested state.
bool CFieldOutputEdit::SetCustomTradingStyle(bool custom)
{
    if (!m_tradingStyle)
        return false;
    if (custom) {
        if (HasCustomTradingStyle())
            return false;
        m_tradingStyle->MakePrivateToField(static_cast<std::int32_t>(m_fieldId != 0 ? m_fieldId : -1), false, m_name,
                                           false);
    } else {
        // Parent 0 means the style belongs to no field, so there is no private copy to give up.
        if (m_tradingStyle->m_parentFieldId == 0)
            return false;
        // The base id is passed by value, which matters because SetTradingStyleID zeroes the
        // member it came from. A private style 31 based on 12 ends up with id 12, parent 0 and
        // base 0.
        SetTradingStyleID(m_tradingStyle->m_baseTradingStyleId);
        m_genetic.m_flags &= ~kGeneticCustomStyle;
    }
    if (IsOptimalSignal()) {
        SetOptimalSignalText();
        m_settingsChanged = true;
    }
    return true;
}

// Makes the edit refer to a shared style. Returns false if no style object exists or the id is
// already the current one.
bool CFieldOutputEdit::SetTradingStyleID(long styleId)
{
    if (!m_tradingStyle || styleId == m_tradingStyle->m_tradingStyleId)
        return false;
    m_tradingStyle->m_tradingStyleId = static_cast<std::int32_t>(styleId);
    // Parent and base describe a private copy, so both are cleared before the new style is loaded
    // into the same object.
    m_tradingStyle->m_parentFieldId = 0;
    m_tradingStyle->m_baseTradingStyleId = 0;
    // Only positive ids are looked up in the database. For zero or a negative id, just the id and
    // the cleared parent and base change, and the other values stay as they were.
    if (styleId > 0) {
        fieldmodel::PortfolioScope db(nullptr, kTagSetStyle);
        if (db)
            foundation::Guarded([&] { (void)db->LoadTradingStyle(*m_tradingStyle, 0, 0, false); });
    }
    if (IsOptimalSignal()) {
        SetOptimalSignalText();
        m_settingsChanged = true;
    }
    return true;
}

// ---- correlation ----

void CFieldOutputEdit::DeleteCorrelation(CUDBDatabase* database)
{
    // The settings in memory are reset before the database is reached, so they are gone even when
    // no database is available.
    m_correlation = FieldCorrelationSettings();
    m_correlationFields.clear();
    fieldmodel::PortfolioScope db(database, kTagDeleteCorrelation);
    if (!db)
        return;
    foundation::Guarded([&] {
        const foundation::DbValue id(static_cast<long long>(m_fieldId));
        // The settings row is keyed by the field itself, while the field list and the stored
        // results refer to it as the defining field, hence the different column.
        db->DeleteWhere(::tables::kFieldCorrelation, "[Field ID]", id);
        db->DeleteWhere(::tables::kFieldCorrelationFields, "[Def Field ID]", id);
        db->DeleteWhere(::tables::kFieldCorrelationData, "[Def Field ID]", id);
    });
}

void CFieldOutputEdit::LoadCorrelation(CUDBDatabase* database)
{
    // A caller's open database is used when given; with null the scope has to provide one, and
    // without any the settings stay untouched.
    fieldmodel::PortfolioScope db(database, kTagLoadCorrelation);
    if (!db)
        return;
    foundation::Guarded([&] {
        // A database without the correlation table is accepted, and the settings in memory are
        // left as they are.
        if (!db->TableExists(::tables::kFieldCorrelation))
            return;
        CUDBFieldCorrelationSet set(db.get());
        set.SetFilterId(CUDBFieldCorrelationTable::kFieldID, m_fieldId);
        set.Open(kDaoReadOnly | kDaoFirstRowOnly);
        const bool found = !set.IsEOF();
        if (found) {
            m_correlation.startDate = set.m_start;
            m_correlation.endDate = set.m_end;
            m_correlation.flags = static_cast<short>(set.m_flags);
            m_correlation.lead = set.m_lead;
            m_correlation.minimumLead = set.m_minimumLead;
            m_correlation.percentOfRange = set.m_percentOfRange;
            m_correlation.samplesInAdvance = set.m_samplesInAdvance;
        }
        set.Close();
        // Emptied before reading, so loading twice does not list each field twice. Without a
        // settings row the list simply stays empty.
        m_correlationFields.clear();
        if (!found)
            return;
        CUDBFieldCorrelationFieldsSet fields(db.get());
        fields.SetFilterId(CUDBFieldCorrelationFieldsTable::kDefFieldID, m_fieldId);
        fields.Open(kDaoReadOnly);
        for (; !fields.IsEOF(); fields.MoveNext())
            m_correlationFields.push_back({fields.m_corrFieldID, static_cast<short>(fields.m_flags)});
    });
}

// Writes the settings row, replaces the field list and drops the stored results. CopyCorrelation
// depends on that last step and therefore copies results only after calling this.
void CFieldOutputEdit::SaveCorrelation(CUDBDatabase* database)
{
    fieldmodel::PortfolioScope db(database, kTagSaveCorrelation);
    if (!db)
        return;
    foundation::Guarded([&] {
        // The settings and their fields are one change: a field refused (deleted meanwhile) leaves
        // the stored ones as they were.
        CDaoSavepoint step(*db.get(), "save_correlation");
        CUDBFieldCorrelationSet set(db.get());
        set.SetFilterId(CUDBFieldCorrelationTable::kFieldID, m_fieldId);
        set.Open();
        // At most one settings row is wanted per field, so an existing one is edited and the key
        // is set only when a row is added.
        if (set.EditOrAddNew()) {
            set.m_fieldID = static_cast<std::int32_t>(m_fieldId);
        }
        set.m_start = m_correlation.startDate;
        set.m_end = m_correlation.endDate;
        set.m_flags = static_cast<unsigned short>(m_correlation.flags);
        set.m_lead = m_correlation.lead;
        set.m_minimumLead = m_correlation.minimumLead;
        set.m_percentOfRange = m_correlation.percentOfRange;
        set.m_samplesInAdvance = m_correlation.samplesInAdvance;
        set.Update();
        set.Close();
        const foundation::DbValue id(static_cast<long long>(m_fieldId));
        // The list is replaced as a whole. Going from three fields to two must not leave the third
        // row behind, and re-adding the remaining ones must not duplicate them.
        db->DeleteWhere(::tables::kFieldCorrelationFields, "[Def Field ID]", id);
        CUDBFieldCorrelationFieldsSet fields(db.get());
        fields.SetFilterId(CUDBFieldCorrelationFieldsTable::kDefFieldID, m_fieldId);
        fields.Open();
        for (const auto& entry : m_correlationFields) {
            fields.AddNew();
            fields.m_defFieldID = static_cast<std::int32_t>(m_fieldId);
            fields.m_corrFieldID = entry.fieldId;
            fields.m_flags = static_cast<unsigned short>(entry.flags);
            fields.Update();
        }
        fields.Close();
        // Stored results do not survive a change of settings.
        db->DeleteWhere(::tables::kFieldCorrelationData, "[Def Field ID]", id);
        // Reached only when every write above went through. An exception jumps past it, so the
        // savepoint is never finished as successful with half of the change.
        step.Finish(true);
    });
}

// Replaces this output's settings, field list and stored results with those of the other. The
// source must be a different object with a different field id, because the delete clears this one
// before the source is read.
void CFieldOutputEdit::CopyCorrelation(const CFieldOutputEdit& other)
{
    fieldmodel::PortfolioScope db(nullptr, kTagCopyCorrelation);
    if (!db)
        return;
    // Must come before the assignments, since DeleteCorrelation also resets the members in memory.
    DeleteCorrelation(db.get());
    m_correlation = other.m_correlation;
    m_correlationFields = other.m_correlationFields;
    // Saving deletes this field's stored results, so it has to run before the passes below add the
    // copied ones.
    SaveCorrelation(db.get());
    // The stored results of both passes: first those for this output's own field, then the
    // field-less ones; a failed pass leaves what it copied and the next still runs.
    for (const long fieldFilter : {m_fieldId, 0L}) {
        foundation::Guarded([&] {
            CUDBFieldCorrelationDataSet source(db.get());
            // Copying from field 40 to field 57, the first pass reads results of 40 that concern
            // 57 and the second those with field id 0. Both are written under 57, each keeping its
            // own field id.
            source.SetFilterTwoIds("[Def Field ID]", other.m_fieldId, "[Field ID]", fieldFilter);
            source.Open(kDaoReadOnly);
            // Holds just the values that carry over; the defining field and the field id are set
            // anew for the target.
            struct Row {
                std::int32_t corrFieldId;
                short lead;
                std::int32_t count;
                double correlation;
                short flags;
            };
            // All rows are collected and the source closed before writing starts, because source
            // and target are the same table and added rows should not mix with the reading.
            std::vector<Row> rows;
            for (; !source.IsEOF(); source.MoveNext())
                rows.push_back(
                    {source.m_corrFieldId, source.m_lead, source.m_count, source.m_correlation, source.m_flags});
            source.Close();
            CUDBFieldCorrelationDataSet target(db.get());
            target.SetFilterId("[Def Field ID]", m_fieldId);
            target.Open();
            for (const Row& row : rows) {
                target.AddNew();
                target.m_defFieldId = static_cast<std::int32_t>(m_fieldId);
                target.m_fieldId = static_cast<std::int32_t>(fieldFilter);
                target.m_corrFieldId = row.corrFieldId;
                target.m_lead = row.lead;
                target.m_count = row.count;
                target.m_correlation = row.correlation;
                target.m_flags = row.flags;
                target.Update();
            }
        });
    }
}

// ---- kinds ----

void CFieldOutputEdit::makeKind(short type, std::uint32_t origin)
{
    // A format id is kept only while the type stays the same, since it was chosen for the old
    // type.
    if (type != m_type) {
        m_type = type;
        m_formatId = 0;
    }
    m_indexOffset = 0;
    m_definitionFieldId = 0;
    // The origin flags are replaced, not merged, so each caller passes the full set and anything
    // set earlier is lost. Every initialiser below includes kOriginHasInputs, which is what leads
    // Save to the full form.
    m_originFlags = origin;
}

void CFieldOutputEdit::InitAlert()
{
    makeKind(kTypeValue, kOriginAlert | kOriginPrimaryOutput | kOriginHasInputs | kOriginFunction);
}

void CFieldOutputEdit::InitCalculation()
{
    makeKind(kTypeValue, kOriginPrimaryOutput | kOriginHasInputs | kOriginFunction);
}

// Has no function flag, unlike a calculation; the name and description come from the fixed
// committee text instead.
void CFieldOutputEdit::InitCommittee()
{
    makeKind(kTypeValue, kOriginCommittee | kOriginPrimaryOutput | kOriginHasInputs);
    SetCommitteeText();
}

void CFieldOutputEdit::InitEntryExitSystem()
{
    makeKind(kTypeSignal, kOriginEntryExit | kOriginPrimaryOutput | kOriginHasInputs | kOriginFunction);
}

// The lead size has to be set before the text is built, because the description quotes it.
void CFieldOutputEdit::InitOptimalSignal(bool intraday)
{
    makeKind(kTypeSignal, kOriginOptimalSignal | kOriginPrimaryOutput | kOriginHasInputs);
    m_optimalLeadSize = kDefaultOptimalLead;
    m_optimalType = kDefaultOptimalType;
    // Intraday starts with a minimum profit of 0.5 and a maximum drawdown of 0.1, daily with 5.0
    // and 1.0.
    m_optimalMinimumProfit = intraday ? kIntradayMinProfit : kDailyMinProfit;
    m_optimalMaximumDrawdown = intraday ? kIntradayMaxDrawdown : kDailyMaxDrawdown;
    m_optimalNoise = 0.0;
    SetOptimalSignalText();
}

void CFieldOutputEdit::InitPrediction(bool primary)
{
    // makeKind clears the definition field and the offset, but a prediction needs both. The
    // definition is carried across the call and the offset is taken again from the samples in
    // advance.
    const long definition = m_definitionFieldId;
    makeKind(kTypeValue, (primary ? kOriginPrimaryOutput : 0u) | kOriginHasInputs | kOriginPrediction);
    m_definitionFieldId = definition;
    m_indexOffset = m_samplesInAdvance;
}

void CFieldOutputEdit::InitRawData()
{
    makeKind(kTypeValue, kOriginPrimaryOutput | kOriginHasInputs | kOriginRawData);
}

void CFieldOutputEdit::InitSignalAnalysis(bool primary)
{
    // An output that already is a signal analysis keeps its flags, format and definition field;
    // the primary argument then has no effect.
    if (IsSignalAnalysis())
        return;
    makeKind(kTypeValue, kOriginSignalAnalysis | (primary ? kOriginPrimaryOutput : 0u) | kOriginHasInputs);
}

void CFieldOutputEdit::InitSolutionApplier()
{
    // The primary flag is not set here; Save's full form adds it if this turns out to be the
    // primary output.
    makeKind(kTypeSignal, kOriginQuantiset | kOriginHasInputs | kOriginFunction);
}

// ---- setters ----

bool CFieldOutputEdit::SetDefinitionFieldID(CUDBDatabase* database, long fieldId, bool takeOverStyle)
{
    // Takes over the name, type and format of the definition field, and optionally its trading
    // style. Ids from zero up are read from the database, while negative ones stand for built-in
    // signals or for fields yet to be created.
    if (fieldId == m_definitionFieldId)
        return false;
    m_definitionFieldId = fieldId;
    CUDBFieldTypeInfo info;
    // These defaults remain in force when the read yields nothing, so an unreadable definition is
    // treated as a plain value field without a format.
    info.originFlags = kOriginRawData;
    info.type = kTypeValue;
    info.formatID = 0;
    if (fieldId >= 0) {
        // A field another thread is still writing becomes readable; a field that never does (gone,
        // or a database that keeps failing) ends the wait after a bounded number of tries.
        std::string name;
        for (int attempt = 0; database && attempt < kMaxNameReads; ++attempt) {
            name = foundation::GuardedOr(std::string(), [&] {
                return database->GetFieldNameAndTypeInfo(fieldId, info, nullptr, nullptr, true);
            });
            // Id 0 gets a single try and no error message, as an empty name is acceptable there.
            if (!name.empty() || fieldId == 0)
                break;
            std::this_thread::sleep_for(kNameReadPause);
        }
        if (name.empty() && fieldId > 0)
            foundation::App().AddMessage(0, "The definition field " + std::to_string(fieldId) + " could not be read.",
                                         foundation::kMessageError);
        m_definitionFieldName = name;
    } else if (fieldId == -kBuiltInPrimarySignal || fieldId == -kBuiltInSecondarySignal ||
               fieldId == -kBuiltInServiceSignal) {
        // Built-in signals are identified by their negated constants and need no database.
        m_definitionFieldName = CUDBDatabase::GetBuiltInFieldName(fieldId);
        info.originFlags = kOriginFunction;
        info.type = kTypeSignal;
    } else if (fieldId == kNewSignalId) {
        // This id has to be tested before the last branch, which takes every other negative id as
        // a new value field.
        m_definitionFieldName = "~New Signal~";
        info.originFlags = kOriginFunction | kOriginOptimalSignal;
        info.type = kTypeSignal;
    } else {
        m_definitionFieldName = "~New Field~";
        info.originFlags = kOriginFunction;
        info.type = kTypeValue;
    }
    // A signal analysis stays a value of its own kind whatever it analyses, so only the definition
    // id and name change.
    if (IsSignalAnalysis())
        return true;
    m_formatId = info.formatID;
    const short before = m_type;
    m_type = info.type;
    // Defaults are applied only when the type flips. A value predicted 1 sample ahead becomes a
    // signal at 0, and a signal at 0 becomes a value at 1; a chosen horizon such as 5 is kept both
    // ways.
    if (before != m_type) {
        if (m_type == kTypeSignal) {
            m_definitionProcessingFlags = kDefinitionFlagsSignal;
            if (m_samplesInAdvance == 1) {
                m_samplesInAdvance = 0;
                m_indexOffset = 0;
            }
        } else {
            m_definitionProcessingFlags = kDefinitionFlagsValue;
            if (m_samplesInAdvance == 0) {
                m_samplesInAdvance = 1;
                m_indexOffset = 1;
            }
        }
    }
    if ((info.originFlags & kOriginOptimalSignal) && takeOverStyle && fieldId > 0 && database) {
        // The style is read into a temporary because only its id is wanted. SetTradingStyleID then
        // loads it as a shared style, provided this edit already has a style object.
        CUDBTradingStyleData style;
        foundation::Guarded([&] { database->GetFieldTradingStyle(fieldId, 0, style, 0, true); });
        if (style.m_tradingStyleId != 0)
            SetTradingStyleID(style.m_tradingStyleId);
    }
    return true;
}

// A new format brings its type with it. An unchanged id ends the call before the type is
// considered.
bool CFieldOutputEdit::SetFormatID(long formatId, bool signal)
{
    if (formatId == m_formatId)
        return false;
    const short type = signal ? kTypeSignal : kTypeValue;
    if (type != m_type) {
        m_type = type;
        m_formatId = 0;
    }
    m_formatId = formatId;
    return true;
}

bool CFieldOutputEdit::SetFunctionDefID(CMDBDatabase* functions, long definitionId)
{
    if (definitionId == m_functionDefId)
        return false;
    m_functionDefId = definitionId;
    if (definitionId != 0) {
        // Without a function database the id still changes, but the definition is not loaded. A
        // zero id loads nothing and leaves the settings mark alone.
        if (functions)
            LoadFunctionDefinition(*functions);
        m_settingsChanged = true;
    }
    return true;
}

bool CFieldOutputEdit::SetOriginFlags(std::uint32_t flags)
{
    if (flags == m_originFlags)
        return false;
    m_originFlags = flags;
    // The new flags may have just made this a prediction, so the offset is brought in line after
    // the assignment, as InitPrediction and Save do.
    if (IsPrediction())
        m_indexOffset = m_samplesInAdvance;
    return true;
}

bool CFieldOutputEdit::SetExcludeDisabledInputs(bool on)
{
    // The resulting flags are worked out first, so asking for the state already in place returns
    // false.
    const std::uint32_t flags = on ? m_originFlags | kOriginNoDisabledInputs : m_originFlags & ~kOriginNoDisabledInputs;
    if (flags == m_originFlags)
        return false;
    m_originFlags = flags;
    return true;
}

// Moves the edit to another field together with its private styles. The styles are handled before
// m_fieldId changes, as their ownership is judged by the old id.
void CFieldOutputEdit::SetFieldID(long fieldId)
{
    const long current = m_fieldId;
    auto move = [&](CUDBTradingStyleData* style, short usage) {
        // A style private to some other field is left alone; only one owned by the current field,
        // or marked -1 as waiting for an id, moves along.
        if (!style || (style->m_parentFieldId != current && style->m_parentFieldId != -1))
            return;
        if (fieldId != 0) {
            style->m_parentFieldId = static_cast<std::int32_t>(fieldId);
            fieldmodel::PortfolioScope db(nullptr, kTagSetFieldId);
            // With a real id, the style stored for that field and usage is read into the object,
            // so values edited before can be replaced by the stored ones.
            if (db)
                foundation::Guarded([&] { db->GetFieldTradingStyle(fieldId, usage, *style, 0, true); });
        } else {
            // Going from field 57 to 0 turns parent 57 into -1, the same mark that
            // HasCustomTradingStyle and Save expect for an unsaved field.
            style->m_parentFieldId = -1;
        }
    };
    move(m_tradingStyle.get(), 0);
    move(m_analysisStyle.get(), 1);
    m_fieldId = fieldId;
}

// For a prediction the offset set here lasts only until a full save, which derives it again from
// the samples in advance.
bool CFieldOutputEdit::SetIndexOffset(short offset)
{
    if (offset == m_indexOffset)
        return false;
    m_indexOffset = offset;
    return true;
}

bool CFieldOutputEdit::SetOptimalSignalType(short type)
{
    if (type == m_optimalType)
        return false;
    m_optimalType = type;
    m_settingsChanged = true;
    SetOptimalSignalText();
    return true;
}

// The lead is quoted in the description, so the text is rebuilt after the new value is stored; the
// other way round it would show the old lead.
bool CFieldOutputEdit::SetOptimalSignalLead(short lead)
{
    if (lead == m_optimalLeadSize)
        return false;
    m_optimalLeadSize = lead;
    m_settingsChanged = true;
    SetOptimalSignalText();
    return true;
}

// The comparison is exact, so any difference, however small, counts as a change and returns true.
bool CFieldOutputEdit::SetOptimalSignalMinProfit(double value)
{
    if (value == m_optimalMinimumProfit)
        return false;
    m_optimalMinimumProfit = value;
    SetOptimalSignalText();
    return true;
}

bool CFieldOutputEdit::SetOptimalSignalMaxDrawdown(double value)
{
    if (value == m_optimalMaximumDrawdown)
        return false;
    m_optimalMaximumDrawdown = value;
    SetOptimalSignalText();
    return true;
}

bool CFieldOutputEdit::SetOptimalSignalNoise(double value)
{
    if (value == m_optimalNoise)
        return false;
    m_optimalNoise = value;
    SetOptimalSignalText();
    return true;
}

// The text is fixed because a committee has no function definition to take it from.
void CFieldOutputEdit::SetCommitteeText()
{
    m_functionName = "Committee";
    m_description = "Combine the values of several fields into one field.";
    m_definitionHasNotes = false;
}

void CFieldOutputEdit::SetOptimalSignalText()
{
    // A lead of 1 gives "looking ahead 1 sample." and a lead of 5 gives "looking ahead 5
    // samples."; 0 takes the plural as well.
    m_functionName = "Optimal Signal";
    m_description = "Generate optimal entry/exit signal by looking ahead " + std::to_string(m_optimalLeadSize) +
                    " sample" + (m_optimalLeadSize == 1 ? "" : "s") + ".";
    m_definitionHasNotes = false;
}
