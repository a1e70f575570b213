#pragma once

#include "dialogs/analysis/prediction/PreAnalysisTablePage.h"

class QPlainTextEdit;

namespace dialogs {

class AnalysisGrid;
class CPreAnalysisTabSheet;

// "Error Analysis" of a signal prediction: error, correlation and correct signals of the raw
// model and of the postprocessed signal per period, with the error-analysis text.
class CPreAnalysisSignalGridPage : public CPreAnalysisTablePage {
    Q_OBJECT
public:
    explicit CPreAnalysisSignalGridPage(CPreAnalysisTabSheet& sheet, QWidget* parent = nullptr);

    void InitGrid() override;
    void FillGrid() override;
    void UpdateText();
};

} // namespace dialogs
