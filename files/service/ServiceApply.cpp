// The second pass of an update: each planned item's downloads are applied to the portfolio.

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBServiceDatesTable.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "files/function/FunctionImportTypes.h"
#include "files/quantiset/SolutionFileImport.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "files/service/ServiceNotesReader.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/Period.h"
#include "import/table/UDBImportDataTable.h"
#include "import/tree/ImportDataTreeNode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using foundation::DateTime;

namespace {

constexpr const char* kCancelled = "The update was cancelled.";
constexpr short kCategoryQuantiset = 5;
constexpr int kSolutionSaveFlags = 0x210;

// Accepts exactly the libraries whose signature the download verified, and no other.
class VerifiedLibraries : public files::LibraryConfirmation {
public:
    explicit VerifiedLibraries(const std::vector<std::string>& digests) : m_digests(digests) {}
    bool ConfirmLibraries(const std::string&, const std::vector<files::EmbeddedLibrary>& libraries) override
    {
        return std::all_of(libraries.begin(), libraries.end(), [&](const files::EmbeddedLibrary& library) {
            return std::find(m_digests.begin(), m_digests.end(), library.sha256) != m_digests.end();
        });
    }

private:
    const std::vector<std::string>& m_digests;
};

} // namespace

bool CServiceManager::ProcessServiceItem(CServiceItem& item, foundation::TaskHandle task)
{
    const bool due = (item.needData && item.dataFile && item.dataOk) || (item.solutionFile && item.solutionOk) ||
                     (item.notesFile && item.notesOk) || item.remove;
    if (!due) {
        m_lastError.clear();
        return false;
    }
    const foundation::UpdateScope update("SS:PSI");
    bool ok = true;
    bool importFailed = false;
    if (item.seriesId != 0 && !m_portfolio->SeriesExists(item.seriesId)) {
        m_lastError = "The data was deleted during the update. Perform the update again to obtain this data.";
        ok = false;
        importFailed = true;
    } else if (item.needData) {
        if (!item.dataFile) {
            m_lastError = "Internal Error. File pointer missing";
            ok = false;
        } else {
            ok = ImportServiceData(item, task) && !ShouldStop();
        }
        importFailed = !ok;
    } else if (item.newSeries) {
        m_lastError = "Internal Error. Data for data series not found.";
        ok = false;
        importFailed = true;
    }
    if (ok && item.addToGroup)
        ok = AddToServiceGroup(item, task) && !ShouldStop();
    if (ok && item.solutionFile)
        ok = ApplySolution(item, task) && !ShouldStop();
    if (ok && item.notesFile)
        ok = ApplyNotes(item, task);
    if (ok && item.remove)
        ok = RemoveFromService(item, task);
    if (importFailed && item.newSeries && item.seriesId != 0) {
        // A series still in use stays, with its own warning; nothing after depends on it.
        foundation::Guarded([&] { (void)m_portfolio->DeleteSeries(item.seriesId); });
        item.seriesId = 0;
    }
    if (!ok) {
        bool cancelled = false;
        if (m_lastError.empty()) {
            cancelled = ShouldStop();
            m_lastError = cancelled ? kCancelled : "Internal Error. ProcessServiceItem() - Unknown cause.";
        }
        if (!cancelled)
            ReportMessage(item.GetDisplayName() + ": " + m_lastError, item.seriesId, item.groupId, true);
        m_lastError.clear();
    }
    return ok;
}

