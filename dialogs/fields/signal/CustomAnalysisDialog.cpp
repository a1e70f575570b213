/*
 * Combines the choices of a dialog into one integer: the type in the low byte, the scope in bits
 * 0x100 to 0x1000 and the value from 0x10000 up. The controls are read by position, and each
 * position indexes a table of labels and codes, so filling order and table order must agree.
 * RefreshChoices runs once in the constructor and again when the type or scope changes; it refills
 * the dependent controls and keeps the resulting code for its next run. OK freezes the code, after
 * which the controls are no longer read.
 */
#include "dialogs/fields/signal/CustomAnalysisDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>
#include <vector>

namespace dialogs {

namespace {

struct Entry {
    const char* text;
    int code;
};

// GetTypeCode indexes this array by list row, so the order here is the order on screen. The codes
// fit in the low byte, clear of scope and value; only the signal types use that byte's upper four
// bits.
constexpr std::array<Entry, 14> kTypes = {{{"Account Equity", 1},
                                           {"Account Profit", 5},
                                           {"Comparison to Buy/Hold", 6},
                                           {"Current Trading Values", 7},
                                           {"Number of Trades", 2},
                                           {"Sizes of Trades", 3},
                                           {"Lengths of Trades", 4},
                                           {"Profitability of Trades", 8},
                                           {"Maximum Gains", 9},
                                           {"Maximum Losses", 10},
                                           {"Entry Signals", 0x10},
                                           {"Exit Signals", 0x20},
                                           {"Strongest Signals", 0x30},
                                           {"Weakest Signals", 0x40}}};

// The bits of 0xF00 narrow the scope together: All Long Trades 0xD00 and All Winning Trades 0x700
// have 0x500 in common, the code of Winning Long Trades. Current Trade has a bit of its own
// outside them.
constexpr std::array<Entry, 10> kScopes = {{{"All Trades", 0xF00},
                                            {"All Long Trades", 0xD00},
                                            {"All Short Trades", 0xE00},
                                            {"All Winning Trades", 0x700},
                                            {"All Losing Trades", 0xB00},
                                            {"Winning Long Trades", 0x500},
                                            {"Winning Short Trades", 0x600},
                                            {"Losing Long Trades", 0x900},
                                            {"Losing Short Trades", 0xA00},
                                            {"Current Trade", 0x1000}}};
// Index of Current Trade in kScopes. It has to remain the last row, because RefreshChoices adds
// the rows before it in a loop and this one separately.
constexpr int kCurrentTradePosition = 9;
constexpr int kCurrentPositionBit = 0x1000;

bool IsSignalType(int type)
{
    return type >= 0x10 && type <= 0x40;
}
bool IsGainType(int type)
{
    return type >= 8 && type <= 10;
}

// Lists the values for a type in the order in which they fill the combo box. GetValueCode calls
// this again and picks by position, so the result may depend on nothing but the two parameters.
// For a current trade, signal, length and size types shrink to one entry with code 0. An unknown
// type gives an empty list.
std::vector<Entry> ValueEntries(int type, bool currentTrade)
{
    if (type == 1 || type == 5) {
        const bool equity = type == 1;
        return {{equity ? "Total Equity" : "Total Profit", 0x10000},
                {equity ? "Maximum Equity" : "Maximum Profit", 0x30000},
                {equity ? "Minimum Equity" : "Minimum Profit", 0x40000},
                {equity ? "Total Equity as Percentage" : "Total Profit as Percentage", 0x110000},
                {equity ? "Maximum Equity as Percentage" : "Maximum Profit as Percentage", 0x130000},
                {equity ? "Minimum Equity as Percentage" : "Minimum Profit as Percentage", 0x140000}};
    }
    if (type == 2)
        return {{"Number of Trades that are in Scope", 0x10000}, {"Percentage of Trades that are in Scope", 0x110000}};
    if (type == 6)
        return {{"Total Equity Minus Buy/Hold Equity", 0x10000},
                {"Total Equity Minus Buy/Hold as Percentage", 0x110000},
                {"Buy/Hold Equity", 0x20000},
                {"Buy/Hold Equity as Percentage", 0x120000},
                {"Buy/Hold Gain", 0x30000},
                {"Buy/Hold Gain as Percentage", 0x130000}};
    if (type == 7)
        return {{"Current Trading Signal", 0xA0000},
                {"Current Limit Price", 0xE0000},
                {"Current Stop:Loss Price", 0xF0000},
                {"Current Stop:Profit Price", 0xD0000},
                {"Current Stop:Length Bars", 0xC0000},
                {"Current Stop:Length Bars Remaining", 0xB0000},
                {"Trading Value", 0},
                {"Basis for Limit Order", 0x10000},
                {"Basis for Trailing Stop", 0x20000},
                {"Basis for Current Equity", 0x30000},
                {"Trading Range Open", 0x40000},
                {"Trading Range High", 0x50000},
                {"Trading Range Low", 0x60000}};
    if (IsSignalType(type)) {
        if (currentTrade)
            return {{"Value for Current Trade", 0}};
        return {{"Strongest Value for Trades in Scope", 0x30000},
                {"Weakest Value for Trades in Scope", 0x40000},
                {"Average Value for Trades in Scope", 0x20000},
                {"Value for Last Trade in Scope", 0xA0000}};
    }
    if (type == 4) {
        if (currentTrade)
            return {{"Number of Bars in Current Trade", 0}};
        return {{"Number of Bars that are in Scope", 0x10000},      {"Average Bars for Trades in Scope", 0x20000},
                {"Maximum Bars for Trades in Scope", 0x30000},      {"Minimum Bars for Trades in Scope", 0x40000},
                {"Percentage of Bars that are in Scope", 0x110000}, {"Bars for Last Trade in Scope", 0xA0000}};
    }
    if (type == 3) {
        if (currentTrade)
            return {{"Shares in Current Trade", 0}};
        return {{"Number of Shares Traded in Scope", 0x10000},      {"Average Shares Traded in Scope", 0x20000},
                {"Maximum Shares Traded in Scope", 0x30000},        {"Minimum Shares Traded in Scope", 0x40000},
                {"Percentage of Shares Traded in Scope", 0x110000}, {"Shares Traded in Last Trade in Scope", 0xA0000}};
    }
    if (IsGainType(type)) {
        if (currentTrade)
            return {{"Value for Current Trade", 0}, {"Percent for Current Trade", 0x100000}};
        return {{"Cumulative Value of Trades in Scope", 0x10000},  {"Average Value for Trades in Scope", 0x20000},
                {"Maximum Value for Trades in Scope", 0x30000},    {"Minimum Value for Trades in Scope", 0x40000},
                {"Value of Last Trade in Scope", 0xA0000},         {"Average Percent for Trades in Scope", 0x120000},
                {"Maximum Percent for Trades in Scope", 0x130000}, {"Minimum Percent for Trades in Scope", 0x140000},
                {"Percent for Last Trade in Scope", 0x1A0000}};
    }
    return {};
}

// Whether the value position chosen under the previous type still means the same under this one.
bool KeepsValuePosition(int type, int previousType)
{
    if (type == 1 || type == 5)
        return previousType == 1 || previousType == 5;
    if (type == 2 || type == 6 || type == 7)
        return previousType == type;
    // The other type codes end at 10 (0x0A), so a bit within 0xF0 proves that the previous type
    // was a signal type.
    if (IsSignalType(type))
        return (previousType & 0xF0) != 0;
    if (type == 3 || type == 4)
        return previousType == 3 || previousType == 4;
    if (IsGainType(type))
        return IsGainType(previousType);
    return false;
}

} // namespace

// Selects the first type and runs RefreshChoices before the handlers are connected, so building
// the dialog does not trigger them. The starting code is 1 | 0xF00 | 0x10000 | 0x1000 = 0x11F01.
CCustomAnalysisDialog::CCustomAnalysisDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Create Custom Signal Analysis");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Select the type of analysis to perform.", this);
    auto* grid = new QGridLayout(group);
    m_type = new QListWidget(group);
    m_scope = new QComboBox(group);
    m_value = new QComboBox(group);
    m_current = new QCheckBox("Include Current Position in Value", group);
    grid->addWidget(new QLabel("Type of Analysis:", group), 0, 0);
    grid->addWidget(m_type, 1, 0, 4, 1);
    grid->addWidget(new QLabel("Scope of Analysis:", group), 0, 1);
    grid->addWidget(m_scope, 1, 1);
    grid->addWidget(new QLabel("Analysis Value:", group), 2, 1);
    grid->addWidget(m_value, 3, 1);
    grid->addWidget(m_current, 4, 1);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (const Entry& type : kTypes)
        m_type->addItem(type.text);
    m_type->setCurrentRow(0);
    RefreshChoices();
    m_code = GetAnalysisCode();
    connect(m_type, &QListWidget::currentRowChanged, this, [this] { RefreshChoices(); });
    connect(m_type, &QListWidget::itemDoubleClicked, this, [this] { RefreshChoices(); });
    // RefreshChoices empties and refills this combo box, which changes its index; the flag keeps
    // it from being entered again from within itself.
    connect(m_scope, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            RefreshChoices();
    });
}

