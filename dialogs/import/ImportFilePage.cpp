/*
 * Lets the user gather the files to import, either by hand or from the files last used by the
 * target group's series, and choose the import options. The list widget and the import request
 * hold the same files side by side: AddFile and OnRemoveSelected change both, matching entries by
 * path. UpdateControls must run after the list changes, since it decides which buttons and options
 * are available. On Next, the options go to the request and the sheet's state first, and then the
 * sheet prepares the files.
 */
#include "dialogs/import/ImportFilePage.h"

#include "database/common/IDList.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "import/request/ImportRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Files";
// The last file type of a series updated from end-of-day files (many tickers per file).
constexpr const char* kFileFilter = "All Data Files (*.asc *.csv *.tab *.txt *.stk *.csf *.mfd *.prn master MASTER);;"
                                    "Text Files (*.asc *.csv *.tab *.txt);;"
                                    "End-of-Day Files (*.stk *.csf *.mfd *.prn);;"
                                    "MetaStock Files (Master) (master MASTER);;"
                                    "All Files (*)";

// A file whose time cannot be read gets date 0, so the search for newer end-of-day files passes
// over it.
foundation::DateTime FileTime(const std::filesystem::path& path)
{
    // Seconds since the epoch as the date value: days since 30 Dec 1899.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error)
        return foundation::DateTime(0.0);
    // The file clock may count from another epoch than the system clock, so the file's distance
    // from now is measured on its own clock and applied to the system time: a file written 60
    // seconds ago becomes system time minus 60 seconds.
    const auto system =
        std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                               written - std::filesystem::file_time_type::clock::now());
    const double seconds = std::chrono::duration<double>(system.time_since_epoch()).count();
    // Seconds become a fraction of a day: 43,200 seconds after the epoch add 0.5 to the epoch's
    // day number.
    return foundation::DateTime(foundation::kUnixEpochDays + seconds / foundation::kSecondsPerDay);
}

} // namespace

CImportFilePage::CImportFilePage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The widget keeps its rows sorted, so a row number says nothing about the order of adding;
    // files are identified by their text.
    m_list->setSortingEnabled(true);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_selectNew = new QPushButton("Select New Files...", this);
    m_previous = new QPushButton("Select Previous Files for Target Group", this);
    m_remove = new QPushButton("Remove Selected Files", this);
    buttons->addWidget(m_selectNew);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_remove);
    layout->addLayout(buttons);
    m_viewOptions = new QCheckBox("View text file import options for each file being imported.", this);
    m_selectItems = new QCheckBox("Select individual ticker symbols or fields from the files.", this);
    m_overwrite = new QCheckBox("Overwrite duplicate dates with data from the files.", this);
    layout->addWidget(m_viewOptions);
    layout->addWidget(m_selectItems);
    layout->addWidget(m_overwrite);
    auto* exchangeRow = new QHBoxLayout;
    exchangeRow->addWidget(new QLabel("Default Exchange for New Symbols:", this));
    m_exchanges = new QComboBox(this);
    exchangeRow->addWidget(m_exchanges, 1);
    m_modifyExchanges = new QPushButton("Modify Exchanges...", this);
    // Stays off until OnSetActive finds that the data dialogs are available.
    m_modifyExchanges->setEnabled(false);
    exchangeRow->addWidget(m_modifyExchanges);
    layout->addLayout(exchangeRow);

    connect(m_selectNew, &QPushButton::clicked, this, &CImportFilePage::OnSelectNewFiles);
    connect(m_previous, &QPushButton::clicked, this, &CImportFilePage::OnSelectPreviousFiles);
    connect(m_remove, &QPushButton::clicked, this, &CImportFilePage::OnRemoveSelected);
    connect(m_modifyExchanges, &QPushButton::clicked, this, &CImportFilePage::OnModifyExchanges);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });
    // The activated signal comes only from the user's own choice, so refilling the list in code
    // does not overwrite the stored id.
    connect(m_exchanges, &QComboBox::activated, this,
            [this](int index) { m_defaultExchangeId = static_cast<long>(m_exchanges->itemData(index).toLongLong()); });
}

bool CImportFilePage::OnSetActive()
{
    CUDBDatabase* database = GetDatabase();
    // The saved exchange is read only while the page has not yet been activated, so a choice made
    // here survives going on and coming back.
    if (!IsActivated() && database) {
        // Without a saved setting, the database's default exchange is used. Text that is not a
        // whole number gives 0, which OnWizardNext later replaces with the default.
        m_defaultExchangeId =
            foundation::WholeNumberOr(database->GetSetting(UDBSettingsKeys::kLastImportExchange,
                                                           std::to_string(database->GetDefaultExchangeId())),
                                      0);
        FillExchanges();
    }
    // Runs on each activation, so also when the user returns from a later page.
    if (CImportRequest* request = Request())
        request->CloseMetaStockDirectories();
    m_modifyExchanges->setEnabled(Services().DataDialogs() != nullptr);
    UpdateControls();
    return CImportPage::OnSetActive();
}

