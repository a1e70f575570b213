#pragma once

#include "database/portfolio/DataSourceRows.h"
#include "dialogs/data/DataGroupPage.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace dialogs {

// "Properties" of a group: its name and what its series (with those of its subgroups) have in
// common — market type, exchange, data source, update options — shown as one value or as
// "<Multiple ...>" / a mixed box. "Apply Changes" renames the group and writes every definite
// value into each of its series.
class CGroupNamePage : public CDataGroupPage {
    Q_OBJECT
public:
    explicit CGroupNamePage(DataDialogHost& host);

    bool OnSetActive() override;
    bool HasPendingChanges() const override;
    bool SaveChanges() override;

    void OnValuesChanged();
    void OnDataSourceChanged();
    void OnApplyChanges();
    void OnImportData();
    // The diagnostic mode's tests: the group's last date removed; the best signal of each series.
    void OnTestRemoveLastDate();
    void OnTestFindBestSignal();

    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* MarketTypeList() const { return m_marketType; }
    QComboBox* ExchangeList() const { return m_exchange; }
    QComboBox* SourceList() const { return m_source; }
    QCheckBox* UpdateWithGroupBox() const { return m_updateWithGroup; }
    QCheckBox* StreamingBox() const { return m_streaming; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* ImportButton() const { return m_import; }
    QGroupBox* DiagnosticBox() const { return m_diagnostic; }
    QPushButton* RemoveLastDateButton() const { return m_removeLastDate; }
    QPushButton* FindBestButton() const { return m_findBest; }

private:
    struct Values {
        short marketType = -1;
        long exchangeId = -1;
        long sourceId = -1;
        int endOfDay = 0; // 0 off, 1 on, 2 mixed
        int updateWithGroup = 0;
        int streaming = 0;
    };

    // One series' "Data" row as the save will leave it.
    struct SeriesRow {
        long id = 0;
        std::int32_t exchangeId = 0;
        std::int32_t sourceId = 0;
        std::int32_t flags = 0;
        bool changed = false;
    };
    // What "Apply Changes" writes into the group's series, worked out (with the tutorial-stock
    // question) before anything is written.
    struct UnderlyingPlan {
        std::vector<SeriesRow> rows;
        bool heldBack = false;
        bool exchangeChanged = false;
    };

    void LoadUnderlyingProperties(CUDBDatabase* database);
    void PlanUnderlyingProperties(CUDBDatabase* database, UnderlyingPlan& plan);
    // Inside the save's transaction; each series whose settings or trading changed is announced.
    void WriteUnderlyingProperties(CUDBDatabase& database, const UnderlyingPlan& plan);
    void FillSourceList(CUDBDatabase* database);
    void SetBox(QCheckBox* box, int state);
    bool UnderlyingChanged() const;

    bool m_initialised = false;
    long m_parentId = 0;
    std::int32_t m_periodFlags = 0;
    short m_groupFlags = 0;
    std::int32_t m_sourceFlags = database::DataSourceRow::kManualSourceFlags;
    std::string m_storedName;
    std::string m_currentName;
    Values m_stored;
    Values m_current;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_period = nullptr;
    QComboBox* m_marketType = nullptr;
    QComboBox* m_exchange = nullptr;
    QComboBox* m_source = nullptr;
    QCheckBox* m_updateWithGroup = nullptr;
    QCheckBox* m_endOfDay = nullptr;
    QCheckBox* m_streaming = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_import = nullptr;
    QGroupBox* m_diagnostic = nullptr;
    QPushButton* m_removeLastDate = nullptr;
    QPushButton* m_findBest = nullptr;
};

} // namespace dialogs
