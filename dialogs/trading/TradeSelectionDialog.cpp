/*
 * Lists the trading styles of one market type and lets the user add, edit, copy, delete or make
 * one the default. Each list item carries its style id as user data, and the handlers work from
 * that id, not from the text. After a change they call RefreshList, which rereads the portfolio,
 * finds the default again and restores the selection, then UpdateButtons derives the enabled
 * buttons. Changes are stored as they are made, each in its own transaction, so closing has
 * nothing to undo: Done, Escape and the close box all end in OnOK.
 */
#include "dialogs/trading/TradeSelectionDialog.h"

#include "database/common/FieldReferences.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace dialogs {

namespace {

const std::string kOwnerTag = "VQD";
// The help context of both the help and the video button.
const std::string kHelpContext = "DefineStyles";
const QString kDefaultSuffix = "   <Default>";
const QString kNoStyles = "No trading styles defined for market type.";

// Zero stands for no style: it is returned for a null item and for the placeholder row of an empty
// list.
long ItemId(const QListWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// The style each series trades with by default (its own usage, else its market's default).
std::vector<std::pair<long, long>> SeriesDefaultStyles(CUDBDatabase& db)
{
    std::vector<long> series;
    foundation::Guarded([&] { series = db.ReadSeriesIds(); });
    std::vector<std::pair<long, long>> styles;
    for (long dataId : series) {
        // A fresh record for each series, so a failed lookup cannot carry over the style of the
        // series before it.
        CUDBTradingStyleData style;
        foundation::Guarded([&] { db.GetDefaultTradingStyle(dataId, 0, style); });
        styles.emplace_back(dataId, style.m_tradingStyleId);
    }
    return styles;
}

// A series whose default style changed: what it analysed with the default is stale, as after an
// edit of the default style. Its signals' own analyses, the fields whose trading names no style of
// their own (they follow the series' default) and the fields that take their style from those are
// processed again.
void MarkDefaultStyleUsers(CUDBDatabase& db, long dataId)
{
    db.MarkSeriesDefaultStyleUsers(dataId, false);
    std::vector<long> fields;
    foundation::Guarded([&] {
        // Secondary outputs are computed with their primary output, which is in the list: work
        // marked on them alone would wait for a task that is never made.
        for (const database::FieldRow& field : db.ReadFieldRowsByName(dataId, 0))
            if (field.originFlags & kOriginPrimaryOutput)
                fields.push_back(field.fieldId);
    });
    for (long field : fields) {
        // False until the read succeeds, so a field whose usage cannot be read is left unmarked. A
        // usage style id of 0 means that the field names no style of its own.
        bool followsDefault = false;
        foundation::Guarded([&] { followsDefault = db.ReadFieldTradingUsageStyleId(field) == 0; });
        if (!followsDefault)
            continue;
        db.MarkFieldForTradingChange(field, false);
        // Followers are marked in two passes, one for each value of the flag; dropping either
        // would leave part of them with old results.
        db.MarkChildStyleFollowers(field, false);
        db.MarkChildStyleFollowers(field, true);
    }
}

} // namespace

CTradeSelectionDialog::CTradeSelectionDialog(const TradingContext& context, QWidget* parent, short marketType,
                                             long selectId)
    : QDialog(parent), m_context(context), m_marketType(marketType), m_selectId(selectId)
{
    setWindowTitle("Define Trading Styles");
    m_hold = std::make_unique<database::PortfolioHold>(m_context.pool, m_context.given, kOwnerTag);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("This panel allows you to create and modify trading styles to use when analyzing and "
                             "optimizing entry/exit signals.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* more = new QLabel("After you have defined a trading style, you can use it to test the effectiveness of "
                            "entry/exit signals against historical data. You can also use it to optimize predicted "
                            "entry/exit signals for optimal performance.",
                            this);
    more->setWordWrap(true);
    layout->addWidget(more);
    auto* marketRow = new QHBoxLayout;
    marketRow->addWidget(new QLabel("Trading Styles for Market Type:", this));
    m_market = new QComboBox(this);
    marketRow->addWidget(m_market, 1);
    layout->addLayout(marketRow);

    auto* body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items are placed by their text, not in the order they are added, so a row number says
    // nothing about the order in which the portfolio returned the styles.
    m_list->setSortingEnabled(true);
    body->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton("Add New...", this);
    m_edit = new QPushButton("Edit...", this);
    m_copy = new QPushButton("Copy", this);
    m_delete = new QPushButton("Delete", this);
    m_default = new QPushButton("Make Default", this);
    for (QPushButton* b : {m_add, m_edit, m_copy, m_delete, m_default}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press the focused one instead of Done.
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);
    m_video = dialogs::MakeVideoHelpButton(this);
    side->addWidget(m_video);
    body->addLayout(side);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done = new QPushButton("Done", this);
    m_done->setDefault(true);
    auto* help = new QPushButton("Help", this);
    help->setAutoDefault(false);
    buttons->addWidget(m_done);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAddNew(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_default, &QPushButton::clicked, this, [this] { OnMakeDefault(); });
    connect(m_video, &QPushButton::clicked, this, [this] { m_context.ShowHelp(kHelpContext); });
    connect(help, &QPushButton::clicked, this, [this] { m_context.ShowHelp(kHelpContext); });
    // Both offered where the help is installed.
    m_video->setEnabled(m_context.HasHelp(kHelpContext));
    help->setEnabled(m_context.HasHelp(kHelpContext));
    connect(m_done, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        // The first click of a double click can change the selection, for example with Ctrl held,
        // so m_single is worked out again. The sheet opens when exactly one row is selected.
        UpdateButtons();
        if (m_single)
            OnEdit();
    });
    resize(520, 420);
    // Comes last because it fills the list and sets the state of the buttons, all of which must
    // exist by then.
    Initialise();
}