void CImportFilePage::OnModifyExchanges()
{
    if (RunExchangeList())
        FillExchanges();
}

void CImportFilePage::FillExchanges()
{
    FillExchangeChoice(m_exchanges, m_defaultExchangeId);
}

void CImportFilePage::UpdateControls()
{
    // One MetaStock index file is enough to set the mark for the whole list. The file name is
    // compared without case and must match fully: "/data/MASTER" counts, "/data/master.txt" does
    // not.
    bool metaStock = false;
    for (int i = 0; i < m_list->count(); ++i)
        metaStock = metaStock ||
                    foundation::Lower(
                        std::filesystem::path(m_list->item(i)->text().toStdString()).filename().string()) == "master";
    // Such a file forces the selection of single items, and the box is locked. Once the last one
    // is removed, the box can be changed again but stays checked until the user clears it.
    if (metaStock)
        m_selectItems->setChecked(true);
    m_selectItems->setEnabled(!metaStock);
    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    m_previous->setEnabled(database && request && database->GroupHasSeries(request->GetGroupId()));
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
    // Next is offered only while at least one file is listed.
    if (ImportSheet())
        ImportSheet()->SetWizardButtons(m_list->count() == 0 ? PropertySheet::WizardBack
                                                             : PropertySheet::WizardBack | PropertySheet::WizardNext);
}

// The list shows a path once, compared without case, but the request receives every call with its
// date and series, even for a path already listed. The result tells only whether a new row
// appeared, not whether the request took the file.
bool CImportFilePage::AddFile(const std::string& path, foundation::DateTime date, long seriesId)
{
    const std::string lowered = foundation::Lower(path);
    bool listed = false;
    for (int i = 0; i < m_list->count() && !listed; ++i)
        listed = foundation::Lower(m_list->item(i)->text().toStdString()) == lowered;
    if (!listed)
        m_list->addItem(QString::fromStdString(path));
    if (CImportRequest* request = Request())
        request->AddFileToList(path, date, seriesId);
    return !listed;
}

void CImportFilePage::OnSelectNewFiles()
{
    const std::string folder = Services().GetSetting(UserSettingKeys::kDataDirectory,
                                                     UserSettingKeys::FolderDefault(UserSettingKeys::kDataDirectory));
    const std::vector<std::string> paths =
        Dialogs().ChooseOpenFiles(this, "Select Files with Data to Import", folder, kFileFilter);
    if (paths.empty())
        return;
    // Files picked by hand carry no earlier date and no series, hence the zeros.
    for (const std::string& path : paths)
        AddFile(path, foundation::DateTime(0.0), 0);
    // The folder of the first file becomes the starting folder for the next choice.
    // "/data/in/a.csv" gives "/data/in/"; a file in the root gives "/", which already ends in a
    // slash and is left alone.
    std::string parent = std::filesystem::path(paths.front()).parent_path().string();
    if (!parent.empty() && parent.back() != '/')
        parent += '/';
    Services().SetSetting(UserSettingKeys::kDataDirectory, parent);
    UpdateControls();
}

