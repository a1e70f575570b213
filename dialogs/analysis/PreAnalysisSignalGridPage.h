#pragma once

#include "dialogs/optimisation/PreAnalysisPage.h"

class QPlainTextEdit;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Error Analysis" of a signal prediction: error, correlation and correct signals of the raw
// model and of the postprocessed signal per period, with the error-analysis text.
class CPreAnalysisSignalGridPage : public CPreAnalysisPage {
    Q_OBJECT
public:
    explicit CPreAnalysisSignalGridPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void InitGrid();
    void FillGrid();
    void UpdateText();
    void Refresh();

    AnalysisGrid& Grid() { return *m_grid; }
    QPlainTextEdit* TextControl() const { return m_text; }

private:
    CPreAnalysisTabSheet& m_sheet;
    AnalysisGrid* m_grid;
    QPlainTextEdit* m_text;
};

} // namespace dialogs
