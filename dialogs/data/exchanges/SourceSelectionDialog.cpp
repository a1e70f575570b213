#include "dialogs/data/exchanges/SourceSelectionDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/common/DataSourceTypes.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/exchanges/SourceSettingsDialog.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Configure Data Sources";
constexpr const char* kOwnerTag = "SSelD";
constexpr const char* kActionFailed = "Action Failed";

long ItemId(const QTreeWidgetItem* item)
{
    return item ? static_cast<long>(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Ready for use: the account it needs is in the program's keyring and the server it needs is set.
bool IsConfigured(DataDialogHost& host, const database::DataSourceRow& source)
{
    return database::IsConfigured(source, [&host](long sourceId) {
        std::string user;
        std::string password;
        return host.GetDataSourceAccount(sourceId, user, password);
    });
}

} // namespace

CSourceSelectionDialog::CSourceSelectionDialog(DataDialogHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kOwnerTag)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("This panel allows you to view and modify the data sources used to import data into "
                             "Orvanta.\n\nData sources are services that provide data for use in programs such as "
                             "Orvanta. Settings associated with these services include user account settings such as "
                             "username and password.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* group = new QGroupBox("Available Data Sources", this);
    auto* groupLayout = new QHBoxLayout(group);
    m_list = new QTreeWidget(group);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    groupLayout->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_modify = new QPushButton("Modify Data Source Settings...", group);
    m_signUp = new QPushButton("Sign Up For Service...", group);
    m_website = new QPushButton("View Website...", group);
    side->addWidget(m_modify);
    side->addWidget(m_signUp);
    side->addWidget(m_website);
    side->addStretch();
    groupLayout->addLayout(side);
    layout->addWidget(group);
    layout->addWidget(new QLabel("Additional Information For Selected Source", this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    layout->addWidget(m_notes);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Done", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    connect(m_modify, &QPushButton::clicked, this, &CSourceSelectionDialog::OnModifySettings);
    connect(m_signUp, &QPushButton::clicked, this, &CSourceSelectionDialog::OnSignUp);
    connect(m_website, &QPushButton::clicked, this, &CSourceSelectionDialog::OnViewWebsite);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CSourceSelectionDialog::UpdateControls);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        UpdateControls();
        if (m_selectedId != 0)
            OnModifySettings();
    });
    RefreshList();
}

CSourceSelectionDialog::~CSourceSelectionDialog() = default;

void CSourceSelectionDialog::RefreshList()
{
    long selectId = m_list->currentItem() ? ItemId(m_list->currentItem()) : 0;
    int current = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        if (CUDBDatabase* database = m_database.get()) {
            foundation::GuardedAll([&] {
                for (const database::DataSourceRow& row : database->ReadDataSourceRows()) {
                    if (!database::IsUsableFor(row, 0, true))
                        continue;
                    const char* state = !m_host.IsDataSourceInstalled(row.dataSourceId) ? "Not Installed"
                                        : IsConfigured(m_host, row)                     ? "Configured"
                                                                                        : "No Account";
                    auto* item = new QTreeWidgetItem({QString::fromStdString(row.name), state});
                    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(row.dataSourceId));
                    m_list->addTopLevelItem(item);
                }
            });
        }
        const int count = m_list->topLevelItemCount();
        if (count > 0) {
            if (selectId != 0)
                for (int i = 0; i < count; ++i)
                    if (ItemId(m_list->topLevelItem(i)) == selectId)
                        current = i;
            current = std::clamp(current, 0, count - 1);
            m_list->setCurrentItem(m_list->topLevelItem(current));
            m_list->scrollToItem(m_list->topLevelItem(current));
        }
    }
    UpdateControls();
}

