// One value of a series' bar, as the spreadsheet and automation write it.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/series/UDBSeriesSet.h"

#include <string>

bool CUDBDatabase::StoreSeriesValue(long dataId, const std::string& field, const foundation::DateTime& date,
                                    double value)
{
    // Field names come from the portfolio; one that could close the brackets names no column.
    if (dataId <= 0 || field.empty() || field.find_first_of("[]") != std::string::npos || !date.IsValid() ||
        date.Value() == 0.0)
        return false;
    CUDBSeriesSet set(this, dataId, 0);
    set.m_writable = true;
    set.SetDateFilter(date, date);
    // The data manager's read lock keeps the series' columns in place while the value goes in.
    if (set.OpenLocked(kDaoFirstRowOnly, 0) != CUDBSeriesSet::kOpened)
        return false;
    if (set.IsEOF())
        return false;
    set.Edit();
    if (!set.WriteValueToField(field, value)) {
        set.CancelUpdate();
        return false;
    }
    set.Update();
    set.Close();
    return true;
}

void CUDBDatabase::FinishSeriesValueEdits(long fieldId, const foundation::DateTime& first,
                                          const foundation::DateTime& last, long long sender)
{
    MarkDependentFieldsForProcessing(fieldId, first, last, 0);
    AnnounceField({.fieldId = fieldId, .flags = kChangeFieldValues, .first = first, .last = last, .sender = sender});
}