int CCustomAnalysisDialog::GetTypeCode() const
{
    const int row = m_type->currentRow();
    return row >= 0 && row < static_cast<int>(kTypes.size()) ? kTypes[static_cast<std::size_t>(row)].code : 1;
}

// Goes by position, not by text; no selection counts as Current Trade.
int CCustomAnalysisDialog::GetScopeCode() const
{
    const int position = m_scope->currentIndex();
    if (position < 0 || position >= kCurrentTradePosition)
        return kScopes[kCurrentTradePosition].code;
    return kScopes[static_cast<std::size_t>(position)].code;
}

// Rebuilds the list that filled the combo box and takes the code at the selected position. A
// position outside the list gives 0, which adds nothing to the combined code.
int CCustomAnalysisDialog::GetValueCode() const
{
    const int type = GetTypeCode();
    const auto entries = ValueEntries(type, type != 7 && GetScopeCode() == kCurrentPositionBit);
    const int position = m_value->currentIndex();
    return position >= 0 && position < static_cast<int>(entries.size())
               ? entries[static_cast<std::size_t>(position)].code
               : 0;
}

// The parts use separate bits, so OR joins them without loss. Sizes of Trades, Winning Long
// Trades, the average value and a ticked box give 3 | 0x500 | 0x20000 | 0x1000 = 0x21503.
int CCustomAnalysisDialog::GetAnalysisCode() const
{
    if (m_closed)
        return m_code;
    return GetTypeCode() | GetScopeCode() | GetValueCode() | (m_current->isChecked() ? kCurrentPositionBit : 0);
}

