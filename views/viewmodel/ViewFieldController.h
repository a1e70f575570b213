#pragma once

#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "views/viewmodel/SubchartState.h"
#include "views/viewmodel/ViewFieldPtrList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDatabaseManager;
class CUDBDatabase;

// Where a document's frame window stood, as the saved views keep it (screen coordinates).
struct ViewWindowPlacement {
    int showCommand = 0; // 1 normal, 2 minimised, 3 maximised
    int minimizedX = 0, minimizedY = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // the normal rectangle
};

// What a document's window reports of its placement, so that the controller stays free of widgets.
class IViewWindow {
public:
    virtual ~IViewWindow() = default;
    virtual ViewWindowPlacement GetPlacement() const = 0;
};

// A saved view as read from the portfolio, kept apart from the document until it is taken.
struct SavedView {
    long id = 0;
    std::string name; // the stored name (the most recent view keeps its reserved name)
    short kind = 0;
    long loadSize = 0; // negative: all data
    short loadUnit = 0;
    long displaySize = 0;
    short displayUnit = 0;
    short sheetLeftColumn = 0;
    short sheetSortInfo = 0;
    short restoreOrder = 0;
    ViewWindowPlacement placement; // meaningful when restoreOrder is not 0
    CViewFieldPtrList fields;      // bound to the controller that read them
    CSubchartStatePtrList subcharts;
};

// The model behind every chart and spreadsheet: the series (or group) the view belongs to, its
// view fields in order, one shared row source per series shown, the dates to load and to show,
// the window placement and the sub-chart layout. The documents read their rows through it bar by
// bar in date order and ask for each field's shown value, which it computes from a ring of recent
// rows. It also saves the view under a name.
class CViewFieldController {
public:
    CViewFieldController(CDatabaseManager* pool, short kind);
    CViewFieldController(const CViewFieldController&) = delete;
    CViewFieldController& operator=(const CViewFieldController&) = delete;
    virtual ~CViewFieldController();

    // Runs the view selection on this controller (the installed selector); when it reports a
    // change, every field asks for its values to be processed first. False without a selector.
    virtual bool SelectViewFields();
    // Where the view selection comes from (the windows install the view select dialog).
    using ViewSelector = std::function<bool(CViewFieldController&)>;
    void SetViewSelector(ViewSelector selector) { m_selector = std::move(selector); }

    // ---- saved and default views, shared by both documents ----
    // Reads a saved view of any series and kind; false when it does not exist.
    bool ReadSavedView(long viewId, SavedView& view);
    // Takes the fields, sub-charts, ranges and placement of a saved view read by this controller.
    void TakeSavedView(SavedView& view);
    // Restores the saved view with that id, its fields marked as shown; false when not found.
    bool RestoreView(long viewId);
    // The main price display of a default chart by "Chart Default Main": price bars and/or the
    // close line. True when anything was added.
    bool AddDefaultMainDisplay(CViewFieldPtrList& into);
    // The built-in default view of the controller's kind. False when it added nothing.
    bool AddDefaultFields(CViewFieldPtrList& into);
    // Adds a field's value with the next unused colour (series prefix for other series).
    CViewField* AddValueField(CViewFieldPtrList& into, long valueId, viewmodel::ViewFieldFlags flags, long dataId);
    // Adds a series shown as price bars with two unused colours.
    CViewField* AddPriceBarField(CViewFieldPtrList& into, long dataId, viewmodel::ViewFieldFlags flags);
    // Loads from the beginning of the data again.
    virtual void ResetDisplayStart();

    void SetDataSeries(long dataId, long groupId);
    void UpdateDateLimits();
    // How often the date limits were read (two queries under the series' read lock each).
    long DateLimitReads() const { return m_dateLimitReads; }
    void SetDisplayRange(bool forLoad, long size, short unit);
    void StoreVisibleRange(const foundation::DateTime& first, const foundation::DateTime& last);
    void StoreWindowPlacement(const IViewWindow* window, bool keep, bool flag);
    void ComputeColumnLayout();
    bool BeginRowIteration(unsigned options, const foundation::DateTime& start, const foundation::DateTime& end);
    void MoveNextRow();
    void EndRowIteration();
    double GetFieldValue(const CViewField* field, int valueIndex);
    // True once the main series has no further row.
    bool IsAtEnd();
    // The date of the current row while iterating.
    foundation::DateTime GetRowDate() const;
    long GetRowCount();
    foundation::DateTime GetDateAtRow(long index, const foundation::DateTime& reference);
    long FindRowOfDate(const foundation::DateTime& date, const foundation::DateTime& from);
    long CountRows(const foundation::DateTime& first, const foundation::DateTime& last);
    void RefreshSeriesSets();
    void CheckFieldSets();
    long SaveView(const std::string& name);

