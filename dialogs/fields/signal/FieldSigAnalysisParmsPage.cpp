/*
 * Lets the user set up the simulated trading of a signal: which signal, trading style and date
 * range to use, and which statistics become output fields. The handlers write each choice into the
 * shared field edit returned by Edit(), and RefreshAnalysisOutputs then rebuilds the list of
 * created fields from that edit, renaming them where asked. The first activation fills the
 * controls, with signals before ranges because the testing-set ranges depend on the selected
 * signal. Leaving the page or finishing the wizard passes through ValidateSettings, which can
 * refuse and which stores the selected range as its last step.
 */
#include "dialogs/fields/signal/FieldSigAnalysisParmsPage.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/signal/AnalysisRangeDialog.h"
#include "dialogs/fields/signal/CustomAnalysisDialog.h"
#include "dialogs/fields/signal/SignalContexts.h"
#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace dialogs {

namespace {

// An analysis code packs several parts into one number: the low byte holds the kind of statistic
// and bits 16 to 19 hold a value choice. For 0xA0007 the low byte is 7 and the value bits are
// 0xA0000, which OnAddSelection adds without its note; 0x20007 has the same kind but another
// value, so the note appears.
constexpr std::uint32_t kCurrentValuesType = 7;
constexpr std::uint32_t kCurrentSignalValue = 0xA0000;
constexpr std::uint32_t kValueBits = 0xF0000;
// Item data of the range list's last entry, which opens the custom range dialog.
constexpr int kCreateCustomRange = -1;

// Unit codes count from 1 (minute) to 8 (bar), so 7 gives index 6, "year". The range check comes
// before the subtraction is used as an index; 0 or 9 gives "ERROR" and never reaches the array.
const char* UnitName(short units)
{
    static constexpr std::array<const char*, 8> kNames = {"minute", "hour",    "day",  "week",
                                                          "month",  "quarter", "year", "bar"};
    return units >= 1 && units <= 8 ? kNames[static_cast<std::size_t>(units - 1)] : "ERROR";
}

std::string FormatDate(const foundation::DateTime& date)
{
    return foundation::App().FormatDate(date, 0);
}

// A date of 0.0 stands for "no date", which is how the open start or end of a range is stored, so
// validity alone is not enough to tell that a date was given.
bool IsSet(const foundation::DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// Built-in signals are identified by negated constants. Any id other than the first two is
// reported as the service signal, so pass an id already known to be built in, as ValidateSettings
// does by testing for a negative one.
const char* BuiltInSignalName(long id)
{
    switch (id) {
    case -kBuiltInPrimarySignal:
        return "Primary Signal";
    case -kBuiltInSecondarySignal:
        return "Secondary Signal";
    default:
        return "Service Signal";
    }
}

} // namespace

CFieldSigAnalysisParmsPage::CFieldSigAnalysisParmsPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::SigAnalysisParms, "Analysis Parameters", context, parent), m_trading(TradingOf(context))
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Specify the parameters for the simulated trading of an entry/exit signal.", this);
    auto* grid = new QGridLayout(frame);
    m_signal = new QComboBox(frame);
    m_style = new QComboBox(frame);
    m_editStyles = new QPushButton("Edit Styles...", frame);
    m_useOriginal = new QCheckBox("Use original data trading settings for calculation.", frame);
    // Stays hidden until UpdateControlStates finds that the edit has changed trading settings to
    // choose between.
    m_useOriginal->hide();
    m_override = new QCheckBox("Override trading style.", frame);
    m_styleSettings = new QPushButton("Style Settings...", frame);
    m_range = new QComboBox(frame);
    m_customRange = new QPushButton("Custom Range...", frame);
    grid->addWidget(new QLabel("Entry/Exit Signal:", frame), 0, 0);
    grid->addWidget(m_signal, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Trading Style:", frame), 1, 0);
    grid->addWidget(m_style, 1, 1);
    grid->addWidget(m_editStyles, 1, 2);
    grid->addWidget(m_override, 2, 1);
    grid->addWidget(m_styleSettings, 2, 2);
    grid->addWidget(m_useOriginal, 3, 1, 1, 2);
    grid->addWidget(new QLabel("Analysis Range:", frame), 4, 0);
    grid->addWidget(m_range, 4, 1);
    grid->addWidget(m_customRange, 4, 2);
    // Why an analysis over a range that starts before the data will show no values.
    m_rangeNote = new QLabel(frame);
    m_rangeNote->setWordWrap(true);
    m_rangeNote->setTextFormat(Qt::PlainText);
    m_rangeNote->hide();
    grid->addWidget(m_rangeNote, 6, 0, 1, 3);

    auto* lists = new QHBoxLayout;
    auto* available = new QGroupBox("Select Analysis Fields To Create", frame);
    auto* availableLayout = new QVBoxLayout(available);
    m_statistics = new QListWidget(available);
    m_addSelection = new QPushButton("Add Selection", available);
    m_addCustom = new QPushButton("Add Custom...", available);
    availableLayout->addWidget(m_statistics);
    availableLayout->addWidget(m_addSelection);
    availableLayout->addWidget(m_addCustom);
    auto* created = new QGroupBox("Analysis Fields Being Created", frame);
    auto* createdLayout = new QVBoxLayout(created);
    m_outputs = new QListWidget(created);
    // Sorting means a row number says nothing about the output's position in the edit. Each item
    // therefore carries its output index as user data, and code that acts on an item must read
    // that index instead of the row.
    m_outputs->setSortingEnabled(true);
    m_copy = new QPushButton("Copy An Analysis...", created);
    m_remove = new QPushButton("Remove Selection", created);
    createdLayout->addWidget(m_outputs);
    createdLayout->addWidget(m_copy);
    createdLayout->addWidget(m_remove);
    lists->addWidget(available);
    lists->addWidget(created);
    grid->addLayout(lists, 5, 0, 1, 3);
    layout->addWidget(frame);

    // QComboBox::activated is emitted for a choice made by the user and not for setCurrentIndex,
    // so filling the lists does not run these handlers. Code that preselects an entry must store
    // it in the edit itself.
    connect(m_signal, &QComboBox::activated, this, [this] { OnSignalChange(); });
    connect(m_editStyles, &QPushButton::clicked, this, [this] { OnEditStyles(); });
    connect(m_style, &QComboBox::activated, this, [this] { OnStyleChange(); });
    connect(m_range, &QComboBox::activated, this, [this] { OnRangeChange(); });
    connect(m_statistics, &QListWidget::itemDoubleClicked, this, [this] { OnAddSelection(); });
    connect(m_addSelection, &QPushButton::clicked, this, [this] { OnAddSelection(); });
    connect(m_addCustom, &QPushButton::clicked, this, [this] { OnAddCustom(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyAnalysis(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveSelection(); });
    connect(m_customRange, &QPushButton::clicked, this, [this] { OnCustomRange(); });
    // QCheckBox::clicked is not emitted by setChecked, so UpdateControlStates can set the boxes
    // from the edit without running the handlers and changing the edit again.
    connect(m_useOriginal, &QCheckBox::clicked, this, [this] { OnUseOriginalSettings(); });
    connect(m_styleSettings, &QPushButton::clicked, this, [this] { OnStyleSettings(); });
    connect(m_override, &QCheckBox::clicked, this, [this] { OnOverrideStyle(); });
}

CFieldSigAnalysisParmsPage::~CFieldSigAnalysisParmsPage() = default;

void CFieldSigAnalysisParmsPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString("Create Signal Analysis Fields for " +
                                        (Edit() ? Edit()->GetParentName(true) : std::string()) +
                                        ": Trading Parameters"));
}

