/*
 * Last wizard step of a split adjustment: the user sorts the fields of the series into price,
 * volume and other, and Finish adjusts the first two groups. The id vectors in m_ids are the real
 * state; the list widgets are rebuilt from them on activation and after each move. The split's
 * date and share counts come from the sheet. Finish first rules out a vanished series, an empty
 * choice and a date range without bars, then writes, and returns true only when the adjustment
 * succeeded.
 */
#include "dialogs/data/series/SplitAdjustFieldsPage.h"

#include "database/portfolio/SplitAdjustment.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/WriteRefusal.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace dialogs {

namespace {

// These index both m_lists and m_ids, and the loops over the lists run from 0 to 2, so the values
// must stay contiguous from 0.
constexpr int kPrice = 0;
constexpr int kVolume = 1;
constexpr int kOther = 2;

} // namespace

CSplitAdjustFieldsPage::CSplitAdjustFieldsPage(CSplitAdjustSheet& sheet)
    : PropertyPage(QString::fromStdString(sheet.BaseTitle() + ": Adjustment Fields")), m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Select and verify the fields to be adjusted for this split.", this);
    auto* grid = new QGridLayout(group);
    // Taken by reference to the pointer, so that the new widgets land in m_lists itself.
    for (QListWidget*& list : m_lists) {
        list = new QListWidget(group);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    m_removePrice = new QPushButton("Remove from Adjustment", group);
    m_removeVolume = new QPushButton("Remove from Adjustment", group);
    m_asPrice = new QPushButton("Adjust as Price Data", group);
    m_asVolume = new QPushButton("Adjust as Volume Data", group);
    grid->addWidget(new QLabel("Data fields to adjust as price data:", group), 0, 0);
    grid->addWidget(m_lists[kPrice], 1, 0);
    grid->addWidget(m_removePrice, 2, 0);
    grid->addWidget(new QLabel("Data fields to adjust as volume data:", group), 0, 1);
    grid->addWidget(m_lists[kVolume], 1, 1);
    grid->addWidget(m_removeVolume, 2, 1);
    grid->addWidget(new QLabel("Other data fields in this data series:", group), 3, 0, 1, 2);
    grid->addWidget(m_lists[kOther], 4, 0, 1, 2);
    grid->addWidget(m_asPrice, 5, 0);
    grid->addWidget(m_asVolume, 5, 1);
    layout->addWidget(group);
    // No button leads straight from price to volume: a field goes there by way of the other list.
    connect(m_removePrice, &QPushButton::clicked, this, [this] { Move(kPrice, kOther); });
    connect(m_removeVolume, &QPushButton::clicked, this, [this] { Move(kVolume, kOther); });
    connect(m_asPrice, &QPushButton::clicked, this, [this] { Move(kOther, kPrice); });
    connect(m_asVolume, &QPushButton::clicked, this, [this] { Move(kOther, kVolume); });
    for (QListWidget* list : m_lists)
        connect(list, &QListWidget::itemSelectionChanged, this, &CSplitAdjustFieldsPage::UpdateButtons);
}

bool CSplitAdjustFieldsPage::OnSetActive()
{
    if (Sheet())
        Sheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    // The proposed grouping is read only once, so moves the user has made survive going Back and
    // returning to this page.
    if (!m_initialised) {
        if (CUDBDatabase* database = m_sheet.Database()) {
            const database::SplitFields fields = database::ReadSplitFields(*database, m_sheet.DataId());
            m_ids[kPrice] = fields.price;
            m_ids[kVolume] = fields.volume;
            m_ids[kOther] = fields.other;
        }
        m_initialised = true;
    }
    for (int which = 0; which < 3; ++which)
        Fill(which);
    UpdateButtons();
    return true;
}