CTradeSelectionDialog::~CTradeSelectionDialog() = default;

void CTradeSelectionDialog::Initialise()
{
    CUDBDatabase* db = m_hold->get();
    if (!db)
        return; // nothing to list: the controls stay unfilled
    // Market type 0 asks for the type that was showing when the dialog was last closed, as stored
    // by OnOK. If the setting cannot be read, its default value stands.
    if (m_marketType == 0) {
        std::string stored = UDBSettingsKeys::kLastStyleMarketType.defaultValue;
        foundation::Guarded([&] {
            stored = db->GetSetting(UDBSettingsKeys::kLastStyleMarketType.key,
                                    UDBSettingsKeys::kLastStyleMarketType.defaultValue);
        });
        m_marketType = static_cast<short>(std::atoi(stored.c_str()));
    }
    m_market->blockSignals(true);
    for (short code = kMarketStockEtf; code <= kHighestMarketType; ++code)
        m_market->addItem(MarketTypeName(code), code);
    // A code that the box does not offer gives -1, and the first entry is chosen instead. The
    // member is then read back from the box, so the two agree whatever was passed in or stored.
    const int at = m_market->findData(m_marketType);
    m_market->setCurrentIndex(at < 0 ? 0 : at);
    m_marketType = static_cast<short>(m_market->currentData().toInt());
    m_market->blockSignals(false);
    // Connected after the box is filled: a change signal during filling would run RefreshList(0)
    // and lose the style the caller asked to have selected.
    connect(m_market, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeMarketType(); });
    RefreshList(m_selectId);
}

// The result is fixed because every way of closing counts as Done; callers learn nothing from it
// about what was changed.
int CTradeSelectionDialog::DoModal()
{
    m_context.RunModal(*this);
    return QDialog::Accepted;
}

long CTradeSelectionDialog::MarkedId() const
{
    return ItemId(m_list->currentItem());
}

