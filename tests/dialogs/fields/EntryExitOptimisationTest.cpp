// The genetic optimisation of an entry/exit system's inputs as the user asks for it: the inputs
// marked on the inputs page with their ranges, "Optimize Settings Now" ticked, the field saved.
// The save leaves the optimisation request on the field, the signal optimisation runs in the
// background and the best inputs, the optimised mark and the progress rows are what it stores.

#include "BuildDir.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/fields/signal/FieldStylePage.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "engine/processing/FieldSignalAnalysis.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/numeric/MissingValue.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusMessage>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

namespace {

using dialogs::CFieldFunctionInputsPage;
using Answer = dialogs::DialogServices::Answer;

// The seed's Moving Average Crossover: Close, Fast Period (10), Slow Period (30).
constexpr long kCrossover = 300;
constexpr std::uint32_t kOriginOptimisedSettings = 0x400000;

// Two years of working days whose close swings in waves of a few weeks, so that averages of
// many lengths cross and trade.
std::string WavyCloses(int bars = 420)
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2022, 1, 3);
    for (int bar = 0; bar < bars; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const double close = 100.0 + 12.0 * std::sin(bar / 9.0) + 5.0 * std::sin(bar / 31.0) + bar * 0.02;

        text << day.toString("MM/dd/yyyy").toStdString() << ',' << close << '\n';
        ++bar;
    }
    return text.str();
}

// One pair of the crossover's inputs and its fitness on the training subset.
struct Crossover {
    int fast = 0;
    int slow = 0;
    double fitness = 0.0;
};

// A back-test of the crossover apart from the program's search: the averages and their
// crossings are worked out here from the system's description ("Long when the fast simple moving
// average crosses above the slow one, short when it crosses below"; 1 enters long, -1 short, 0
// holds), over the closes read back from the series; the trades of those entries on the bars of
// the training subset the search stored are then simulated under the field's own trading style
// with the program's trade simulator, whose analysis of a stored system matches one written apart.
class CrossoverBacktest {
public:
    // The closes of the text the user imported, the field's style, the series' bars and the
    // training subset; false when one is missing.
    bool Load(app::COrvantaApp& app, const std::string& text, long series, long field)
    {
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line))
            if (const auto comma = line.find(','); comma != std::string::npos)
                m_closes.push_back(std::stod(line.substr(comma + 1)));
        CDatabaseManager& pool = *app.Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        if (!db)
            return false;
        db->GetFieldTradingStyle(field, CUDBTradingUsageSet::kUsageTrading, m_style, field, true);
        m_period = static_cast<std::uint32_t>(db->GetPeriodFlags(series, 0));
        CUDBTradingStyleData whole = m_style;
        whole.m_usageDates.m_startDate = whole.m_usageDates.m_endDate = foundation::DateTime(0.0);
        CSignalAnalysisTradingValuesList all;
        bool loaded = engine::LoadSignalAnalysisTradingValues(*db, series, whole, all, 0, 0) == 0 && !all.empty();
        CUDBFieldOptimizationRangeSet range(db);
        range.SetFilterTwoIds(CUDBFieldOptimizationRangeTable::kFieldID, field,
                              CUDBFieldOptimizationRangeTable::kSubset, 0);
        range.Open();
        loaded = loaded && !range.IsEOF();
        const double start = loaded ? range.m_start.Value() : 0.0;
        const double end = loaded ? range.m_end.Value() : 0.0;
        range.Close();
        pool.ReleaseDatabase("TEST", db);
        // The trading values of a bar are the prices it trades at (the next bar's, for an order
        // filled there): the closes come from the text.
        for (std::size_t bar = 0; bar < all.size(); ++bar)
            if (all[bar].m_date.Value() >= start && all[bar].m_date.Value() <= end) {
                m_training.push_back(all[bar]);
                m_trainingBars.push_back(static_cast<int>(bar));
            }
        return loaded && all.size() == m_closes.size() && !m_training.empty();
    }

    double Fitness(int fast, int slow) const { return FitnessOf(Signals(fast, slow)); }

    // The fitness of a signal per bar of the series.
    double FitnessOf(const std::vector<double>& entries) const
    {
        CSignalAnalysisTradingValuesList values = m_training;
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i].m_signal = entries[static_cast<std::size_t>(m_trainingBars[i])];
        CTradeSimulator simulator;
        simulator.ResetStatistics();
        simulator.SetStyle(m_style);
        simulator.SetRequiredStatistics();
        simulator.SetDataPeriod(m_period);
        simulator.Run(values, nullptr, nullptr);
        return simulator.GetFitness();
    }

    // Every pair of the ranges, best first.
    std::vector<Crossover> Grid(int fastLow, int fastHigh, int slowLow, int slowHigh) const
    {
        std::vector<Crossover> grid;
        for (int fast = fastLow; fast <= fastHigh; ++fast)
            for (int slow = slowLow; slow <= slowHigh; ++slow)
                grid.push_back({fast, slow, Fitness(fast, slow)});
        std::stable_sort(grid.begin(), grid.end(),
                         [](const Crossover& a, const Crossover& b) { return a.fitness > b.fitness; });
        return grid;
    }

    // 1-based place of the pair in a grid; ties share the best place.
    static int Rank(const std::vector<Crossover>& grid, int fast, int slow)
    {
        const auto found = std::find_if(grid.begin(), grid.end(),
                                        [&](const Crossover& c) { return c.fast == fast && c.slow == slow; });
        if (found == grid.end())
            return 0;
        return 1 + static_cast<int>(std::count_if(grid.begin(), grid.end(),
                                                  [&](const Crossover& c) { return c.fitness > found->fitness; }));
    }

    // The crossover's signal on every bar of the series.
    std::vector<double> Signals(int fast, int slow) const
    {
        const std::vector<double> f = Average(fast), s = Average(slow);
        std::vector<double> entries(m_closes.size(), foundation::kMissingValue);
        for (std::size_t t = 1; t < m_closes.size(); ++t) {
            if (foundation::IsMissing(f[t - 1]) || foundation::IsMissing(s[t - 1]))
                continue;
            entries[t] = f[t] > s[t] && f[t - 1] <= s[t - 1] ? 1.0 : f[t] < s[t] && f[t - 1] >= s[t - 1] ? -1.0 : 0.0;
        }
        return entries;
    }

