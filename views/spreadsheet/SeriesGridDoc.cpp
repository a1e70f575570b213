/*
 * Keeps the title of a spreadsheet and turns change notices into reloads of its view fields. A
 * notice handler only marks: it flags the fields concerned, sets the update as pending, keeps the
 * earliest changed date and notes the sender. ApplyPendingUpdates later consumes these marks,
 * reloads what was flagged and calls the redraw with the sender. A null earliest date stands for a
 * change without a lower limit, a null sender for a redraw that concerns all views.
 */
#include "views/spreadsheet/SeriesGridDoc.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "views/viewmodel/ViewField.h"

#include <algorithm>

using namespace viewmodel;

namespace {

// Series changes after which the fields of the series are loaded again.
constexpr unsigned kSeriesReload = kChangeRemoved | kChangeRenamed | kChangeRowsDeleted;
// Series changes after which the document's own series takes its date limits anew.
constexpr unsigned kSeriesDates = kChangeValues | kChangeRowsDeleted;
// Field changes after which the field is loaded again.
constexpr unsigned kFieldReload = database::kChangeFieldDeleted | database::kChangeFieldRenamed |
                                  database::kChangeFieldEdited | database::kChangeFieldFormat;

} // namespace

CSeriesGridDoc::CSeriesGridDoc(CDatabaseManager* pool) : CViewFieldController(pool, viewmodel::kKindSpreadsheet) {}

void CSeriesGridDoc::OpenSeries(long dataId, long groupId)
{
    SetDataSeries(dataId, groupId);
    // Without a database the name keeps its previous value, and the title is still built from it.
    if (CUDBDatabase* db = GetDatabase())
        m_seriesName = db->GetSeriesOrGroupName(dataId, groupId, true, false);
    UpdateTitle(m_seriesName);
}

void CSeriesGridDoc::UpdateTitle(const std::string& seriesName)
{
    m_title = "Spreadsheet of " + seriesName + " Data History";
}

void CSeriesGridDoc::ResetDisplayStart()
{
    SetLoadStart(foundation::DateTime(0.0));
    SetEarliestChangedDate(foundation::DateTime::Null());
    // The null sender singles out no view, so none can take this redraw for its own change.
    if (m_redraw)
        m_redraw(nullptr);
}

int CSeriesGridDoc::ColumnOfViewField(const CViewField* field) const
{
    const auto& fields = GetViewFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == field)
            return static_cast<int>(i) + 1;
    return 0;
}

void CSeriesGridDoc::DeleteViewField(CViewField* field)
{
    const int column = ColumnOfViewField(field);
    if (column == 0)
        return;
    // Columns count from 1 and the list from 0. The return above for column 0 is needed, since 0 -
    // 1 would turn into a huge unsigned index.
    GetViewFields().Take(static_cast<std::size_t>(column - 1));
}

void CSeriesGridDoc::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    const long dataId = static_cast<long>(notice.dataId);
    const long groupId = static_cast<long>(notice.groupId);
    const unsigned changeFlags = notice.flags;
    const void* sender = SenderOf(notice.sender);
    if (changeFlags & kSeriesReload) {
        // The document's own series counts even without a field of it: its name or its very
        // existence may have changed.
        bool any = dataId != 0 && dataId == GetDataId();
        // A notice with a series number matches the fields of that series. One with series 0
        // speaks for a group and matches the fields of that group instead.
        for (const auto& field : GetViewFields())
            if (dataId != 0 ? field->GetDataId() == dataId : field->GetGroupId() == groupId) {
                field->SetReloadPending(true);
                any = true;
            }
        if (any) {
            SetUpdatePending(true);
            SetEarliestChangedDate(foundation::DateTime::Null());
            RecordSender(sender);
        }
    }
    // Deleted rows are in both masks, so such a notice can pass through both blocks. That does no
    // harm: the pending flag and the null date are set to the same values again, and the same
    // sender twice counts as one.
    if (dataId == GetDataId() && (changeFlags & kSeriesDates)) {
        UpdateDateLimits();
        SetUpdatePending(true);
        SetEarliestChangedDate(foundation::DateTime::Null());
        RecordSender(sender);
    }
}

