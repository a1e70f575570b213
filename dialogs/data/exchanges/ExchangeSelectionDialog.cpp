#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"
#include "foundation/Guarded.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Define Exchanges";
constexpr const char* kOwnerTag = "ESD";

long ItemId(const QListWidgetItem* item)
{
    return item ? static_cast<long>(item->data(Qt::UserRole).toLongLong()) : 0;
}

} // namespace

CExchangeSelectionDialog::CExchangeSelectionDialog(DataDialogHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kOwnerTag)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("This panel allows you to define new exchanges for use in Orvanta.\n\n"
                             "Defining exchanges is useful for specifying the days and times that sets of stocks and "
                             "other financial instruments are expected to have data. These settings are primarily "
                             "used for the time information associated with intraday data.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new QLabel("Select an exchange to modify or create a new one.", this));
    auto* row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    row->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton("Add New...", this);
    m_edit = new QPushButton("Edit...", this);
    m_delete = new QPushButton("Delete", this);
    side->addWidget(m_add);
    side->addWidget(m_edit);
    side->addWidget(m_delete);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton("Done", QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    connect(m_add, &QPushButton::clicked, this, &CExchangeSelectionDialog::OnAddNew);
    connect(m_edit, &QPushButton::clicked, this, &CExchangeSelectionDialog::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CExchangeSelectionDialog::OnDelete);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CExchangeSelectionDialog::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateButtons();
        if (m_single)
            OnEdit();
    });
    RefreshList(0);
}

CExchangeSelectionDialog::~CExchangeSelectionDialog() = default;

void CExchangeSelectionDialog::RefreshList(long selectId)
{
    int current = m_list->currentRow();
    if (selectId == 0 && current >= 0)
        selectId = ItemId(m_list->currentItem());
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    if (CUDBDatabase* database = m_database.get()) {
        foundation::GuardedAll([&] {
            for (const database::ExchangeRow& exchange : database->ReadExchangeRows(false)) {
                auto* item = new QListWidgetItem(QString::fromStdString(exchange.name));
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(exchange.exchangeId));
                m_list->addItem(item);
            }
        });
    }
    m_list->setUpdatesEnabled(true);
    if (selectId != 0)
        for (int i = 0; i < m_list->count(); ++i)
            if (ItemId(m_list->item(i)) == selectId)
                current = i;
    if (current >= m_list->count())
        current = m_list->count() - 1;
    if (current >= 0) {
        m_list->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
        m_list->scrollToItem(m_list->item(current));
    }
    UpdateButtons();
}

void CExchangeSelectionDialog::UpdateButtons()
{
    const auto selected = m_list->selectedItems().size();
    m_edit->setEnabled(selected == 1);
    m_delete->setEnabled(selected > 0);
    m_single = selected == 1;
}

bool CExchangeSelectionDialog::RunProperties(long& id, QWidget* parent)
{
    if (m_runProperties)
        return m_runProperties(id, parent);
    CExchangePropertiesDialog dialog(m_host, id, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    id = dialog.ExchangeId();
    return true;
}

void CExchangeSelectionDialog::OnAddNew()
{
    long id = 0;
    if (RunProperties(id, nullptr))
        RefreshList(id);
}

void CExchangeSelectionDialog::OnEdit()
{
    long id = m_list->currentRow() >= 0 ? ItemId(m_list->currentItem()) : 0;
    if (id <= 0)
        return;
    if (RunProperties(id, this))
        RefreshList(0);
}

void CExchangeSelectionDialog::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    CUDBDatabase* database = m_database.get();
    if (selected.isEmpty() || !database)
        return;
    // In list order, as the user sees them.
    std::vector<std::pair<long, std::string>> exchanges;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            exchanges.emplace_back(ItemId(m_list->item(i)), m_list->item(i)->text().toStdString());
    std::string subject;
    bool isProtected = false;
    CIDList referencing;
    long defaultId = 0;
    foundation::GuardedAll([&] { defaultId = database->GetDefaultExchangeId(); });
    for (const auto& [id, name] : exchanges) {
        subject = "\"" + name + "\" exchange";
        if (id == defaultId)
            isProtected = true;
        foundation::GuardedAll([&] {
            for (long series : database->ReadExchangeSeriesIds(id))
                referencing.push_back(series);
        });
    }
    if (exchanges.size() > 1)
        subject = "selected exchanges ";
    DialogServices& boxes = m_host.Dialogs();
    if (!referencing.empty()) {
        std::string list;
        foundation::GuardedAll([&] { list = database->DescribeSeriesList(referencing, false); });
        boxes.Warn(this, "Exchanges In Use",
                   "The " + subject +
                       " cannot be deleted.\n\nIt is currently referenced by the following data series:" + list);
        return;
    }
    if (isProtected) {
        boxes.Warn(this, "Protected Exchange", "The major U.S. exchange cannot be deleted.");
        return;
    }
    if (!boxes.AskYesNo(this, "Delete Exchange", "Are you sure that you want to delete the " + subject + "?"))
        return;
    bool handled = false;
    for (const auto& entry : exchanges) {
        const long id = entry.first;
        if (id == 0)
            continue;
        handled = true;
        // A failed deletion has been reported and given its writes back: the rest stay too.
        if (!database->DeleteExchange(id))
            break;
    }
    if (handled)
        RefreshList(0);
}

} // namespace dialogs