private:
    std::vector<double> Average(int length) const
    {
        std::vector<double> average(m_closes.size(), foundation::kMissingValue);
        for (std::size_t t = 0; length > 0 && t < m_closes.size(); ++t) {
            if (t + 1 < static_cast<std::size_t>(length))
                continue;
            double sum = 0.0;
            for (int k = 0; k < length; ++k)
                sum += m_closes[t - static_cast<std::size_t>(k)];
            average[t] = sum / length;
        }
        return average;
    }
    CUDBTradingStyleData m_style;
    std::uint32_t m_period = 0;
    std::vector<double> m_closes;
    CSignalAnalysisTradingValuesList m_training;
    std::vector<int> m_trainingBars;
};

class EntryExitOptimisation : public userpath::UserPathTest {
protected:
    // A click on the box itself: a wide check box takes no click in the empty space beyond its text.
    static bool ClickBox(QCheckBox* box)
    {
        if (!box || !box->isVisible() || !box->isEnabled())
            return userpath::Click(box);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
        return box->isChecked() != was;
    }

    struct Range {
        int row; // the input's line on the page
        const char* minimum;
        const char* maximum;
    };

    // Marks the constant input of the row for optimisation and types its range as a user does:
    // the lower bound, Tab, the upper bound, Tab.
    static void MarkForOptimisation(CFieldFunctionInputsPage& inputs, const Range& range)
    {
        inputs.InputList()->setCurrentRow(range.row);
        ASSERT_TRUE(ClickBox(inputs.OptimizeBox())) << "row " << range.row;
        QLineEdit* minimum = inputs.MinimumEdit();
        QLineEdit* maximum = inputs.MaximumEdit();
        minimum->setFocus(Qt::TabFocusReason);
        userpath::TypeInto(minimum, range.minimum);
        QTest::keyClick(minimum, Qt::Key_Tab);
        maximum->setFocus(Qt::TabFocusReason);
        userpath::TypeInto(maximum, range.maximum);
        QTest::keyClick(maximum, Qt::Key_Tab);
    }

    // Whether the wizard's "Optimize Settings Now" is ticked; EveryGeneration also unticks the
    // search's stop for want of improvement in its Genetic Algorithm Settings..., so that it runs
    // every generation it is given.
    enum class Search { Later, Now, EveryGeneration };
    // style: the base style chosen on the style page, none to keep the series' default.
    long MakeSystem(long series, const std::vector<Range>& ranges, Search search, const char* style = nullptr);
    bool OnFieldSheet(long field, const std::function<void(dialogs::CEditFieldSheet&)>& work);

    template <class Page> static Page* PageOf(dialogs::PropertySheet& sheet)
    {
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.Page(i)))
                return page;
        return nullptr;
    }

    long Number(const std::string& select, long field) const { return ReadNumber(select, std::to_string(field)); }
    // The stored constant of the system's input of that order, and its range "min|max".
    std::string StoredInput(long field, int order) const
    {
        return ReadRow("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = " +
                           std::to_string(order),
                       std::to_string(field));
    }
    std::string StoredRange(long field, int order) const
    {
        return ReadRow("SELECT [Optimization Minimum], [Optimization Maximum] FROM [Field Inputs] "
                       "WHERE [Primary Output Field ID] = ? AND [Order] = " +
                           std::to_string(order),
                       std::to_string(field));
    }

    // What the signal optimisation leaves: nothing pending, the optimised mark, a progress row per
    // generation, the dates it optimised over, and inputs inside their ranges.
    void ExpectOptimised(long field) const
    {
        EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);
        EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings,
                  kOriginOptimisedSettings);
        const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
        EXPECT_GT(ReadNumber("SELECT count(*) FROM " + progress + " WHERE [Index] >= ?", "0"), 1);
        EXPECT_EQ(Number("SELECT count(*) FROM [Field OptimizationRange] WHERE [Field ID] = ?", field), 3);
        for (int order : {2, 3}) {
            const std::string range = StoredRange(field, order);
            const double low = std::stod(range.substr(0, range.find('|')));
            const double high = std::stod(range.substr(range.find('|') + 1));
            const double value = std::stod(StoredInput(field, order));
            EXPECT_TRUE(value >= low && value <= high) << "input " << order << ": " << value << " in " << range;
        }
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%Field Progress%"), 0);
    }
};