// Rebuilds the list and picks the row to select: the style with selectId if it is listed, for 0
// the style that was current, and failing both the old row number. Both the old row and the old id
// must be read before the list is cleared.
void CTradeSelectionDialog::RefreshList(long selectId)
{
    CUDBDatabase* db = m_hold->get();
    int current = m_list->currentRow();
    if (selectId == 0 && m_list->currentItem())
        selectId = MarkedId();
    m_defaultId = 0;
    // Keeps clearing and filling from calling UpdateButtons on a half-built list; it is called
    // once at the end instead.
    m_list->blockSignals(true);
    m_list->clear();
    if (db) {
        foundation::Guarded([&] {
            for (const database::TradingStyleEntry& style : db->ReadMarketTradingStyles(m_marketType)) {
                QString text = QString::fromStdString(style.name);
                if (style.flags & kMarketDefaultStyle) {
                    text += kDefaultSuffix;
                    // Remembered so that OnMakeDefault knows which style loses the mark. It stays
                    // 0 when no style of this market type carries the flag.
                    m_defaultId = style.tradingStyleId;
                }
                auto* item = new QListWidgetItem(text);
                item->setData(Qt::UserRole, static_cast<qlonglong>(style.tradingStyleId));
                m_list->addItem(item);
            }
        });
    }
    const int count = m_list->count();
    if (count > 0) {
        m_list->setSortingEnabled(true);
        m_list->setEnabled(true);
        // Searched after filling, since sorting may move an item while others are being added.
        if (selectId != 0)
            for (int row = 0; row < count; ++row)
                if (ItemId(m_list->item(row)) == selectId)
                    current = row;
        // The list may have become shorter: with old row 4 and three styles left, row 2 is
        // selected. An old row of -1 stays -1 and selects nothing.
        if (current >= count)
            current = count - 1;
        if (current >= 0) {
            m_list->setCurrentRow(current);
            m_list->item(current)->setSelected(true);
            m_list->scrollToItem(m_list->item(current));
        }
    } else {
        // The message is an ordinary item with id 0. Disabling the list makes UpdateButtons count
        // no selection and OnDelete return early, so the message is not taken for a style.
        auto* item = new QListWidgetItem(kNoStyles);
        item->setData(Qt::UserRole, 0);
        m_list->addItem(item);
        m_list->setEnabled(false);
    }
    m_list->blockSignals(false);
    UpdateButtons();
}

void CTradeSelectionDialog::UpdateButtons()
{
    const auto selected = m_list->isEnabled() ? m_list->selectedItems().size() : 0;
    // Edit, Copy and Make Default work on one style, while Delete accepts several.
    m_single = selected == 1;
    m_edit->setEnabled(m_single);
    m_copy->setEnabled(m_single);
    m_default->setEnabled(m_single);
    m_delete->setEnabled(selected >= 1);
}

void CTradeSelectionDialog::OnSelChangeMarketType()
{
    m_marketType = static_cast<short>(m_market->currentData().toInt());
    // Without a current row, RefreshList(0) has neither an id nor a row to restore. Otherwise row
    // 3 of the old market type would select an unrelated style in row 3 of the new one.
    m_list->setCurrentRow(-1);
    RefreshList(0);
}

void CTradeSelectionDialog::OnAddNew()
{
    // Style id 0 makes the sheet start a new style of the market type shown.
    CTradePropertiesDialog sheet(m_context, this, 0, m_marketType);
    // By now the working record holds the id given by the save, so the new style is the one
    // selected.
    if (sheet.DoModal() == QDialog::Accepted)
        RefreshList(sheet.WorkingStyle().m_tradingStyleId);
}

void CTradeSelectionDialog::OnEdit()
{
    const long id = MarkedId();
    if (id <= 0)
        return;
    CTradePropertiesDialog sheet(m_context, this, id, m_marketType);
    if (sheet.DoModal() != QDialog::Rejected)
        RefreshList(sheet.WorkingStyle().m_tradingStyleId);
}

