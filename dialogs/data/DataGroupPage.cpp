#include "dialogs/data/DataGroupPage.h"

#include "dialogs/common/SeriesGoneWatch.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/DataGroupSheet.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>

#include <tuple>

namespace dialogs {

namespace {

using Icon = DialogServices::Icon;
using Buttons = DialogServices::Buttons;
using Answer = DialogServices::Answer;

} // namespace

CDataGroupPage::CDataGroupPage(DataDialogHost& host, const QString& title) : PropertyPage(title), m_host(host) {}

void CDataGroupPage::Attach(CDataGroupSheet* sheet, long dataId, long groupId)
{
    m_owner = sheet;
    m_dataId = dataId;
    m_groupId = groupId;
}

void CDataGroupPage::EndIfCloseRequested()
{
    if (m_owner && m_owner->OwningDialog() && m_owner->OwningDialog()->IsCloseRequested())
        m_owner->OwningDialog()->EndWithCancel();
}

bool CDataGroupPage::DeletedElsewhere(CUDBDatabase& database)
{
    const bool series = m_dataId != 0;
    const bool exists = series ? database.SeriesExists(m_dataId) : database.GroupExists(m_groupId);
    if (exists)
        return false;
    m_host.Dialogs().Warn(this, series ? kSeriesDeletedTitle : kGroupDeletedTitle,
                          series ? kSeriesDeletedText : kGroupDeletedText);
    if (m_owner && m_owner->OwningDialog())
        m_owner->OwningDialog()->EndWithCancel();
    return true;
}

bool CDataGroupPage::ConfirmPendingChanges(bool allowCancel)
{
    if (!HasPendingChanges())
        return true;
    const Answer answer = m_host.Dialogs().Ask(this, "Changes Pending",
                                               "You have changed one or more values on this page.\n\n"
                                               "These changes require the \"Apply Changes\" button\n"
                                               "to be pressed in order to be saved.\n\n"
                                               "Would you like to save these changes before exiting?",
                                               Icon::Warning, allowCancel ? Buttons::YesNoCancel : Buttons::YesNo);
    if (answer == Answer::Cancel)
        return false;
    if (answer == Answer::Yes)
        return SaveChanges();
    return true;
}

void CDataGroupPage::FillExchangeList(QComboBox* list, long selectedId, CUDBDatabase* database)
{
    database::PortfolioHold held(m_host, "DGP:LE");
    if (!database)
        database = held.get();
    if (!database) {
        list->setEnabled(false);
        return;
    }
    const QSignalBlocker quiet(list);
    list->clear();
    int selected = -1;
    foundation::GuardedAll([&] {
        for (const database::ExchangeRow& exchange : database->ReadExchangeRows(true)) {
            if (exchange.exchangeId == selectedId)
                selected = list->count();
            list->addItem(QString::fromStdString(exchange.name), QVariant::fromValue<qlonglong>(exchange.exchangeId));
        }
    });
    if (m_dataId == 0) {
        if (selectedId == -1)
            selected = list->count();
        list->addItem("<Multiple Exchanges>", QVariant::fromValue<qlonglong>(-1));
    }
    list->addItem("<none or not listed>", QVariant::fromValue<qlonglong>(0));
    list->setCurrentIndex(selected >= 0 ? selected : list->count() - 1);
}

void CDataGroupPage::AddUsableSources(QComboBox* list, CUDBDatabase& database, long currentId, std::int32_t periodFlags,
                                      bool admitsService)
{
    foundation::GuardedAll([&] {
        for (const database::DataSourceRow& row : database.ReadDataSourceRowsByName())
            if (row.dataSourceId == currentId ||
                database::IsUsableFor(row, periodFlags & foundation::kPeriodBothKinds, admitsService))
                list->addItem(QString::fromStdString(row.name), QVariant::fromValue<qlonglong>(row.dataSourceId));
    });
}

std::int32_t CDataGroupPage::SourceFlags(long sourceId, const char* owner)
{
    std::int32_t flags = database::DataSourceRow::kManualSourceFlags;
    if (sourceId <= 0)
        return flags;
    database::PortfolioHold held(m_host, owner);
    if (CUDBDatabase* database = held.get())
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadDataSourceRow(sourceId))
                flags = row->flags;
        });
    return flags;
}

