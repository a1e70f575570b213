#pragma once

#include "views/viewmodel/ViewFieldController.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSeriesChartDoc;
class CPixelColumnPlottable;
class CChartDateTicker;
class QCustomPlot;
class QCPAxisRect;
class QCPItemStraightLine;
class QCPLayer;
class QRubberBand;

namespace dialogs {
class DialogServices;
}

// The window of a series chart: the main chart and its sub-charts over one bar axis, the legend,
// the scrolling and scaling commands with their undo, image export and printing, saving the view,
// and the mouse (rubber-band zoom, crosshair with the bar's date and value in the status text).
// Closing stores the layout as the most recent view.
class CSeriesChartView : public QWidget, public IViewWindow {
    Q_OBJECT
public:
    CSeriesChartView(std::unique_ptr<CSeriesChartDoc> doc, dialogs::DialogServices& dialogs, QWidget* parent = nullptr);
    ~CSeriesChartView() override;

    // Loads the data and lays the chart out again (after a change of fields or data).
    void Reload();
    // Applies the document's pending updates, as the frame calls after notifications.
    void ApplyPendingUpdates();

    // ---- commands ----
    void DisplayAllData();
    void DisplayLastDay();
    void ZoomIn();
    void ZoomOut();
    // Moves the window by bars (negative: back in time), within the loaded bars.
    void ScrollBars(long bars);
    // Shows the bars first..last (clamped to the loaded bars); the old window goes on the undo list.
    void ShowBars(double first, double last);
    bool CanUndoScaling() const { return !m_undo.empty(); }
    void UndoLastScaling();
    void SetLogScale(bool on);
    // Writes the chart at the window's size as BMP or JPG (by the extension); the file is replaced
    // only once the whole image is written; a failure is told to the user and answered false.
    bool ExportImage(const std::string& path);
    // Prints the chart into a PDF file; false (told) when it cannot be written.
    bool PrintToPdf(const std::string& path);
    // Asks a name and saves the view; false when cancelled or failed (a failure is told).
    bool SaveChartView();
    // Stores the layout under the most recent view's name (the window's close does this).
    long SaveLastView();

    // Where the name of a saved view comes from (default: the view save dialog).
    void SetViewNameProvider(std::function<std::optional<std::string>(const std::string& proposal)> provider);

    // ---- state ----
    CSeriesChartDoc& GetDoc() const { return *m_doc; }
    QCustomPlot* GetPlot() const { return m_plot; }
    std::pair<double, double> GetVisibleBars() const;
    std::vector<std::string> GetLegendNames() const;
    // The labels of the bottom axis as last laid out.
    std::vector<std::string> GetAxisLabels();
    int GetSubchartCount() const { return static_cast<int>(m_rects.size()); }
    const QString& GetStatusText() const { return m_status; }
    bool IsCrosshairVisible() const;

    ViewWindowPlacement GetPlacement() const override;

signals:
    void statusTextChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPlot();
    void ApplyVisibleRange(double first, double last);
    void RescaleValueAxes();
    void MoveCrosshair(const QPoint& pos);
    void StoreRange();

    std::unique_ptr<CSeriesChartDoc> m_doc;
    dialogs::DialogServices& m_dialogs;
    QCustomPlot* m_plot = nullptr;
    std::vector<QCPAxisRect*> m_rects;
    std::vector<CPixelColumnPlottable*> m_plottables;
    QSharedPointer<CChartDateTicker> m_ticker;
    QCPLayer* m_crosshairLayer = nullptr;
    QCPItemStraightLine* m_crosshair = nullptr;
    QRubberBand* m_rubberBand = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_logScale = false;
    std::vector<std::pair<double, double>> m_undo;
    QString m_status;
    std::function<std::optional<std::string>(const std::string&)> m_nameProvider;
    bool m_closed = false;
};