// The frame's Add Entry/Exit System Field on the series: the crossover of Close, its inputs marked
// as given, "Optimize Settings Now" ticked when asked, the proposed name kept. The new field's id.
long EntryExitOptimisation::MakeSystem(long series, const std::vector<Range>& ranges, Search search, const char* style)
{
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(series));
    if (close == 0 || !ClickPortfolioRow(series, 1))
        return 0;
    // The field the wizard makes is the series' newest system: a system of another series may
    // have been proposed the same name.
    const long newest =
        ReadNumber("SELECT coalesce(max([Field ID]), 0) FROM Fields WHERE [Data ID] = ?", std::to_string(series));
    std::string name;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton()); // past the introduction
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
        if (!function) {
            ADD_FAILURE() << "no system page";
            return (void)sheet.PressCancel();
        }
        function->Chooser().SelectDefinition(kCrossover);
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        for (const Range& range : ranges)
            MarkForOptimisation(*inputs, range);
        // The input just marked stays selected: the request is made from there.
        if (search != Search::Later) {
            EXPECT_TRUE(userpath::Click(inputs->OptimizeNowBox())) << "with a marked constant selected";
            // The page as the user sees it, for a look by eye.
            const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
            std::filesystem::create_directories(artifacts);
            sheet.grab().save(QString::fromStdString((artifacts / "entry-exit-inputs.png").string()));
            const userpath::DialogWatch options =
                WhenOpens<dialogs::COptimizationSignalDialog>([&](dialogs::COptimizationSignalDialog& dialog) {
                    if (search == Search::EveryGeneration) {
                        const userpath::DialogWatch genetic =
                            WhenOpens<dialogs::CGeneticSettingsDialog>([](dialogs::CGeneticSettingsDialog& settings) {
                                QCheckBox* improvement = settings.GetControls().improvementCheck;
                                if (improvement->isChecked())
                                    userpath::Click(improvement);
                                EXPECT_FALSE(improvement->isChecked());
                                userpath::Click(userpath::ButtonNamed(settings, "OK"));
                            });
                        userpath::Click(userpath::ButtonNamed(dialog, "Genetic Algorithm Settings..."));
                        EXPECT_TRUE(genetic.Ran());
                    }
                    userpath::Click(userpath::ButtonNamed(dialog, "OK"));
                });
            EXPECT_TRUE(userpath::Click(inputs->OptimizationOptionsButton()));
            EXPECT_TRUE(options.Ran());
        }
        for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page) {
            if (auto* stylePage = dynamic_cast<dialogs::CFieldStylePage*>(sheet.ActivePage()); stylePage && style) {
                EXPECT_TRUE(userpath::ChooseItem(stylePage->BaseStyleCombo(), style)) << style;
            }
            userpath::Click(sheet.NextButton());
        }
        auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
        if (!naming) {
            ADD_FAILURE() << "no name page";
            return (void)sheet.PressCancel();
        }
        name = naming->NameBox()->currentText().toStdString();
        userpath::Click(sheet.FinishButton());
    });
    if (!Trigger(app::kCmdAddEntryExitField) || !wizard.Ran() || name.empty())
        return 0;
    const long made = ReadNumber("SELECT max([Field ID]) FROM Fields WHERE [Function Def ID] = 300 AND [Field ID] > " +
                                     std::to_string(newest) + " AND [Data ID] = ?",
                                 std::to_string(series));
    if (made != 0) {
        EXPECT_EQ(ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(made)), name);
    }
    return made;
}

// Modify Data Series, the field's Modify: the handler works the sheet, which it closes.
bool EntryExitOptimisation::OnFieldSheet(long field, const std::function<void(dialogs::CEditFieldSheet&)>& work)
{
    const std::string name = ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(field));
    bool ran = false;
    const userpath::DialogWatch data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        dialogs::CDataFieldsPage* fields = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).FieldsPage();
        if (!userpath::ChooseTreeItem(fields ? fields->Tree() : nullptr, QString::fromStdString(name)))
            return dialog.EndWithCancel();
        const userpath::DialogWatch edit = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
            work(sheet);
            ran = true;
            if (sheet.isVisible()) {
                ADD_FAILURE() << "the sheet stayed open";
                for (const auto& box : Dialogs().Boxes())
                    ADD_FAILURE() << box.title << ": " << box.text;
                Dialogs().QueueAnswer(Answer::Yes); // "Cancel Changes?"
                userpath::Click(sheet.CancelButton());
            }
        });
        userpath::Click(fields->ModifyButton());
        EXPECT_TRUE(edit.Ran());
        dialog.EndWithCancel();
    });
    return Trigger(app::kCmdModifyField) && data.Ran() && ran;
}

