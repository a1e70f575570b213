#pragma once

#include "dialogs/common/ChangeNotices.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupSheet.h"

#include <array>
#include <atomic>
#include <memory>

namespace dialogs {

class SeriesGoneWatch;

class CDataFieldsPage;
class CDataGroupPage;
class CDataNamePage;
class CDataPredictionsPage;
class CDataSignalsPage;
class CDataTradingPage;
class CDataViewsPage;

// The sheet of "Modify Data Series". Start-page indices: 0 properties, 1 fields, 2 trading,
// 3 predictions, 4 signals, 5 views.
// While it lives it listens to the program's change notices about its series.
class CDataSheet : public CDataGroupSheet, public DataChangeListener {
    Q_OBJECT
public:
    enum PageIndex {
        kPropertiesPage = 0,
        kFieldsPage = 1,
        kTradingPage = 2,
        kPredictionsPage = 3,
        kSignalsPage = 4,
        kViewsPage = 5
    };

    CDataSheet(DataDialogHost& host, QWidget* parent, long dataId, long groupId, int startPage);
    ~CDataSheet() override;

    void SetStartPage(int index) override;

    // DataChangeListener: field notices are only recorded; ApplyPendingUpdates (main thread) finds
    // whose they are and lets the pages reload once.
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;

    CDataNamePage* NamePage() const { return m_namePage.get(); }
    CDataFieldsPage* FieldsPage() const { return m_fieldsPage.get(); }
    CDataSignalsPage* SignalsPage() const { return m_signalsPage.get(); }
    CDataPredictionsPage* PredictionsPage() const { return m_predictionsPage.get(); }
    // The page of a start-page index; null for one not offered.
    CDataGroupPage* PageAt(int index) const;

private:
    // Ends the dialog once the series is deleted elsewhere (nothing it holds can be stored then).
    std::unique_ptr<SeriesGoneWatch> m_goneWatch;
    DataDialogHost& m_host;
    std::unique_ptr<CDataNamePage> m_namePage;
    std::unique_ptr<CDataFieldsPage> m_fieldsPage;
    std::unique_ptr<CDataSignalsPage> m_signalsPage;
    std::unique_ptr<CDataViewsPage> m_viewsPage;
    std::unique_ptr<CDataTradingPage> m_tradingPage;
    std::unique_ptr<CDataPredictionsPage> m_predictionsPage;
    std::array<CDataGroupPage*, kViewsPage + 1> m_pages{}; // by start-page index
    FieldNoticeRecord m_fieldNotices;       // the field notices heard, until the main thread applies them
    std::atomic<unsigned> m_seriesFlags{0}; // series notices not yet applied
};

} // namespace dialogs