// Goes through the series of the target group and adds the file each was last updated from, or,
// for end-of-day updates, the newer files beside it. Series that yield nothing are collected by
// reason, and the messages at the end are chosen from these lists.
void CImportFilePage::OnSelectPreviousFiles()
{
    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    if (!database || !request)
        return;
    CIDList ids;
    database->GetGroupSeriesIds(request->GetGroupId(), ids, true);
    if (ids.empty())
        return;
    // A series goes into at most one of these lists, and into neither if its files were found,
    // even when they were listed already. The size comparisons below rely on this.
    CIDList noPrevious;
    CIDList noNewEndOfDay;
    bool inserted = false;
    bool endOfDayAdded = false;
    for (const long id : ids) {
        std::string path;
        foundation::DateTime time(0.0);
        short type = 0;
        foundation::Guarded([&] {
            // A series without a row leaves the path empty and is then counted as having no
            // previous file.
            if (const auto row = database->ReadSeriesRow(id)) {
                path = row->lastFilePath;
                time = row->lastFileTime;
                type = row->lastFileType;
            }
        });
        // Brings stored paths to forward slashes, so "C:\data\a.csv" and "C:/data/a.csv" match as
        // one entry in AddFile.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::error_code error;
        // An ordinary file that no longer exists counts as no previous file. An end-of-day path is
        // not tested, since only its folder and extension are needed and the file itself may be
        // gone.
        if (!path.empty() && type != database::SeriesRow::kLastFileEndOfDay && !std::filesystem::exists(path, error))
            path.clear();
        if (path.empty()) {
            AddUniqueId(noPrevious, id);
            continue;
        }
        if (type != database::SeriesRow::kLastFileEndOfDay) {
            // AddFile stands first so that it runs for every series; with inserted on the left,
            // the first success would skip all later calls.
            inserted = AddFile(path, time, id) || inserted;
            continue;
        }
        // End-of-day files: every newer file of the same extension in that folder.
        const std::filesystem::path source(path);
        bool anyNewer = false;
        // With the error argument, a folder that cannot be opened gives an empty walk instead of
        // an exception, and the series is reported as having no new files.
        for (const auto& entry : std::filesystem::directory_iterator(source.parent_path(), error)) {
            if (!entry.is_regular_file() ||
                foundation::Lower(entry.path().extension().string()) != foundation::Lower(source.extension().string()))
                continue;
            // Only strictly newer files count: with a stored time of 45000.5, a file at 45000.5 is
            // skipped and one at 45000.6 is taken. The flags are set even if AddFile finds the
            // path already listed, so the series is not reported as lacking new files.
            if (FileTime(entry.path()) > time) {
                anyNewer = true;
                endOfDayAdded = true;
                // The request gets the series' last update time here, not the time of the file
                // being added.
                inserted = AddFile(entry.path().string(), time, id) || inserted;
            }
        }
        if (!anyNewer)
            AddUniqueId(noNewEndOfDay, id);
    }
    if (inserted)
        UpdateControls();
    const auto tell = [&](const char* title, const std::string& text) {
        Dialogs().Ask(this, title, text, DialogServices::Icon::Information, DialogServices::Buttons::Ok);
    };
    // If one reason covers the whole group, a single message is enough and the method ends. Mixed
    // reasons fall through: with three series, one without a previous file and two without newer
    // ones, both exclusion messages below appear.
    if (!inserted && noPrevious.size() == ids.size()) {
        tell("No Files Added", "The data series in the target group do not\nhave previous files associated with them.");
        return;
    }
    if (!inserted && noNewEndOfDay.size() == ids.size()) {
        tell("No Files Added",
             "No new end-of-day files were available to\nupdate the data series in the target group.");
        return;
    }
    if (!noPrevious.empty())
        tell("Data Series Excluded",
             "The following data series did not have previous files:" + database->DescribeSeriesList(noPrevious, true));
    if (!noNewEndOfDay.empty())
        tell("Data Series Excluded", "No new end-of-day files were available for the following data series:" +
                                         database->DescribeSeriesList(noNewEndOfDay, true));
    // Here every series had a usable file, so if no row was added, all of them were in the list
    // before.
    if (noPrevious.empty() && noNewEndOfDay.empty()) {
        if (!inserted)
            tell("No New Files Added", "All of the previous files associated with the data\n"
                                       "series in the target group have already been added.");
        else if (endOfDayAdded)
            tell("End-of-Day Files Added",
                 "Data series in the target group were most recently updated with end-of-day files.\n"
                 "More recent end-of-day files have been added to update these data series.");
    }
}

void CImportFilePage::OnRemoveSelected()
{
    CImportRequest* request = Request();
    // Runs from the last row to the first, because taking a row out moves the later ones up; a
    // forward loop would skip the row after each removed one.
    for (int i = m_list->count() - 1; i >= 0; --i) {
        if (!m_list->item(i)->isSelected())
            continue;
        // The request finds its entry by the row's text, so it must be told before the row is
        // deleted.
        if (request)
            request->RemoveFileEntry(m_list->item(i)->text().toStdString());
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_list->takeItem(i);
    }
    UpdateControls();
}

// Passes the choices on and stays on the page if there is no request, if the files cannot be
// prepared or if the setting cannot be saved.
PropertyPage::WizardMove CImportFilePage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    if (!request)
        return WizardMove::Stay();
    // An id of 0 means that no exchange was settled on, so the database's default is taken before
    // the id is passed on and saved.
    if (m_defaultExchangeId == 0 && database)
        m_defaultExchangeId = database->GetDefaultExchangeId();
    request->SetOverwrite(m_overwrite->isChecked());
    ImportSheet()->State().selectItems = m_selectItems->isChecked();
    ImportSheet()->State().viewTextOptions = m_viewOptions->isChecked();
    request->SetExchangeId(m_defaultExchangeId);
    // The wait cursor covers only the preparation and is restored before a message can open, so
    // the user does not meet a busy cursor there.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool prepared = ImportSheet()->PrepareFileNodes();
    QApplication::restoreOverrideCursor();
    if (!prepared) {
        std::string text = "One or more of the selected files could not be processed.";
        const std::string error = ImportSheet()->GetRequestError();
        if (!error.empty())
            text += "\n\n" + error;
        Dialogs().Ask(this, "Files Could Not Be Processed", text, DialogServices::Icon::Error,
                      DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    // The exchange is remembered only after the files were prepared, so a failed attempt leaves
    // the saved choice as it was.
    if (!RememberSettings({{UDBSettingsKeys::kLastImportExchange, std::to_string(m_defaultExchangeId)}}))
        return WizardMove::Stay();
    return WizardMove::Default();
}

} // namespace dialogs