bool CServiceManager::ImportServiceData(CServiceItem& item, foundation::TaskHandle task)
{
    if (!item.dataFile || !item.dataOk)
        return false;
    const std::string work = foundation::App().GetWorkDirectory();
    std::error_code error;
    fs::copy_file(DataFolderPath(item.dataFile->path), fs::path(work) / kDataFileName,
                  fs::copy_options::overwrite_existing, error);
    if (error) {
        m_lastError = "Internal Error. The data file could not be processed.";
        return false;
    }
    if (ShouldStop())
        return false;
    auto table = std::make_unique<CUDBImportDataTable>(m_portfolio, "Import Data:S");
    if (!table->AttachTextFile(work, kDataFileName) || table->GetStatus() != CUDBImportDataTable::kStatusReady) {
        m_lastError = "Internal Error. The data file could not be attached.";
        return false;
    }
    CImportDataTreeNode node(kNodeRequest);
    node.SetState(kStateChecked);
    node.SetText(item.GetKey());
    node.SetSymbol(item.GetKey());
    node.SetName(item.GetDisplayName());
    node.data().periodicity = foundation::kPeriodDaily;
    node.data().sourceId = kServiceDataSourceId;
    node.data().exchangeId = foundation::GuardedOr(0L, [&] { return m_portfolio->GetDefaultExchangeId(); });
    node.data().targetId = item.seriesId;
    node.AddImportDataNode("Date", 10, true);
    for (const char* column : {"Open", "High", "Low", "Close", "Volume"})
        node.AddImportDataNode(column, 30, true);
    CUDBImportDataTable* attached = table.get();
    node.SetImportTable(std::move(table));
    const bool complete = item.dataFile->kind == kServiceCompleteData;
    bool ok = attached->ImportTableIntoSeries(task, &node, m_serviceGroup, complete, false);
    const int status = attached->GetStatus();
    if (!ok && status == CUDBImportDataTable::kStatusNoNewData) {
        ok = true; // an update without new bars is done all the same
    } else if (!ok && status == CUDBImportDataTable::kStatusNoData) {
        m_lastError = "No data was available for import.";
    } else if (!ok) {
        m_lastError =
            "Internal Error. " + (attached->GetErrorText().empty() ? std::string("The data file could not be imported.")
                                                                   : attached->GetErrorText());
    }
    if (ok && item.seriesId == 0) {
        item.seriesId = node.data().targetId;
        if (item.seriesId == 0) {
            m_lastError = "Internal Error. Data ID not set on import.";
            ok = false;
        }
    }
    node.CloseImportTables(true);
    if (ok) {
        SetServiceDate(item.seriesId, 0, kDateData, item.dataFile->versionDate);
        if (complete && !item.addToGroup)
            ReportMessage(item.GetDisplayName() + " data series completely updated by the Solution Service.",
                          item.seriesId, item.groupId, false);
    }
    return ok;
}

bool CServiceManager::SetSeriesServiceFlag(long seriesId, bool member)
{
    bool found = false;
    foundation::Guarded([&] {
        CUDBDataSet row(m_portfolio);
        row.SetFilterId(CUDBDataSet::kDataId, seriesId);
        row.Open(kFirstRowEditable);
        if (row.IsEOF())
            return;
        found = true;
        row.Edit();
        if (member) {
            row.m_flags |= kServiceSeriesFlag;
        } else {
            row.m_flags &= ~kServiceSeriesFlag;
            if (row.m_dataSourceId == kServiceDataSourceId)
                row.m_dataSourceId = 0;
        }
        row.Update();
        row.Close();
    });
    return found;
}

bool CServiceManager::AddToServiceGroup(CServiceItem& item, foundation::TaskHandle task)
{
    if (item.seriesId == 0 || m_serviceGroup == 0)
        return false;
    auto& app = foundation::App();
    foundation::TaskScope sub(app.AddSeriesTask(task, kTaskUpdating, item.seriesId, 2, "~ Data Series"));
    CIDList groups;
    m_portfolio->GetSeriesGroupIds(item.seriesId, groups, false);
    const long previous = m_portfolio->GetServiceGroupId(2, false);
    const bool inPrevious = previous != 0 && std::find(groups.begin(), groups.end(), previous) != groups.end();
    bool ok = true;
    if (std::find(groups.begin(), groups.end(), m_serviceGroup) != groups.end()) {
        if (inPrevious)
            foundation::Guarded([&] { m_portfolio->RemoveSeriesFromGroup(item.seriesId, previous); });
        else
            app.AdvanceTaskProgress(sub, 1);
    } else {
        ok = foundation::GuardedOr(false, [&] {
            return m_portfolio->AddSeriesToGroup(item.seriesId, m_serviceGroup, inPrevious ? previous : 0, sub, true);
        });
    }
    m_membershipChanged = true;
    if (inPrevious)
        m_previousChanged = true;
    if (ok && !SetSeriesServiceFlag(item.seriesId, true)) {
        m_lastError = "Internal Error. Invalid Data ID.";
        ok = false;
    }
    app.AdvanceTaskProgress(sub, 1);
    if (ok && !m_quiet)
        ReportMessage(item.GetDisplayName() + " added to the Solution Service.", item.seriesId, item.groupId, false);
    if (!ok)
        sub.Fail();
    return ok;
}