bool CDataGroupPage::ConfirmExchangeChange(long newId, long oldId, QComboBox* list, std::int32_t periodFlags,
                                           bool allowCancel, bool& removeBars)
{
    removeBars = false;
    if (newId == oldId)
        return true;
    DialogServices& boxes = m_host.Dialogs();
    const Buttons buttons = allowCancel ? Buttons::YesNoCancel : Buttons::YesNo;
    if (newId == 0) {
        const Answer answer = boxes.Ask(this, "Define a New Exchange?",
                                        "You have changed the exchange to \"none or not listed\".\n\n"
                                        "The Exchange setting is used in combination with the periodicity\n"
                                        "to determine when new data will be available for a data series.\n\n"
                                        "It is recommended that you set the exchange for each data series\n"
                                        "in order to indicate when data should be available.\n\n"
                                        "If you did not see an exchange that would have data on the same\n"
                                        "days or times as this series, you may need to define a new exchange.\n\n"
                                        "Would you like to define a new exchange at this time?",
                                        Icon::Question, buttons);
        if (answer == Answer::Yes) {
            if (m_runExchangeList) {
                m_runExchangeList();
            } else {
                CExchangeSelectionDialog dialog(m_host, this);
                dialog.exec();
            }
            FillExchangeList(list, 0, nullptr);
        }
        // A series or group is never saved with its exchange changed to none.
        return false;
    }
    database::PortfolioHold held(m_host, "DGP:IEW");
    CUDBDatabase* database = held.get();
    if (!database)
        return false;
    const bool intraday = (periodFlags & foundation::kPeriodIntradayBit) != 0;
    if (oldId != 0) {
        bool equal = false;
        foundation::GuardedAll([&] {
            CExchangeInfo before;
            CExchangeInfo after;
            equal = database->GetExchange(oldId, before) && database->GetExchange(newId, after) &&
                    before.IsEqual(after, !intraday);
        });
        if (equal)
            return true;
    }
    std::string text = intraday ? "You have changed the exchange to one that trades at different times.\n"
                                  "This can be due to the days, open/close times or the time zone selected.\n\n"
                                : "You have changed the exchange to one that trades on different days.\n\n";
    text += "Orvanta can remove any data which would not be in the new exchange.\n"
            "However, if this new exchange supports additional times, you will probably\n"
            "want to re-import your data to ensure there are no gaps in the data.\n\n"
            "Note: If you have previously trained or optimized models based on incomplete\n"
            "or extraneous data, you will want to redo those operations, as well.\n\n"
            "Would you like to remove any data not supported by the new exchange?";
    const Answer answer = boxes.Ask(this, "Remove Times For New Exchange?", text, Icon::Warning, buttons);
    if (answer == Answer::Cancel)
        return false;
    removeBars = answer == Answer::Yes;
    return true;
}

void CDataGroupPage::RemoveBarsOutsideExchange(CUDBDatabase& database, long exchangeId)
{
    if (m_dataId != 0)
        database.RemoveBarsOutsideExchangeHours(m_dataId, exchangeId);
    else
        database.RemoveGroupBarsOutsideExchangeHours(m_groupId, exchangeId);
}

bool CDataGroupPage::StoreAsOne(CUDBDatabase& database, const std::string& owner, const std::function<void()>& writes)
{
    bool begun = false;
    const bool stored = foundation::GuardedAll([&] {
        database.BeginTrans(owner);
        begun = true;
        {
            // Leaving the scope unfinished (a write threw) gives every write back.
            CDaoSavepoint scope(database, "data_group_save");
            writes();
            scope.Finish(true);
        }
        begun = false;
        database.CommitTrans(owner);
    });
    if (begun)
        foundation::GuardedAll([&] { database.EndTrans(owner); });
    return stored;
}