// In the wizard the names follow the settings without a question. When an existing field is
// modified, copying and removing are hidden, and the first change after an activation asks before
// any output is renamed.
bool CFieldSigAnalysisParmsPage::OnSetActive()
{
    if (!Edit())
        return CFieldPage::OnSetActive();
    if (IsWizardMode()) {
        SetWizardButtons(PropertySheet::WizardBack);
        m_askBeforeRenaming = false;
    } else {
        m_copy->hide();
        m_remove->hide();
        m_askBeforeRenaming = true;
    }
    // The lists are filled on the first visit only, so coming back to the page keeps the user's
    // selections. The signal list must be filled before the range list, which reads the selected
    // signal.
    if (!IsVisited()) {
        FillSignalList();
        m_override->setChecked(Edit()->HasCustomTradingStyle());
        FillStyleList();
        FillRangeList();
        // A new field may not have stored the preselected signal yet, and preselecting it did not
        // run the handler. Calling it here puts the signal into the edit; it returns at once if
        // the current output already uses that signal.
        if (IsWizardMode())
            OnSignalChange();
        FillAnalysisList();
        RefreshAnalysisOutputs(false, false);
    }
    UpdateControlStates();
    return CFieldPage::OnSetActive();
}

// Preselects the signal of the current output, or else the suggested field. If neither is in the
// list, the first entry is taken, which is the primary signal whenever the database could be
// opened.
void CFieldSigAnalysisParmsPage::FillSignalList()
{
    // While this is set OnSignalChange returns early, so a half-filled list cannot change the
    // edit.
    m_filling = true;
    m_signal->clear();
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    long select = output ? output->m_definitionFieldId : 0;
    if (select == 0)
        select = Edit()->m_suggestedFieldID;
    database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:LSL");
    if (db) {
        // Built-in signals are stored under negative ids, which keeps them apart from the positive
        // field ids read from the database below. Other methods rely on the sign to tell the two
        // apart.
        m_signal->addItem("Primary Signal", static_cast<int>(-kBuiltInPrimarySignal));
        m_signal->addItem("Secondary Signal", static_cast<int>(-kBuiltInSecondarySignal));
        foundation::GuardedAll([&] {
            // A data id of 0 means the field belongs to a group and not to a single series. A
            // series is recognised by its service flag, a group by comparing its id with that of
            // the service group.
            const bool service =
                Edit()->m_dataID != 0
                    ? (db.get()->GetSeriesFlags(Edit()->m_dataID) & database::SeriesRow::kFlagServiceSeries) != 0
                    : Edit()->m_groupID == db.get()->GetServiceGroupId(0, false);
            if (service)
                m_signal->addItem("Service Signal", static_cast<int>(-kBuiltInServiceSignal));
            for (const database::FieldRow& field : db.get()->ReadSignalFieldRows(Edit()->m_dataID, Edit()->m_groupID))
                m_signal->addItem(QString::fromStdString(field.name), static_cast<int>(field.fieldId));
        });
    }
    const int found = m_signal->findData(static_cast<int>(select));
    m_signal->setCurrentIndex(found >= 0 ? found : 0);
    // The list is empty only if the database could not be held, since two built-in entries are
    // added otherwise. The message has no item data: it reads as id 0, which OnSignalChange
    // ignores, and UpdateControlStates uses the missing data to keep the combo box disabled.
    if (m_signal->count() == 0) {
        m_signal->addItem("No signals available to analyze.");
        m_signal->setEnabled(false);
        SetWizardButtons(PropertySheet::WizardBack);
    }
    m_filling = false;
}