bool CServiceManager::RemoveFromService(CServiceItem& item, foundation::TaskHandle task)
{
    if (item.seriesId == 0 || m_serviceGroup == 0)
        return false;
    auto& app = foundation::App();
    foundation::TaskScope sub(app.AddSeriesTask(task, kTaskUpdating, item.seriesId, 2, "~ Data Series"));
    const long previous = foundation::GuardedOr(0L, [&] { return m_portfolio->GetServiceGroupId(2, true); });
    bool ok = previous != 0;
    if (!ok)
        m_lastError = "Internal Error. Inactive group could not be created.";
    if (ok)
        ok = foundation::GuardedOr(
            false, [&] { return m_portfolio->AddSeriesToGroup(item.seriesId, previous, m_serviceGroup, sub, true); });
    m_membershipChanged = true;
    m_previousChanged = true;
    if (ok && !SetSeriesServiceFlag(item.seriesId, false)) {
        m_lastError = "Internal Error. Invalid Data ID";
        ok = false;
    }
    app.AdvanceTaskProgress(sub, 1);
    if (ok)
        ReportMessage(item.GetDisplayName() + " removed from the Solution Service.", item.seriesId, item.groupId,
                      false);
    if (!ok)
        sub.Fail();
    return ok;
}

bool CServiceManager::ApplySolution(CServiceItem& item, foundation::TaskHandle task)
{
    if (item.seriesId == 0 || !item.solutionFile)
        return false;
    auto& app = foundation::App();
    foundation::TaskScope sub(app.AddSeriesTask(task, kTaskApplying, item.seriesId, 3, "~ Solution"));
    bool applied = false;
    long quantisetId = 0;
    if (item.solutionOk) {
        files::SolutionFileImport import(*m_functions);
        VerifiedLibraries verified(m_verifiedLibraries);
        import.SetLibraryConfirmation(&verified);
        std::string message;
        quantisetId = import.ImportSolutionFile(DataFolderPath(item.solutionFile->path), message, sub, true, true,
                                                item.GetDisplayName());
        if (quantisetId == -1)
            m_lastError = "Error Importing Solution: " + message;
    }
    if (quantisetId > 0 && !ShouldStop()) {
        auto field = std::make_unique<CFieldEdit>();
        foundation::Guarded([&] {
            field->Load(m_portfolio, 0, item.seriesId, item.groupId, 0);
            field->m_definitionCategory = kCategoryQuantiset;
            field->ConvertToSolutionApplier(true);
            field->SetFunctionDefID(quantisetId, false);
        });
        CSolutionEdit* solution = field->GetSolutionEdit();
        if (!solution) {
            m_lastError = "Internal Error. The solution could not be created.";
        } else {
            foundation::Guarded([&] { solution->ResolveFields(*field, sub, false); });
            if (solution->m_resolved && !solution->m_fields.empty()) {
                applied =
                    foundation::GuardedOr(false, [&] { return field->Save(sub, kSolutionSaveFlags, m_portfolio); });
                if (!applied)
                    m_lastError = "Internal Error. The solution could not be applied.";
            } else if (!solution->GetErrorMessage().empty()) {
                m_lastError = "This solution returned the following error:\n" + solution->GetErrorMessage() +
                              "\nPress the Help button for assistance with this problem.";
            } else {
                m_lastError = "Internal Error. The solution could not be validated.";
            }
        }
    }
    if (applied) {
        SetServiceDate(item.seriesId, 0, kDateSolution, item.solutionFile->versionDate);
        if (!item.addToGroup)
            ReportMessage(item.GetDisplayName() + " Service Signal updated by the Solution Service.", item.seriesId,
                          item.groupId, false);
    }
    if (!applied)
        sub.Fail();
    return applied;
}

