#pragma once

#include "database/common/FieldTypes.h"
#include "database/portfolio/DataViewRows.h"
#include "foundation/time/DateTime.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CSeriesChartDisplay;
class CUDBDatabase;
class CUDBSeriesSet;
class CViewFieldController;

// One field as a chart or spreadsheet shows it: the one to four stored values it reads from one
// series or group, how they are changed for display (change, percent change, absolute value,
// moving average, forward shift, prediction error), how they are drawn and formatted. It reads
// its definition from the portfolio and owns, or shares with a copy of itself, the chart display
// that draws it.
class CViewField {
public:
    // The settings that a saved view stores for the field.
    struct Settings {
        viewmodel::ViewFieldFlags flags = 0; // display mode, style and options
        short indexOffset = 0;               // bars the display is shifted forward
        short changeOffset = 1;              // bars back for change and prediction error
        short smoothingSize = 1;             // bars of the moving average (1: none)
        viewmodel::Color chartColor = 0;
        viewmodel::Color chartColor2 = 0;
        short sheetColumnWidth = -1; // -1: automatic
    };
    // One of the field's values.
    struct Value {
        long id = 0;         // as chosen; negative: a designated signal pseudo field
        long resolvedId = 0; // after resolving pseudo fields (0: none)
        std::string caption;
        std::string column;     // the value's column in the series set
        short columnIndex = -1; // among the set's selected columns; -1 when not selected
        std::int32_t format = 0;
    };

    // A field's value(s) in a mode; a view data id of 0 takes the controller's.
    CViewField(CViewFieldController* controller, long valueId, viewmodel::ViewFieldFlags flags, long viewDataId);
    // A data series shown as price bars in a style.
    CViewField(CViewFieldController* controller, long dataId, viewmodel::ViewFieldFlags flags);
    // A saved "Data View Fields" row.
    CViewField(CViewFieldController* controller, const database::DataViewFieldRow& row);
    // A copy; a smoothing size above 1 makes it a moving average of the series' close with a
    // display of its own, otherwise it shares the other's display.
    CViewField(const CViewField& other, short smoothingSize);
    CViewField(const CViewField&) = delete;
    CViewField& operator=(const CViewField&) = delete;
    ~CViewField();

    void Assign(const CViewField& other);
    void LoadDefinition();
    void LoadPriceValueIds();
    void LoadValueFormats();
    void BindSeriesSet();
    void RebindColumns();
    std::int32_t GetDisplayFormat(int index) const;
    int FindValueIndex(long id) const;
    std::string GetDisplayName() const;
    double UnapplyPostprocessing(double x) const;
    void SetDisplayInterest(bool on);
    void UpdateDisplay();
    void ReleaseDisplay();
    void TakeDisplayOwnership();
    bool IsGroupInDisplay(long group) const;