void CFieldSigAnalysisParmsPage::FillStyleList()
{
    // An empty result leaves the wizard buttons as they were; otherwise Finish is offered only if
    // a style was found.
    if (const std::optional<bool> found =
            ListTradingStyles(*m_style, "FSAPP:LS", Edit()->m_inUseBySolutionService, true))
        SetWizardButtons(*found ? PropertySheet::WizardBack | PropertySheet::WizardFinish : PropertySheet::WizardBack);
    UpdateControlStates();
}

// Adds one range to the combo box and its record to m_ranges, linked by the record's index as item
// data. A start or end of 0.0 leaves that side open. If the record equals the current range and
// nothing matched before, match receives the entry's row, so the first of several equal entries
// wins.
void CFieldSigAnalysisParmsPage::AddRangeEntry(const CUDBTradingUsageDateInfo& current, int& match,
                                               const std::string& text, short units, short offset,
                                               const foundation::DateTime& start, const foundation::DateTime& end)
{
    auto record = std::make_unique<CUDBTradingUsageDateInfo>();
    record->m_startDate = start;
    record->m_endDate = end;
    record->m_startOffset = offset;
    record->m_startOffsetUnits = units;
    // The count taken before the item is added is the row the item is about to get, so this must
    // stay ahead of addItem.
    if (match < 0 && record->IsEqual(current))
        match = m_range->count();
    m_range->addItem(QString::fromStdString(text), static_cast<int>(m_ranges.size()));
    m_ranges.push_back(std::move(record));
}