// Settles the scope first, because the value list depends on it, then the value and last the check
// box. Earlier positions are kept where they still apply. The code returned is also stored, and
// its low byte is the previous type in the next call.
int CCustomAnalysisDialog::RefreshChoices()
{
    m_refreshing = true;
    const int type = GetTypeCode();
    const int previousType = m_previousCode & 0xFF;
    bool boxEnabled = true;

    // Read before clear, which resets the index to -1; max also covers the empty box on the first
    // run.
    int scope = std::max(0, m_scope->currentIndex());
    m_scope->clear();
    if (type == 1 || type == 5 || type == 6 || type == 7) {
        m_scope->addItem(type == 7 ? kScopes[kCurrentTradePosition].text : kScopes[0].text);
        m_scope->setCurrentIndex(0);
        m_scope->setEnabled(false);
        m_current->setChecked(true);
        boxEnabled = false;
    } else {
        for (int i = 0; i < kCurrentTradePosition; ++i)
            m_scope->addItem(kScopes[static_cast<std::size_t>(i)].text);
        // These two types offer no Current Trade row, so a carried position 9 falls back to All
        // Trades.
        if (type == 2 || type == 0x20) {
            if (scope >= kCurrentTradePosition)
                scope = 0;
        } else {
            m_scope->addItem(kScopes[kCurrentTradePosition].text);
        }
        m_scope->setCurrentIndex(std::min(scope, m_scope->count() - 1));
        m_scope->setEnabled(true);
    }

    const bool currentTrade = type != 7 && GetScopeCode() == kCurrentPositionBit;
    int value = std::max(0, m_value->currentIndex());
    if (!KeepsValuePosition(type, previousType))
        value = 0;
    m_value->clear();
    const auto entries = ValueEntries(type, currentTrade);
    for (const Entry& entry : entries)
        m_value->addItem(entry.text);
    // The Current Trade scope already carries 0x1000, so the check box could not change the code.
    if (currentTrade && (IsSignalType(type) || type == 3 || type == 4 || IsGainType(type)))
        boxEnabled = false;
    if (type == 0x20) {
        m_current->setChecked(false);
        boxEnabled = false;
    }
    if (m_value->count() > 1) {
        m_value->setEnabled(true);
        // A kept position can lie beyond a shorter list: position 4 under Maximum Gains is gone
        // once the scope is Current Trade, which leaves two entries, so 0 is used.
        m_value->setCurrentIndex(value < m_value->count() ? value : 0);
    } else {
        m_value->setEnabled(false);
        m_value->setCurrentIndex(0);
    }

    // A tick forced while the box was disabled must not carry over: going from Account Equity to
    // Sizes of Trades leaves the box enabled and unticked.
    if (boxEnabled && !m_previousEnabled)
        m_current->setChecked(false);
    m_current->setEnabled(boxEnabled);
    m_previousCode = GetAnalysisCode();
    m_previousEnabled = boxEnabled;
    m_refreshing = false;
    return m_previousCode;
}

// The code is read before m_closed is set, because from then on GetAnalysisCode returns m_code
// itself. Cancel does not come through here, so the controls go on being read after it.
void CCustomAnalysisDialog::accept()
{
    m_code = GetAnalysisCode();
    m_closed = true;
    QDialog::accept();
}

} // namespace dialogs
