#pragma once

#include "views/spreadsheet/SeriesGridModel.h"

#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class CSeriesGridDoc;
namespace foundation {
class DateTime;
}
class CViewField;

namespace dialogs {
class DialogServices;
}

// The spreadsheet window's grid: one row per date of the series (oldest first), one column per
// view field. The table with every row's date exists at once; values arrive in blocks of 500 rows
// on a 10 ms timer, the rows around the top row first, then those above. Values of the series'
// own raw fields are edited in place: each edit, paste or removal is one transaction, is asked
// for once per window ("Confirm Modify"), and marks the dependent fields for processing.
class CSeriesGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 500;
    static constexpr int kTimerMs = 10;
    static constexpr int kZoomNormal = 100;

    CSeriesGridView(std::unique_ptr<CSeriesGridDoc> doc, dialogs::DialogServices& dialogs, QWidget* parent = nullptr);
    // Saves the layout under the reserved last-view name.
    ~CSeriesGridView() override;

    CSeriesGridDoc& Document() { return *m_doc; }
    SeriesGridModel& Model() { return m_model; }

    // Builds (rebuild) or refreshes the table and starts filling.
    void LoadRows(bool rebuild);
    bool IsLoading() const { return m_loading; }
    // Fills the next block now; false when nothing was left.
    bool FillNextBlock();
    // The date of a shown row (0-based), read from the data; null beyond the table.
    foundation::DateTime GetRowDate(int row) const;

    // The one path by which a typed or pasted value reaches the database.
    bool ConfirmAndStoreValue(int row, int column, const std::string& text);
    // Pastes tab- and line-separated text at the current cell; false when nothing was stored.
    bool Paste(const std::string& text);
    void SortColumn(int column, bool ascending);
    void ZoomIn();
    void ZoomOut();
    void ZoomNormal();
    int Zoom() const { return m_zoom; }
    // Remove Data: the earliest and latest dates of the first selected range's rows.
    std::pair<foundation::DateTime, foundation::DateTime> ProposedRemoveRange() const;
    // Asks the range (the hook edits the proposal; false on Cancel) and deletes those dates.
    bool RemoveData();
    void SetRemoveDialog(std::function<bool(foundation::DateTime& start, foundation::DateTime& end)> dialog)
    {
        m_removeDialog = std::move(dialog);
    }
    long SaveCurrentView(bool keepPlacement, const std::string& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Plan {
        int startRow = 0;
        bool upward = false; // rows above the start remain
        int nextFirst = -1;  // -1: nothing left
        int nextLast = -1;
        bool goingUp = false;
    };
    bool FillRows(int first, int count);
    void StopLoading();
    bool WriteValue(CViewField& field, const foundation::DateTime& date, double value);
    void AfterWrite(CViewField& field, const foundation::DateTime& first, const foundation::DateTime& last);
    bool IsEditableField(const CViewField& field) const;
    std::string Quote(const std::string& name) const;
    void ApplyZoom();

    std::unique_ptr<CSeriesGridDoc> m_doc;
    dialogs::DialogServices& m_dialogs;
    SeriesGridModel m_model;
    QTimer m_timer;
    Plan m_plan;
    bool m_loading = false;
    bool m_filling = false;
    bool m_modificationConfirmed = false;
    // Paste state: one transaction over the whole paste.
    bool m_pasting = false;
    bool m_pasteError = false;
    double m_pasteFirst = 0.0; // days; 0 while nothing was stored
    double m_pasteLast = 0.0;
    int m_zoom = kZoomNormal;
    int m_baseFontPoints = 0;
    std::function<bool(foundation::DateTime&, foundation::DateTime&)> m_removeDialog;
};