// Loads the selected style into a record of its own, turns that into a new style with a free name
// and saves it. The original is not written to.
void CTradeSelectionDialog::OnCopy()
{
    CUDBDatabase* db = m_hold->get();
    const auto selected = m_list->selectedItems();
    if (!db || selected.size() != 1 || ItemId(selected.front()) == 0)
        return;
    CUDBTradingStyleData copy;
    // The load takes the id to read from the record itself.
    copy.m_tradingStyleId = static_cast<std::int32_t>(ItemId(selected.front()));
    bool loaded = false;
    foundation::Guarded([&] { loaded = db->LoadTradingStyle(copy, 0, 0, true); });
    if (!loaded) {
        m_context.dialogs->Warn(this, "Trading Style Not Copied", "The selected trading style could not be read.");
        return;
    }
    // The copy is an ordinary new style: protection and default marks stay with the original.
    copy.m_flags &= ~kBookkeepingMask;
    // With id 0 the save adds a style; with the loaded id it would write to the original.
    copy.m_tradingStyleId = 0;
    const std::string base = foundation::StripNameNumber(copy.m_name);
    std::string name = base;
    // Tries the base name as it is, then with a number: for "Swing" that is "Swing", "Swing #2",
    // "Swing #3" and so on, until one is free.
    for (int number = 2;; ++number) {
        // True beforehand, so that a check that fails ends the loop with the current name instead
        // of counting on without end.
        bool free = true;
        foundation::Guarded([&] { free = db->IsTradingStyleNameFree(name); });
        if (free)
            break;
        name = base + " #" + std::to_string(number);
    }
    copy.m_name = name;
    long deleted = 0;
    if (!WriteAsOneTransaction(*db, kOwnerTag, [&] { return db->SaveTradingStyle(copy, false, &deleted); })) {
        // Tells a field that has disappeared, which stops each further attempt too, from any other
        // failure to save.
        if (deleted != 0) {
            m_context.dialogs->Warn(this, database::kFieldDeletedTitle,
                                    "A field of the trading style " + foundation::QuoteText(base) +
                                        " was deleted (in another window or by an automation client), so no "
                                        "copy was made.");
            return;
        }
        m_context.dialogs->Warn(this, "Trading Style Not Copied",
                                "The trading style " + foundation::QuoteText(name) + " could not be saved.");
        return;
    }
    RefreshList(copy.m_tradingStyleId);
}

// Works in three stages: sort the selected styles into refused and deletable, ask once about the
// deletable ones, then delete them one by one. A refused style does not hold back the others.
void CTradeSelectionDialog::OnDelete()
{
    CUDBDatabase* db = m_hold->get();
    if (!db || !m_list->isEnabled())
        return;
    // Walks the rows instead of using selectedItems, so the messages and deletions follow the
    // order on screen.
    std::vector<QListWidgetItem*> selected;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            selected.push_back(m_list->item(row));
    if (selected.empty())
        return;

    // The style used by default at the top group. It stays 0 if it cannot be read, and then
    // matches nothing, because items with id 0 are skipped below.
    long programDefault = 0;
    foundation::Guarded([&] {
        CUDBTradingStyleData top;
        db->GetDefaultTradingStyle(0, database::GroupRow::kTopGroupId, top);
        programDefault = top.m_tradingStyleId;
    });

    std::vector<long> toDelete;
    std::string lastText;
    bool refused = false;
    for (QListWidgetItem* item : selected) {
        const long id = ItemId(item);
        if (id == 0)
            continue;
        const std::string text = item->text().toStdString();
        CUDBTradingStyleData style;
        style.m_tradingStyleId = static_cast<std::int32_t>(id);
        // A style gone meanwhile keeps no flags and is checked for users like any other.
        foundation::Guarded([&] { (void)db->LoadTradingStyle(style, 0, 0, true); });
        std::string reason;
        std::string caption = "Trading Style in Use";
        // The tests run from the strongest reason to the weakest, and the first that applies is
        // the one shown. The search for users, which needs further reads, is made when neither of
        // the others applies.
        if (style.m_flags & kBuiltInDefaultStyle) {
            reason = "It is internally protected from deletion.";
            caption = "Trading Style Protected";
        } else if (id == programDefault) {
            reason = "It is currently being used as the default trading style.";
        } else {
            std::vector<long> users;
            foundation::Guarded([&] { db->CollectFieldsUsingTradingStyle(id, users, true); });
            if (!users.empty()) {
                std::string described;
                foundation::Guarded([&] { described = db->DescribeFieldList(users, true, true); });
                reason = "It is currently being used by" + described;
            }
        }
        if (!reason.empty()) {
            m_context.dialogs->Warn(this, caption,
                                    "The \"" + text + "\" trading style cannot be deleted.\n\n" + reason);
            // Affects the wording of the question alone. With three selected and one refused it
            // asks about the "remaining" styles, with none refused about the "selected" ones; if a
            // single style is left, it is named.
            refused = true;
            continue;
        }
        toDelete.push_back(id);
        lastText = text;
    }
    if (toDelete.empty())
        return;
    std::string question = "Are you sure that you want to delete the ";
    if (toDelete.size() == 1)
        question += foundation::QuoteText(lastText) + " trading style?";
    else
        question += refused ? "remaining trading styles?" : "selected trading styles?";
    if (!m_context.dialogs->AskYesNo(this, "Delete Trading Style", question))
        return;
    int failed = 0;
    // One transaction for each style, so a failure keeps that style whole while the others still
    // go. Failures are counted and reported together after the loop.
    for (const long id : toDelete) {
        // A style goes with its field and fitness rows and its users' marks, or not at all.
        if (!WriteAsOneTransaction(*db, kOwnerTag, [&] {
                db->DeleteTradingStyle(id, false);
                return true;
            }))
            ++failed;
    }
    // Nothing is selected after a deletion. Keeping the old row would select the neighbour that
    // moved up, and another press of Delete would aim at it.
    m_list->setCurrentRow(-1);
    RefreshList(0);
    if (failed > 0)
        m_context.dialogs->Warn(this, "Trading Style Not Deleted",
                                failed == 1 ? "One trading style could not be deleted; it is still listed."
                                            : std::to_string(failed) +
                                                  " trading styles could not be deleted; they are still listed.");
}