// Rebuilds the ranges on offer from the data's periodicity and the selected signal, then selects
// the one stored in the edit. If no entry equals the stored range, a descriptive entry is made for
// it, so that refilling the list does not silently replace the user's range.
void CFieldSigAnalysisParmsPage::FillRangeList()
{
    m_filling = true;
    m_range->clear();
    // Cleared together with the combo box, because item data are indexes into this vector; a
    // leftover record would shift all of them.
    m_ranges.clear();
    const CUDBTradingUsageDateInfo current = Edit()->m_tradingUsageDates;
    int match = -1;
    const foundation::DateTime zero(0.0);
    struct Preset {
        const char* text;
        short units;
        short offset;
    };
    AddRangeEntry(current, match, "Since beginning of data", 0, 0, zero, zero);
    const std::int32_t period = Edit()->GetDataPeriodicity();
    std::vector<Preset> presets;
    // Tested before the single bits, because a periodicity of both kinds would also pass the
    // end-of-day test. Such data are offered ranges counted in bars only.
    if ((period & foundation::kPeriodKindMask) == foundation::kPeriodBothKinds) {
        presets = {{"Most recent 500 bars (adjusted)", 8, 500},
                   {"Most recent 250 bars (adjusted)", 8, 250},
                   {"Most recent 100 bars (adjusted)", 8, 100}};
    } else if (period & foundation::kPeriodEndOfDayBit) {
        // Each preset is text, unit code and offset. A positive offset counts units back, so 7 and
        // 5 mean the most recent five years, while -1 means since the beginning of the most recent
        // unit, so 7 and -1 mean year-to-date.
        presets = {{"Since beginning of most recent year (year-to-date)", 7, -1},
                   {"Most recent five years (adjusted)", 7, 5},
                   {"Most recent three years (adjusted)", 7, 3},
                   {"Most recent one year (adjusted)", 7, 1},
                   {"Most recent six months (adjusted)", 5, 6},
                   {"Most recent three months (adjusted)", 5, 3}};
    } else if (period & foundation::kPeriodIntradayBit) {
        presets = {{"Since beginning of most recent month", 5, -1}, {"Since beginning of most recent week", 4, -1},
                   {"Since beginning of most recent day", 3, -1},   {"Most recent month (adjusted)", 5, 1},
                   {"Most recent week (adjusted)", 4, 1},           {"Most recent 24 hours (adjusted)", 2, 24},
                   {"Most recent 500 bars (adjusted)", 8, 500},     {"Most recent 100 bars (adjusted)", 8, 100}};
    }
    for (const Preset& preset : presets)
        AddRangeEntry(current, match, preset.text, preset.units, preset.offset, zero, zero);

    const long signal = m_signal->currentIndex() >= 0 ? m_signal->currentData().toInt() : 0;
    // Only a positive id belongs to a signal field read from the database. Built-in signals are
    // negative and the empty list reads as 0, so neither has testing-set ranges looked up.
    if (signal > 0) {
        database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:URL");
        if (db)
            foundation::GuardedAll([&] {
                const std::vector<database::SubsetRange> ranges = db.get()->ReadOptimizationRanges(signal);
                const auto testing = std::find_if(ranges.begin(), ranges.end(), [](const database::SubsetRange& range) {
                    return range.subset == CUDBDatabase::kRangeTesting;
                });
                if (testing == ranges.end())
                    return;
                const foundation::DateTime start = testing->start;
                const foundation::DateTime end = testing->end;
                if (IsSet(start))
                    AddRangeEntry(current, match, "Since beginning of testing set", 0, 0, start, zero);
                // The added 1.0 makes the range start after the last date of the testing set
                // instead of on it, so the testing data are left out.
                if (IsSet(end))
                    AddRangeEntry(current, match, "Since end of testing set", 0, 0, end + 1.0, zero);
            });
    }
    // Describes a stored range that is not among the presets. Units 5 with offset 2 become "Most
    // recent 2 months (adjusted)", and units 6 with offset -1 become "Since beginning of most
    // recent quarter". With units 0 the dates decide: an end date alone gives "From beginning of
    // data through" that date.
    if (match < 0) {
        std::string text;
        const short units = current.m_startOffsetUnits;
        if (units != 0) {
            const std::string unit = UnitName(units);
            if (units >= 1 && units <= 8 && current.m_startOffset >= 1)
                text = "Most recent " + std::to_string(current.m_startOffset) + " " + unit +
                       (current.m_startOffset != 1 ? "s" : "") + " (adjusted)";
            else
                text = "Since beginning of most recent " + unit;
        } else if (IsSet(current.m_endDate)) {
            text = IsSet(current.m_startDate)
                       ? "From " + FormatDate(current.m_startDate) + " to " + FormatDate(current.m_endDate)
                       : "From beginning of data through " + FormatDate(current.m_endDate);
        } else {
            text = "Since " + FormatDate(current.m_startDate);
        }
        // The match is still negative here, so AddRangeEntry points it at this new entry once the
        // record compares equal to the stored range.
        AddRangeEntry(current, match, text, current.m_startOffsetUnits, current.m_startOffset, current.m_startDate,
                      current.m_endDate);
    }
    m_range->addItem("Create custom range...", kCreateCustomRange);
    m_range->setCurrentIndex(match);
    m_filling = false;
    UpdateRangeNote();
}

void CFieldSigAnalysisParmsPage::UpdateRangeNote()
{
    // A range that counts back from the last bar past the first holds no bars: the analysis
    // produces no values at all, which the user would otherwise see without a reason.
    const CUDBTradingUsageDateInfo& range = Edit()->m_tradingUsageDates;
    std::string note;
    // Checked only for a single series and a range counted back in calendar units. Bar counts,
    // fixed dates, "since beginning of" ranges with their -1 offset, and groups get no note.
    if (range.m_startOffsetUnits != CUDBTradingUsageDateInfo::kNone &&
        range.m_startOffsetUnits != CUDBTradingUsageDateInfo::kBars && range.m_startOffset > 0 &&
        Edit()->m_dataID != 0) {
        database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:RN");
        if (db)
            foundation::GuardedAll([&] {
                const foundation::DateTime first = Edit()->GetDataFirstDate(db.get());
                const foundation::DateTime last = Edit()->GetDataLastDate(db.get());
                if (!IsSet(first) || !IsSet(last))
                    return;
                // Works on a copy, so the range in the edit keeps its relative form and is not
                // turned into fixed dates. Without an end date the count goes back from the last
                // bar: for data from January to June 2020, "most recent one year" starts around
                // mid-2019, before the first bar, and the note appears.
                CUDBTradingUsageDateInfo resolved = range;
                resolved.m_endDate = IsSet(range.m_endDate) ? range.m_endDate : last;
                resolved.ResolveStartDate();
                if (IsSet(resolved.m_startDate) && resolved.m_startDate < first)
                    note = "The selected range begins on " + FormatDate(resolved.m_startDate) +
                           ", before the first bar of the data (" + FormatDate(first) +
                           "): the analysis will produce no values. Choose a shorter range or \"Since beginning "
                           "of data\".";
            });
    }
    m_rangeNote->setText(QString::fromStdString(note));
    // The text also stays empty if the database cannot be held or a date is missing, so the label
    // is hidden instead of showing a doubtful warning.
    m_rangeNote->setVisible(!note.empty());
}

