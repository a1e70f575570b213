/*
 * Lets the user choose, for each of seven analysis values, a standard field, a custom combination
 * or the trading value itself, and picks a benchmark series. The lists in the style record are the
 * truth: each choice edits a list and then FillCombo rebuilds that combo from it. A custom
 * combination displaced by a standard choice is kept as a backup, so it can be chosen again.
 * Activating the page refreshes the benchmark, the enabled state and all combos.
 */
#include "dialogs/trading/TradeFieldsPage.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/trading/TradeFieldsDialog.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "foundation/Guarded.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

struct ValueInfo {
    const char* label;
    const char* suffix;
    bool warnNextBar;
};
// The position in this table is the value's index everywhere on the page: in the combos, the
// labels, the backups and the style's m_tradingFields. Reordering it alone would attach captions
// to the wrong lists.
constexpr std::array<ValueInfo, CTradeFieldsPage::kValues> kInfo = {{
    {"Trading Value:", "Trading Value", false},
    {"Basis for Limit Order:", "Basis for Limit Order", true},
    {"Basis for Trailing Stop:", "Basis for Trailing Stop", true},
    {"Basis for Current Equity:", "Basis for Current Equity", false},
    {"High Value:", "Trading High", false},
    {"Low Value:", "Trading Low", false},
    {"Opening Value:", "Trading Open", false},
}};
constexpr std::array<const char*, 3> kBarNames = {"High", "Low", "Open"}; // values 4, 5 and 6
constexpr std::int32_t kLimitsAndStops = 0xF700;

// A standard choice: the field name (empty: none) and whether it is the next bar's.
struct Choice {
    bool standard = false;
    std::string name;
    short offset = 0;
};

// Translates a combo position into a field and must mirror the item order FillCombo builds. Value
// 0 has no "(Trading Value)" item, so its item 1 is the next open, while for values 1 to 3 item 1
// is the current close. For value 5, item 1 gives kBarNames[1], "Low". Positions beyond the
// standard ones return standard as false.
Choice StandardChoice(int index, int item)
{
    if (index == 0) {
        if (item == 0)
            return {true, "Close", 0};
        if (item == 1)
            return {true, "Open", 1};
    } else if (index <= 3) {
        if (item == 0)
            return {true, "", 0};
        if (item == 1)
            return {true, "Close", 0};
        if (item == 2)
            return {true, "Open", 1};
    } else {
        if (item == 0)
            return {true, "", 0};
        if (item == 1)
            return {true, kBarNames[static_cast<size_t>(index - 4)], 0};
    }
    return {};
}

} // namespace

CTradeFieldsPage::CTradeFieldsPage() : CTradePage("Analysis Fields")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select the fields to use for values during signal analysis."));
    auto* main = new QGroupBox("Fields for Signal Analysis Values", this);
    auto* mainGrid = new QGridLayout(main);
    auto* extra = new QGroupBox("Additional Analysis Values", this);
    auto* extraGrid = new QGridLayout(extra);
    // Values 0 to 3 fill the first group and 4 to 6 rows 0 to 2 of the second, which leaves row 3
    // there for the benchmark. The combos stay empty until the page is activated.
    for (int i = 0; i < kValues; ++i) {
        QGroupBox* box = i <= 3 ? main : extra;
        QGridLayout* grid = i <= 3 ? mainGrid : extraGrid;
        const int row = i <= 3 ? i : i - 4;
        m_labels[static_cast<size_t>(i)] = new QLabel(kInfo[static_cast<size_t>(i)].label, box);
        m_combos[static_cast<size_t>(i)] = new QComboBox(box);
        m_combos[static_cast<size_t>(i)]->setMinimumContentsLength(24);
        grid->addWidget(m_labels[static_cast<size_t>(i)], row, 0);
        grid->addWidget(m_combos[static_cast<size_t>(i)], row, 1);
        connect(m_combos[static_cast<size_t>(i)], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!m_filling)
                OnSelChangeValue(i);
        });
    }
    m_benchmark = new QLineEdit(extra);
    m_benchmark->setReadOnly(true);
    m_select = new QPushButton("Select...", extra);
    extraGrid->addWidget(new QLabel("Benchmark Data Series:", extra), 3, 0);
    extraGrid->addWidget(m_benchmark, 3, 1);
    extraGrid->addWidget(m_select, 3, 2);
    layout->addWidget(main);
    layout->addWidget(extra);
    layout->addStretch(1);
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelectBenchmark(); });
}