void CSeriesGridDoc::OnFieldChangeNotice(long fieldId, unsigned changeFlags, const foundation::DateTime& firstChanged,
                                         const void* sender)
{
    if (!(changeFlags & (kFieldReload | database::kChangeFieldValues)))
        return;
    for (const auto& field : GetViewFields()) {
        const int index = field->FindValueIndex(fieldId);
        if (index < 0)
            continue;
        if (changeFlags & database::kChangeFieldValues) {
            field->SetDataChanged(true);
            // A negative column index means the value has no column to take new data from, so the
            // definition has to be loaded again as well.
            if (field->GetValue(index).columnIndex < 0)
                field->SetReloadPending(true);
        }
        if (changeFlags & kFieldReload)
            field->SetReloadPending(true);
        const foundation::DateTime recorded = GetEarliestChangedDate();
        // The first notice of a batch sets the date, later ones can only move it back. With a load
        // start of day 100 and day 150 recorded, a change from day 120 records 120, while one from
        // day 90 lies before the loaded range and records null. Null then stays for the rest of
        // the batch, because the recorded date is no longer valid and the comparison is skipped.
        if (!IsUpdatePending() || (recorded.IsValid() && firstChanged < recorded)) {
            const foundation::DateTime start = GetLoadStart();
            SetEarliestChangedDate(firstChanged > start ? firstChanged : foundation::DateTime::Null());
        }
        SetUpdatePending(true);
        RecordSender(sender);
    }
}

// Signal values are found under the negated kind, so kind 3 is looked up as field -3. The series
// number is ignored: each field showing that kind is reloaded.
void CSeriesGridDoc::OnSignalFieldChanged(int signalKind, long, const void* sender)
{
    bool any = false;
    for (const auto& field : GetViewFields())
        if (field->FindValueIndex(-signalKind) >= 0) {
            field->SetReloadPending(true);
            any = true;
        }
    if (!any)
        return;
    SetUpdatePending(true);
    SetEarliestChangedDate(foundation::DateTime::Null());
    RecordSender(sender);
}

// The flag, not a null sender, tells the first notice of a batch from the later ones. Senders A, A
// therefore give A, while A, B, A gives null and not A again.
void CSeriesGridDoc::RecordSender(const void* sender)
{
    // Changes of several senders are redrawn for all: the view that made one of them shows only
    // its own.
    if (!m_senderRecorded)
        m_updateSender = sender;
    else if (m_updateSender != sender)
        m_updateSender = nullptr;
    m_senderRecorded = true;
}

bool CSeriesGridDoc::ApplyPendingUpdates()
{
    // While the dialog guard is set nothing is consumed. The marks stay and a later call applies
    // them.
    if (GetDialogGuard() != 0 || !IsUpdatePending())
        return false;
    // Cleared before the loading below, so that a notice arriving meanwhile leaves the update
    // pending for the next call.
    SetUpdatePending(false);
    // Notices from here on start a new batch.
    m_senderRecorded = false;
    if (CUDBDatabase* db = GetDatabase()) {
        db->RefreshCache();
        m_seriesName = db->GetSeriesOrGroupName(GetDataId(), GetGroupId(), true, false);
    }
    UpdateTitle(m_seriesName);
    bool reloaded = false;
    bool formats = false;
    for (const auto& field : GetViewFields()) {
        if (field->IsReloadPending()) {
            field->LoadDefinition();
            field->SetReloadPending(false);
            reloaded = true;
        }
        if (field->IsDataChanged()) {
            field->LoadValueFormats();
            formats = true;
        }
    }
    // Fields whose field was deleted leave the sheet.
    GetViewFields().RemoveUndefined();
    // Reloaded definitions can change any row, so the earliest date is dropped. If only formats
    // were read again, the recorded date stays for the redraw. If neither happened, the views are
    // not called, though the title has been renewed.
    if (reloaded) {
        RefreshSeriesSets();
        SetEarliestChangedDate(foundation::DateTime::Null());
    } else if (!formats) {
        return false;
    }
    if (m_redraw)
        m_redraw(m_updateSender);
    return true;
}
