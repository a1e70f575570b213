#pragma once

#include <QStandardItemModel>
#include <QString>
#include <QTableView>

#include <utility>
#include <vector>

class CUDBDatabase;
namespace database {
struct FieldRow;
}
namespace foundation {
class DateTime;
}

namespace dialogs {

class CDataPredictionsPage;
class DataDialogHost;

// The prediction fields of a series with the quality of each prediction over one part of the data
// (samples, error, correlation, accuracy), in groups by desired output or by its kind, each group
// sorted by a column. Read only; the user selects rows. Main thread only.
class CDataPredictionsGrid : public QTableView {
    Q_OBJECT
public:
    enum Column { kKeyColumn = 0, kNameColumn, kSamplesColumn, kErrorColumn, kCorrelationColumn, kAccuracyColumn };
    enum GroupBy { kByDesiredField = 0, kByDesiredType = 1, kNoGrouping = 2 };
    enum SortBy { kSortName = 1, kSortError = 2, kSortCorrelation = 3, kSortAccuracy = 4, kSortSamples = 5 };
    // Analysis subsets: the stored sets 0..2, the data before (6) and after (7) the training range,
    // and a custom range (-2).
    enum Subset {
        kTrainingSet = 0,
        kCrossValidationSet = 1,
        kTestingSet = 2,
        kPreOptimization = 6,
        kPostOptimization = 7,
        kCustomRange = -2
    };

    // One row as the grid holds it: a group header (key: the group key) or a prediction (key: its
    // field id). Figures hold the missing value when there are none.
    struct Row {
        long key = 0;
        bool header = false;
        bool message = false; // the single "No predictions" row
        QString name;
        QString toolTip;
        double samples = 0.0;
        double figures[3] = {0, 0, 0}; // error, correlation, accuracy
    };

    explicit CDataPredictionsGrid(DataDialogHost& host, QWidget* parent = nullptr);

    void Attach(CDataPredictionsPage* page, long dataId, long groupId);
    void Initialize();
    // Refills every row, selecting the field (0: the rows selected now).
    void LoadPredictions(long selectFieldId);

    void SetAnalysisSubset(short code);
    void SetCustomRange(const foundation::DateTime& start, const foundation::DateTime& end);
    void SetGroupBy(long code);
    void SetSortBy(long code);
    short AnalysisSubset() const { return m_analysisSubset; }
    long GroupByCode() const { return m_groupBy; }
    long SortByCode() const { return m_sortBy; }
    QString GetCustomRangeCaption() const;
    // The custom range's ends (0.0: open).
    foundation::DateTime CustomStart() const;
    foundation::DateTime CustomEnd() const;

    // The selected field ids, top row first; with includeHeaders the desired fields of selected
    // group headers too (desired-field grouping only).
    std::vector<long> GetSelectedFieldIds(bool includeHeaders, bool& headerIncluded) const;
    void EditField(long fieldId, bool openOnAnalysis);
    // As a double click on a cell of the row.
    void OnDoubleClick(int row, int column);

    void SetReloadPending() { m_reloadPending = true; }
    bool IsReloadPending() const { return m_reloadPending; }
    const std::vector<Row>& Rows() const { return m_rows; }
    // What a cell shows.
    QString CellText(int row, int column) const;
    // Selects the rows (as clicks with Ctrl do).
    void SelectRows(const std::vector<int>& rows);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::pair<int, int> PlaceGroupHeader(CUDBDatabase& database, long fieldId);
    void InsertPredictionRow(CUDBDatabase& database, const database::FieldRow& field, int headerRow, int lastRow);
    void ShowRows();
    void FitColumns();
    void OnMovedCurrentCell();

    DataDialogHost& m_host;
    QStandardItemModel m_model;
    std::vector<Row> m_rows;
    CDataPredictionsPage* m_page = nullptr;
    long m_dataId = 0;
    long m_groupId = 0;
    bool m_lastColumnFitted = false;
    short m_analysisSubset = kTestingSet;
    double m_customStart = 0.0; // days; 0 open
    double m_customEnd = 0.0;
    long m_groupBy = kByDesiredField;
    long m_sortBy = kSortAccuracy;
    bool m_reloadPending = true;
};

} // namespace dialogs