// On two series, the second's system proposed the same name as the first's: each search runs
// over its own system's ranges.
TEST_F(EntryExitOptimisation, OptimizeSettingsNowInTheWizardRunsTheSearchAndStoresTheBestInputs)
{
    struct Case {
        const char* ticker;
        std::vector<Range> ranges;
        const char* fastRange;
        const char* slowRange;
    };
    const std::vector<Case> cases = {
        {"WAVE", {{1, "3", "25"}, {2, "20", "60"}}, "3.0|25.0", "20.0|60.0"},
        {"SWELL", {{1, "4", "12"}, {2, "30", "50"}}, "4.0|12.0", "30.0|50.0"},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticker);
        const long series = ImportTextSeries(c.ticker, WavyCloses());
        ASSERT_GT(series, 0);
        const long field = MakeSystem(series, c.ranges, Search::Now);
        ASSERT_GT(field, 0);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(Number("SELECT [Data ID] FROM Fields WHERE [Field ID] = ?", field), series);
        names.insert(ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(field)));
        ExpectOptimised(field);
        // The ranges as typed: the lower bound is not lowered by the first digit of the upper one.
        EXPECT_EQ(StoredRange(field, 2), c.fastRange);
        EXPECT_EQ(StoredRange(field, 3), c.slowRange);
        // The options of a system still in the wizard leave no progress table behind.
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM sqlite_master WHERE name LIKE ?", "Field Progress:-%"), 0);
    }
    EXPECT_EQ(names.size(), 1u) << "the name proposed on each series";
}

// The search finds what an exhaustive grid finds, through the wizard as the user makes the system
// on the series he imported: the stored inputs rank among the best few pairs of the ranges on the
// training subset under the field's own style, and the best fitness the run records is the
// back-test of the stored inputs. Both inputs marked, and Fast alone beside the default Slow of 30,
// under the series' default style (Sharpe ratio, less 10000 a unit outside its ranges of 25 to 100
// trades a year and 1 to 10 bars a trade); both inputs under the v2.1 style chosen on the style
// page (annualized return, weight 3, no ranges).
TEST_F(EntryExitOptimisation, TheSearchStoresTheBestInputsOfAnExhaustiveGrid)
{
    struct Case {
        const char* name;
        std::vector<Range> ranges;
        int fastLow, fastHigh, slowLow, slowHigh;
        const char* style;
    };
    const std::vector<Case> cases = {
        {"Fast 3..25 and Slow 20..60", {{1, "3", "25"}, {2, "20", "60"}}, 3, 25, 20, 60, nullptr},
        {"Fast 3..25 alone", {{1, "3", "25"}}, 3, 25, 30, 30, nullptr},
        {"Fast 3..25 and Slow 20..60, v2.1 style",
         {{1, "3", "25"}, {2, "20", "60"}},
         3,
         25,
         20,
         60,
         "Default Trading Style for v2.1"},
    };
    const std::string text = WavyCloses(700);
    const long series = ImportTextSeries("WAVE", text);
    ASSERT_GT(series, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long field = MakeSystem(series, c.ranges, Search::Now, c.style);
        ASSERT_GT(field, 0);
        ASSERT_TRUE(WaitUntilIdle());
        ExpectOptimised(field);
        const int fast = static_cast<int>(std::lround(std::stod(StoredInput(field, 2))));
        const int slow = static_cast<int>(std::lround(std::stod(StoredInput(field, 3))));

        CrossoverBacktest backtest;
        ASSERT_TRUE(backtest.Load(App(), text, series, field));
        const std::vector<Crossover> grid = backtest.Grid(c.fastLow, c.fastHigh, c.slowLow, c.slowHigh);
        const double stored = backtest.Fitness(fast, slow);
        const int rank = CrossoverBacktest::Rank(grid, fast, slow);
        const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
        const long generation = ReadNumber("SELECT [Value 1] FROM " + progress + " WHERE [Index] = ?", "-1");
        const double recorded =
            std::stod(ReadRow("SELECT [Value 1] FROM " + progress + " WHERE [Index] = ?", std::to_string(generation)));
        std::cout << c.name << ": stored " << fast << "/" << slow << ", rank " << rank << " of " << grid.size()
                  << ", back-tested fitness " << stored << ", recorded " << recorded << "; the grid's best "
                  << grid.front().fast << "/" << grid.front().slow << " " << grid.front().fitness << ", worst "
                  << grid.back().fitness << std::endl;
        EXPECT_LE(rank, 3) << fast << "/" << slow;
        // Single precision in the progress rows.
        EXPECT_NEAR(recorded, stored, 1e-5 * std::max(1.0, std::fabs(stored)));
    }
}