void CSourceSelectionDialog::ReadSelection()
{
    const long previousId = m_selectedId;
    const bool wasConfigured = m_configured;
    m_selectedId = 0;
    m_infoLink.clear();
    m_signupLink.clear();
    m_notesText.clear();
    m_configured = false;
    m_needsLogin = false;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        m_selectedId = ItemId(selected.front());
        m_list->scrollToItem(selected.front());
    }
    if (m_selectedId != 0) {
        if (CUDBDatabase* database = m_database.get()) {
            foundation::GuardedAll([&] {
                if (const auto row = database->ReadDataSourceRow(m_selectedId)) {
                    m_infoLink = row->linkForInfo;
                    m_signupLink = row->linkForSignup;
                    m_notesText = row->notes;
                    m_configured = IsConfigured(m_host, *row);
                    m_needsLogin = (row->flags & database::DataSourceRow::kFlagNeedsLogin) != 0;
                }
            });
        }
    }
    if (m_selectedId == previousId && m_selectedId != kSourceSolutionService && m_configured &&
        !wasConfigured)
        m_host.Dialogs().Tell(this, "Data Source Added",
                              "It appears you have configured a new data source.\n\n"
                              "You can now import data into your portfolio directly from this data source using\n"
                              "the Import Data Wizard.\n\n"
                              "To update your current data using this new data source, you will need to change\n"
                              "the \"Data Source\" setting for that data. You can update this setting by selecting\n"
                              "\"Data Properties...\" for the data or \"Group Properties...\" for an entire group.\n\n"
                              "Note: Data sources often use different symbols for indices and non-U.S. data.\n"
                              "You may need to change the symbols for this type of data when changing data sources.");
}

void CSourceSelectionDialog::UpdateControls()
{
    ReadSelection();
    m_notes->setPlainText(QString::fromStdString(m_notesText));
    // The online service is set up through its own account dialogs, when the program has them.
    const bool closed = m_selectedId == kSourceSolutionService && !m_host.CanConfigureSolutionService();
    m_modify->setEnabled(m_selectedId != 0 && !closed);
    m_website->setEnabled(!m_infoLink.empty());
    m_signUp->setEnabled(!m_signupLink.empty() && !closed);
    m_signUp->setText(m_configured && m_needsLogin ? "Update/Delete Account..." : "Sign Up For Service...");
}

void CSourceSelectionDialog::OnModifySettings()
{
    UpdateControls();
    if (m_selectedId <= 0)
        return;
    if (m_selectedId == kSourceSolutionService) {
        if (!m_host.CanConfigureSolutionService())
            return;
        m_host.ConfigureSolutionService(this);
    } else if (m_runSettings) {
        m_runSettings(m_selectedId, this);
    } else {
        CSourceSettingsDialog dialog(m_host, m_selectedId, this);
        dialog.exec();
    }
    RefreshList();
}

void CSourceSelectionDialog::OnSignUp()
{
    if (m_selectedId == kSourceSolutionService) {
        OnModifySettings();
        return;
    }
    std::string text = "Orvanta will now open an Internet browser\n";
    text += m_configured && m_needsLogin ? "for you to modify your account information.\n\n"
                                         : "for you to sign up for the selected data source.\n\n";
    text += "After you are finished, please enter any updated\naccount information in the provided dialog.";
    if (m_host.Dialogs().Ask(this, "Data Source Account", text, DialogServices::Icon::Information,
                             DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
        return;
    OpenLink(m_signupLink);
    OnModifySettings();
}

void CSourceSelectionDialog::OnViewWebsite()
{
    OpenLink(m_infoLink);
}

void CSourceSelectionDialog::OpenLink(const std::string& link)
{
    if (link.empty())
        return;
    DialogServices& boxes = m_host.Dialogs();
    const bool web = link.find("http:") != std::string::npos || link.find("https:") != std::string::npos ||
                     link.find(".com") != std::string::npos || link.find(".net") != std::string::npos;
    std::error_code error;
    const bool isFile = std::filesystem::is_regular_file(link, error);
    if (web && !isFile) {
        // A bare host name gets its scheme; any other scheme is refused by the browser helper.
        const std::string address =
            link.find("://") == std::string::npos && !StartsWith(link, "http:") ? "https://" + link : link;
        if (!m_host.OpenWebPage(address))
            boxes.Ask(this, kActionFailed,
                      "The web site associated with this action could not be reached.\n\nLink: " + link,
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return;
    }
    if (!isFile) {
        boxes.Ask(this, kActionFailed, "The file associated with this action could not be found.\n\nFile: " + link,
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return;
    }
    const std::string path = std::filesystem::absolute(link, error).lexically_normal().string();
    // Only programs are started, and only after the user saw exactly which one.
    if (::access(path.c_str(), X_OK) != 0) {
        boxes.Ask(this, kActionFailed, "The file associated with this action could not be opened.\n\nFile: " + link,
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return;
    }
    if (!boxes.AskYesNo(this, "Start Program?",
                        "Orvanta will start the following program:\n\n" + path + "\n\nDo you want to start it?"))
        return;
    if (!m_host.StartProgram(path, foundation::App().GetInstallDirectory()))
        boxes.Ask(this, kActionFailed, "The file associated with this action could not be opened.\n\nFile: " + link,
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
}

} // namespace dialogs
