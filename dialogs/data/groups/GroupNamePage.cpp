/*
 * Edits a group's name and the settings its series have in common. On first activation the values
 * of the series are folded into one set, held twice: m_stored is the baseline and m_current
 * follows the controls. Each edit rereads the controls, and a difference between the two sets
 * enables the Apply button. Saving asks its questions first, then writes name and series settings
 * in one transaction and moves the baseline. Throughout, -1 in a list and the mixed state of a box
 * mean that each series keeps its own value.
 */
#include "dialogs/data/groups/GroupNamePage.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/common/MarketType.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/GroupNameRule.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/DataGroupSheet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

namespace dialogs {

namespace {

// Third state of a check box, next to 0 and 1; the lists use -1 for the same purpose.
constexpr int kMixed = 2;
// Start value for folding. It has to differ from -1, which already means "several", and it must
// fit a short because the market type is folded as one.
constexpr long kUnseen = -2;

// "%m/%d/%Y %#I:%M:%S%p": 01/03/2024 4:05:00PM.
std::string DiagnosticDate(const foundation::DateTime& date)
{
    // 12-hour clock: hour 0 gives 12, 12 stays 12 and 16 gives 4.
    const int hour = date.GetHour() % 12 == 0 ? 12 : date.GetHour() % 12;
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %d:%02d:%02d%s", date.GetMonth(), date.GetDay(), date.GetYear(),
                  hour, date.GetMinute(), date.GetSecond(), date.GetHour() < 12 ? "AM" : "PM");
    return text;
}

// Folds one series' value into the common value: the first seen is taken, a different one
// makes it "several" (-1).
template <typename T> void Fold(T& common, T value)
{
    // Values 3, 3, 5 give 3, 3, -1. A further 3 differs from -1 and leaves it at -1, so "several"
    // is final.
    if (common == kUnseen)
        common = value;
    else if (common != value)
        common = -1;
}

// The same folding for an on/off flag: on, on, off gives 1, 1, 2. As state is only ever 0 or 1, a
// common value of 2 can't go back to a definite one.
void FoldState(int& common, bool on)
{
    const int state = on ? 1 : 0;
    if (common == kUnseen)
        common = state;
    else if (common != state)
        common = kMixed;
}

// A definite value that differs from the stored one.
bool Differs(long current, long stored)
{
    // With 7 stored, choosing 9 is a change and choosing -1 is not. With -1 stored, choosing 7 is
    // a change, since at least one series may hold something else.
    return current != stored && current != -1;
}

// The counterpart of Differs for check boxes, where mixed is the state that asks for no write.
bool StateDiffers(int current, int stored)
{
    return current != stored && current != kMixed;
}

} // namespace