// The committee's weights, the other user of the same search: a committee of two crossovers made
// in the wizard with "Optimize Settings Now" as it comes ticked; its vote is the members' signals
// averaged by their weights (neither holds nor decays its signal), and the stored weights rank
// among the best of every pair of weights 0..100 on the committee's training subset.
TEST_F(EntryExitOptimisation, TheCommitteeStoresTheBestWeightsOfAnExhaustiveGrid)
{
    const std::string text = WavyCloses(700);
    const long series = ImportTextSeries("WAVE", text);
    ASSERT_GT(series, 0);
    // The default 10/30, and one whose Fast was optimised: two members that disagree.
    const long first = MakeSystem(series, {}, Search::Later);
    const long second = MakeSystem(series, {{1, "3", "25"}}, Search::Now);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        auto* committee = dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage());
        if (!committee) {
            ADD_FAILURE() << "no committee page";
            return (void)sheet.PressCancel();
        }
        for (long member : {first, second}) {
            const std::string name = ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(member));
            QTreeWidgetItem* item = committee->Tree()->FindItem(name);
            if (!item) {
                ADD_FAILURE() << "no " << name << " in the tree";
                continue;
            }
            committee->Tree()->clearSelection();
            committee->Tree()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
            EXPECT_TRUE(userpath::Click(committee->AddButton())) << name;
        }
        EXPECT_TRUE(committee->OptimizeBox()->isChecked());
        for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
        if (!naming) {
            ADD_FAILURE() << "no name page";
            return (void)sheet.PressCancel();
        }
        userpath::TypeInto(naming->NameBox(), "Voting Waves");
        userpath::Click(sheet.FinishButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdAddCommitteeField));
    ASSERT_TRUE(wizard.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    const long field = FieldId("Voting Waves");
    ASSERT_GT(field, 0);
    EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings,
              kOriginOptimisedSettings);

    // The members in order: their field, stored weight and vote settings.
    struct Member {
        long field;
        int weight;
        long processing;
    };
    std::vector<Member> members;
    for (int order = 1; order <= 2; ++order) {
        const std::string row = ReadRow("SELECT [Input Field ID], [Samples], [Processing] FROM [Field Inputs] WHERE "
                                        "[Primary Output Field ID] = ? AND [Order] = " +
                                            std::to_string(order),
                                        std::to_string(field));
        std::istringstream cells(row);
        std::string a, b, c;
        std::getline(cells, a, '|');
        std::getline(cells, b, '|');
        std::getline(cells, c, '|');
        ASSERT_FALSE(c.empty()) << row;
        members.push_back({std::stol(a), static_cast<int>(std::lround(std::stod(b))), std::lround(std::stod(c))});
    }
    ASSERT_EQ(members[0].field, first);
    ASSERT_EQ(members[1].field, second);
    for (const Member& m : members)
        ASSERT_EQ(m.processing & 0x60, 0) << "a member that holds or decays its signal";

    CrossoverBacktest backtest;
    ASSERT_TRUE(backtest.Load(App(), text, series, field));
    std::vector<std::vector<double>> votes;
    for (long member : {first, second})
        votes.push_back(backtest.Signals(static_cast<int>(std::lround(std::stod(StoredInput(member, 2)))),
                                         static_cast<int>(std::lround(std::stod(StoredInput(member, 3))))));
    const auto fitnessOf = [&](int a, int b) {
        std::vector<double> vote(votes[0].size(), foundation::kMissingValue);
        for (std::size_t t = 0; a + b != 0 && t < vote.size(); ++t)
            if (!foundation::IsMissing(votes[0][t]) && !foundation::IsMissing(votes[1][t]))
                vote[t] = (votes[0][t] * a + votes[1][t] * b) / (a + b);
        return backtest.FitnessOf(vote);
    };
    std::vector<double> grid;
    for (int a = 0; a <= 100; ++a)
        for (int b = 0; b <= 100; ++b)
            grid.push_back(fitnessOf(a, b));
    const double stored = fitnessOf(members[0].weight, members[1].weight);
    const auto better = std::count_if(grid.begin(), grid.end(), [&](double f) { return f > stored; });
    const double best = *std::max_element(grid.begin(), grid.end());
    const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
    const long generation = ReadNumber("SELECT [Value 1] FROM " + progress + " WHERE [Index] = ?", "-1");
    const double recorded =
        std::stod(ReadRow("SELECT [Value 1] FROM " + progress + " WHERE [Index] = ?", std::to_string(generation)));
    std::cout << "committee: stored weights " << members[0].weight << "/" << members[1].weight << ", " << better
              << " of " << grid.size() << " pairs better, back-tested fitness " << stored << ", recorded " << recorded
              << ", the grid's best " << best << std::endl;
    EXPECT_NEAR(stored, best, 1e-9 * std::max(1.0, std::fabs(best))) << "the best vote of the grid";
    EXPECT_NEAR(recorded, stored, 1e-5 * std::max(1.0, std::fabs(stored)));
}

TEST_F(EntryExitOptimisation, OptimizeSettingsNowOnTheFieldSheetRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {}, Search::Later);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StoredInput(field, 2), "10.0");
    EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);

    // A system never optimised opens without a word about its optimisation progress.
    const std::size_t boxes = Dialogs().Boxes().size();
    ASSERT_TRUE(OnFieldSheet(field, [&](dialogs::CEditFieldSheet& sheet) {
        auto* inputs = PageOf<CFieldFunctionInputsPage>(sheet);
        if (!inputs || !sheet.SetActivePage(inputs)) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        MarkForOptimisation(*inputs, {1, "3", "25"});
        EXPECT_TRUE(userpath::Click(inputs->OptimizeNowBox()));
        Dialogs().QueueAnswer(Answer::No); // "Calculation Changed": the name stays
        userpath::Click(sheet.OkButton());
    }));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1) << "only the question about the name";
    ExpectOptimised(field);
    EXPECT_EQ(StoredRange(field, 2), "3.0|25.0");
    EXPECT_EQ(StoredInput(field, 3), "30.0") << "only Fast was marked";
}