// Copies the selected range into the edit and asks for reprocessing only if it differs from the
// stored one. ValidateSettings calls this each time its checks pass, and without the comparison
// merely leaving the page would cause the analysis to be reprocessed.
int CFieldSigAnalysisParmsPage::ApplyRangeSelection()
{
    // No selection (-1) is treated as the first entry; an empty list then fails the next test and
    // nothing is stored.
    const int index = std::max(0, m_range->currentIndex());
    if (index < m_range->count()) {
        const int entry = m_range->itemData(index).toInt();
        if (entry == kCreateCustomRange) {
            OnCustomRange();
        } else if (entry >= 0 && entry < static_cast<int>(m_ranges.size()) &&
                   !m_ranges[static_cast<std::size_t>(entry)]->IsEqual(Edit()->m_tradingUsageDates)) {
            Edit()->m_tradingUsageDates.CopyFrom(*m_ranges[static_cast<std::size_t>(entry)]);
            Edit()->SetChangeLevel(kChangeReprocess);
        }
    }
    return index;
}

void CFieldSigAnalysisParmsPage::FillAnalysisList()
{
    m_statistics->clear();
    database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:LCL");
    if (!db)
        return;
    foundation::GuardedAll([&] {
        for (const database::SignalAnalysisStatistic& statistic : db.get()->ReadSignalAnalysisStatistics()) {
            auto* item = new QListWidgetItem(QString::fromStdString(statistic.name));
            // Stored as a 64-bit value so that an unsigned 32-bit code with its top bit set
            // survives the trip through QVariant. OnAddSelection reads it back with toLongLong for
            // the same reason.
            item->setData(Qt::UserRole, static_cast<qint64>(statistic.flags));
            m_statistics->addItem(item);
        }
    });
    if (m_statistics->count() > 0)
        m_statistics->setCurrentRow(0);
}

// Optionally renames the outputs, then rebuilds their list from the edit and sets the buttons to
// match. Pass rename after changing a setting, and selectNewest after adding an output. Callers
// must update the edit first, as nothing is read from the other controls here.
void CFieldSigAnalysisParmsPage::RefreshAnalysisOutputs(bool selectNewest, bool rename)
{
    if (rename) {
        // The question is put once per activation, at the first change. A No clears
        // m_renameOutputs, which also stops renaming for the changes that follow.
        if (m_askBeforeRenaming) {
            if (!Dialogs().AskYesNo(this, "Update Field Names?",
                                    "You are modifying the settings for this signal analysis field.\n\nWould you like "
                                    "the field names to be updated to reflect these changes?"))
                m_renameOutputs = false;
            m_askBeforeRenaming = false;
        }
        if (m_renameOutputs && !Edit()->GetOutputs().empty()) {
            // The default name is requested with each output made current in turn, so the current
            // index is saved here and restored after the loop. Otherwise the user would end up on
            // the last output. An empty default name leaves the output's own name in place.
            const int keep = Edit()->GetCurrentOutputIndex();
            for (int i = 0; i < static_cast<int>(Edit()->GetOutputs().size()); ++i) {
                CFieldOutputEdit* output = Edit()->SetCurrentOutput(i);
                const std::string name = Edit()->GetDefaultName(true, nullptr);
                if (output && !name.empty() && name != output->m_name) {
                    output->m_name = name;
                    output->m_nameChanged = true;
                    Edit()->SetChangeLevel(kChangeDisplay);
                    Edit()->m_settingsChanged = true;
                }
            }
            Edit()->SetCurrentOutput(keep);
        }
    }
    // Remembers the selection before the list is cleared: data is the output's index in the edit,
    // and index is the row to fall back on.
    int index = m_outputs->currentRow();
    int data = 0;
    if (index <= 0)
        index = 0;
    else
        data = m_outputs->currentItem()->data(Qt::UserRole).toInt();
    m_outputs->clear();
    const CFieldOutputEdit* current = Edit()->GetCurrentOutput();
    // An output whose processing flags are 0 has no statistic chosen yet, so it is treated as no
    // analysis at all and the list shows a message instead.
    const bool any = current && current->m_definitionProcessingFlags != 0;
    if (any) {
        const auto& outputs = Edit()->GetOutputs();
        for (int i = 0; i < static_cast<int>(outputs.size()); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(outputs[static_cast<std::size_t>(i)]->m_name));
            item->setData(Qt::UserRole, i);
            m_outputs->addItem(item);
        }
        // The newest output is the last in the edit but may be sorted into any row, so it is
        // looked up by its index below.
        if (selectNewest)
            data = static_cast<int>(outputs.size()) - 1;
        // Finds the row that now shows the remembered output. If that output is gone, the old row
        // is used, limited to the list: after the last of four rows is removed, min(3, 2) selects
        // row 2, the new last one.
        int select = -1;
        for (int row = 0; row < m_outputs->count(); ++row)
            if (m_outputs->item(row)->data(Qt::UserRole).toInt() == data)
                select = row;
        m_outputs->setCurrentRow(select >= 0 ? select : std::min(index, m_outputs->count() - 1));
    } else {
        auto* item = new QListWidgetItem("No analysis fields selected.");
        // The index -1 marks the message as no output, and OnRemoveSelection refuses it.
        item->setData(Qt::UserRole, -1);
        m_outputs->addItem(item);
    }
    m_outputs->setEnabled(any);
    m_remove->setEnabled(any);
    SetWizardButtons(any ? PropertySheet::WizardBack | PropertySheet::WizardFinish : PropertySheet::WizardBack);
}

