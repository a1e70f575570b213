#pragma once

#include "dialogs/fields/FieldPage.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace dialogs {

// The rows of a stored correlation analysis as the grid shows them.
class CorrelationGridModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 9;
    struct Row {
        long fieldId = 0;     // the analysed field (a series' instance of a group field); 0 for a confidence row
        long comparedId = 0;  // the compared field; 0 for a confidence row
        int flags = 0;        // the compared field's processing
        std::string name;     // column 3
        std::string compared; // column 4
        std::string lag;      // column 5
        long samples = 0;     // column 6
        double correlation = 0.0;
        bool confidence = false; // drawn bold; carries no lag
        bool message = false;    // a row whose text spans the visible columns
    };

    void SetHeaders(const std::vector<std::string>& headers);
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return m_rows; }
    // Largest absolute correlation first.
    void SortByAbsoluteValue();
    std::string Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::string> m_headers;
    std::vector<Row> m_rows;
};

// "Correlation Analysis": the stored correlations of a field's current output with other fields,
// with the analysis described in one line; the analysis can be changed, rerun or deleted here.
class CFieldCorrelationAnalysisPage : public CFieldPage {
public:
    // The flags of an output's correlation settings.
    static constexpr short kProcessingMask = 0xF;
    static constexpr short kAsInput = 0x100;
    static constexpr short kStale = 0x1000;
    // From this many rows on, only the highest and lowest are shown.
    static constexpr int kShownEachSide = 100;

    explicit CFieldCorrelationAnalysisPage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void RefreshIfVisited() override;

    std::string BuildDescription();
    void FillGrid();
    void SortGrid();
    void OnChangeAnalysis();
    void OnDeleteOrRerun();
    // "Create a New Prediction..." (a series' field) or "Display Correlation for Selected Data
    // Field Only..." (a group's field), on the selected rows.
    void OnCreatePrediction();

    CorrelationGridModel& Grid() { return m_model; }
    QLabel* Description() const { return m_description; }
    QGroupBox* Frame() const { return m_frame; }
    QPushButton* CreateButton() const { return m_create; }
    QPushButton* ChangeButton() const { return m_change; }
    QPushButton* DeleteButton() const { return m_delete; }
    QTableView* GridView() const { return m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetColumnWidths();
    std::vector<int> SelectedRows() const;
    void CreatePrediction(const std::vector<int>& selected);
    void DisplaySeriesCorrelation(long fieldId);

    CorrelationGridModel m_model;
    QGroupBox* m_frame;
    QLabel* m_description;
    QTableView* m_grid;
    QPushButton* m_create;
    QPushButton* m_change;
    QPushButton* m_delete;
};

} // namespace dialogs