std::string CTradeFieldsPage::DescribeList(const CUDBTradingFieldsList& list)
{
    if (list.empty())
        return {};
    // Only the first entry's offset is read, as the fields dialog gives all entries the same one.
    // Open and High from the next bar read "Next Open, High".
    std::string text = list.front().m_offset == 1 ? "Next " : "Current ";
    for (size_t i = 0; i < list.size(); ++i)
        text += (i ? ", " : "") + list[i].m_fieldName;
    return text;
}

void CTradeFieldsPage::FillCombo(int index)
{
    const size_t i = static_cast<size_t>(index);
    QComboBox* combo = m_combos[i];
    const CUDBTradingFieldsList& list = Style().m_tradingFields[i];
    // Clearing, adding and selecting all emit currentIndexChanged; the flag keeps these from being
    // taken as a user's choice and editing the list being shown.
    m_filling = true;
    combo->clear();
    const bool single = list.size() == 1;
    const std::string name = single ? list.front().m_fieldName : std::string();
    const bool next = single && list.front().m_offset == 1;

    if (index != 0)
        combo->addItem("(Trading Value)");
    if (index >= 4)
        combo->addItem(QString("Current ") + kBarNames[i - 4]);
    else
        combo->addItems({"Current Close", "Next Open"});

    int select = -1;
    const int first = index == 0 ? 0 : 1; // the first named item
    if (list.empty())
        select = 0;
    else if (index >= 4 && single && !next && name == kBarNames[i - 4])
        select = 1;
    else if (index <= 3 && single && !next && name == "Close")
        select = first;
    else if (index <= 3 && single && next && name == "Open")
        select = first + 1;

    m_custom[i] = false;
    std::string customText;
    // No standard item matches, so the combination gets an item of its own: a lone current High
    // for value 1 appears as "Current High".
    if (select < 0) {
        customText = DescribeList(list);
        combo->addItem(QString::fromStdString(customText));
        select = combo->count() - 1;
        m_custom[i] = true;
    }
    // With a standard choice active, the backup is offered as an extra item. With a custom one
    // active, a backup of the same text is kept without a second item, and a different one is
    // dropped as superseded.
    if (!m_backup[i].empty() && m_backupText[i] != (m_custom[i] ? customText : name)) {
        if (!m_custom[i]) {
            combo->addItem(QString::fromStdString(m_backupText[i])); // the earlier combination, to choose again
        } else {
            m_backup[i].clear();
            m_backupText[i].clear();
        }
    }
    // This item must stay last and the custom or backup item just before it, because
    // OnSelChangeValue recognises both by their distance from the end.
    combo->addItem("Select Other Fields...");
    combo->setCurrentIndex(select);
    m_filling = false;
}

void CTradeFieldsPage::BackupCustom(int index)
{
    const size_t i = static_cast<size_t>(index);
    m_backup[i].CopyFrom(Style().m_tradingFields[i]);
    m_backupText[i] = DescribeList(m_backup[i]);
}

