#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/EditViews.h"

#include <cstdint>
#include <memory>
#include <string>

class CSolutionDataEdit;
class CUDBDatabase;

namespace automation {

class CAutoVQDataSeries;

// One data entry of a quantiset application: the source data the quantiset's fields were defined
// on (its name and periodicity) and the data series of the portfolio it is bound to. A view of the
// entry at its position in the application's edit, which it shares: once the application let go
// of the edit, or the position holds no entry, it answers 0x800A01A8.
class CAutoVQSolutionData : public CAutoVQObject {
public:
    explicit CAutoVQSolutionData(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kSolutionData; }
    long BoundId() const override { return m_at.Position() + 1; }

    HRESULT Attach(const FieldEditShare& owner, int position) { return m_at.Attach(owner, position); }
    HRESULT get_Name(std::string& name) const;
    // 0 intraday, 1 daily, 2 weekly, 3 monthly, 4 mixed or other.
    HRESULT get_PeriodType(long& type) const;
    HRESULT get_PeriodMinutes(short& minutes) const;
    // The bound series (null with S_OK while unbound).
    HRESULT get_DataSeries(std::shared_ptr<CAutoVQDataSeries>& series) const;
    // series must be a data series object of a stored series; binds the entry and the quantiset's
    // inputs to it.
    HRESULT put_DataSeries(const CAutoVQObject* series);

private:
    CSolutionDataEdit* Entry() const;
    // The period type or width of the entry's period code, as the portfolio gives it.
    template <typename T> HRESULT ReadPeriodFigure(int (CUDBDatabase::*figure)(std::int32_t) const, T& value) const;

    AutomationHost& m_host;
    EditPosition m_at{-1};
};

// The data entries of a quantiset application, one view per entry, in the application's order.
class CAutoVQSolutionDataCollection : public CAutoVQCollection<CAutoVQSolutionData> {
public:
    explicit CAutoVQSolutionDataCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kSolutionDataCollection, Lookup::NumberOnly), m_host(host)
    {
    }
    using CAutoVQCollection::Initialize;
    HRESULT Initialize(const FieldEditShare& owner);
    // Brings the items in line with the entries after the quantiset changed (matched by position).
    HRESULT Refresh();

private:
    AutomationHost& m_host;
    FieldEditShare m_owner;
    bool m_filled = false;
};

} // namespace automation
