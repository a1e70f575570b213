#pragma once

#include "database/common/IDList.h"
#include "database/portfolio/NoticeOrigin.h"
#include "dialogs/sheet/PropertyPage.h"

#include <cstdint>
#include <functional>
#include <string>

class CUDBDataTradingData;
class CUDBDatabase;
class QComboBox;
class QListWidget;

namespace dialogs {

class CDataGroupSheet;
class DataDialogHost;
class DialogServices;

// A page of the data-series or group sheet. It knows its series (0 on a group page) and group,
// may keep edits until its "Apply Changes" button, and holds the checks that both sheets run when
// an exchange or the trading settings change.
class CDataGroupPage : public PropertyPage {
    Q_OBJECT
public:
    CDataGroupPage(DataDialogHost& host, const QString& title);

    virtual void Attach(CDataGroupSheet* sheet, long dataId, long groupId);
    virtual void Refresh() {}
    virtual bool HasPendingChanges() const { return false; }
    // True when saved or when there was nothing to save.
    virtual bool SaveChanges() { return false; }

    // Leaving the page or closing the dialog with edits not applied: "Changes Pending". False only
    // for Cancel (offered when allowCancel) or a refused save.
    bool ConfirmPendingChanges(bool allowCancel);
    bool OnKillActive() override { return ConfirmPendingChanges(true); }

    // The fields the user chose to recalculate with new trading settings.
    struct TradingRecalculation {
        CIDList invalid, previous, other;
        bool recalculateInvalid = false, recalculatePrevious = false, recalculateOther = false;
    };
    // Asks about the fields computed with other settings before new trading settings are stored;
    // false when cancelled or without a database. Stores nothing: a save asks every question
    // first and writes only when all of them let it go ahead.
    bool ConfirmDataTradingChange(const CUDBDataTradingData& settings, TradingRecalculation& plan);
    // Stores the settings and gives the chosen fields the new ones (inside the caller's transaction);
    // a change others depend on is announced for the origin.
    void StoreDataTradingChange(CUDBDatabase& database, const CUDBDataTradingData& settings, bool storeAsEntered,
                                const TradingRecalculation& plan, const database::NoticeOrigin& origin);
    // After the user chose another exchange: false keeps the old one (the change to "none" never
    // saves); removeBars tells whether the user wants the bars the new exchange does not trade
    // removed. Removes nothing itself: RemoveBarsOutsideExchange does that when the save goes ahead.
    bool ConfirmExchangeChange(long newId, long oldId, QComboBox* list, std::int32_t periodFlags, bool allowCancel,
                               bool& removeBars);
    // Removes the series' (or, on a group page, every series of the group's) bars outside the
    // exchange's hours.
    void RemoveBarsOutsideExchange(CUDBDatabase& database, long exchangeId);
    // Whether the page's series (or, on a group page, its group) was deleted elsewhere (another
    // window, an automation client) since the dialog opened; when it was, the user is told and the
    // dialog closes without saving. A save asks it after its questions, right before it writes.
    bool DeletedElsewhere(CUDBDatabase& database);
    // Runs the writes of a save in one transaction: all of them are kept, or on a failure none
    // (the failure is reported and false returned).
    static bool StoreAsOne(CUDBDatabase& database, const std::string& owner, const std::function<void()>& writes);
    // The exchanges by name ("<Multiple Exchanges>" on a group page) and "<none or not listed>".
    void FillExchangeList(QComboBox* list, long selectedId, CUDBDatabase* database);
    // Adds by name the data sources that serve the kinds of the period flags, and the one in use;
    // the solution service only where the series admit it.
    static void AddUsableSources(QComboBox* list, CUDBDatabase& database, long currentId, std::int32_t periodFlags,
                                 bool admitsService);
    // The "[Flags]" of a data source: those of manual entry for 0 or for a source that is not stored.
    std::int32_t SourceFlags(long sourceId, const char* owner);

    // After a field sheet opened from the page: ends the dialog when the sheet asked for it.
    void EndIfCloseRequested();

    long DataId() const { return m_dataId; }
    long GroupId() const { return m_groupId; }
    CDataGroupSheet* OwningSheet() const { return m_owner; }

    // Test seam: runs the exchange list dialog (the program's is the real one).
    void SetExchangeListRunner(std::function<void()> runner) { m_runExchangeList = std::move(runner); }

protected:
    DataDialogHost& m_host;
    CDataGroupSheet* m_owner = nullptr;
    long m_dataId = 0;
    long m_groupId = 0;

private:
    std::function<void()> m_runExchangeList;
};

CUDBDataTradingData& CopyDataTradingSettings(CUDBDataTradingData& destination, const CUDBDataTradingData& source);

// The series' fields whose trading settings are in the state of the mode (as
// CUDBDatabase::FindFieldsWithInvalidTrading), without its raw data fields: imported values are
// never calculated with trading settings, so there is nothing of them to recalculate.
void FindFieldsToRecalculateForTrading(CUDBDatabase& database, long dataId, CIDList& ids, int mode);

// A series' ticker (no commas) and display name: true when both are valid names, else the first
// refusal is shown over parent.
bool CheckSeriesNames(DialogServices& boxes, QWidget* parent, const std::string& ticker, const std::string& name);

// Ends the refill of an ordered list that holds ids as item data: with entries, the remembered
// row (or the last one) is selected and shown; without, one disabled entry of id 0 says so. True
// when the list holds entries.
bool FinishOrderedList(QListWidget* list, int remembered, const char* emptyText);

// The item data of the current entry of a list box, or fallback when nothing is selected.
long CurrentItemId(const QComboBox* list, long fallback);
// Selects the entry whose item data is id; false when there is none.
bool SelectItemId(QComboBox* list, long id);

} // namespace dialogs