bool CDataGroupPage::ConfirmDataTradingChange(const CUDBDataTradingData& settings, TradingRecalculation& plan)
{
    plan = {};
    if (m_dataId == 0)
        return false;
    database::PortfolioHold held(m_host, "DGP:HDTSC");
    CUDBDatabase* database = held.get();
    if (!database)
        return false;
    struct Question {
        CIDList& ids;
        bool& recalculate;
    };
    Question invalid{plan.invalid, plan.recalculateInvalid};
    Question previous{plan.previous, plan.recalculatePrevious};
    Question other{plan.other, plan.recalculateOther};
    if (settings.IsComplete()) {
        {
            WaitCursor wait;
            foundation::GuardedAll([&] {
                FindFieldsToRecalculateForTrading(*database, m_dataId, invalid.ids, 0);
                FindFieldsToRecalculateForTrading(*database, m_dataId, previous.ids, 1);
                FindFieldsToRecalculateForTrading(*database, m_dataId, other.ids, 2);
            });
        }
        const std::string head = "You are changing settings which can affect how fields are calculated.\n\n";
        const std::string tail = "\n\nWould you like to recalculate/reoptimize these fields with the new settings?\n\n"
                                 "NOTE: Recalculating these fields will typically change their results.\n"
                                 "            If you would like to keep their current results, select \"No\".";
        auto ask = [&](Question& question, const std::string& title, const std::string& sentence,
                       const std::string& reason) {
            if (question.ids.empty())
                return true;
            std::string list;
            foundation::GuardedAll([&] { list = database->DescribeFieldList(question.ids, false, false); });
            const Answer answer = m_host.Dialogs().Ask(this, title, head + sentence + list + reason + tail,
                                                       Icon::Question, Buttons::YesNoCancel);
            question.recalculate = answer == Answer::Yes;
            return answer != Answer::Cancel;
        };
        if (!ask(invalid, "Recalculate Fields That Used Invalid Settings?",
                 "The following fields previously had invalid settings:",
                 "\n\nThese fields were probably created before the settings were\n"
                 "completely set for a market type requiring additional information.") ||
            !ask(previous, "Recalculate Fields That Used Previous Settings?",
                 "The following fields were calculated based on the previous settings:", "") ||
            !ask(other, "Recalculate Fields That Used Other Settings?",
                 "The following fields were calculated based on other settings:",
                 "\n\nThese fields were probably created with a quantiset or prior to\n"
                 "a previous change to the settings."))
            return false;
    }
    return true;
}

void CDataGroupPage::StoreDataTradingChange(CUDBDatabase& database, const CUDBDataTradingData& settings,
                                            bool storeAsEntered, const TradingRecalculation& plan,
                                            const database::NoticeOrigin& origin)
{
    WaitCursor wait;
    // The answer says whether anything others depend on changed (then announced); nothing here acts on it.
    (void)database.SetSeriesDataTrading(m_dataId, settings, storeAsEntered, origin);
    for (const auto& [ids, recalculate] :
         {std::pair{&plan.invalid, plan.recalculateInvalid}, std::pair{&plan.previous, plan.recalculatePrevious},
          std::pair{&plan.other, plan.recalculateOther}})
        if (recalculate)
            database.SetFieldsDataTrading(*ids, settings);
}

CUDBDataTradingData& CopyDataTradingSettings(CUDBDataTradingData& destination, const CUDBDataTradingData& source)
{
    destination.CopyFrom(source);
    return destination;
}

void FindFieldsToRecalculateForTrading(CUDBDatabase& database, long dataId, CIDList& ids, int mode)
{
    CIDList found;
    database.FindFieldsWithInvalidTrading(dataId, found, mode);
    for (long id : found) {
        CUDBFieldTypeInfo info;
        if (!database.GetFieldNameAndTypeInfo(id, info).empty() && !(info.originFlags & kOriginRawData) &&
            std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
}

bool CheckSeriesNames(DialogServices& boxes, QWidget* parent, const std::string& ticker, const std::string& name)
{
    using database::NameKind;
    for (const auto& [text, kind] : {std::pair{&ticker, NameKind::kTicker}, std::pair{&name, NameKind::kSeries}})
        if (database::CheckName(kind, *text) != database::NameCheck::kAccepted) {
            const foundation::NameError error = database::NameRefusal(kind, *text);
            boxes.Warn(parent, error.caption, error.text);
            return false;
        }
    return true;
}

bool FinishOrderedList(QListWidget* list, int remembered, const char* emptyText)
{
    if (list->count() == 0) {
        auto* item = new QListWidgetItem(emptyText);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        list->addItem(item);
        list->setEnabled(false);
        return false;
    }
    const int row = std::min(remembered, list->count() - 1);
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(row));
    list->setEnabled(true);
    return true;
}

long CurrentItemId(const QComboBox* list, long fallback)
{
    return list->currentIndex() < 0 ? fallback : static_cast<long>(list->currentData().toLongLong());
}

bool SelectItemId(QComboBox* list, long id)
{
    const int index = list->findData(QVariant::fromValue<qlonglong>(id));
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    return true;
}

} // namespace dialogs