// A committee of two systems, its "Optimize Settings Now" ticked in the wizard or, for one made
// without it, on its sheet: its votes are optimised in the same way.
TEST_F(EntryExitOptimisation, OptimizeSettingsNowOfACommitteeRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long first = MakeSystem(series, {}, Search::Later);
    ASSERT_GT(first, 0);
    const long second = MakeSystem(series, {{1, "3", "8"}}, Search::Later);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    ASSERT_TRUE(WaitUntilIdle());

    for (const bool inWizard : {true, false}) {
        SCOPED_TRACE(inWizard ? "ticked in the wizard" : "ticked on the sheet");
        const std::string name = inWizard ? "Voting Waves" : "Later Votes";
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            for (int page = 0; page < 3 && !dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage()); ++page)
                userpath::Click(sheet.NextButton());
            auto* committee = dynamic_cast<dialogs::CFieldCommitteePage*>(sheet.ActivePage());
            if (!committee) {
                ADD_FAILURE() << "no committee page";
                return (void)sheet.PressCancel();
            }
            for (long member : {first, second}) {
                const std::string text =
                    ReadRow("SELECT Name FROM Fields WHERE [Field ID] = ?", std::to_string(member));
                QTreeWidgetItem* item = committee->Tree()->FindItem(text);
                if (!item) {
                    ADD_FAILURE() << "no " << text << " in the tree";
                    continue;
                }
                committee->Tree()->clearSelection();
                committee->Tree()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
                EXPECT_TRUE(userpath::Click(committee->AddButton())) << text;
            }
            EXPECT_EQ(committee->Members()->count(), 2);
            // Adding the signals ticks the box; in the second round the user unticks it.
            EXPECT_TRUE(committee->OptimizeBox()->isChecked());
            if (!inWizard) {
                EXPECT_TRUE(ClickBox(committee->OptimizeBox()));
            }
            for (int page = 0; page < 6 && !qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage()); ++page)
                userpath::Click(sheet.NextButton());
            auto* naming = qobject_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage());
            if (!naming) {
                ADD_FAILURE() << "no name page";
                return (void)sheet.PressCancel();
            }
            userpath::TypeInto(naming->NameBox(), QString::fromStdString(name));
            userpath::Click(sheet.FinishButton());
        });
        ASSERT_TRUE(Trigger(app::kCmdAddCommitteeField));
        EXPECT_TRUE(wizard.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        const long field = FieldId(name);
        ASSERT_GT(field, 0);
        if (!inWizard) {
            EXPECT_EQ(
                Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);
            ASSERT_TRUE(OnFieldSheet(field, [&](dialogs::CEditFieldSheet& sheet) {
                auto* committee = PageOf<dialogs::CFieldCommitteePage>(sheet);
                if (!committee || !sheet.SetActivePage(committee)) {
                    ADD_FAILURE() << "no committee page";
                    return (void)sheet.PressCancel();
                }
                EXPECT_TRUE(ClickBox(committee->OptimizeBox()));
                userpath::Click(sheet.OkButton());
            }));
            ASSERT_TRUE(WaitUntilIdle());
        }
        EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);
        EXPECT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings,
                  kOriginOptimisedSettings);
        const std::string progress = "[Field Progress:" + std::to_string(field) + "_S]";
        EXPECT_GT(ReadNumber("SELECT count(*) FROM " + progress + " WHERE [Index] >= ?", "0"), 1);
    }
}

// A client's EntryExitSystemField.Optimize over the bus, on a system whose inputs the user marked
// for optimisation without asking for it: the save carries the request and the search runs.
TEST_F(EntryExitOptimisation, OptimizeOfAClientOverTheBusRunsTheSearch)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {{1, "3", "25"}, {2, "20", "60"}}, Search::Later);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Number("SELECT [Origin Flags] FROM Fields WHERE [Field ID] = ?", field) & kOriginOptimisedSettings, 0);

    {
        userpath::BusClient bus(App());
        ASSERT_TRUE(bus.Ready());
        const QString path = QString("/com/brelwick/Orvanta/EntryExitSystemField/%1").arg(field);
        const auto call = [&](const QString& member) { return bus.Call(path, member); };
        const QDBusMessage optimised = call("Optimize");
        EXPECT_EQ(optimised.type(), QDBusMessage::ReplyMessage) << optimised.errorMessage().toStdString();
        const QDBusMessage request = call("GetGeneticOptimization");
        EXPECT_TRUE(request.arguments().value(0).toBool()) << "the request reads back on";
        ASSERT_TRUE(WaitUntilIdle());
    }
    ExpectOptimised(field);
}

// A client's Optimize on a system the user made without marking an input: there is nothing to
// search, the client is told so, and the field goes on as before: a bar imported next has its
// signal, and no error is posted for the field.
TEST_F(EntryExitOptimisation, AnOptimizeWithNothingToSearchIsRefusedAndTheFieldGoesOn)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {}, Search::Later);
    ASSERT_GT(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string errors = "SELECT count(*) FROM [Messages] WHERE [Type] = 0 AND [Field ID] = ?";
    ASSERT_EQ(Number(errors, field), 0);

    {
        userpath::BusClient bus(App());
        ASSERT_TRUE(bus.Ready());
        const QDBusMessage reply =
            bus.Call(QString("/com/brelwick/Orvanta/EntryExitSystemField/%1").arg(field), "Optimize");
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << "the client is told";
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);

    // The next working day's bar, imported as the first ones were.
    const std::string text = WavyCloses();
    QDate last =
        QDate::fromString(QString::fromStdString(text.substr(text.rfind('\n', text.size() - 2) + 1, 10)), "MM/dd/yyyy");
    ASSERT_TRUE(last.isValid());
    QDate next = last.addDays(1);
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    ASSERT_EQ(ImportTextSeries("WAVE", text + next.toString("MM/dd/yyyy").toStdString() + ",140\n"), series);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT [Processing Type] FROM Fields WHERE [Field ID] = ?", field), 0);
    EXPECT_EQ(Number(errors, field), 0) << ReadRow("SELECT [Text] FROM [Messages] WHERE [Field ID] = ?",
                                                   std::to_string(field));
    CDatabaseManager& pool = *App().Pool();
    CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    CUDBTradingStyleData style;
    db->GetFieldTradingStyle(field, CUDBTradingUsageSet::kUsageTrading, style, field, true);
    style.m_usageDates.m_startDate = style.m_usageDates.m_endDate = foundation::DateTime(0.0);
    CSignalAnalysisTradingValuesList values;
    EXPECT_EQ(engine::LoadSignalAnalysisTradingValues(*db, series, style, values, field, 0), 0);
    pool.ReleaseDatabase("TEST", db);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().m_date.Value(), foundation::DateTime(next.year(), next.month(), next.day()).Value());
    EXPECT_FALSE(foundation::IsMissing(values.back().m_signal)) << "the new bar has its signal";
}

