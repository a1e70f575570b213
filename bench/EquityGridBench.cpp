// The by-bar equity grid of 250,000 bars shown in a table view (model set up, every row loaded,
// the first screen painted) against a bare table view of the same size over a model that returns
// plain numbers, in the same run. Target: the equity grid within 2x of the bare view.

#include "BenchQt.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/analysis/signal/EquityGridModel.h"
#include "engine/trading/TradeBarRecord.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBars = 250000;
// Shared by both models: the bare model returns it as its column count and the grid gets a column
// list of this length, so the two views lay out the same number of cells.
constexpr int kColumns = 34;

class BareModel : public QAbstractTableModel {
public:
    // A flat table has no child rows, so a valid parent must give 0; the top level, an invalid
    // parent, gives the full count.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kBars; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Fonts, colours and alignment stay at the view's defaults, so a cell costs just its text:
        // row 3, column 2 gives "3.50".
        if (role != Qt::DisplayRole)
            return {};
        return QString::number(index.row() * 0.5 + index.column(), 'f', 2);
    }
};

CEquityByBarDataPtrList MakeBars()
{
    CEquityByBarDataPtrList bars;
    bars.resize(kBars);
    for (int i = 0; i < kBars; ++i) {
        CEquityByBarData& bar = bars[static_cast<std::size_t>(i)];
        bar.m_values.m_barNumber = i + 1;
        bar.m_values.m_date = foundation::DateTime(40000.0 + i);
        // Changes sign every 20 bars: bars 0 to 19 give -1, bars 20 to 39 give 1. The position
        // below follows the same rule, and m_tradeBar restarts at 0 with each change, so bar 45
        // has position -1 and trade bar 5.
        bar.m_values.m_signal = (i / 20) % 2 ? 1.0 : -1.0;
        bar.m_values.m_tradingValue = 100.0 + (i % 50);
        bar.m_values.m_equityBasis = 100.0 + (i % 50);
        bar.m_signal = bar.m_values.m_signal;
        bar.m_position = (i / 20) % 2 ? 1 : -1;
        bar.m_account = 10000.0;
        bar.m_startEquity = 10000.0 + i;
        bar.m_endEquity = 10001.0 + i;
        bar.m_positionValue = 5000.0;
        bar.m_tradeBar = i % 20;
    }
    return bars;
}

double Show(QAbstractItemModel& model)
{
    QElapsedTimer timer;
    timer.start();
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    // Renders the view into a pixmap without opening a window, which forces the layout and the
    // painting to happen inside the measured time.
    view.grab();
    return timer.nsecsElapsed() / 1e6;
}

void BM_EquityGridVsBareView(benchmark::State& state)
{
    // Built once, outside the loop; the models receive the addresses of the bars and the style, so
    // both must outlive them.
    const CEquityByBarDataPtrList bars = MakeBars();
    const CUDBTradingStyleData style;
    std::vector<dialogs::EquityGridModel::Column> columns(kColumns, {"Value", 0xD72});
    columns[1] = {"Date", 0x10000000};
    columns[3] = {"Signal", 0x200000B1};
    double gridMs = 0, bareMs = 0;
    int runs = 0;
    for (auto _ : state) {
        {
            QElapsedTimer timer;
            timer.start();
            dialogs::EquityGridModel model;
            model.Setup(1, columns, &bars, nullptr, &style, "%m/%d/%Y");
            model.SetLoadedRows(kBars);
            // Read before Show starts its own timer, so the sum counts neither part twice.
            const double setup = timer.nsecsElapsed() / 1e6;
            gridMs += setup + Show(model);
        }
        {
            BareModel bare;
            bareMs += Show(bare);
        }
        ++runs;
    }
    state.counters["grid_ms"] = benchmark::Counter(gridMs / runs);
    state.counters["bare_ms"] = benchmark::Counter(bareMs / runs);
    state.counters["ratio"] = benchmark::Counter(gridMs / bareMs);
}

BENCHMARK(BM_EquityGridVsBareView)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}
