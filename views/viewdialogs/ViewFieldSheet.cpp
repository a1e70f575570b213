#include "views/viewdialogs/ViewFieldSheet.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "foundation/Guarded.h"
#include "views/viewdialogs/ViewFieldChartPage.h"
#include "views/viewdialogs/ViewFieldValuePage.h"
#include "views/viewmodel/ViewField.h"

using namespace viewmodel;

CViewFieldSheet::CViewFieldSheet(QWidget* parent, CViewField& field, short kind, CUDBDatabase* database,
                                 dialogs::DialogServices* dialogs, dialogs::ChangeNotices* notices)
    : dialogs::PropertySheet(Mode::Tabbed, tr("Change Display Properties"), parent), m_field(field),
      m_copy(std::make_unique<CViewField>(field, 0))
{
    SetDialogServices(dialogs);
    SetApplyButtonShown(false);
    if (kind == kKindChart) {
        m_chartPage = std::make_unique<CViewFieldChartPage>(*this, database);
        AddPage(m_chartPage.get());
    }
    if ((m_copy->GetSettings().flags & kModeMask) < 16) {
        m_valuePage = std::make_unique<CViewFieldValuePage>(*this);
        AddPage(m_valuePage.get());
    }
    UpdateTitle();
    // A signal or a built-in field names no row of its own.
    if (const long fieldId = field.GetShownFieldId(); notices && database && fieldId > 0)
        m_fieldWatch = std::make_unique<dialogs::SeriesGoneWatch>(
            *this,
            dialogs::SeriesGoneWatch::Setup{.notices = notices,
                                            .boxes = dialogs,
                                            .fieldId = fieldId,
                                            // With the view's series gone, its watch ends the sheet and says so.
                                            .seriesExists = [database, viewSeries = field.GetViewDataId()](long id) {
                                                return foundation::GuardedAllOr(true, [&] {
                                                    return database->FieldExists(id, true) ||
                                                           (viewSeries != 0 && !database->SeriesExists(viewSeries));
                                                });
                                            }});
}

const char* CViewFieldSheet::DisplayKindText(int index)
{
    static const char* const texts[] = {"Value",
                                        "Change in Value",
                                        "Percent Change in Value",
                                        "Individual Input Fields",
                                        "Raw Prediction Output",
                                        "Error in Prediction Value",
                                        "Error in Raw Prediction Output",
                                        "High/Low/Open/Close Chart",
                                        "Japanese Candlestick Chart",
                                        "High/Low/Close Area Chart",
                                        "High/Low/Close Bar Chart"};
    return index >= 0 && index < 11 ? texts[index] : "";
}

CViewFieldSheet::~CViewFieldSheet()
{
    // The pages go back to their owner before the sheet's widgets go.
    if (m_valuePage)
        RemovePage(m_valuePage.get());
    if (m_chartPage)
        RemovePage(m_chartPage.get());
}

void CViewFieldSheet::UpdateTitle()
{
    QString title = tr("Change Display Properties");
    const std::string name = m_copy->GetDisplayName();
    if (!name.empty())
        title += QStringLiteral(": ") + QString::fromStdString(name);
    setWindowTitle(title);
}
