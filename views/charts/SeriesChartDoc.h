#pragma once

#include "foundation/SeriesNotice.h"
#include "foundation/time/DateTime.h"
#include "import/source/HistoryBars.h"
#include "views/charts/ChartUpdateResult.h"
#include "views/viewmodel/ViewFieldController.h"

#include <string>
#include <vector>

// The chart document: the view model of one chart window plus the loaded bar dates. A load reads
// the rows through the controller and hands each view field's display its points; notifications
// only record what changed, and the next ApplyPendingUpdates reloads.
class CSeriesChartDoc : public CViewFieldController {
public:
    explicit CSeriesChartDoc(CDatabaseManager* pool);

    // Binds the document to its series (or group).
    void OpenSeries(long dataId, long groupId);
    // Reads the rows and fills the displays: all of them, or (not full) only the bars from the
    // earliest changed date on, reading the look-back rows before it again. False when nothing
    // was loaded.
    bool LoadData(bool full = true);

    void ResetDisplayStart() override;

    // ---- notifications (record only; the next ApplyPendingUpdates reloads) ----
    // The frame's series notice: a data, definition or removal change reloads the fields of the
    // series (or group), a change of its bars reloads them.
    void OnSeriesChanged(const foundation::SeriesNotice& notice);
    // The frame's field notice: values changed from a date on are read again from there; any
    // other change reloads the field.
    void OnFieldChangeNotice(long fieldId, unsigned changeFlags, const foundation::DateTime& firstChanged);
    // A designated signal of the series changed (10 primary, 11 secondary, 12 service).
    void OnSignalFieldChanged(int signalKind);
    ChartUpdateResult ApplyPendingUpdates();
    // "Chart of <first field's series> Data History".
    std::string GetChartTitle() const;

    // ---- streaming ----
    // Whether a field shows the raw prices of the streamed series (what a tick can update).
    bool ShowsStreamedPrices(long dataId) const;
    // Writes the bar being built one position after the last loaded row into those fields, by
    // their value captions; false when nothing was written.
    bool OnStreamingTick(long dataId, const CStreamBar& bar);
    // The rows read by the last load (the bars after them are shifted values or a streamed bar).
    long GetRowsLoaded() const { return m_rowsLoaded; }

    // ---- loaded data ----
    const std::vector<double>& GetDates() const { return m_dates; }
    long GetBarCount() const { return static_cast<long>(m_dates.size()); }
    // The index of the first bar on or after the date (the bar count when none).
    long IndexOfDate(double date) const;
    // The bar that carries exactly this date, moved on by a display shift; -1 when none does.
    long BarOfDate(const foundation::DateTime& date, int shift = 0) const;
    // The sub-chart of each view field (0 the main chart), by its start flags.
    std::vector<int> SubchartOfFields() const;
    // Ties each field's display to its sub-chart: overlays get the sub-chart's main display as
    // their reference, plain signal fields their marker numbers, and a sub-chart of plain signal
    // fields only the signal scale. LoadData does this after every load.
    void NumberSignalDisplays();
    // Switches a sub-chart between prices and percent change from the window's start: the new
    // state is the opposite of its main display's and goes to every display of the sub-chart; the
    // value labels of all main displays take their field's display format again, and the sub-chart
    // layout keeps the state for a saved view. Answers the new state (false for a bad sub-chart).
    bool TogglePercentChange(int subchart);
    // Whether the sub-chart's main display shows percent change.
    bool IsPercentChange(int subchart) const;
    // Switches a sub-chart's value axis between logarithmic and linear as TogglePercentChange
    // does; switching it on takes percent change off. Answers the new state.
    bool ToggleLogScale(int subchart);
    bool IsLogScale(int subchart) const;

    // ---- sub-chart layout (kept in the sub-chart states, saved with the view) ----
    int GetSubchartCount() const;
    // Matches the states to the sub-charts: with one state per sub-chart each state's scaling goes
    // to its sub-chart's displays; otherwise the states are made anew, the first sub-chart with
    // twice the share of each other one, from the displays' present scaling. LoadData does this.
    void ApplySubchartLayout();
    // Each sub-chart's share of the sub-chart area, in thousandths.
    std::vector<int> GetSubchartShares() const;
    // Records the sub-charts' heights on screen (top to bottom) as their shares.
    void StoreSubchartHeights(const std::vector<int>& heights);
    // ---- field editing (each ends with a new load of the chart) ----
    // A moving average of `bars` bars of the field, inserted right after it (at the end when the
    // field is not shown) with the first colour no field uses, in the field's sub-chart. Answers
    // the new field, null when none was made.
    CViewField* AddMovingAverage(const CViewField* field, short bars);
    // Removes the field from the chart. A sub-chart left empty gives its share of the height to
    // the remaining ones in equal parts; a sub-chart the field opened is kept by its next field.
    void RemoveViewField(const CViewField* field);
    // Whether bars before the loaded ones exist ("Load Remaining Data" has something to load).
    bool HasUnloadedBars() const;

    // Whether a sub-chart's fitted value range always keeps zero.
    bool IncludesZero(int subchart) const;
    void SetIncludesZero(int subchart, bool on);

    // ---- moving fields and sub-charts (the sub-chart states move along) ----
    // Moves a field into a sub-chart (after its last field), or into a new sub-chart at the bottom
    // when `subchart` is -1. A field that opened a sub-chart of several fields hands that on to
    // the next one. When the number of sub-charts changes they get the default shares again.
    // Answers, for each sub-chart afterwards, the sub-chart it was before (-1 for a new one);
    // empty when nothing moved (the field is already in that sub-chart).
    std::vector<int> MoveFieldToDisplay(int field, int subchart);
    // Puts a whole sub-chart at another one's place: before it when that lies above, after it when
    // below. Answers the same map as MoveFieldToDisplay; empty when nothing moved.
    std::vector<int> MoveSubchart(int subchart, int target);
    // Whether a field stands alone in its sub-chart.
    bool HasOwnSubchart(int field) const;

    // The modified test and setter of documents: charts are never "modified".
    bool IsModified() const { return false; }
    void SetModifiedFlag(bool) {}

private:
    // The position of a field in the view list; the list's size when it is not there.
    std::size_t IndexOfField(const CViewField* field) const;
    // Whether the field at a position opens a sub-chart (the first always does).
    bool OpensSubchart(std::size_t index) const;
    // The main display of a sub-chart (null when it has none).
    const CSeriesChartDisplay* MainDisplay(int subchart) const;
    // Sets percent change or the logarithmic scale on every display of a sub-chart and in its state.
    void SetSubchartMode(int subchart, bool percentChange, bool on);
    // Sets or clears bits of a sub-chart's scaling word (nothing for a sub-chart without a state).
    void SetStateBits(int subchart, std::int32_t bits, bool on);
    // The first sub-chart takes twice the share of each other one.
    void AssignDefaultShares();
    // The states in a new order (origin as MoveFieldToDisplay answers it), then the fields' displays
    // tied to their new sub-charts.
    void RearrangeStates(const std::vector<int>& origin);

    // Adds the exchange's next bar dates after the last date for the positions shifts reach.
    void ExtendDates(int bars);
    void RequestFullReload();

    std::vector<double> m_dates;
    long m_rowsLoaded = 0;
};
