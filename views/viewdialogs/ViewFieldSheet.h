#pragma once

#include "dialogs/sheet/PropertySheet.h"

#include <memory>

class CUDBDatabase;
class CViewField;
class CViewFieldChartPage;
class CViewFieldValuePage;
namespace dialogs {
class ChangeNotices;
class DialogServices;
class SeriesGoneWatch;
} // namespace dialogs

// "Change Display Properties": how one field of a chart (appearance and value pages) or of a
// spreadsheet (value page only) is shown. The pages edit a working copy; OK gives it to the
// edited field, Cancel leaves the field untouched. Price-bar styles have no value page.
class CViewFieldSheet : public dialogs::PropertySheet {
    Q_OBJECT
public:
    // kind: 1 chart, 0 spreadsheet. database: the portfolio (not owned; may be null). dialogs:
    // where a refused entry is named (borrowed; none: the focus alone shows it). notices: by
    // which the sheet ends once the field is deleted elsewhere (none: not watched); the view lets
    // go of a deleted field, and OK would write into what it let go.
    CViewFieldSheet(QWidget* parent, CViewField& field, short kind, CUDBDatabase* database,
                    dialogs::DialogServices* dialogs, dialogs::ChangeNotices* notices);
    ~CViewFieldSheet() override;

    CViewField& WorkingCopy() { return *m_copy; }
    CViewField& EditedField() { return m_field; }
    CViewFieldChartPage* ChartPage() const { return m_chartPage.get(); }
    CViewFieldValuePage* ValuePage() const { return m_valuePage.get(); }
    // The display-kind texts of both pages, 0 to 10.
    static const char* DisplayKindText(int index);
    // "Change Display Properties" with ": " and the copy's display name when it has one.
    void UpdateTitle();

private:
    CViewField& m_field;
    std::unique_ptr<CViewField> m_copy;
    std::unique_ptr<CViewFieldChartPage> m_chartPage;
    std::unique_ptr<CViewFieldValuePage> m_valuePage;
    std::unique_ptr<dialogs::SeriesGoneWatch> m_fieldWatch;
};