bool CServiceManager::StoreNote(long seriesId, long groupId, const DateTime& date, const std::string& text)
{
    return foundation::GuardedOr(false, [&] {
        const long owner = seriesId != 0 ? seriesId : 0;
        const long ownerGroup = seriesId != 0 ? 0 : groupId;
        {
            CUDBNotesSet note(m_portfolio);
            note.SetFilterThreeTerms(CUDBNotesSet::kDateTime, foundation::DbValue(date), CUDBNotesSet::kDataId,
                                     foundation::DbValue(owner), CUDBNotesSet::kGroupId,
                                     foundation::DbValue(ownerGroup));
            note.Open(kFirstRowEditable);
            if (!note.IsEOF()) {
                if ((note.m_flags & CUDBNotesSet::kFlagKeepOnDelete) != 0) {
                    if ((note.m_flags & CUDBNotesSet::kFlagDeleted) == 0 && note.m_text != text) {
                        note.Edit();
                        note.m_text = text;
                        note.Update();
                    }
                    note.Close();
                    return true;
                }
                // The user's own note at that time makes way, one second earlier.
                note.Edit();
                note.m_dateTime = date - 1.0 / 86400.0;
                note.Update();
            }
            note.Close();
        }
        CUDBNotesSet note(m_portfolio);
        note.SetFilterId(CUDBNotesSet::kDataId, -1);
        note.Open(kFirstRowEditable);
        note.AddNew();
        note.m_dataId = static_cast<std::int32_t>(owner);
        note.m_groupId = static_cast<std::int32_t>(ownerGroup);
        note.m_dateTime = date;
        note.m_text = text;
        note.m_flags = CUDBNotesSet::kFlagKeepOnDelete;
        note.Update();
        note.Close();
        return true;
    });
}

bool CServiceManager::ApplyNotes(CServiceItem& item, foundation::TaskHandle task)
{
    if ((item.seriesId == 0 && item.groupId == 0) || !item.notesFile || !item.notesOk)
        return false;
    auto& app = foundation::App();
    std::optional<foundation::TaskScope> sub(
        std::in_place, item.seriesId != 0 ? app.AddSeriesTask(task, kTaskImporting, item.seriesId, 1, "~ Notes")
                                          : app.AddGroupTask(task, kTaskImporting, item.groupId, 1, "~ Notes"));
    bool ok = true;
    int notes = 0;
    std::ifstream in(DataFolderPath(item.notesFile->path), std::ios::binary);
    if (!in) {
        m_lastError = "Internal Error. Could not process notes files";
        ok = false;
    }
    if (ok)
        ok = files::ReadServiceNotes(
            in,
            [&](const DateTime& date, const std::string& text) {
                StoreNote(item.seriesId, item.groupId, date, text);
                ++notes;
            },
            m_lastError);
    app.AdvanceTaskProgress(*sub, 1);
    if (!ok)
        sub->Fail();
    sub.reset();
    if (ok) {
        SetServiceDate(item.seriesId, item.groupId, kDateNotes, item.notesFile->versionDate);
        if (notes > 0 && !item.addToGroup && !m_quiet)
            ReportMessage(item.GetDisplayName() + " notes updated with new information from the Solution Service.",
                          item.seriesId, item.groupId, false, 0, 0x10000);
    }
    return ok;
}

void CServiceManager::SetServiceDate(long seriesId, long groupId, short type, const DateTime& date)
{
    if ((seriesId == 0 && groupId == 0) || (date.IsValid() && date.Value() == 0.0) || type == 0 || !m_portfolio)
        return;
    foundation::Guarded([&] {
        const long owner = seriesId != 0 ? seriesId : 0;
        const long ownerGroup = seriesId != 0 ? 0 : groupId;
        CUDBServiceDatesSet set(m_portfolio);
        set.SetFilterThreeTerms(CUDBServiceDatesSet::kDataId, foundation::DbValue(owner), CUDBServiceDatesSet::kGroupId,
                                foundation::DbValue(ownerGroup), CUDBServiceDatesSet::kType,
                                foundation::DbValue(static_cast<int>(type)));
        set.Open(kFirstRowEditable);
        if (set.IsEOF()) {
            set.AddNew();
            set.m_dataId = static_cast<std::int32_t>(owner);
            set.m_groupId = static_cast<std::int32_t>(ownerGroup);
            set.m_type = type;
        } else {
            set.Edit();
        }
        set.m_dateTime = date;
        set.Update();
        set.Close();
    });
}
