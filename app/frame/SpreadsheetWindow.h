#pragma once

#include "app/frame/StatusProgress.h"
#include "app/frame/ViewNotices.h"
#include "app/frame/ViewOpening.h"
#include "views/viewmodel/ViewFieldController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CDatabaseManager;
class CSeriesGridView;
class QMdiArea;
class QMdiSubWindow;

namespace dialogs {
class ChangeNotices;
class DialogServices;
class SeriesGoneWatch;
} // namespace dialogs

namespace app {

// A spreadsheet in the frame's window area: the grid view plus what the frame asks of its
// windows (the change notices, which may come on any thread and are only recorded here, and the
// selection it shows).
class SpreadsheetWindow : public QWidget, public CNotificationWindow, public SelectionSource, public IViewWindow {
    Q_OBJECT
public:
    void SetSeriesWatch(dialogs::SeriesGoneWatch* watch);
    explicit SpreadsheetWindow(CSeriesGridView* view, QWidget* parent = nullptr);

    CSeriesGridView& View() const { return *m_view; }

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override;
    void OnSignalFieldChanged(long dataId, long slot, long value) override;
    void ApplyPendingUpdates() override;
    void GetSelectionInfo(CCurrentSelection& selection) const override;
    // Where its window-area child stands.
    ViewWindowPlacement GetPlacement() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CSeriesGridView* m_view;
    ViewNotices m_notices;
    // The watch over the window's series: the window's own notices drive it.
    QPointer<dialogs::SeriesGoneWatch> m_seriesWatch;
};

// What a spreadsheet's context menu reaches in the program (the frame installs them); a command
// whose hook is unset stays out of the menus.
struct SpreadsheetCommands {
    // "Display Fields in a Chart...": a chart of the series with the saved view.
    std::function<void(long dataId, long groupId, long viewId)> openChart;
    // "Modify Field..." (page 0) and "Analyze Field..." (page 2): the field's property sheet.
    std::function<void(QWidget* parent, long fieldId, long dataId, long groupId, int page)> editField;
    // "Split Adjust from this Date...": the split wizard of the series from that date.
    std::function<void(QWidget* parent, long dataId, const foundation::DateTime& date)> splitAdjust;
    // "Display Information about this Function...".
    std::function<void(QWidget* parent, long definitionId)> functionInfo;
    // The status bar for the cell under the mouse: the field's group and series, a pane's text
    // (3 the field, 5 the value) and the row's date (null: none).
    std::function<void(long groupId, long dataId)> showSeries;
    std::function<void(int pane, const std::string& text)> showText;
    std::function<void(const foundation::DateTime& date)> showDate;
    // The help topic by its context (digits: a numbered topic).
    std::function<void(QWidget* parent, const std::string& topic)> help;
    // Whether that help is installed: the help commands stand disabled where it is not.
    std::function<bool(const std::string& topic)> helpAvailable;
    // The program's change notices: the date-range dialogs of the series end once it is deleted.
    dialogs::ChangeNotices* notices = nullptr;
};

// Opens a spreadsheet window: the view select dialog decides what it shows (it answers itself
// for the default view and when the workspace reopens a saved one). Null when it was cancelled
// or nothing could be shown. Its context menu changes fields through the same dialog, edits a
// field's display properties, inserts and removes dates through the date-range dialogs and
// reaches the program's dialogs through `commands`.
QMdiSubWindow* OpenSpreadsheetWindow(QMdiArea* area, CDatabaseManager* pool, dialogs::DialogServices& dialogs,
                                     const ViewOpenRequest& request, SpreadsheetCommands commands = {});

} // namespace app
