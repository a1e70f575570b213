// The first start in the default work directory, with the program's own background managers: the
// sample portfolio is preloaded, its fields are computed without a message, the chart of a sample
// stock shows its crossover system's signals and a chart of its moving average the indicator
// (build/test-artifacts/sample-chart.png and sample-indicator-chart.png, for a look by eye).

#include "AppTestFixture.h"

#include "app/frame/ChartWindow.h"
#include "app/frame/PortfolioPane.h"
#include "database/common/MarketType.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeTypes.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

namespace apptest {
namespace {

// The first computation of every sample field, the prediction's training included, at most.
constexpr int kComputeLimitMs = 60000;

class SampleFirstStart : public testing::Test {
protected:
    void SetUp() override
    {
        m_scratch = ScratchFolder("orvanta-sample-");
        // The application's default work directory, where the first start always preloads.
        m_work = m_scratch / "data/orvanta/Work";
        m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()},
                                                  fs::path(), fs::path(), TestProgram::Managers::Program);
        ASSERT_TRUE(m_program->App().InitInstance());
        ASSERT_TRUE(m_program->App().IsWorkDirectoryOpen());
    }
    void TearDown() override
    {
        m_program.reset();
        fs::remove_all(m_scratch);
    }

    // A number the portfolio answers to the query, -1 when it cannot be read now.
    long long Count(const std::string& sql)
    {
        CDatabaseManager& pool = *m_program->App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        if (!db)
            return -1;
        long long n = -1;
        foundation::GuardedAll([&] {
            CDaoRecordset set(db);
            set.Open(kDaoReadOnly | kDaoForwardOnly, sql);
            if (set.IsOpen() && !set.IsEOF())
                n = set.GetFieldVariantByIndex(0).AsInt();
        });
        pool.ReleaseDatabase("TEST", db);
        return n;
    }

    bool PumpUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    fs::path m_scratch;
    fs::path m_work;
    std::unique_ptr<TestProgram> m_program;
};

} // namespace

TEST_F(SampleFirstStart, ThePreloadedFieldsComputeAndChartsShowTheSystemAndTheIndicator)
{
    ASSERT_TRUE(fs::exists(m_work / "BWVQPort.mdb"));
    EXPECT_EQ(Count("SELECT count(*) FROM [Data]"), 6);
    // The prediction's training needs the engine libraries beside the program, which this test
    // binary is not; the program's own run under Xvfb (sample-portfolio-xvfb.sh) trains it.
    const std::string computed = "[Function Def ID] <> 0";
    EXPECT_TRUE(PumpUntil(
        [&] { return Count("SELECT count(*) FROM [Fields] WHERE [Processing Type] <> 0 AND " + computed) == 0; },
        kComputeLimitMs))
        << "the sample fields are computed";
    EXPECT_EQ(Count("SELECT count(*) FROM [Messages] WHERE [Field ID] IN (SELECT [Field ID] FROM [Fields] WHERE " +
                    computed + ")"),
              0)
        << "without a message";
    EXPECT_EQ(Count("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] IN (SELECT [Field ID] FROM "
                    "[Fields] WHERE " +
                    computed + ")"),
              3)
        << "each stock's system is analysed";
    EXPECT_GT(Count("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] IN (SELECT [Field ID] FROM "
                    "[Fields] WHERE [Name] = 'Date')"),
              0)
        << "and the buy-and-hold of the series' dates";

    const long acme = static_cast<long>(Count("SELECT [Data ID] FROM [Data] WHERE [Ticker] = 'ACMX'"));
    ASSERT_GT(acme, 0);
    ASSERT_TRUE(m_program->Frame().OpenChartView(0, acme, 0, viewmodel::kDefaultViewId));
    app::ChartWindow* chart = nullptr;
    for (QMdiSubWindow* sub : m_program->Frame().MdiArea()->subWindowList())
        if (auto* c = qobject_cast<app::ChartWindow*>(sub->widget()))
            chart = c;
    ASSERT_NE(chart, nullptr);
    // The close, the crossover system as the series' primary signal, and the volume.
    EXPECT_EQ(chart->View().GetLegendNames(), (std::vector<std::string>{"Close", "<Primary Signal>", "Volume"}));
    EXPECT_GT(chart->View().GetDoc().GetBarCount(), 700);

    QCoreApplication::processEvents();
    const fs::path artifacts = testsupport::BuildDir() / "test-artifacts";
    fs::create_directories(artifacts);
    chart->resize(1000, 640);
    EXPECT_TRUE(chart->grab().save(QString::fromStdString((artifacts / "sample-chart.png").string())));

    // A chart of the moving average, as New Chart opens it for that field of the portfolio grid.
    const long average = static_cast<long>(
        Count("SELECT [Field ID] FROM [Fields] WHERE [Name] = 'SMA 20' AND [Data ID] = " + std::to_string(acme)));
    ASSERT_GT(average, 0);
    // The view selection opens with the field chosen; the user accepts it.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<CViewSelectDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    ASSERT_TRUE(m_program->Frame().OpenChartView(average, acme, 0, 0));
    app::ChartWindow* indicator = nullptr;
    for (QMdiSubWindow* sub : m_program->Frame().MdiArea()->subWindowList())
        if (auto* c = qobject_cast<app::ChartWindow*>(sub->widget()); c && c != chart)
            indicator = c;
    ASSERT_NE(indicator, nullptr);
    const std::vector<std::string> legend = indicator->View().GetLegendNames();
    EXPECT_NE(std::find(legend.begin(), legend.end(), "SMA 20"), legend.end());
    QCoreApplication::processEvents();
    indicator->resize(1000, 640);
    EXPECT_TRUE(indicator->grab().save(QString::fromStdString((artifacts / "sample-indicator-chart.png").string())));
}