    // ---- state ----
    const Settings& GetSettings() const { return m_settings; }
    Settings& MutableSettings() { return m_settings; }
    const Value& GetValue(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    std::string GetValueName(int i) const { return GetValue(i).caption; }
    bool IsRemoved() const { return m_values[0].id == 0; }
    int ValuesPerRow() const { return viewmodel::ValuesPerRow(m_settings.flags); }
    // Whether the field shows its stored column of the series as it is (value mode, no pairing,
    // absolute value or smoothing): its points are then the column itself.
    bool ShowsStoredColumn(long dataId) const
    {
        const auto flags = m_settings.flags;
        return dataId > 0 && (flags & viewmodel::kModeMask) == viewmodel::kModeValue &&
               !(flags & viewmodel::kPairedBit) && !(flags & viewmodel::kAbsoluteValue) &&
               m_settings.smoothingSize <= 1 && m_dataId == dataId && ValuesPerRow() == 1 &&
               !GetValue(0).column.empty();
    }
    int GetMode() const { return static_cast<int>(m_settings.flags & viewmodel::kModeMask); }
    // A signal field shown as its signal (not as a change or a prediction error): drawn as markers
    // or on the signal scale, and named by its signal word in tips.
    bool IsPlainSignal() const
    {
        const auto mode = m_settings.flags & viewmodel::kModeMask;
        return m_typeInfo.type == kFieldTypeSignal && mode != viewmodel::kModeChange &&
               mode != viewmodel::kModePercentChange && mode != viewmodel::kModePredictionError &&
               mode != viewmodel::kModeRawPredictionError;
    }
    // A prediction or a signal field: it has analysis results to show.
    bool HasAnalysisResults() const
    {
        return (m_typeInfo.originFlags & kOriginPrediction) || m_typeInfo.type == kFieldTypeSignal;
    }
    bool IsPriceStyle() const { return (m_settings.flags & viewmodel::kPriceStyleBits) != 0; }
    // Bars looked back: the moving average's window and the change offset of a change mode.
    int GetLookBack() const;
    long GetDataId() const { return m_dataId; }
    long GetGroupId() const { return m_groupId; }
    long GetViewDataId() const { return m_viewDataId; }
    const std::string& GetSeriesCaption() const { return m_seriesCaption; }
    const std::string& GetSeriesShortCaption() const { return m_seriesShortCaption; }
    const CUDBFieldTypeInfo& GetTypeInfo() const { return m_typeInfo; }
    long GetFunctionDefId() const { return m_functionDefId; }
    // The portfolio field its first value shows (a designated signal's placeholder resolved).
    long GetShownFieldId() const { return m_values[0].resolvedId != 0 ? m_values[0].resolvedId : m_values[0].id; }
    long GetPreprocessingFlags() const { return m_preprocessing; }
    CUDBSeriesSet* GetSeriesSet() const { return m_seriesSet; }
    int GetFirstColumn() const { return m_firstColumn; }
    void SetFirstColumn(int column) { m_firstColumn = column; }
    bool IsReloadPending() const { return m_reloadPending; }
    void SetReloadPending(bool on) { m_reloadPending = on; }
    bool IsDataChanged() const { return m_dataChanged; }
    void SetDataChanged(bool on) { m_dataChanged = on; }
    bool GetShowSeriesPrefix() const { return m_showSeriesPrefix; }
    void SetShowSeriesPrefix(bool on) { m_showSeriesPrefix = on; }
    bool IsPriceColumn() const { return m_priceColumn; }
    bool HasDisplayInterest() const { return m_displayedInterest; }
    CSeriesChartDisplay* GetDisplay() const { return m_display.get(); }
    // The display for a chart that draws it (kept alive while the chart holds it).
    std::shared_ptr<const CSeriesChartDisplay> GetSharedDisplay() const { return m_display; }
    bool OwnsDisplay() const { return m_display && m_displayOwner == this; }
    const CViewField* GetDisplayOwner() const { return m_displayOwner; }
    bool IsDisplayAttached() const { return m_displayAttached; }
    void SetDisplayAttached(bool on) { m_displayAttached = on; }
    void SetPostprocessing(const std::array<double, 4>& values) { m_postprocessing = values; }
    void SetPreprocessingFlags(long flags) { m_preprocessing = flags; }
    const foundation::DateTime& GetSubsetStart(int i) const { return m_subsetStarts[static_cast<std::size_t>(i)]; }
    const foundation::DateTime& GetSubsetEnd(int i) const { return m_subsetEnds[static_cast<std::size_t>(i)]; }

private:
    // Members at their defaults, bound to the controller.
    explicit CViewField(CViewFieldController* controller);
    void LoadValue(int i, long oldResolvedId);
    void LoadPairing();
    void LoadSubsets();
    void LoadSeriesCaptions();

    CViewFieldController* m_controller;
    CUDBDatabase* m_database;
    long m_dataId = 0;
    long m_groupId = 0;
    long m_viewDataId = 0;
    long m_viewGroupId = 0;
    std::string m_seriesCaption;
    std::string m_seriesShortCaption;
    CUDBSeriesSet* m_seriesSet = nullptr; // owned by the controller's series list
    std::array<Value, 4> m_values;
    CUDBFieldTypeInfo m_typeInfo;
    long m_functionDefId = 0;
    long m_preprocessing = 0;
    long m_definitionFieldId = 0; // of value 0, for the function definition id
    std::array<foundation::DateTime, 3> m_subsetStarts;
    std::array<foundation::DateTime, 3> m_subsetEnds;
    std::array<double, 4> m_postprocessing = {0, 0, 0, 0};
    Settings m_settings;
    int m_firstColumn = 0;
    bool m_reloadPending = false;
    bool m_dataChanged = false;
    bool m_showSeriesPrefix = false;
    bool m_displayedInterest = false;
    bool m_priceColumn = false;
    // Shared with the copies that draw through it; the owner is the field that styles it.
    std::shared_ptr<CSeriesChartDisplay> m_display;
    CViewField* m_displayOwner = nullptr;
    bool m_displayAttached = false;
};
