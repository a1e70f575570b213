#pragma once

#include "dialogs/optimisation/prediction/PreAnalysisPage.h"

class QPlainTextEdit;
class QVBoxLayout;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// What the overview, the value grids, the error analysis and the prediction matrix share: a grid
// over the page text, laid out on the first activation and filled again at every refresh of a
// visited page.
class CPreAnalysisTablePage : public CPreAnalysisPage {
    Q_OBJECT
public:
    CPreAnalysisTablePage(const QString& title, CPreAnalysisTabSheet& sheet, QWidget* parent);

    bool OnSetActive() override;
    virtual void InitGrid() = 0;
    virtual void FillGrid() = 0;
    virtual void Refresh();

    AnalysisGrid& Grid() { return *m_grid; }
    QPlainTextEdit* TextControl() const { return m_text; }

protected:
    QVBoxLayout* m_layout;
    CPreAnalysisTabSheet& m_sheet;
    AnalysisGrid* m_grid;
    QPlainTextEdit* m_text;
};

} // namespace dialogs
