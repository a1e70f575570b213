#include "automation/objects/solutions/AutoVQSolutionData.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

const CSolutionEdit* SolutionOf(const FieldEditShare& owner)
{
    const CFieldEdit* edit = owner.Get();
    return edit ? edit->GetSolutionEdit() : nullptr;
}

long EntryCount(const FieldEditShare& owner)
{
    const CSolutionEdit* solution = SolutionOf(owner);
    return solution ? static_cast<long>(solution->m_data.size()) : 0;
}

} // namespace

CSolutionDataEdit* CAutoVQSolutionData::Entry() const
{
    const CSolutionEdit* solution = SolutionOf(m_at.Share());
    return solution ? m_at.In(solution->m_data) : nullptr;
}

HRESULT CAutoVQSolutionData::get_Name(std::string& name) const
{
    name.clear();
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    name = entry->m_name;
    return S_OK;
}

template <typename T>
HRESULT CAutoVQSolutionData::ReadPeriodFigure(int (CUDBDatabase::*figure)(std::int32_t) const, T& value) const
{
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    database::PortfolioHold db(m_host.Databases(), "VQSD:GPT");
    if (!db)
        return E_HANDLE;
    value = static_cast<T>((db.get()->*figure)(entry->m_number));
    return S_OK;
}

HRESULT CAutoVQSolutionData::get_PeriodType(long& type) const
{
    type = 1;
    return ReadPeriodFigure(&CUDBDatabase::GetPeriodType, type);
}

HRESULT CAutoVQSolutionData::get_PeriodMinutes(short& minutes) const
{
    minutes = 0;
    return ReadPeriodFigure(&CUDBDatabase::GetPeriodMinutes, minutes);
}

HRESULT CAutoVQSolutionData::get_DataSeries(std::shared_ptr<CAutoVQDataSeries>& series) const
{
    series.reset();
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    if (m_host.IsExiting())
        return E_FAIL;
    if (entry->m_dataId == 0)
        return S_OK;
    return MakeBoundRow(m_host, entry->m_dataId, &CAutoVQDataSeries::SetID, series);
}

HRESULT CAutoVQSolutionData::put_DataSeries(const CAutoVQObject* series)
{
    CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    if (!series)
        return RefuseArgument("series", "no data series is given");
    const auto* given = dynamic_cast<const CAutoVQDataSeries*>(series);
    long id = 0;
    if (!given || Failed(given->GetID(id)))
        return E_FAIL;
    if (id == 0)
        return RefuseArgument("series", "the data series object is bound to no series");
    std::string ticker;
    bool exists = false;
    {
        database::PortfolioHold db(m_host.Databases(), "VQSD:SDS");
        if (db)
            foundation::Guarded([&] {
                // A client's id binds the entry only when it names a stored series.
                exists = db->SeriesExists(id);
                ticker = db->GetSeriesTicker(id);
            });
        if (db && !exists)
            return RefuseArgument("series", "the series is not in the portfolio (deleted, or never stored)");
    }
    entry->m_dataId = id;
    entry->m_dataName = ticker;
    CFieldEdit& owner = *m_at.Edit();
    CSolutionEdit& solution = *owner.GetSolutionEdit();
    foundation::Guarded([&] {
        solution.ResolveFieldInputs(owner, nullptr);
        solution.ResolveFields(owner, 0, false);
    });
    return S_OK;
}

HRESULT CAutoVQSolutionDataCollection::Initialize(const FieldEditShare& owner)
{
    m_owner = owner;
    m_filled = false;
    Initialize(0L);
    if (!SolutionOf(owner))
        return S_OK;
    const long count = EntryCount(owner);
    if (Initialize(count) != S_OK)
        return E_FAIL;
    m_filled = true;
    return AppendViews(*this, m_owner, count, [this] { return std::make_shared<CAutoVQSolutionData>(m_host); });
}

HRESULT CAutoVQSolutionDataCollection::Refresh()
{
    if (!m_filled)
        return E_FAIL;
    if (!SolutionOf(m_owner))
        return E_OBJECT_REQUIRED;
    return ReattachViews(*this, m_owner, EntryCount(m_owner),
                         [this] { return std::make_shared<CAutoVQSolutionData>(m_host); });
}

} // namespace automation