// One figure of progress for a system's search in the three places the user reads it: its row in
// Current Tasks, its detail dialog (the row's "?") and the general dialog (the status line's "?"):
// the same percent, that of the "Generation x of y" the dialog names, and the same remaining time
// in both dialogs.
TEST_F(EntryExitOptimisation, CurrentTasksAndBothDetailDialogsShowOneFigureOfASearchsProgress)
{
    // Bars enough for a search of some seconds, which does not end early for want of improvement
    // (an optimised build reaches that end before the displays' once-a-second redraw agrees).
    const long series = ImportTextSeries("WAVE", WavyCloses(6000));
    ASSERT_GT(series, 0);
    const long field = MakeSystem(series, {{1, "3", "25"}, {2, "20", "60"}}, Search::EveryGeneration);
    ASSERT_GT(field, 0);

    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    const auto rowOf = [&] {
        for (int r = 0; r < tasks->Model().Count(); ++r)
            if (tasks->Model().Row(r).fieldId == field)
                return r;
        return -1;
    };
    ASSERT_TRUE(userpath::WaitFor([&] { return rowOf() >= 0; })) << "the search shows in Current Tasks";
    const QModelIndex details = tasks->Model().index(rowOf(), app::TaskListModel::kColumnDetails);
    QTest::mouseClick(tasks->Table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tasks->Table()->visualRect(details).center());
    ASSERT_TRUE(userpath::Click(userpath::ButtonNamed(*tasks, "?"))) << "the status line's \"?\"";
    QPointer<app::TaskDetailDialog> own, general;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<app::TaskDetailDialog*>(window); d && d->isVisible())
                (d->TaskId() != 0 ? own : general) = d;
        return own && general;
    })) << "both dialogs opened";

    const auto percentIn = [](const std::string& text) {
        const std::size_t open = text.rfind('(');
        return open == std::string::npos || text.find("%)", open) == std::string::npos
                   ? -1
                   : std::atoi(text.c_str() + open + 1);
    };
    struct Shown {
        int generation = 0, generations = 0;
        int row = -1, own = -1, general = -1;
        std::string ownRemaining, generalRemaining;
    };
    Shown shown;
    const auto read = [&] {
        const int r = rowOf();
        if (!own || !general || r < 0)
            return false;
        const std::string line = own->LineText(1);
        const std::size_t at = line.find("Generation ");
        const std::size_t of = line.find(" of ", at == std::string::npos ? 0 : at);
        if (at == std::string::npos || of == std::string::npos)
            return false;
        shown.generation = std::atoi(line.c_str() + at + 11);
        shown.generations = std::atoi(line.c_str() + of + 4);
        shown.row = percentIn(tasks->Model().Row(r).status);
        shown.own = own->PercentShown();
        shown.general = general->PercentShown();
        shown.ownRemaining = own->RemainingText();
        shown.generalRemaining = general->RemainingText();
        // Far enough in for the stages of the field to tell.
        return shown.generations > 0 && shown.generation * 10 >= shown.generations;
    };
    const auto ofGeneration = [&](int percent) {
        const int low = (shown.generation - 1) * 100 / shown.generations;
        return percent >= low - 1 && percent <= shown.generation * 100 / shown.generations + 1;
    };
    // The displays are redrawn as the search reports, a line at most once a second: wait for a
    // moment when all have caught up with the same generation.
    const bool agreed = userpath::WaitFor([&] {
        return read() && ofGeneration(shown.row) && ofGeneration(shown.own) && ofGeneration(shown.general) &&
               shown.ownRemaining == shown.generalRemaining;
    });
    EXPECT_TRUE(agreed) << "generation " << shown.generation << " of " << shown.generations << ": Current Tasks "
                        << shown.row << "%, its dialog " << shown.own << "% (" << shown.ownRemaining
                        << " remaining), the general dialog " << shown.general << "% (" << shown.generalRemaining
                        << ")";
    // The rest of the search is not waited for: Stop Genetic ends it.
    if (own) {
        Dialogs().QueueAnswer(Answer::Yes);
        userpath::Click(userpath::ButtonNamed(*own, "Stop Genetic"));
    }
    ASSERT_TRUE(WaitUntilIdle());
}

