#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/common/widgets/AfterClick.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/data/DataDialogHost.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/TimeZone.h"

#include <QDialog>
#include <QTime>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace dialogs {

// "Specify Exchange Characteristics": creates or edits one exchange of the portfolio: name, symbol
// group, time zone, trading weekdays and per weekday the open and close time in the exchange's own
// time. Sessions through midnight are described by unchecking a day's "closes" box (and the next
// day's "opens" box). When series use the exchange, the first change warns once and can remove the
// bars the new calendar no longer allows.
class CExchangePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    CExchangePropertiesDialog(DataDialogHost& host, long exchangeId, QWidget* parent = nullptr);
    ~CExchangePropertiesDialog() override;

    // After OK: the exchange's id (a new exchange's as the database assigned it).
    long ExchangeId() const { return m_exchangeId; }

    // ---- the controls, for the program's tests ----
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QComboBox* ZoneCombo() const { return m_zoneCombo; }
    QComboBox* SymbolGroupCombo() const { return m_groupCombo; }
    QCheckBox* DayBox(int day) const { return m_dayBoxes[day]; }
    QCheckBox* OpensBox(int day) const { return m_opensBoxes[day]; }
    QCheckBox* ClosesBox(int day) const { return m_closesBoxes[day]; }
    TimePicker* OpenEdit(int day) const { return m_openEdits[day]; }
    TimePicker* CloseEdit(int day) const { return m_closeEdits[day]; }
    bool WillRemoveBars() const { return m_removeBarsOnOk; }

    // The user's acts as the widgets report them (the tests call them after changing a control).
    void OnDayChecked(int day);
    void OnOpenChecked(int day);
    void OnCloseChecked(int day);
    void OnOpenTimeChanged(int day);
    void OnCloseTimeChanged(int day);
    void OnOpenTimeKillFocus(int day);
    void OnCloseTimeKillFocus(int day);
    void OnTimeZoneChanged();

    // Saves; false (with the reason shown) keeps the dialog open with the user's entries.
    bool SaveExchange();

public slots:
    void accept() override;

private:
    void BuildControls();
    void LoadExchange();
    void FillSymbolGroups();
    void FillTimeZoneCombo();
    void UpdateTimeControls();
    void WarnExchangeInUse(bool timesOrZone);
    void RemoveNonTradingBars();
    bool Trades(int day) const;
    void SetTime(QTimeEdit* edit, const QTime& time);
    void SetChecked(QCheckBox* box, bool checked);

    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    CTimeZonePtrList m_zones;

    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_groupCombo = nullptr;
    QComboBox* m_zoneCombo = nullptr;
    std::array<QCheckBox*, 7> m_dayBoxes{};
    std::array<QCheckBox*, 7> m_opensBoxes{};
    std::array<QCheckBox*, 7> m_closesBoxes{};
    std::array<TimePicker*, 7> m_openEdits{};
    std::array<TimePicker*, 7> m_closeEdits{};

    long m_exchangeId;
    std::string m_name;
    long m_symbolGroupId = 0;
    CTimeZone m_zone;
    long m_weekdays = CExchangeInfo::kMondayToFriday;
    std::array<QTime, 7> m_openTimes{};
    std::array<QTime, 7> m_closeTimes{};
    bool m_usedBySeries = false;
    bool m_usedByIntraday = false;
    bool m_warned = false;
    bool m_removeBarsOnOk = false;
    bool m_dontAskCopy = false;
    bool m_timeChanged = false;
    BoxAfterClick m_askAfterClick; // the copy question of a time left by a click, waiting for the click
};

} // namespace dialogs