// Builds the controls and connects them, but loads nothing: the lists stay empty until
// OnSetActive. The handlers are connected before the values arrive, so they rely on m_initialised
// to ignore the signals that filling the controls sends.
CGroupNamePage::CGroupNamePage(DataDialogHost& host) : CDataGroupPage(host, "Properties")
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_name);
    m_period = new QLineEdit(this);
    m_period->setReadOnly(true);
    form->addRow("Group Name:", m_name);
    form->addRow("Periodicity:", m_period);
    layout->addLayout(form);
    auto* underlying = new QGroupBox("Underlying Data Properties", this);
    auto* inner = new QFormLayout(underlying);
    m_marketType = new QComboBox(underlying);
    m_exchange = new QComboBox(underlying);
    m_source = new QComboBox(underlying);
    inner->addRow("Market Type:", m_marketType);
    inner->addRow("Exchange:", m_exchange);
    inner->addRow("Data Source:", m_source);
    m_updateWithGroup = new QCheckBox("Update when group is updated.", underlying);
    m_endOfDay = new QCheckBox("Update automatically at end of day.", underlying);
    // Hidden, yet still loaded, compared and saved like the other boxes. The user can't alter it,
    // so it hands back the state that was loaded.
    m_endOfDay->hide();
    m_streaming = new QCheckBox("Include in intraday streaming updates.", underlying);
    inner->addRow(m_updateWithGroup);
    inner->addRow(m_endOfDay);
    inner->addRow(m_streaming);
    layout->addWidget(underlying);
    m_apply = new QPushButton("Apply Changes", this);
    m_apply->setEnabled(false);
    layout->addWidget(m_apply, 0, Qt::AlignRight);
    auto* actions = new QGroupBox("Quick Actions", this);
    auto* grid = new QGridLayout(actions);
    auto* fields = new QPushButton("Create / Modify Fields", actions);
    auto* subgroups = new QPushButton("Create / Modify Subgroups", actions);
    auto* display = new QPushButton("Change Display Fields", actions);
    m_import = new QPushButton("Import Data", actions);
    grid->addWidget(fields, 0, 0);
    grid->addWidget(subgroups, 0, 1);
    grid->addWidget(display, 1, 0);
    grid->addWidget(m_import, 1, 1);
    layout->addWidget(actions);
    // Tests of the program's diagnostic mode.
    m_diagnostic = new QGroupBox("BW Mode", this);
    auto* diagnostic = new QHBoxLayout(m_diagnostic);
    m_removeLastDate = new QPushButton("BW:XLastDate", m_diagnostic);
    m_findBest = new QPushButton("BW:FindBest", m_diagnostic);
    diagnostic->addWidget(m_removeLastDate);
    diagnostic->addWidget(m_findBest);
    m_diagnostic->setVisible(m_host.IsDiagnosticMode());
    layout->addWidget(m_diagnostic);
    layout->addStretch();
    connect(m_removeLastDate, &QPushButton::clicked, this, &CGroupNamePage::OnTestRemoveLastDate);
    connect(m_findBest, &QPushButton::clicked, this, &CGroupNamePage::OnTestFindBestSignal);

    // textChanged also fires for setText, not just for typing, so loading the name reaches the
    // handler too.
    connect(m_name, &QLineEdit::textChanged, this, &CGroupNamePage::OnValuesChanged);
    connect(m_marketType, &QComboBox::currentIndexChanged, this, &CGroupNamePage::OnValuesChanged);
    connect(m_exchange, &QComboBox::currentIndexChanged, this, &CGroupNamePage::OnValuesChanged);
    // The source has its own handler, which calls OnValuesChanged itself after noting the previous
    // source.
    connect(m_source, &QComboBox::currentIndexChanged, this, &CGroupNamePage::OnDataSourceChanged);
    for (QCheckBox* box : {m_updateWithGroup, m_endOfDay, m_streaming})
        connect(box, &QCheckBox::stateChanged, this, &CGroupNamePage::OnValuesChanged);
    connect(m_apply, &QPushButton::clicked, this, &CGroupNamePage::OnApplyChanges);
    connect(m_import, &QPushButton::clicked, this, &CGroupNamePage::OnImportData);
    // Without an owning sheet the buttons do nothing. The numbers passed below are page positions
    // and must match the order in which the sheet adds its pages, where 0 is this page.
    auto select = [this](int index) {
        if (m_owner)
            m_owner->SetStartPage(index);
    };
    connect(fields, &QPushButton::clicked, this, [select] { select(1); });
    connect(subgroups, &QPushButton::clicked, this, [select] { select(2); });
    connect(display, &QPushButton::clicked, this, [select] { select(3); });
}

