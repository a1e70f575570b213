#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/sheet/PropertySheet.h"
#include "foundation/time/DateTime.h"

#include <memory>
#include <string>

namespace dialogs {

class CSplitAdjustValuePage;
class SeriesGoneWatch;
class CSplitAdjustFieldsPage;

// The stock-split adjustment wizard of one series: the ratio and the last date to adjust, then
// which fields are prices and which volumes; Finish adjusts the stored bars in one transaction.
class CSplitAdjustSheet : public PropertySheet {
    Q_OBJECT
public:
    // A zero split date means the series' last date.
    CSplitAdjustSheet(DataDialogHost& host, long dataId, foundation::DateTime splitDate, long newShares, long oldShares,
                      QWidget* parent = nullptr);
    ~CSplitAdjustSheet() override;

    DataDialogHost& Host() const { return m_host; }
    CUDBDatabase* Database() const { return m_database.get(); }
    long DataId() const { return m_dataId; }
    // The title of the pages: "Stock Split Adjustment Wizard: " and the series name.
    std::string BaseTitle() const { return m_title; }

    // The last date whose bars are adjusted and the ratio (new shares for old shares).
    foundation::DateTime SplitDate() const { return m_splitDate; }
    long NewShares() const { return m_newShares; }
    long OldShares() const { return m_oldShares; }
    void SetSplit(foundation::DateTime date, long newShares, long oldShares)
    {
        m_splitDate = date;
        m_newShares = newShares;
        m_oldShares = oldShares;
    }
    // A manual adjustment has been stored.
    bool Adjusted() const { return m_adjusted; }
    // The series was deleted while the wizard was open: the user was told, and the wizard ends.
    bool SeriesGone() const;
    void SetAdjusted() { m_adjusted = true; }

    CSplitAdjustValuePage* ValuePage() const { return m_valuePage.get(); }
    CSplitAdjustFieldsPage* FieldsPage() const { return m_fieldsPage.get(); }

private:
    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    long m_dataId;
    std::string m_title;
    foundation::DateTime m_splitDate;
    long m_newShares;
    long m_oldShares;
    bool m_adjusted = false;
    std::unique_ptr<CSplitAdjustValuePage> m_valuePage;
    std::unique_ptr<CSplitAdjustFieldsPage> m_fieldsPage;
    // Ends the wizard as its Cancel once the series is deleted elsewhere.
    std::unique_ptr<SeriesGoneWatch> m_goneWatch;
};

} // namespace dialogs