// Modify Optimization Range as the user reaches it for a new system (inputs page, "Optimization
// Options...", "Adjust Range..."): stepping the start month shows the sizes of the range as it now
// stands, a count of bars typed into the overall size in Bars makes a range of that many, and the
// help buttons stand disabled without an installed help.
TEST_F(EntryExitOptimisation, TheRangeDialogShowsTheSizesOfTheSteppedRangeAndItsHelp)
{
    const long series = ImportTextSeries("WAVE", WavyCloses());
    ASSERT_GT(series, 0);
    const long close =
        ReadNumber("SELECT [Field ID] FROM Fields WHERE Name = 'Close' AND [Data ID] = ?", std::to_string(series));
    ASSERT_TRUE(ClickPortfolioRow(series, 1));

    // The working days of the data that lie between the two dates.
    const auto barsBetween = [](QDate from, QDate to) {
        long bars = 0;
        QDate day(2022, 1, 3);
        for (int bar = 0; bar < 420; day = day.addDays(1))
            if (day.dayOfWeek() <= 5) {
                bars += day >= from && day <= to ? 1 : 0;
                ++bar;
            }
        return bars;
    };
    const auto total = [](const dialogs::COptimizationRangeDialog& range) {
        const auto& c = range.GetWidgets();
        return c.trainingSize->text().toLong() + c.crossValSize->text().toLong() + c.testingSize->text().toLong();
    };
    long before = 0, after = 0, expected = 0, typedTotal = 0;
    std::string sizeShown, sizeTyped;
    bool helpOffered = true;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        for (int page = 0; page < 3 && !qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()); ++page)
            userpath::Click(sheet.NextButton());
        auto* function = qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage());
        if (!function) {
            ADD_FAILURE() << "no system page";
            return (void)sheet.PressCancel();
        }
        function->Chooser().SelectDefinition(kCrossover);
        userpath::Click(sheet.NextButton());
        auto* inputs = qobject_cast<CFieldFunctionInputsPage*>(sheet.ActivePage());
        if (!inputs) {
            ADD_FAILURE() << "no inputs page";
            return (void)sheet.PressCancel();
        }
        inputs->Tree().SetSelectedFieldId(close);
        inputs->Tree().Reload(true);
        userpath::Click(inputs->NextInputButton());
        MarkForOptimisation(*inputs, {1, "3", "25"});
        EXPECT_TRUE(ClickBox(inputs->OptimizeNowBox()));
        const userpath::DialogWatch options =
            WhenOpens<dialogs::COptimizationSignalDialog>([&](dialogs::COptimizationSignalDialog& dialog) {
                const userpath::DialogWatch range =
                    WhenOpens<dialogs::COptimizationRangeDialog>([&](dialogs::COptimizationRangeDialog& range) {
                        QDateEdit* start = range.GetControls().startDate;
                        QDateEdit* end = range.GetControls().endDate;
                        before = total(range);
                        EXPECT_EQ(before, barsBetween(start->date(), end->date()));
                        start->setFocus(Qt::MouseFocusReason);
                        start->setCurrentSection(QDateTimeEdit::MonthSection);
                        QTest::keyClick(start, Qt::Key_Up);
                        QTest::keyClick(start, Qt::Key_Up);
                        after = total(range);
                        expected = barsBetween(start->date(), end->date());

                        // The program ships no help file and no videos: both help buttons stand
                        // disabled (HelpOfferedWhereInstalledTest opens them where help is installed).
                        helpOffered = range.GetWidgets().help->isEnabled() || range.GetWidgets().video->isEnabled();
                        // The dialog as the user sees it, for a look by eye.
                        const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
                        std::filesystem::create_directories(artifacts);
                        range.grab().save(QString::fromStdString((artifacts / "optimisation-range.png").string()));
                        // A count of bars typed into the overall size in Bars makes a range of that many.
                        QApplication::setActiveWindow(&range);
                        const auto& h = range.GetControls();
                        sizeShown = h.sizeEdit->text().toStdString();
                        userpath::ChooseItem(h.unitCombo, "Bars");
                        h.sizeEdit->setFocus(Qt::TabFocusReason);
                        userpath::TypeInto(h.sizeEdit, "100");
                        QTest::keyClick(h.sizeEdit, Qt::Key_Tab);
                        sizeTyped = h.sizeEdit->text().toStdString();
                        typedTotal = total(range);
                        userpath::Click(userpath::ButtonNamed(range, "Done"));
                    });
                EXPECT_TRUE(userpath::Click(userpath::ButtonNamed(dialog, "Adjust Range")));
                EXPECT_TRUE(range.Ran());
                userpath::Click(userpath::ButtonNamed(dialog, "OK"));
            });
        EXPECT_TRUE(userpath::Click(inputs->OptimizationOptionsButton()));
        EXPECT_TRUE(options.Ran());
        Dialogs().QueueAnswer(Answer::Yes); // leave the wizard
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddEntryExitField));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_GT(before, 0);
    EXPECT_LT(expected, before) << "two months fewer";
    EXPECT_EQ(after, expected) << "the sizes of the stepped range";
    EXPECT_GT(std::atol(sizeShown.c_str()), 100) << "the overall size in Bars: " << sizeShown;
    EXPECT_EQ(sizeTyped, "100");
    EXPECT_EQ(typedTotal, 100) << "the range of the bars typed";
    EXPECT_FALSE(helpOffered);
}

} // namespace