// Loads once; later activations return at once, so edits not yet applied survive a change of page.
// If no database is available, m_initialised stays false and the next activation tries again.
bool CGroupNamePage::OnSetActive()
{
    if (m_initialised)
        return true;
    database::PortfolioHold held(m_host, "GNP:OSA");
    CUDBDatabase* database = held.get();
    if (!database)
        return true;
    // The group row comes first because the source list below depends on the period and group
    // flags read here.
    foundation::GuardedAll([&] {
        if (const auto row = database->ReadGroupRow(m_groupId)) {
            m_currentName = row->name;
            m_parentId = row->parentId;
            m_periodFlags = row->periodFlags;
        }
        m_groupFlags = database->GetGroupFlags(m_groupId);
    });
    // The name as loaded is the baseline that HasPendingChanges compares with.
    m_storedName = m_currentName;
    LoadUnderlyingProperties(database);
    m_name->setText(QString::fromStdString(m_currentName));
    m_period->setText(QString::fromStdString(CUDBDatabase::DescribePeriodFlags(m_periodFlags, false, false, false)));
    // The type serves both as index into kMarketTypeNames and as item id, so the types in this
    // range must be consecutive and each needs a name in the table.
    for (int type = kMarketStockEtf; type <= kHighestMarketType; ++type)
        m_marketType->addItem(kMarketTypeNames[type], type);
    m_marketType->addItem("<Multiple Market Types>", -1);
    if (!SelectItemId(m_marketType, m_current.marketType))
        m_marketType->setCurrentIndex(0);
    FillExchangeList(m_exchange, m_current.exchangeId, database);
    FillSourceList(database);
    SetBox(m_updateWithGroup, m_current.updateWithGroup);
    SetBox(m_endOfDay, m_current.endOfDay);
    SetBox(m_streaming, m_current.streaming);
    m_apply->setEnabled(false);
    // For a service group the name and exchange can't be edited, and the import button changes its
    // text to match the other branch of OnImportData.
    if (m_groupFlags & database::GroupRow::kFlagServiceGroup) {
        m_import->setText("Update Solution Service");
        m_name->setEnabled(false);
        m_exchange->setEnabled(false);
    }
    // Set last. Were it set earlier, a signal from a half-filled list would make OnValuesChanged
    // copy unfinished control values into m_current.
    m_initialised = true;
    return true;
}

