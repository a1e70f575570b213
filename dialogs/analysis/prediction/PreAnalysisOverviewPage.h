#pragma once

#include "dialogs/analysis/prediction/PreAnalysisTablePage.h"

class QPlainTextEdit;
class QPushButton;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Overview" of a prediction's analysis: the summary figures of the best available period, the
// dates, samples and up/down shares of the three periods, the summary sentence, and the buttons
// that retrain, resume training or show the postprocessing settings.
class CPreAnalysisOverviewPage : public CPreAnalysisTablePage {
    Q_OBJECT
public:
    explicit CPreAnalysisOverviewPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void InitGrid() override;
    void FillGrid() override;
    void UpdateText();
    void UpdateButtons();
    void Refresh() override;

    QPushButton* RetrainButton() const { return m_retrain; }
    QPushButton* ResumeButton() const { return m_resume; }
    QPushButton* PostprocessingButton() const { return m_postprocessing; }

private:
    QPushButton* m_retrain;
    QPushButton* m_resume;
    QPushButton* m_postprocessing;
};

} // namespace dialogs
