#pragma once

#include "dialogs/optimisation/PreAnalysisPage.h"

class QPlainTextEdit;
class QPushButton;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Overview" of a prediction's analysis: the summary figures of the best available period, the
// dates, samples and up/down shares of the three periods, the summary sentence, and the buttons
// that retrain, resume training or show the postprocessing settings.
class CPreAnalysisOverviewPage : public CPreAnalysisPage {
    Q_OBJECT
public:
    explicit CPreAnalysisOverviewPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void InitGrid();
    void FillGrid();
    void UpdateText();
    void UpdateButtons();
    void Refresh();

    AnalysisGrid& Grid() { return *m_grid; }
    QPlainTextEdit* TextControl() const { return m_text; }
    QPushButton* RetrainButton() const { return m_retrain; }
    QPushButton* ResumeButton() const { return m_resume; }
    QPushButton* PostprocessingButton() const { return m_postprocessing; }

private:
    CPreAnalysisTabSheet& m_sheet;
    AnalysisGrid* m_grid;
    QPlainTextEdit* m_text;
    QPushButton* m_retrain;
    QPushButton* m_resume;
    QPushButton* m_postprocessing;
};

} // namespace dialogs
