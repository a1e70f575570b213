// Paging through a spreadsheet of 100,000 rows x 50 fields: 200 scroll positions, each drawn, with
// the spreadsheet's model (doubles formatted at paint time) against a bare QTableView over the
// same texts formatted beforehand, in the same run. Target: at most 1.2x the bare view.

#include "views/spreadsheet/SeriesGridModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// Fills the spreadsheet's model with generated values, copies every cell's text into a plain
// model, and scrolls two identically prepared table views through the same positions. The plain
// model is built from the first one's own output, so both views draw the same characters and
// differ in where the text comes from. The source model must therefore be completely loaded before
// the copy is made.
constexpr int kRows = 100000;
constexpr int kFields = 50;
constexpr int kPositions = 200;
constexpr std::int32_t kPriceFormat = 3380;

// Gives quarter steps from 100.0 to 349.75. Row 33, column 1: (1023 + 17) % 1000 = 40, so 110.0.
double ValueAt(int row, int column)
{
    return 100.0 + ((row * 31 + column * 17) % 1000) * 0.25;
}

// The peer: every cell's text made beforehand.
class PlainTextModel : public QAbstractTableModel {
public:
    explicit PlainTextModel(const SeriesGridModel& source)
    {
        // One column more than the fields, since column 0 holds the date.
        m_texts.reserve(static_cast<std::size_t>(kRows) * (kFields + 1));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c <= kFields; ++c)
                m_texts.push_back(QString::fromStdString(source.CellText(r, c)));
    }
    // A flat table has no children, so a valid parent gets zero rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kFields + 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Row by row, in the order the constructor stored them: row 2, column 3 is entry 2 * 51 +
        // 3 = 105.
        return m_texts[static_cast<std::size_t>(index.row()) * (kFields + 1) + index.column()];
    }

private:
    std::vector<QString> m_texts;
};

void Prepare(QTableView& view)
{
    // A fixed height keeps the view from measuring rows by their contents, which would add work
    // unrelated to drawing.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
    view.resize(1600, 900);
    view.show();
}

double PageThrough(QTableView& view)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPositions; ++i) {
        // Steps of about 499 rows, so no two positions show the same rows. The last is row 99440,
        // far enough from the end to be scrolled to the top.
        view.scrollTo(view.model()->index(static_cast<int>(static_cast<long long>(i) * (kRows - 60) / kPositions), 0),
                      QAbstractItemView::PositionAtTop);
        // Renders at once into a pixmap. Scrolling alone would leave the painting to the event
        // loop, outside the measured time.
        view.viewport()->grab();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SpreadsheetPagingRatio(benchmark::State& state)
{
    SeriesGridModel model;
    std::vector<double> dates(kRows);
    for (int r = 0; r < kRows; ++r)
        dates[static_cast<std::size_t>(r)] = 30000.0 + r;
    std::vector<SeriesGridModel::Column> columns(kFields);
    for (int c = 0; c < kFields; ++c)
        columns[static_cast<std::size_t>(c)] = {"Field " + std::to_string(c + 1), kPriceFormat, c < 5, 0};
    model.Reset(std::move(dates), kRows, std::move(columns), "%m/%d/%Y");
    std::vector<double> values(kRows);
    // Starts at 1 because model column 0 is the date; entry 0 of columns is thus model column 1.
    for (int c = 1; c <= kFields; ++c) {
        for (int r = 0; r < kRows; ++r)
            values[static_cast<std::size_t>(r)] = ValueAt(r, c);
        model.SetValues(c, 0, values);
    }
    model.MarkLoaded(0, kRows - 1);
    model.SetFinished(true);
    PlainTextModel plain(model);

    // The views do not own their models. Declared after them, they are destroyed first.
    QTableView ours;
    ours.setModel(&model);
    Prepare(ours);
    QTableView peer;
    peer.setModel(&plain);
    Prepare(peer);
    double oursSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        oursSeconds += PageThrough(ours);
        peerSeconds += PageThrough(peer);
    }
    state.counters["paging_ratio"] = oursSeconds / peerSeconds;
    // Total time over positions and iterations: 1.2 s in 2 iterations is 3 ms per page.
    state.counters["ms_per_page"] = oursSeconds * 1000.0 / kPositions / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpreadsheetPagingRatio)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which picks the platform plugin. A value
    // already set by the user is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Created first, as widgets need it; it also removes Qt's own options from the arguments
    // before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