// Brings the controls in line with the edit. Use by the solution service locks the inputs, and an
// overridden style locks the style list, since the trading settings then belong to this field. It
// reads only the edit, so handlers must store their change before calling it.
void CFieldSigAnalysisParmsPage::UpdateControlStates()
{
    if (!Edit())
        return;
    const bool locked = Edit()->m_inUseBySolutionService;
    const bool custom = Edit()->HasCustomTradingStyle();
    const CUDBTradingStyleData* style = Edit()->GetTradingStyle();
    const long styleId = style ? style->m_tradingStyleId : 0;
    m_signal->setEnabled(!locked && m_signal->count() > 0 && m_signal->itemData(0).isValid());
    m_style->setEnabled(!locked && !custom);
    m_useOriginal->setEnabled(!locked);
    // A style with a negative id cannot be overridden; no loaded style counts as id 0, which can.
    m_override->setEnabled(!locked && styleId >= 0);
    m_override->setChecked(custom);
    m_styleSettings->setVisible(custom && !locked);
    for (QWidget* control : std::initializer_list<QWidget*>{m_range, m_customRange, m_statistics, m_addSelection,
                                                            m_addCustom, m_copy, m_remove})
        control->setEnabled(!locked);
    if (Edit()->HasChangedTradingSettings()) {
        m_useOriginal->setText(QString::fromStdString(Edit()->GetUseOriginalTradingSettingsText()));
        m_useOriginal->setChecked(Edit()->m_hasOwnTradingSettings);
        m_useOriginal->show();
    } else {
        m_useOriginal->hide();
    }
}

void CFieldSigAnalysisParmsPage::OnSignalChange()
{
    if (m_filling || !Edit())
        return;
    const long id = m_signal->currentIndex() >= 0 ? m_signal->currentData().toInt() : 0;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    // Choosing the same signal again, or the message of an empty list, must not rename outputs or
    // refill the ranges.
    if (id == 0 || (output && output->m_definitionFieldId == id))
        return;
    // The model names the outputs after the new signal; the names stay as they were until the
    // renaming below has been agreed to.
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& each : Edit()->GetOutputs())
        names.emplace_back(each->m_name, each->m_nameChanged);
    Edit()->SetOutputDefinitionFieldID(id);
    for (std::size_t i = 0; i < names.size() && i < Edit()->GetOutputs().size(); ++i) {
        Edit()->GetOutputs()[i]->m_name = names[i].first;
        Edit()->GetOutputs()[i]->m_nameChanged = names[i].second;
    }
    RefreshAnalysisOutputs(false, true);
    // The ranges of the testing set belong to the signal, so they are looked up again for the new
    // one.
    FillRangeList();
}

void CFieldSigAnalysisParmsPage::OnStyleChange()
{
    if (m_style->currentIndex() < 0)
        return;
    Edit()->SetTradingStyleID(m_style->currentData().toInt());
    RefreshAnalysisOutputs(false, true);
    // Whether the override box may be used depends on the id of the style just chosen.
    UpdateControlStates();
}

void CFieldSigAnalysisParmsPage::OnOverrideStyle()
{
    Edit()->SetCustomTradingStyle(m_override->isChecked());
    UpdateControlStates();
    RefreshAnalysisOutputs(false, true);
}

// The dialog works on the edit's own style object. The styles are synchronised only after an
// accepted dialog that reports a change.
void CFieldSigAnalysisParmsPage::OnStyleSettings()
{
    CUDBTradingStyleData* style = Edit()->GetTradingStyle();
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!style || !output)
        return;
    // Any one of the three origins is enough, but the output must also be a signal.
    const bool withOptimisation =
        output->IsSignal() && (output->m_originFlags & (kOriginCommittee | kOriginEntryExit | kOriginPrediction));
    CTradePropertiesDialog sheet(m_trading, this, style, withOptimisation);
    if (sheet.DoModal() == QDialog::Accepted && sheet.Changed())
        Edit()->SyncTradingStyles();
}