// Sets a box without signalling, so neither loading nor refreshing counts as a user edit. A caller
// that wants the new state taken over has to call OnValuesChanged afterwards.
void CGroupNamePage::SetBox(QCheckBox* box, int state)
{
    const QSignalBlocker quiet(box);
    // A mixed box stays three-state, so the user can leave every series as it is again.
    box->setTristate(state == kMixed);
    box->setCheckState(state == kMixed ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
}

// Sets both m_stored and m_current from the series, which discards unsaved edits of these
// settings. A series whose row can't be found is passed over and doesn't influence the common
// value.
void CGroupNamePage::LoadUnderlyingProperties(CUDBDatabase* database)
{
    // All six values start as unseen, so the first series read supplies each of them.
    Values seen{static_cast<short>(kUnseen), kUnseen, kUnseen, kUnseen, kUnseen, kUnseen};
    foundation::GuardedAll([&] {
        CIDList ids;
        database->GetGroupSeriesIds(m_groupId, ids, true);
        for (long id : ids) {
            if (const auto row = database->ReadSeriesRow(id)) {
                Fold<long>(seen.exchangeId, row->exchangeId);
                Fold<long>(seen.sourceId, row->dataSourceId);
                // The flags are tested bit by bit, so two series that differ in one option make
                // only that box mixed.
                FoldState(seen.endOfDay, row->flags & database::SeriesRow::kFlagUpdateEndOfDay);
                FoldState(seen.updateWithGroup, row->flags & database::SeriesRow::kFlagUpdateWithGroup);
                FoldState(seen.streaming, row->flags & database::SeriesRow::kFlagStreaming);
                Fold<short>(seen.marketType, database->GetMarketType(id, 0));
            }
        }
    });
    // The exchange is the first value folded for a row, so if it is still unseen no series was
    // read, as in an empty group. Zeros then replace the markers, which must not reach the
    // controls.
    if (seen.exchangeId == kUnseen)
        seen = Values{0, 0, 0, 0, 0, 0};
    // An unset market trades as Stock/ETF, which is what the list shows for it: only a choice of
    // another market is a change.
    if (seen.marketType == kMarketUnknown)
        seen.marketType = kMarketStockEtf;
    // Equal copies mean that nothing is pending until a control changes.
    m_stored = seen;
    m_current = seen;
}

// Refills the source list and selects the current source. The period and group flags must already
// be loaded, because they help decide which sources are offered.
void CGroupNamePage::FillSourceList(CUDBDatabase* database)
{
    {
        // Clearing and adding items moves the current index, which would run OnDataSourceChanged
        // on a partly filled list. The block ends before the one deliberate call below.
        const QSignalBlocker quiet(m_source);
        m_source->clear();
        AddUsableSources(m_source, *database, m_current.sourceId, m_periodFlags,
                         (m_groupFlags & database::GroupRow::kFlagActiveSolutions) != 0);
        m_source->addItem("<Multiple Data Sources>", QVariant::fromValue<qlonglong>(-1));
        m_source->addItem("Files or None", QVariant::fromValue<qlonglong>(0));
        // A source that the list doesn't offer falls back to 0. "Files or None" was added last, so
        // count() - 1 selects it; entries added after it would break this.
        if (!SelectItemId(m_source, m_current.sourceId)) {
            m_current.sourceId = 0;
            m_source->setCurrentIndex(m_source->count() - 1);
        }
    }
    // Called directly because the signals were blocked. While the page is loading, it sets the
    // source flags and the streaming box and stops before the question.
    OnDataSourceChanged();
}

// Reads all the controls again rather than just the one that changed, so m_current always matches
// the page as a whole. Undoing an edit by hand therefore disables the button again.
void CGroupNamePage::OnValuesChanged()
{
    if (!m_initialised)
        return;
    // Blanks around the name are dropped, so adding a trailing space is not a rename.
    m_currentName = m_name->text().trimmed().toStdString();
    m_current.marketType = static_cast<short>(CurrentItemId(m_marketType, m_current.marketType));
    m_current.exchangeId = CurrentItemId(m_exchange, m_current.exchangeId);
    m_current.sourceId = CurrentItemId(m_source, m_current.sourceId);
    auto state = [](const QCheckBox* box) {
        return box->checkState() == Qt::PartiallyChecked ? kMixed : box->checkState() == Qt::Checked ? 1 : 0;
    };
    m_current.updateWithGroup = state(m_updateWithGroup);
    m_current.endOfDay = state(m_endOfDay);
    m_current.streaming = state(m_streaming);
    m_apply->setEnabled(HasPendingChanges());
}

// True if at least one setting has a definite value other than the stored one. Going from a
// definite value to "several" or mixed asks for nothing to be written and so doesn't count.
bool CGroupNamePage::UnderlyingChanged() const
{
    return Differs(m_current.marketType, m_stored.marketType) || Differs(m_current.exchangeId, m_stored.exchangeId) ||
           Differs(m_current.sourceId, m_stored.sourceId) ||
           StateDiffers(m_current.updateWithGroup, m_stored.updateWithGroup) ||
           StateDiffers(m_current.endOfDay, m_stored.endOfDay) || StateDiffers(m_current.streaming, m_stored.streaming);
}

// A page that was never activated has loaded nothing and so reports no changes.
bool CGroupNamePage::HasPendingChanges() const
{
    return m_initialised && (m_currentName != m_storedName || UnderlyingChanged());
}

// Adapts the page to the chosen source: it takes the edit over, shows or hides the streaming box,
// and may offer to switch on the update options.
void CGroupNamePage::OnDataSourceChanged()
{
    // Must be read before OnValuesChanged, which overwrites it with the new choice.
    const long previous = m_current.sourceId;
    if (m_initialised)
        OnValuesChanged();
    const long source = CurrentItemId(m_source, 0);
    m_sourceFlags = SourceFlags(source, "GNP:OSSC");
    // Streaming needs an intraday period as well as a source with the matching flag. For several
    // sources (-1) no single set of flags can decide, so the period alone does.
    const bool canStream = (m_periodFlags & foundation::kPeriodIntradayBit) != 0 &&
                           (source == -1 || (m_sourceFlags & database::DataSourceRow::kFlagIntradayAlt) != 0);
    m_streaming->setVisible(canStream);
    // Asks only when the group leaves "none" or "several" for one entry and updating isn't already
    // on for all. Going from 0 to 12 asks; going from 12 to 15 doesn't.
    if (!m_initialised || (previous != 0 && previous != -1) || source < 0 || m_current.updateWithGroup == 1)
        return;
    std::string text = "You switching this group to a new data source.\n\n"
                       "Would you like to turn on the option to update\n"
                       "all of the data series in this group";
    if (canStream)
        text += "\nand enable them for streaming";
    text += "?";
    if (m_host.Dialogs().AskYesNo(this, "Include All in Updates?", text)) {
        SetBox(m_updateWithGroup, 1);
        if (canStream)
            SetBox(m_streaming, 1);
        // SetBox was silent, so the answer gets into m_current, and the button is enabled, only
        // through this call.
        OnValuesChanged();
    }
}

// The screenshot confirmation belongs to the button; SaveChanges doesn't ask for it when called
// directly.
void CGroupNamePage::OnApplyChanges()
{
    if (m_host.ConfirmScreenshotChange())
        SaveChanges();
}

// Checks, asks, writes, then refreshes the baseline. False means that the user declined, a check
// failed or the write was given back; the edits then remain on the page.
bool CGroupNamePage::SaveChanges()
{
    DialogServices& boxes = m_host.Dialogs();
    // Needs no database, so an unacceptable name is refused before one is held.
    if (database::CheckName(database::NameKind::kGroup, m_currentName) != database::NameCheck::kAccepted) {
        const foundation::NameError error =
            database::GroupNameRefusal(database::GroupNameCheck::kInvalidName, m_currentName);
        boxes.Warn(this, error.caption, error.text);
        return false;
    }
    database::PortfolioHold held(m_host, "GNP:SC");
    CUDBDatabase* database = held.get();
    if (!database)
        return true;
    // An early check, so that a taken name is reported before the other questions. RenameGroup
    // checks again within the transaction, as the name may be taken in between.
    if (const database::GroupNameCheck check = database->CheckGroupName(m_groupId, m_currentName);
        check == database::GroupNameCheck::kNameTaken) {
        const foundation::NameError error = database::GroupNameRefusal(check, m_currentName);
        boxes.Warn(this, error.caption, error.text);
        return false;
    }
    if (Differs(m_current.marketType, m_stored.marketType)) {
        std::string text = "You have changed the market type for the data series in this group.\n\n";
        // Forex and futures get an additional sentence about default settings; the rest of the
        // text is the same for all markets.
        if (m_current.marketType == kMarketForexSpot || m_current.marketType == kMarketFutures)
            text += "If previous settings are not available, any " + std::string(MarketTypeName(m_current.marketType)) +
                    " settings\nwill be set to their default values for each data series.\n\n";
        text += "Any fields which were calculated with the previous market type will remain unchanged.\n"
                "If you would like to recalculate/reoptimize these fields with the new market type,\n"
                "you can do so from the Trading Settings page of each data series.";
        if (boxes.Ask(this, "Changing Market Type", text, DialogServices::Icon::Information,
                      DialogServices::Buttons::OkCancel) == DialogServices::Answer::Cancel)
            return false;
    }
    // Every question comes first; nothing is written until all of them let the save go ahead.
    const bool renamed = m_currentName != m_storedName;
    // Decided once, before anything is written: the same two answers choose what is stored and
    // which baselines are moved afterwards.
    const bool underlying = UnderlyingChanged();
    UnderlyingPlan plan;
    if (underlying)
        PlanUnderlyingProperties(database, plan);
    // Filled in by ConfirmExchangeChange. When no series changes its exchange the question is
    // skipped and the bars stay.
    bool removeBars = false;
    // Cancel is offered: nothing has been written yet, so the save can still be refused.
    if (plan.exchangeChanged &&
        !ConfirmExchangeChange(m_current.exchangeId, m_stored.exchangeId, m_exchange, m_periodFlags, true, removeBars))
        return false;
    // Checked after the questions, because the group can disappear while a message box waits for
    // an answer.
    if (DeletedElsewhere(*database))
        return false;
    // An exception thrown inside makes the whole save fail: if the third series can't be stored,
    // the new name and the first two series are given back as well.
    const bool stored = StoreAsOne(*database, "GNP:SC", [&] {
        // Announced once the transaction has kept it; a name taken meanwhile gives every write back.
        if (renamed && database->RenameGroup(m_groupId, m_currentName) != database::GroupNameCheck::kAccepted)
            throw std::runtime_error("The group name could not be stored.");
        if (underlying)
            WriteUnderlyingProperties(*database, plan);
    });
    if (!stored) {
        // The edits stay on the page for another try.
        boxes.Warn(this, "Group Not Saved", "The changes to this group could not be saved.");
        return false;
    }
    // The bars go once the new exchange is stored (the removal is all-or-nothing itself): inside the
    // save's transaction its series message, written through another connection, would wait on it.
    if (removeBars)
        RemoveBarsOutsideExchange(*database, m_current.exchangeId);
    // Title and baseline follow only a stored name; changed earlier, they would show a name that a
    // failed save had given back.
    if (renamed) {
        if (m_owner && m_owner->OwningDialog())
            m_owner->OwningDialog()->SetTitleName(m_currentName);
        m_storedName = m_currentName;
    }
    if (underlying) {
        m_stored = m_current;
        // m_current says "on" for all, but a held-back series kept its flag off. The values are
        // therefore read again: on, on, off folds to 2, and the box is set to mixed to show it.
        if (plan.heldBack) {
            LoadUnderlyingProperties(database);
            SetBox(m_updateWithGroup, kMixed);
        }
    }
    m_apply->setEnabled(false);
    return true;
}

// Works out the row each series should end up with and writes nothing, so the save can still be
// cancelled afterwards. A series whose row no longer exists gets no entry in the plan.
void CGroupNamePage::PlanUnderlyingProperties(CUDBDatabase* database, UnderlyingPlan& plan)
{
    const Values wanted = m_current;
    CIDList ids;
    foundation::GuardedAll([&] { database->GetGroupSeriesIds(m_groupId, ids, true); });
    for (long id : ids) {
        // Guarded per series, so a failure with one doesn't end the planning of those after it.
        foundation::GuardedAll([&] {
            const auto stored = database->ReadSeriesRow(id);
            if (!stored)
                return;
            // Starts from the stored values, so whatever stays at "several" or mixed keeps the
            // series' own setting.
            SeriesRow row{id, stored->exchangeId, stored->dataSourceId, stored->flags, false};
            bool holdBack = false;
            // The question stands last in the condition, so it appears only when all the tests
            // before it hold. row.sourceId must still be the stored source here; the wanted one is
            // assigned further down.
            if (wanted.updateWithGroup == 1 && row.sourceId == 0 &&
                !(row.flags & database::SeriesRow::kFlagUpdateWithGroup) && stored->ticker == "KRB" &&
                stored->periodFlags == foundation::kPeriodDaily &&
                !m_host.Dialogs().AskYesNo(this, "Update Main Tutorial Stock?",
                                           "The stock symbol KRB is used as a basis for most of the tutorials.\n\n"
                                           "If you perform the tutorials after updating KRB data,\n"
                                           "adjusted default settings may cause different results.\n\n"
                                           "Are you sure you want to include this stock in data updates?")) {
                // Holds back the update-with-group flag only; exchange, source and the other flags
                // of this series still change.
                holdBack = true;
                plan.heldBack = true;
            }
            // One series moving to another exchange is enough to bring up the exchange question in
            // SaveChanges, even if the rest are there already.
            if (wanted.exchangeId != -1 && wanted.exchangeId != row.exchangeId) {
                row.exchangeId = static_cast<std::int32_t>(wanted.exchangeId);
                plan.exchangeChanged = true;
            }
            if (wanted.sourceId != -1)
                row.sourceId = static_cast<std::int32_t>(wanted.sourceId);
            // With flags 0101 and bit 0010, state 1 gives 0111 and state 0 leaves 0101. Mixed
            // touches nothing.
            auto setBit = [&row](std::int32_t bit, int state) {
                if (state != kMixed)
                    row.flags = state == 1 ? (row.flags | bit) : (row.flags & ~bit);
            };
            setBit(database::SeriesRow::kFlagUpdateEndOfDay, wanted.endOfDay);
            if (!holdBack)
                setBit(database::SeriesRow::kFlagUpdateWithGroup, wanted.updateWithGroup);
            setBit(database::SeriesRow::kFlagStreaming, wanted.streaming);
            // Compared with this series' own row, not with the common value: if exchange 7 is
            // chosen for series holding 7 and 9, only the second is changed by it.
            row.changed = row.exchangeId != stored->exchangeId || row.sourceId != stored->dataSourceId ||
                          row.flags != stored->flags;
            // Unchanged rows are kept too, because the market type is written for every row in the
            // plan.
            plan.rows.push_back(row);
        });
    }
}

// Runs inside the transaction opened by SaveChanges, so throwing is how it refuses the whole save.
void CGroupNamePage::WriteUnderlyingProperties(CUDBDatabase& database, const UnderlyingPlan& plan)
{
    for (const SeriesRow& row : plan.rows) {
        // Inside the save's transaction: a series gone meanwhile gives every write back. Each series
        // whose settings or trading changed is announced once, after the commit.
        if (row.changed && database.StoreSeriesSettings(
                               row.id, {.exchangeId = row.exchangeId, .sourceId = row.sourceId, .flags = row.flags}) !=
                               database::SeriesSettingsCheck::kStored)
            throw std::runtime_error("The series' settings could not be stored.");
        // Not tied to row.changed: a definite market type is set for each series, including those
        // whose other settings stay the same.
        if (m_current.marketType != -1) {
            CUDBDataTradingData settings;
            // Cleared first, so the market type is the only setting filled in here.
            settings.Clear();
            settings.m_marketType = m_current.marketType;
            (void)database.SetSeriesDataTrading(row.id, settings, false, database::NoticeOrigin{});
        }
    }
}

// Finds the latest date in the group and, once confirmed, deletes the values at that date. If one
// series ends on 3 January and another on 5 January, only values of 5 January go.
void CGroupNamePage::OnTestRemoveLastDate()
{
    database::PortfolioHold held(m_host, "GNP:OBWMDLD");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    foundation::DateTime first(0.0), last(0.0);
    std::int32_t period = 0;
    foundation::GuardedAll(
        [&] { database->MergeGroupDateRange(m_groupId, first, last, period, CUDBDatabase::kMergeLatestLast); });
    // 0.0 is the value last started with, so it means that no date was found and there is nothing
    // to delete.
    if (!last.IsValid() || last.Value() == 0.0)
        return;
    if (m_host.Dialogs().Ask(this, "BWMode: Remove Last Date",
                             "This BWMode test will remove the last date for all data in this group.\n\nContinue to "
                             "remove " +
                                 DiagnosticDate(last) + "?",
                             DialogServices::Icon::Information,
                             DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
        return;
    // A failed deletion is reported where it happens; nothing after depends on it.
    foundation::GuardedAll([&] { (void)database->DeleteSeriesValuesInRange(0, m_groupId, last, last); });
}

// Lets SelectBestSignalField choose a signal for each series in turn, within one task that shows
// the progress.
void CGroupNamePage::OnTestFindBestSignal()
{
    const DialogServices::Answer answer =
        m_host.Dialogs().Ask(this, "BWMode: Find Best",
                             "This BWMode test will set the primary or secondary signal\nof each data series to the "
                             "non-optimal signal with the\nhighest return over the current analysis range.\n\nYes: "
                             "Set Primary, No: Set Secondary, Cancel: Skip it",
                             DialogServices::Icon::Information, DialogServices::Buttons::YesNoCancel);
    if (answer == DialogServices::Answer::Cancel)
        return;
    // Cancel has already returned, so anything but Yes means No here.
    const long which = answer == DialogServices::Answer::Yes ? kBuiltInPrimarySignal : kBuiltInSecondarySignal;
    database::PortfolioHold held(m_host, "GNP:OBWMFB");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    CIDList series;
    foundation::GuardedAll([&] { database->GetGroupSeriesIds(m_groupId, series, true); });
    if (series.empty())
        return;
    auto& app = foundation::App();
    // The task is sized to the number of series and advances by one for each, failed or not, so it
    // reaches its end either way.
    foundation::TaskScope task(
        app.AddGroupTask(0, kTaskFieldDependencies, m_groupId, static_cast<int>(series.size()), "BWMode: Find Best"));
    bool failed = false;
    for (const long id : series) {
        // The call stands before "|| failed" on purpose: the other way round, the first failure
        // would short-circuit the call and skip the remaining series. One failure marks the whole
        // task as failed.
        failed = !foundation::GuardedAll([&] { database->SelectBestSignalField(which, id); }) || failed;
        app.AdvanceTaskProgress(task, 1);
    }
    task.Complete(failed);
}

// Uses the same flag that sets the button's text, so text and action agree.
void CGroupNamePage::OnImportData()
{
    if (m_groupFlags & database::GroupRow::kFlagServiceGroup)
        m_host.UpdateSolutionService(nullptr);
    else
        m_host.RunImportWizard(m_groupId);
}

} // namespace dialogs