void CTradeFieldsPage::OnSelChangeValue(int index)
{
    const size_t i = static_cast<size_t>(index);
    QComboBox* combo = m_combos[i];
    const int item = combo->currentIndex();
    const int last = combo->count() - 1;
    CUDBTradingFieldsList& list = Style().m_tradingFields[i];
    if (item == last) {
        CTradeFieldsDialog dialog(TradeSheet()->Context(), this, &list, kInfo[i].suffix, kInfo[i].warnNextBar);
        TradeSheet()->Context().RunModal(dialog);
        // Needed after Cancel too: the list is unchanged, and the refill moves the combo off
        // "Select Other Fields..." back to the real choice.
        FillCombo(index);
        return;
    }
    const Choice choice = StandardChoice(index, item);
    if (choice.standard) {
        // m_custom still describes the list before this choice, so the backup must be taken before
        // clear(). Moving on from one standard choice to another leaves the earlier backup alone.
        if (m_custom[i])
            BackupCustom(index);
        list.clear();
        if (!choice.name.empty()) {
            CUDBTradingFieldData entry;
            entry.m_fieldName = choice.name;
            entry.m_offset = choice.offset;
            // Without a portfolio the id stays 0: the save resolves it by name.
            if (CUDBDatabase* db = GetDatabase())
                foundation::Guarded([&] {
                    entry.m_fieldId =
                        static_cast<std::int32_t>(db->FindGroupFieldId(database::GroupRow::kTopGroupId, choice.name));
                });
            list.push_back(entry);
        }
    } else if (item == last - 1 && !m_custom[i] && !m_backup[i].empty()) {
        list.CopyFrom(m_backup[i]);
        m_backup[i].clear();
        m_backupText[i].clear();
    }
    FillCombo(index);
}

void CTradeFieldsPage::UpdateEnabling()
{
    const CUDBTradingStyleData& s = Style();
    auto enable = [this](int index, bool on) {
        m_combos[static_cast<size_t>(index)]->setEnabled(on);
        m_labels[static_cast<size_t>(index)]->setEnabled(on);
    };
    enable(kTradingValue, true);
    enable(kEquityBasis, true);
    enable(kLimitBasis, (s.m_flags & kLimitOrders) != 0);
    enable(kTrailBasis, (s.m_flags & (kTrailingStopLoss | kTrailingStopLength)) != 0);
    const bool stops = (s.m_flags & kLimitsAndStops) != 0;
    // High and low matter for any limit or stop flag, and also when a nonzero slippage is
    // restricted. With slippage 0.5, kRestrictSlippage set and no flag of the mask, high and low
    // are enabled but open is not.
    const bool range = stops || (s.m_slippage != 0.0 && (s.m_flags & kRestrictSlippage));
    enable(kTradingHigh, range);
    enable(kTradingLow, range);
    enable(kTradingOpen, stops);
    for (int i = 0; i < kValues; ++i)
        FillCombo(i);
}

void CTradeFieldsPage::RefreshBenchmark()
{
    CUDBTradingStyleData& s = Style();
    CUDBDatabase* db = GetDatabase();
    std::string text;
    if (s.m_benchmarkId != 0 && db)
        foundation::Guarded([&] {
            if (db->SeriesExists(s.m_benchmarkId))
                text = db->GetSeriesOrGroupName(s.m_benchmarkId, 0, true, false);
        });
    // An empty text covers no benchmark, no database and a series that no longer exists. The
    // stored id is then reset as well, so showing the page can change the record.
    if (text.empty()) {
        text = "<none selected>";
        s.m_benchmarkId = 0;
    }
    m_benchmark->setText(QString::fromStdString(text));
}

void CTradeFieldsPage::OnSelectBenchmark()
{
    TradingContext::Pick picked;
    if (!TradeSheet()->Context().PickItem(TradingContext::PickKind::Series, "Select Data Series",
                                          "Select data series to use as benchmark.", this, picked))
        return;
    // A confirmed pick without a positive id clears the benchmark, while a cancelled one has
    // already returned and leaves it as it was.
    const std::int32_t id = picked.id > 0 ? static_cast<std::int32_t>(picked.id) : 0;
    if (id != Style().m_benchmarkId) {
        Style().m_benchmarkId = id;
        RefreshBenchmark();
    }
}

bool CTradeFieldsPage::OnSetActive()
{
    // Both run on every activation, so flags, slippage or lists changed while the page was
    // inactive are picked up.
    RefreshBenchmark();
    UpdateEnabling();
    return true;
}

} // namespace dialogs
