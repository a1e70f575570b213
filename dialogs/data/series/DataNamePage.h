/*
 * Declares a page that edits the main properties of one data series and keeps them in two sets of
 * values, m_stored and m_current, beside a modified flag. HasPendingChanges answers from that flag
 * alone. The accessors hand out the live controls, so a caller reads and changes what the user
 * sees. The dialog that removes data is run through a replaceable function.
 */
#pragma once

#include "dialogs/data/DataGroupPage.h"

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

class CRemoveDateRangeDialog;

// "Properties" of a data series: name, ticker, market type, exchange, data source and update
// options, saved with its own "Apply Changes"; quick actions open views or the fields page.
class CDataNamePage : public CDataGroupPage {
    Q_OBJECT
public:
    explicit CDataNamePage(DataDialogHost& host);

    bool OnSetActive() override;
    // Does not compare m_current with m_stored: an edit counts as pending only once m_modified is
    // set.
    bool HasPendingChanges() const override { return m_modified; }
    bool SaveChanges() override;

    void OnValuesChanged();
    void OnDataSourceChanged();
    void OnUpdateWithGroup();
    void OnApplyChanges();
    void OnDisplay(bool chart);
    void OnCreateModifyFields();
    void OnRemoveSomeData();

    // Test seam: runs the prepared "Remove Data" dialog and gives its result (by default exec()).
    using RemoveDialogRunner = std::function<int(CRemoveDateRangeDialog&)>;
    // Replaces the earlier runner; whatever the new one captures by reference must outlive its use
    // by the page.
    void SetRemoveDialogRunner(RemoveDialogRunner runner) { m_runRemoveDialog = std::move(runner); }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* TickerEdit() const { return m_ticker; }
    QComboBox* MarketTypeList() const { return m_marketType; }
    QComboBox* ExchangeList() const { return m_exchange; }
    QComboBox* SourceList() const { return m_source; }
    QCheckBox* UpdateWithGroupBox() const { return m_updateWithGroup; }
    QCheckBox* StreamingBox() const { return m_streaming; }
    QPushButton* ApplyButton() const { return m_apply; }
    QLineEdit* LastFileEdit() const { return m_lastFile; }
    QLineEdit* PeriodEdit() const { return m_period; }
    QPushButton* RemoveButton() const { return m_remove; }
    QGroupBox* DiagnosticBox() const { return m_diagnostic; }

private:
    // The defaults give empty texts and zero codes, ids and flags, so m_stored and m_current start
    // out equal.
    struct Values {
        std::string name;
        std::string ticker;
        short marketType = 0;
        long exchangeId = 0;
        long sourceId = 0;
        std::int32_t flags = 0;
    };

    void FillSourceList(CUDBDatabase* database);
    bool IsTutorialStock() const;

    Values m_stored;
    Values m_current;
    std::int32_t m_periodFlags = 0;
    std::string m_lastFilePath;
    short m_lastFileType = 0;
    int m_firstMarketType = 0;
    bool m_initialised = false;
    bool m_loading = false;
    bool m_modified = false;

    // The control pointers start null, so the accessors above return null until the controls have
    // been created.
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ticker = nullptr;
    QComboBox* m_marketType = nullptr;
    QComboBox* m_exchange = nullptr;
    QComboBox* m_source = nullptr;
    QLabel* m_lastFileLabel = nullptr;
    QLineEdit* m_lastFile = nullptr;
    QLineEdit* m_period = nullptr;
    QCheckBox* m_updateWithGroup = nullptr;
    QCheckBox* m_endOfDay = nullptr;
    QCheckBox* m_streaming = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_chart = nullptr;
    QPushButton* m_spreadsheet = nullptr;
    QPushButton* m_remove = nullptr;
    QGroupBox* m_diagnostic = nullptr;
    RemoveDialogRunner m_runRemoveDialog;
};

} // namespace dialogs