void CFieldSigAnalysisParmsPage::OnEditStyles()
{
    const long select = m_style->currentIndex() >= 0 ? m_style->currentData().toInt() : 0;
    CTradeSelectionDialog chooser(m_trading, this, Edit()->GetMarketType(false), select);
    chooser.DoModal();
    // Refilled whatever way the dialog was closed, as its result is not consulted.
    FillStyleList();
}

// The original and the own trading settings can differ in market type. The type is therefore read
// before the switch and compared afterwards, and the styles are listed again only if it changed.
void CFieldSigAnalysisParmsPage::OnUseOriginalSettings()
{
    const short market = Edit()->GetMarketType(false);
    const bool state = m_useOriginal->isChecked();
    if (state != Edit()->m_hasOwnTradingSettings) {
        Edit()->m_hasOwnTradingSettings = state;
        Edit()->MarkTradingSettingsChanged();
    }
    if (market != Edit()->GetMarketType(false))
        FillStyleList();
}

void CFieldSigAnalysisParmsPage::OnRangeChange()
{
    // Must come before the note is updated, because the note is worked out from the range stored
    // in the edit and not from the combo box.
    ApplyRangeSelection();
    UpdateRangeNote();
    RefreshAnalysisOutputs(false, true);
}

// Reached from its button and from the last entry of the range list. A range that matches no
// preset gets its own entry when the list is refilled: two months back shows up as "Most recent 2
// months (adjusted)" and is selected.
void CFieldSigAnalysisParmsPage::OnCustomRange()
{
    CAnalysisRangeDialog dialog(this, *Edit(), m_trading);
    const long signal = m_signal->currentIndex() >= 0 ? m_signal->currentData().toInt() : 0;
    if (signal != 0)
        dialog.SetCopyField(signal);
    const bool accepted = m_trading.RunModal(dialog) == QDialog::Accepted;
    if (accepted && !dialog.Range().IsEqual(Edit()->m_tradingUsageDates)) {
        Edit()->m_tradingUsageDates.CopyFrom(dialog.Range());
        Edit()->SetChangeLevel(kChangeReprocess);
    }
    // Refilled after a cancel too, so that "Create custom range..." does not stay chosen.
    FillRangeList();
    if (accepted)
        RefreshAnalysisOutputs(false, true);
}

void CFieldSigAnalysisParmsPage::OnAddSelection()
{
    QListWidgetItem* item = m_statistics->currentItem();
    if (!item)
        return;
    const auto code = static_cast<std::uint32_t>(item->data(Qt::UserRole).toLongLong());
    if (!m_currentPriceNoteShown && (code & 0xFF) == kCurrentValuesType && (code & kValueBits) != kCurrentSignalValue) {
        // Set before the question is asked, so a Cancel also counts as having seen the note: this
        // statistic is not added, but the next attempt goes through without asking.
        m_currentPriceNoteShown = true;
        if (Dialogs().Ask(this, "Current Price and Bar Values",
                          "\"Current Price and Bar\" fields require specific Trading Style\nsettings in order to "
                          "produce useful values.\n\nPress the Help button on this page for more information.",
                          DialogServices::Icon::Information,
                          DialogServices::Buttons::OkCancel) == DialogServices::Answer::Cancel)
            return;
    }
    AddAnalysisOutput(code);
}

void CFieldSigAnalysisParmsPage::OnAddCustom()
{
    CCustomAnalysisDialog dialog(this);
    // If runCustom is set it runs in place of the modal dialog, and its result is treated the same
    // way.
    const int result = runCustom ? runCustom(dialog) : m_trading.RunModal(dialog);
    if (result == QDialog::Accepted)
        AddAnalysisOutput(static_cast<std::uint32_t>(dialog.GetAnalysisCode()));
}

// Common end of both ways to add a statistic. Capacity is checked before the edit is touched, and
// the new output becomes the selected one; the existing names are left alone.
void CFieldSigAnalysisParmsPage::AddAnalysisOutput(std::uint32_t code)
{
    if (!CheckOutputCapacity())
        return;
    Edit()->AddSignalAnalysisOutput(code);
    RefreshAnalysisOutputs(true, false);
}

void CFieldSigAnalysisParmsPage::OnRemoveSelection()
{
    QListWidgetItem* item = m_outputs->currentItem();
    if (!item || item->data(Qt::UserRole).toInt() < 0)
        return;
    // Takes the output's index, not the row. Removing one can shift the indexes of those behind
    // it, so the list is rebuilt right away to renew the stored indexes.
    Edit()->RemoveOutput(item->data(Qt::UserRole).toInt());
    RefreshAnalysisOutputs(false, false);
}