// Rebuilds one list from its ids. It leaves the buttons alone, so callers run UpdateButtons once
// the lists are filled.
void CSplitAdjustFieldsPage::Fill(int which)
{
    QListWidget* list = m_lists[which];
    // The row number is remembered, not the field. currentRow is -1 when there is none, which
    // becomes the first row.
    const int mark = std::max(0, list->currentRow());
    // Keeps clear and setCurrentRow from firing UpdateButtons while the list is half built.
    const QSignalBlocker block(list);
    list->clear();
    CUDBDatabase* database = m_sheet.Database();
    for (long id : m_ids[which]) {
        std::string name;
        if (database)
            foundation::GuardedAll([&] { name = database->GetQualifiedFieldName(id, true, false); });
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        // The id travels with the item, and Move reads it back from here; the text is for display
        // only.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
        list->addItem(item);
    }
    // The placeholder row carries no id and its list is disabled. UpdateButtons tests for the
    // disabled list and Move for the missing id, so the text is never taken for a field.
    if (m_ids[which].empty()) {
        list->addItem(which == kOther ? "No additional data fields are available." : "No fields selected.");
        list->setEnabled(false);
        return;
    }
    list->setEnabled(true);
    // When the last of three rows was current and has been moved away, min(2, 1) selects the new
    // last row.
    const int row = std::min(mark, list->count() - 1);
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

void CSplitAdjustFieldsPage::UpdateButtons()
{
    auto selected = [this](int which) {
        return m_lists[which]->isEnabled() && !m_lists[which]->selectedItems().isEmpty();
    };
    m_removePrice->setEnabled(selected(kPrice));
    m_removeVolume->setEnabled(selected(kVolume));
    m_asPrice->setEnabled(selected(kOther));
    m_asVolume->setEnabled(selected(kOther));
}

// Changes only the id vectors while it walks the selected items. The lists are refilled after the
// loop, because Fill clears the widget and would delete the items still being visited.
void CSplitAdjustFieldsPage::Move(int from, int to)
{
    for (QListWidgetItem* item : m_lists[from]->selectedItems()) {
        const QVariant data = item->data(Qt::UserRole);
        if (!data.isValid())
            continue;
        const long id = static_cast<long>(data.toLongLong());
        auto& source = m_ids[from];
        // Removing the id before appending it to the target keeps a field in one group at a time;
        // it lands at the end of the new list.
        source.erase(std::remove(source.begin(), source.end(), id), source.end());
        m_ids[to].push_back(id);
    }
    for (int which = 0; which < 3; ++which)
        Fill(which);
    UpdateButtons();
}

bool CSplitAdjustFieldsPage::OnWizardFinish()
{
    DialogServices& boxes = m_sheet.Host().Dialogs();
    if (m_sheet.SeriesGone())
        return false;
    // The other list does not count: its fields are never adjusted.
    if (m_ids[kPrice].empty() && m_ids[kVolume].empty()) {
        boxes.Warn(this, "No Fields Selected", "No fields are selected to be adjusted.");
        return false;
    }
    CUDBDatabase* database = m_sheet.Database();
    // No bar on or before the last date: nothing would change, and the user is told so instead
    // of being told of an adjustment.
    int bars = -1;
    // The count stays -1 without a database or when counting fails. Only a real 0 stops here; an
    // unknown count goes on to the adjustment.
    if (database)
        foundation::GuardedAll([&] {
            CUDBSeriesSet set(database, m_sheet.DataId(), 0);
            // The upper end is the same date that is passed to the adjustment below, so the count
            // covers the bars it would reach.
            bars = set.CountRowsInRange(foundation::DateTime(0.0), m_sheet.SplitDate());
        });
    if (bars == 0) {
        boxes.Warn(this, "Nothing To Adjust",
                   "No data lie on or before " + foundation::App().FormatDate(m_sheet.SplitDate(), 0) +
                       ": nothing was adjusted. Go back and choose a later last date to adjust.");
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Why an earlier write of this thread failed is not this adjustment's reason.
    foundation::TakeNotedWriteRefusal();
    // The third group is passed empty, so the other fields are not handed over. A null database
    // skips the call and ends in the failure message.
    const bool adjusted =
        database && database::AdjustSeriesForSplit(*database, m_sheet.DataId(), {m_ids[kPrice], m_ids[kVolume], {}},
                                                   m_sheet.SplitDate(), m_sheet.NewShares(), m_sheet.OldShares());
    // Qt stacks override cursors, so the one set above is taken off on both outcomes, before any
    // message box opens.
    QApplication::restoreOverrideCursor();
    if (!adjusted) {
        // Taking the reason before the write means that one found here was noted since then; an
        // empty one selects the general text. The groups are untouched, so Finish can be pressed
        // again with the same choice.
        const std::string reason = foundation::TakeNotedWriteRefusal();
        boxes.Ask(this, "Split Adjustment Failed",
                  reason.empty()
                      ? "Split adjustment could not be performed.\n\nThis problem may be caused by data being "
                        "updated.\n\nPress the Finish button again to retry this operation."
                      : "Split adjustment could not be performed because " + reason +
                            ".\n\nNothing was adjusted. Press the Finish button again to retry this operation.",
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return false;
    }
    // Reached only after a successful write; every earlier exit returns false without marking the
    // sheet.
    m_sheet.SetAdjusted();
    // The wizard closes on this: the user learns what was changed.
    const auto count = [](size_t n, const char* kind) {
        // Gives "1 price field", "4 price fields" and "0 volume fields".
        return std::to_string(n) + " " + kind + (n == 1 ? " field" : " fields");
    };
    // New shares come first: 2 new for 1 old reads "2-for-1 split".
    boxes.Tell(this, "Split Adjustment Complete",
               "The data through " + foundation::App().FormatDate(m_sheet.SplitDate(), 0) + " was adjusted for the " +
                   std::to_string(m_sheet.NewShares()) + "-for-" + std::to_string(m_sheet.OldShares()) + " split (" +
                   count(m_ids[kPrice].size(), "price") + ", " + count(m_ids[kVolume].size(), "volume") + ").");
    return true;
}

} // namespace dialogs
