#pragma once

#include "dialogs/common/widgets/AfterClick.h"
#include "dialogs/sheet/PropertyPage.h"

#include <cstdint>
#include <memory>
#include <string>

class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace dialogs {

class DateRangeModel;
class NumberEntry;

class CSplitAdjustSheet;

// The split wizard's first page: the method, the ratio (new shares for old shares) and the last
// date to adjust.
class CSplitAdjustValuePage : public PropertyPage {
    Q_OBJECT
public:
    explicit CSplitAdjustValuePage(CSplitAdjustSheet& sheet);
    ~CSplitAdjustValuePage() override;

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;
    // The re-import method: the whole stored range again from the series' source or last file.
    bool OnWizardFinish() override;

    // Leaving a ratio edit: its integer value, at least 1.
    void OnRatioKillFocus(NumberEntry* edit);
    void OnSpin(NumberEntry* edit, int direction);

    QLineEdit* NewSharesEdit() const;
    QLineEdit* OldSharesEdit() const;
    QDateTimeEdit* LastDateEdit() const { return m_lastDate; }
    QRadioButton* ReimportRadio() const { return m_reimport; }
    QRadioButton* ManualRadio() const { return m_manual; }

private:
    void UpdateControls();
    // A last date typed or picked: kept inside the series' first to last date, with the range's
    // "Date Before Start" or "Date After End" when it lay on another day.
    void TakeLastDate(const QDateTime& value);
    void ShowLastDate();

    CSplitAdjustSheet& m_sheet;
    QRadioButton* m_reimport = nullptr;
    QRadioButton* m_manual = nullptr;
    NumberEntry* m_newShares = nullptr;
    NumberEntry* m_oldShares = nullptr;
    QDateTimeEdit* m_lastDate = nullptr;
    QToolButton* m_lastButton = nullptr;
    // The page's range: the series' first to last date, the end the last date to adjust.
    std::unique_ptr<DateRangeModel> m_range;
    BoxAfterClick m_boxAfterClick; // the moved date's warning, waiting for the click that left the picker
    double m_firstDate = 0;
    double m_lastAvailable = 0;
    long m_dataSourceId = 0;
    std::string m_lastFilePath;
    std::int32_t m_periodFlags = 0;
    std::string m_ticker;
};

} // namespace dialogs