// Adds the statistics of another analysis field to this one. The chosen field is traced to its
// definition, which is loaded into a temporary edit, and only its processing flags are taken over;
// signal, style and range stay those of this page.
void CFieldSigAnalysisParmsPage::OnCopyAnalysis()
{
    if (!CheckOutputCapacity())
        return;
    long chosen = 0;
    // If chooseAnalysisField is set it supplies the field id in place of the dialog; 0 means
    // nothing was chosen.
    if (chooseAnalysisField) {
        chosen = chooseAnalysisField();
    } else {
        CSelectionDialog dialog("Select Analysis Field Set", "Select an analysis field from the set of fields to copy.",
                                m_trading.pool, m_trading.given, this);
        dialog.SetSource(Edit()->m_dataID, Edit()->m_groupID);
        dialog.Tree()->SetContentFlags(kSelectPortfolio | kSelectAnalyses, false);
        if (m_trading.RunModal(dialog) != QDialog::Accepted)
            return;
        chosen = dialog.GetSelection().fieldId;
    }
    if (chosen == 0)
        return;
    CFieldEdit source;
    {
        database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:OC");
        long definition = 0;
        if (db)
            definition = foundation::GuardedAllOr(0L, [&] {
                return db.get()->GetDefinitionFieldId(db.get()->GetDefinitionFieldId(chosen, true, false), false, true);
            });
        if (definition == 0) {
            Dialogs().Warn(this, "Internal Error", "The definition for the selected field could not be found.");
            return;
        }
        source.Load(db.get(), definition, 0, 0, 0);
    }
    bool added = false;
    for (const auto& output : source.GetOutputs()) {
        // Compared with the edit's outputs as they are at this moment, so a code that occurs twice
        // in the source is not added again once the first has gone in. With 1 and 2 in the source
        // and 2 already here, only 1 is added; outputs without a code are skipped.
        bool present = false;
        for (const auto& mine : Edit()->GetOutputs())
            present = present || mine->m_definitionProcessingFlags == output->m_definitionProcessingFlags;
        if (!present && output->m_definitionProcessingFlags != 0) {
            Edit()->AddSignalAnalysisOutput(output->m_definitionProcessingFlags);
            added = true;
        }
    }
    if (added)
        RefreshAnalysisOutputs(true, true);
    else
        Dialogs().Tell(this, "No Fields Added",
                       "The signal analyis fields defined in the selected field have already been added.");
}

// Decides whether the page may be left or finished; false means that a check failed or the user
// declined to go on. The checks that need the database are skipped if it cannot be held.
bool CFieldSigAnalysisParmsPage::ValidateSettings()
{
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    {
        database::PortfolioHold db(m_trading.pool, m_trading.given, "FSAPP:VE");
        if (db) {
            const long definition = output ? output->m_definitionFieldId : 0;
            // A built-in signal is only a reference that each series resolves to a field of its
            // own. If it resolves to 0 the series has no such field, and the user may still choose
            // to save.
            if (definition < 0 && Edit()->m_dataID != 0 &&
                db.get()->ResolveBuiltInFieldId(Edit()->m_dataID, definition) == 0) {
                const std::string name = BuiltInSignalName(definition);
                if (!Dialogs().AskYesNo(
                        this, name + " Not Defined",
                        "A " + name + " is not currently defined for the " +
                            foundation::QuoteText(db.get()->GetSeriesOrGroupName(Edit()->m_dataID, 0, false, false)) +
                            " data series.\n\nThis signal analysis field will not calculate correctly "
                            "until this field is specified.\n\nWould you like to save this field "
                            "anyway?",
                        DialogServices::Icon::Warning))
                    return false;
            }
            // The loaded style is checked (not just its id), so that a style whose trading fields
            // the data lack is refused before the analysis runs without them.
            if (const CUDBTradingStyleData* style = Edit()->GetTradingStyle())
                if (FieldSheet() && !FieldSheet()->CheckTradingStyleFields(*db.get(), *style))
                    return false;
        }
    }
    // A group has no single series in which the signal could be resolved, so its input is checked
    // by CheckInputDefined instead.
    if (Edit()->m_dataID == 0 && output && output->m_definitionFieldId != 0 &&
        !CheckInputDefined(output->m_definitionFieldId, false, true))
        return false;
    // Comes last, so a refused page does not alter the stored range.
    ApplyRangeSelection();
    return true;
}

bool CFieldSigAnalysisParmsPage::OnKillActive()
{
    if (Edit() && !ValidateSettings())
        return false;
    return CFieldPage::OnKillActive();
}

bool CFieldSigAnalysisParmsPage::OnWizardFinish()
{
    if (!Edit())
        return true;
    if (!ValidateSettings())
        return false;
    // For a group's field the home group is the group itself. It is set only after validation,
    // like the save request below, so a refused finish leaves both untouched.
    if (Edit()->m_dataID == 0)
        Edit()->m_homeGroupID = Edit()->m_groupID;
    Edit()->m_saveRequested = true;
    return true;
}

} // namespace dialogs
