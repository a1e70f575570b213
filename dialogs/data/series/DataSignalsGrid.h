#pragma once

#include "dialogs/data/series/DataSignalsModel.h"

#include <QString>
#include <QTableView>

#include <map>

class CUDBDatabase;
class CUDBDataTradingData;
namespace database {
struct FieldRow;
struct SignalAnalysisFigures;
}

namespace dialogs {

class CDataSignalsPage;
class DataDialogHost;

// What the signals grid keeps of one field between refills: the figures of its last signal
// analysis and how its trading style differs from the series' settings.
struct CDataSignalsData {
    bool loaded = false;       // figures and style note read; cleared to read them again
    double annualTrades = 0.0; // missing until loaded
    double annualGain = 0.0;   // missing until loaded
    double percentGain = 0.0;  // missing until loaded
    double percentWins = 0.0;  // missing until loaded
    long numberOfTrades = 0;   // 0 until loaded
    bool styled = false;       // the style note below was read
    QString styleToolTip;      // " using <style>" and " with <differences>"
    QString styleNameSuffix;   // " (w/ alt. settings)" or " (as <market>)"
};
using CDataSignalsDataMap = std::map<long, CDataSignalsData>;

// The signals of a series with what trading them returned, beside buying and holding the series
// and the style's benchmark; best return on top. Figures already read stay cached per field, so a
// refill reads only what changed. Main thread only.
class CDataSignalsGrid : public QTableView {
    Q_OBJECT
public:
    explicit CDataSignalsGrid(DataDialogHost& host, QWidget* parent = nullptr);

    void Attach(CDataSignalsPage* page, long dataId, long groupId);
    // Columns and headers ("Overall" figures for an intraday series); no rows.
    void Initialize(bool intraday);
    // Refills every row. selectId: the field to select, 0 the current one, -1 none;
    // reanalyseBuyHold runs the buy-and-hold analysis again.
    void LoadSignals(long selectId, bool reanalyseBuyHold);
    void OpenSelectedField(bool onAnalysis);
    // Makes the current row the primary (or secondary) signal, or clears it when it is.
    void SetSeriesSignal(bool primary);
    void EditSignalField(int row, bool onAnalysis);

    // The cache, as the page's notices change it.
    bool IsCached(long fieldId) const { return m_cache.count(fieldId) != 0; }
    void RemoveCached(long fieldId) { m_cache.erase(fieldId); }
    void ClearLoaded(long fieldId);
    void SetReloadPending() { m_reloadPending = true; }
    bool IsReloadPending() const { return m_reloadPending; }
    const CDataSignalsDataMap& Cache() const { return m_cache; }

    CDataSignalsModel& Model() { return m_model; }
    int CurrentRow() const { return m_currentRow; }
    // Selects one row and makes it current (as a click does).
    void SelectRow(int row);
    int SelectedRowCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Figures {
        double values[3];
        std::uint32_t status;
    };

    void OnMovedCurrentCell();
    void UpdatePageButtons();
    void FitColumns();
    void PreloadFigures(CUDBDatabase& database);
    void AddSignalRow(CUDBDatabase& database, const database::FieldRow& field,
                      const CUDBDataTradingData& seriesTrading, std::vector<CDataSignalsModel::Row>& rows);
    void AddBuyHoldRow(CUDBDatabase& database, bool reanalyse, std::vector<CDataSignalsModel::Row>& rows);
    void AddBenchmarkRow(CUDBDatabase& database, std::vector<CDataSignalsModel::Row>& rows);
    Figures ShowFigures(CUDBDatabase& database, long fieldId, std::uint32_t status, bool buyHold);

    DataDialogHost& m_host;
    CDataSignalsModel m_model;
    CDataSignalsPage* m_page = nullptr;
    long m_dataId = 0;
    long m_groupId = 0;
    long m_primary = 0;
    long m_secondary = 0;
    long m_service = 0;
    int m_currentRow = -1;
    bool m_canSetPrimary = false;
    bool m_isPrimary = false;
    bool m_canSetSecondary = false;
    bool m_isSecondary = false;
    bool m_intraday = false;
    bool m_lastColumnFitted = false;
    bool m_reloadPending = true;
    bool m_streaming = false;
    CDataSignalsDataMap m_cache;
};

} // namespace dialogs