    // ---- state ----
    CUDBDatabase* GetDatabase() const { return m_database; }
    CDatabaseManager* GetPool() const { return m_pool; }
    CUDBSeriesSetPtrList& GetSeriesSets() { return m_seriesSets; }
    CUDBSeriesSet* GetMainSet() const { return m_seriesSets.empty() ? nullptr : m_seriesSets[0]; }
    CViewFieldPtrList& GetViewFields() { return m_viewFields; }
    const CViewFieldPtrList& GetViewFields() const { return m_viewFields; }
    long GetDataId() const { return m_dataId; }
    // The bound data series exists in the portfolio.
    bool IsSeriesFound() const { return m_seriesFound; }
    long GetGroupId() const { return m_groupId; }
    short GetKind() const { return m_kind; }
    std::int32_t GetPeriodFlags() const { return m_periodFlags; }
    const CExchangeInfo& GetExchange() const { return m_exchange; }
    const std::string& GetViewName() const { return m_viewName; }
    void SetViewName(const std::string& name) { m_viewName = name; }
    long GetDialogGuard() const { return m_dialogGuard; }
    void SetDialogGuard(long guard) { m_dialogGuard = guard; }
    bool IsUpdatePending() const { return m_updatePending; }
    void SetUpdatePending(bool on) { m_updatePending = on; }
    const foundation::DateTime& GetEarliestChangedDate() const { return m_earliestChanged; }
    void SetEarliestChangedDate(const foundation::DateTime& date) { m_earliestChanged = date; }
    long GetLoadSize() const { return m_loadSize; }
    short GetLoadUnit() const { return m_loadUnit; }
    long GetDisplaySize() const { return m_displaySize; }
    short GetDisplayUnit() const { return m_displayUnit; }
    const foundation::DateTime& GetLoadStart() const { return m_loadStart; }
    void SetLoadStart(const foundation::DateTime& date) { m_loadStart = date; }
    const foundation::DateTime& GetFirstDate() const { return m_firstDate; }
    const foundation::DateTime& GetLastDate() const { return m_lastDate; }
    const foundation::DateTime& GetVisibleFirst() const { return m_visibleFirst; }
    const foundation::DateTime& GetVisibleLast() const { return m_visibleLast; }
    CSubchartStatePtrList& GetSubcharts() { return m_subcharts; }
    const CSubchartStatePtrList& GetSubcharts() const { return m_subcharts; }
    short GetSheetSortInfo() const { return m_sheetSortInfo; }
    void SetSheetSortInfo(short info) { m_sheetSortInfo = info; }
    short GetSheetLeftColumn() const { return m_sheetLeftColumn; }
    void SetSheetLeftColumn(short column) { m_sheetLeftColumn = column; }
    short GetRestoreOrder() const { return m_restoreOrder; }
    void SetRestoreOrder(short order) { m_restoreOrder = order; }
    const ViewWindowPlacement& GetWindowPlacement() const { return m_placement; }
    void SetWindowPlacement(const ViewWindowPlacement& placement) { m_placement = placement; }
    bool IsPlacementKept() const { return m_placementKept; }
    // Load and display sizes as a saved view gives them, without computing dates.
    void SetRangeSettings(long loadSize, short loadUnit, long displaySize, short displayUnit);

private:
    // Buffers the current row of every field's values into the ring.
    void BufferRow();
    double RingRead(int column, int barsBack) const;
    void RingWrite(int column, double value);

    CDatabaseManager* m_pool;
    CUDBDatabase* m_database = nullptr;
    ViewSelector m_selector;
    CUDBSeriesSetPtrList m_seriesSets;
    CViewFieldPtrList m_viewFields;
    long m_dataId = 0;
    long m_groupId = 0;
    bool m_seriesFound = false;
    std::string m_viewName;
    long m_dialogGuard = 0;
    bool m_updatePending = false;
    foundation::DateTime m_earliestChanged;
    std::int32_t m_periodFlags = 0x20001;
    CExchangeInfo m_exchange;
    // The ring of recent rows: m_ringRows rows of m_viewFields.m_columnCount doubles.
    std::vector<double> m_ring;
    int m_ringRows = 0;
    int m_ringCurrent = 0;
    long m_loadSize = 0;
    short m_loadUnit = 0;
    foundation::DateTime m_loadStart{0.0};
    foundation::DateTime m_firstDate{0.0};
    long m_dateLimitReads = 0; // the reads of UpdateDateLimits so far
    foundation::DateTime m_lastDate{0.0};
    long m_displaySize = 0;
    short m_displayUnit = 0;
    foundation::DateTime m_visibleFirst{0.0};
    foundation::DateTime m_visibleLast{0.0};
    CSubchartStatePtrList m_subcharts;
    short m_sheetSortInfo = 0;
    short m_sheetLeftColumn = 0;
    short m_restoreOrder = 0;
    ViewWindowPlacement m_placement;
    bool m_placementKept = false;
    short m_kind;
};