void CTradeSelectionDialog::OnMakeDefault()
{
    CUDBDatabase* db = m_hold->get();
    const long id = MarkedId();
    // Choosing the present default again ends here, which spares the series a needless marking for
    // new processing.
    if (!db || id <= 0 || id == m_defaultId)
        return;
    const long oldDefault = m_defaultId;
    // Must be read before the move: the series affected are found by comparing each one's default
    // style before and after.
    const std::vector<std::pair<long, long>> before = SeriesDefaultStyles(*db);
    const bool done = WriteAsOneTransaction(*db, kOwnerTag, [&] { return db->MoveMarketDefaultStyle(oldDefault, id); });
    if (!done) {
        m_context.dialogs->Warn(this, "Default Not Changed", "The default trading style could not be changed.");
    } else {
        const std::vector<std::pair<long, long>> after = SeriesDefaultStyles(*db);
        // A series is marked when its old pair is gone. With (7, 3) and (8, 4) before and (7, 5)
        // and (8, 4) after, series 7 is marked and series 8, which does not follow the market's
        // default, is left alone.
        for (const auto& [dataId, style] : before)
            if (std::find(after.begin(), after.end(), std::make_pair(dataId, style)) == after.end())
                MarkDefaultStyleUsers(*db, dataId);
    }
    // Runs after a failure too, so the default mark and m_defaultId show what the portfolio holds.
    RefreshList(id);
}

void CTradeSelectionDialog::OnOK()
{
    // Closing can lead back here through accept or reject; the flag lets the first call finish and
    // turns away the nested one.
    if (m_ending)
        return;
    m_ending = true;
    // Stores the type for the next opening with market type 0. Zero itself is not stored, as it
    // would name no type.
    if (CUDBDatabase* db = m_hold->get(); db && m_marketType != 0)
        foundation::Guarded(
            [&] { db->SetSetting(UDBSettingsKeys::kLastStyleMarketType.key, std::to_string(m_marketType)); });
    // The qualified call is needed: this class's own accept leads back to OnOK, where m_ending
    // would return at once and the dialog would stay open.
    QDialog::accept();
    // Cleared so that the same dialog object can be run and closed again.
    m_ending = false;
}

void CTradeSelectionDialog::accept()
{
    OnOK();
}

void CTradeSelectionDialog::reject()
{
    // Escape and the close box end the dialog exactly like "Done".
    OnOK();
}

} // namespace dialogs