// The sample series end years before today: the pane still shows each one's last bar (not "n/a");
// each series' last file is the installation's own sample file, and the
// indices and the currency pair trade as what they are.
TEST_F(SampleFirstStart, ThePaneShowsTheLastBarsAndTheSeriesKnowTheirFilesAndMarkets)
{
    ASSERT_NE(m_program->Frame().PortfolioPaneWindow(), nullptr);
    views::CPortfolioTreeWindow& tree = m_program->Frame().PortfolioPaneWindow()->Tree();
    const auto seriesRows = [&] {
        std::vector<int> rows;
        for (int row = 0; row < tree.Model().RowCount(); ++row)
            if (tree.GetRowSeriesId(row) != 0)
                rows.push_back(row);
        return rows;
    };
    // Loaded: every series row is there and its first display cell (the close) is filled.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<int> rows = seriesRows();
            if (tree.IsLoading() || rows.size() < 6)
                return false;
            for (int row : rows)
                if (tree.Model().ShownText(row, views::kFirstDisplayColumn).isEmpty() ||
                    tree.Model().ShownText(row, views::kFirstDisplayColumn) == "*")
                    return false;
            return true;
        },
        kComputeLimitMs));
    // Read as the wait left them: a later notice may queue a row for its next fill.
    for (int row : seriesRows()) {
        const std::string close = tree.Model().ShownText(row, views::kFirstDisplayColumn).toStdString();
        SCOPED_TRACE(tree.Model().ShownText(row, views::kTreeColumn).toStdString());
        EXPECT_NE(close, "n/a");
        EXPECT_GT(std::atof(close.c_str()), 0.0) << close;
    }
    const fs::path artifacts = testsupport::BuildDir() / "test-artifacts";
    fs::create_directories(artifacts);
    // The pane wide enough to show its value columns.
    m_program->Frame().resize(1300, 700);
    QWidget* pane = &tree;
    while (pane && !qobject_cast<QDockWidget*>(pane))
        pane = pane->parentWidget();
    if (auto* dock = qobject_cast<QDockWidget*>(pane))
        m_program->Frame().resizeDocks({dock}, {900}, Qt::Horizontal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        m_program->Frame().grab().save(QString::fromStdString((artifacts / "sample-first-start.png").string())));

    CDatabaseManager& pool = *m_program->App().Pool();
    CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    struct Series {
        long id;
        std::string ticker;
        std::string lastFile;
    };
    std::vector<Series> series;
    foundation::GuardedAll([&] {
        CDaoRecordset set(db);
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Data ID], [Ticker], [Last File Path] FROM [Data]");
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext())
            series.push_back({static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()),
                              set.GetFieldVariantByIndex(1).AsText(), set.GetFieldVariantByIndex(2).AsText()});
    });
    const std::map<std::string, int> markets = {{"ACMX", kMarketStockEtf},  {"BRLN", kMarketStockEtf},
                                                {"CYRD", kMarketStockEtf},  {"SMPX", kMarketIndexData},
                                                {"SMPR", kMarketIndexData}, {"XSAXSB", kMarketForexSpot}};
    EXPECT_EQ(series.size(), markets.size());
    for (const Series& s : series) {
        SCOPED_TRACE(s.ticker);
        const std::string file = m_program->App().GetInstallDirectory() + "Sample Data/" + s.ticker + ".csv";
        EXPECT_EQ(s.lastFile, file);
        EXPECT_TRUE(fs::is_regular_file(s.lastFile));
        ASSERT_TRUE(markets.count(s.ticker));
        EXPECT_EQ(db->GetMarketType(s.id, 0), markets.at(s.ticker));
    }
    pool.ReleaseDatabase("TEST", db);
}

} // namespace apptest
