#pragma once

#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/sheet/PropertyPage.h"

#include <memory>

class CFieldEdit;
class QPushButton;

namespace dialogs {

class CSigAnalysisTabSheet;
class FieldSheetHooks;

// The "Signal Analysis" page of a signal field's sheet: it hosts the signal-analysis tab sheet
// and reloads it whenever the field has changed or awaits processing.
class CFieldSignalAnalysisPage : public PropertyPage {
    Q_OBJECT
public:
    explicit CFieldSignalAnalysisPage(const AnalysisContext& context, QWidget* parent = nullptr);
    ~CFieldSignalAnalysisPage() override;

    void Attach(FieldSheetHooks* sheet, CFieldEdit* edit, bool wizard);
    bool OnSetActive() override;
    bool OnApply() override;
    void Refresh();
    void ResetVisited();
    void OnSheetClosing();
    void OnVideoHelp();

    CSigAnalysisTabSheet& TabSheet() { return *m_tabs; }

private:
    AnalysisContext m_context;
    std::unique_ptr<CSigAnalysisTabSheet> m_tabs;
    FieldSheetHooks* m_sheet = nullptr;
    CFieldEdit* m_edit = nullptr;
    bool m_visited = false;
    QPushButton* m_video;
};

} // namespace dialogs
