/*
 * Wraps CFieldEdit for two callers, the portfolio's field interface and the engine's calculation
 * functions, and installs the model for the program. Operations that may need the portfolio first
 * bind one to the thread with BoundPortfolio, so that model code handed no database works on the
 * caller's object instead of acquiring another. Those given a database bind that one; the others
 * bind the remembered m_database. InstallFieldModel puts the shared access and the edit factory in
 * place, and RemoveFieldModel takes both out.
 */
#include "fieldmodel/FieldModelInstall.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"

namespace fieldmodel {

namespace {

// The analysis field of a new "Active Solutions" group: the service signal, analysed over the
// last year of the data, shown as a percentage.
constexpr long kServiceSignal = kBuiltInFieldServiceSignal;
constexpr std::uint32_t kServiceStatistic = 0x00111F05;
constexpr short kLastYearOffset = 1;
constexpr short kYears = 7;
constexpr long kChildDefaultStyle = -1;

} // namespace

bool PortfolioFieldEdit::Load(CUDBDatabase& database, long fieldId)
{
    BoundPortfolio bound(&database);
    m_database = &database;
    // A fresh edit replaces the old one before the read, so a failed Load does not leave the
    // previous field in place.
    m_edit = std::make_unique<CFieldEdit>();
    m_edit->Load(&database, fieldId, 0, 0, 0);
    // A field that could not be read leaves no output to copy.
    return m_edit->GetPrimaryOutputFieldID(false) != 0;
}

std::unique_ptr<database::FieldEditModel> PortfolioFieldEdit::CopyTo(long dataId, long groupId, long fieldId) const
{
    // The copy reads the portfolio the edit was loaded from, pool or not.
    BoundPortfolio bound(m_database);
    // A nonzero dataId takes precedence over the group: with dataId 12 and groupId 5 the group
    // passed on is 0. The copy borrows the same portfolio.
    return std::make_unique<PortfolioFieldEdit>(
        std::make_unique<CFieldEdit>(*m_edit, dataId, dataId != 0 ? 0 : groupId, fieldId), m_database);
}

int PortfolioFieldEdit::GetFieldCountOnData(CUDBDatabase& database)
{
    BoundPortfolio bound(&database);
    return m_edit->GetFieldCountOnData();
}

int PortfolioFieldEdit::GetOutputCount() const
{
    return static_cast<int>(m_edit->GetOutputs().size());
}

bool PortfolioFieldEdit::Save(foundation::TaskHandle task, int options, CUDBDatabase& database)
{
    BoundPortfolio bound(&database);
    return m_edit->Save(task, options, &database);
}

long PortfolioFieldEdit::GetPrimaryOutputFieldID() const
{
    return m_edit->GetPrimaryOutputFieldID(false);
}

long PortfolioFieldEdit::CreateServiceSignalAnalysis(CUDBDatabase& database, long groupId)
{
    BoundPortfolio bound(&database);
    CFieldEdit& edit = *m_edit;
    edit.ResetToDefaults(false);
    edit.Load(&database, 0, 0, groupId, 0);
    edit.ConvertToSignalAnalysis();
    edit.SetOutputDefinitionFieldID(kServiceSignal);
    edit.SetOutputProcessingType(kServiceStatistic, false);
    CUDBTradingUsageDateInfo& dates = edit.m_tradingUsageDates;
    const foundation::DateTime zero(0.0);
    auto set = [&](auto& member, const auto& value) {
        // Assigns and raises the change level only on a real difference, so values that already
        // match ask for no reprocessing.
        if (!(member == value)) {
            member = value;
            edit.SetChangeLevel(kChangeReprocess);
        }
    };
    set(dates.m_startDate, zero);
    set(dates.m_endDate, zero);
    set(dates.m_startOffset, kLastYearOffset);
    set(dates.m_startOffsetUnits, kYears);
    edit.SetTradingStyleID(kChildDefaultStyle);
    edit.SetOutputFormatID(database.FindFormatId("Percentage"), &database);
    edit.GetCurrentOutput()->m_originFlags |= kOriginPlaceholder;
    // The name is refreshed after field, statistic, period and format are chosen, and before Save
    // stores the output.
    edit.UpdateDefaultOutputName(nullptr, true, false);
    edit.Save(0, kSaveAlways, &database);
    // Read after Save; 0 tells the caller that there is no current output.
    return edit.GetCurrentOutput() ? edit.GetCurrentOutput()->m_fieldId : 0;
}

bool FunctionEditFacade::LoadNew(CUDBDatabase& database, long dataId)
{
    // Remembered for the later calls that take no database. Before LoadNew the pointer is null,
    // and binding null leaves a PortfolioScope to acquire a database of its own.
    m_database = &database;
    BoundPortfolio bound(m_database);
    return m_edit.Load(&database, 0, dataId, 0, 0);
}

void FunctionEditFacade::SetFunctionDefID(long definitionId)
{
    BoundPortfolio bound(m_database);
    m_edit.SetFunctionDefID(definitionId, true);
}

void FunctionEditFacade::SetCurrentInputField(long fieldId)
{
    BoundPortfolio bound(m_database);
    m_edit.SetCurrentInputField(fieldId);
}

bool FunctionEditFacade::GetCurrentInput(double& value, long& sourceFieldId) const
{
    const CFieldInputEdit* input = m_edit.GetCurrentInput();
    if (!input)
        return false;
    value = input->m_value;
    sourceFieldId = input->m_sourceFieldId;
    return true;
}

void FunctionEditFacade::SetCurrentInputConstant(double value, const std::string& text)
{
    BoundPortfolio bound(m_database);
    // Without a current input this does nothing and reports nothing; GetCurrentInput returns false
    // in that case.
    if (CFieldInputEdit* input = m_edit.GetCurrentInput()) {
        input->SetConstantValue(value);
        input->m_sourceText = text;
    }
}

std::string FunctionEditFacade::GetDefaultName()
{
    BoundPortfolio bound(m_database);
    return m_edit.GetDefaultName(false, nullptr);
}

bool FunctionEditFacade::FindMatchingFieldByName(CUDBDatabase& database, const std::string& name)
{
    BoundPortfolio bound(&database);
    return m_edit.FindMatchingFieldByName(&database, name, false);
}

void FunctionEditFacade::UpdateDefaultOutputName()
{
    BoundPortfolio bound(m_database);
    m_edit.UpdateDefaultOutputName(nullptr, true, false);
}

bool FunctionEditFacade::Save(CUDBDatabase& database)
{
    BoundPortfolio bound(&database);
    return m_edit.Save(0, kSaveAlways, &database);
}

std::unique_ptr<DatabaseAccess> InstallFieldModel(CDatabaseManager& pool)
{
    auto access = std::make_unique<PoolDatabaseAccess>(pool);
    InstallDatabaseAccess(access.get());
    // Each edit from the factory starts without a portfolio and remembers one when Load is called.
    database::InstallFieldEditFactory([] { return std::make_unique<PortfolioFieldEdit>(); });
    return access;
}

void RemoveFieldModel()
{
    // The factory goes first, so that no new edit is made through it once the access is gone.
    database::InstallFieldEditFactory({});
    InstallDatabaseAccess(nullptr);
}

} // namespace fieldmodel
