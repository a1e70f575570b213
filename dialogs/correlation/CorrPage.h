#pragma once

#include "dialogs/sheet/PropertyPage.h"

#include <string>

class CFieldEdit;

namespace dialogs {

class CCorrAnalysisSheet;

// The base of the correlation-analysis pages: the sheet whose working settings they edit and the
// field being analysed.
class CCorrPage : public PropertyPage {
public:
    explicit CCorrPage(const QString& title) : PropertyPage(title) {}

    // Stores both; in a wizard the page's title becomes its FormatTitle.
    void Attach(CCorrAnalysisSheet* sheet, CFieldEdit* fieldEdit);
    virtual std::string FormatTitle() const { return {}; }
    bool Visited() const { return m_visited; }

protected:
    CCorrAnalysisSheet& CorrSheet() const { return *m_sheet; }
    CFieldEdit& FieldEdit() const { return *m_fieldEdit; }
    void MarkVisited() { m_visited = true; }

private:
    CCorrAnalysisSheet* m_sheet = nullptr;
    CFieldEdit* m_fieldEdit = nullptr;
    bool m_visited = false;
};

} // namespace dialogs
