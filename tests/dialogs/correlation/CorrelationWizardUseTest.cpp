// The correlation-analysis wizard as the user walks it: the pane's Analyze Correlations on a series,
// Close chosen, the wizard's three pages, Finish; the stored figures are those of a Pearson
// coefficient computed here from the same bars.

#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/correlation/CorrFieldsPage.h"
#include "dialogs/correlation/CorrOptionsPage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/signal/FieldCorrelationAnalysisPage.h"
#include "foundation/time/DateTime.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using dialogs::CCorrAnalysisSheet;

class CorrelationWizardUse : public userpath::UserPathTest {
protected:
    static std::vector<std::string> Texts(const QTreeWidget& tree)
    {
        std::vector<std::string> texts;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
            texts.push_back((*it)->text(0).toStdString());
        return texts;
    }
    // The item of the text somewhere below the item of the parent text (folders opened on the way).
    static QTreeWidgetItem* ItemBelow(QTreeWidget& tree, const QString& parent, const QString& text)
    {
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(0) == parent)
                if (QTreeWidgetItem* found = Below(*it, text))
                    return found;
        return nullptr;
    }
    static QTreeWidgetItem* Below(QTreeWidgetItem* item, const QString& text)
    {
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->text(0) == text)
                return item->child(i);
            if (QTreeWidgetItem* found = Below(item->child(i), text))
                return found;
        }
        return nullptr;
    }

    // 60 weekdays of ACME's closes and volumes (in the group; 0: the portfolio).
    long ImportAcme(long groupId = 0)
    {
        std::ostringstream text;
        text << "Date,Close,Volume\n";
        QDate day(2025, 1, 6);
        for (int i = 0; i < 60; ++i, day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1))
            text << day.toString("MM/dd/yyyy").toStdString() << "," << 50 + 5 * std::sin(i * 0.37) << ","
                 << 1000 + 10 * ((i * 37) % 23) << "\n";
        const long id = ImportTextSeries("ACME", text.str(), groupId);
        EXPECT_TRUE(WaitUntilIdle());
        return id;
    }

    // The pane's Analyze Correlations on the row (a series, or the group's own row with dataId 0):
    // Close chosen as the analysed field, ACME's Volume (found below the folder) added on the
    // fields page, Next; then `options` works the options page and ends the wizard itself, and
    // `shown` answers the field's sheet that opens after a finished analysis (none: it is closed).
    void Analyze(long dataId, long groupId, const QString& folder,
                 const std::function<void(CCorrAnalysisSheet&, dialogs::CCorrOptionsPage&)>& options,
                 const std::function<void(dialogs::CEditFieldSheet&)>& shown = {})
    {
        Analyze(
            dataId, groupId,
            [&](CCorrAnalysisSheet& sheet, dialogs::CCorrFieldsPage& fields) {
                QTreeWidgetItem* volume = ItemBelow(*fields.Tree(), folder, "Volume");
                if (!volume) {
                    ADD_FAILURE() << "no Volume below " << folder.toStdString() << ": "
                                  << testing::PrintToString(Texts(*fields.Tree()));
                    sheet.PressCancel();
                    return false;
                }
                fields.Tree()->setCurrentItem(volume);
                EXPECT_TRUE(userpath::ChooseItem(fields.Preprocessing(), "None"));
                EXPECT_TRUE(userpath::Click(fields.AddButton()));
                return true;
            },
            options, shown);
    }
    // The same with the fields page worked by `fields` (false: it ended the wizard itself).
    void Analyze(long dataId, long groupId,
                 const std::function<bool(CCorrAnalysisSheet&, dialogs::CCorrFieldsPage&)>& fields,
                 const std::function<void(CCorrAnalysisSheet&, dialogs::CCorrOptionsPage&)>& options,
                 const std::function<void(dialogs::CEditFieldSheet&)>& shown = {})
    {
        bool walked = false;
        WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
            QTreeWidgetItem* closeItem = chooser.Tree()->FindItem("Close");
            if (!closeItem) {
                ADD_FAILURE() << "no Close to choose: " << testing::PrintToString(Texts(*chooser.Tree()));
                chooser.reject();
                return;
            }
            chooser.Tree()->setCurrentItem(closeItem);
            WhenOpens<CCorrAnalysisSheet>([&](CCorrAnalysisSheet& sheet) {
                // The pane opens the field's sheet after the wizard, which is answered (or closed).
                WhenOpens<dialogs::CEditFieldSheet>(
                    shown ? shown : [](dialogs::CEditFieldSheet& edit) { static_cast<QDialog&>(edit).reject(); });
                walked = true;
                if (!userpath::Click(sheet.NextButton()) || !fields(sheet, *sheet.FieldsPage()))
                    return;
                if (!userpath::Click(sheet.NextButton()) || sheet.ActivePage() != sheet.OptionsPage()) {
                    ADD_FAILURE() << "the options page did not open";
                    sheet.PressCancel();
                    return;
                }
                options(sheet, *sheet.OptionsPage());
            });
            chooser.OkButton()->click();
        });
        ASSERT_TRUE(ChoosePaneMenuItem(dataId, groupId, views::CPortfolioTreeWindow::kCmdAnalyzeCorrelations));
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_TRUE(walked);
    }

    // The visible controls of the window that lie over another control or over a group box's
    // caption (each against its siblings, inside the window and inside each of its group boxes).
    static std::vector<std::string> Overlaps(QWidget& window)
    {
        std::vector<std::string> found;
        auto name = [](const QWidget* w) {
            return std::string(w->metaObject()->className()) + " at " + std::to_string(w->x()) + "," +
                   std::to_string(w->y());
        };
        std::vector<QWidget*> parents{&window};
        for (QGroupBox* box : window.findChildren<QGroupBox*>())
            parents.push_back(box);
        for (QWidget* parent : parents) {
            std::vector<QWidget*> shown;
            for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    shown.push_back(child);
            if (auto* box = qobject_cast<QGroupBox*>(parent)) {
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.subControls = QStyle::SC_GroupBoxLabel;
                const QRect caption =
                    box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
                for (const QWidget* child : shown)
                    if (child->geometry().intersects(caption))
                        found.push_back(name(child) + " over the caption " + box->title().toStdString());
            }
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                    if (shown[i]->geometry().intersects(shown[j]->geometry()))
                        found.push_back(name(shown[i]) + " over " + name(shown[j]));
        }
        return found;
    }

    // Each column's width in the grid, 0 for a hidden column.
    static std::vector<int> ColumnWidths(const QTableView& grid)
    {
        std::vector<int> widths;
        for (int column = 0; column < grid.model()->columnCount(); ++column)
            widths.push_back(grid.isColumnHidden(column) ? 0 : grid.columnWidth(column));
        return widths;
    }
    // The widths the grid's own width gives: the compared field takes what the four figure columns
    // leave (the lag half of one), the analysed field's column shows only for a group's field.
    static std::vector<int> WidthsFor(int gridWidth, bool group)
    {
        const int w = gridWidth - 18;
        const int a = group ? (w / 2) / 4 : (w / 3 * 2) / 4;
        if (group)
            return {0, 0, 0, (w - 4 * a) / 2, (w - 4 * a) / 2 + a / 2, a / 2, a, a, a};
        return {0, 0, 0, 0, w - 4 * a + a / 2, a / 2, a, a, a};
    }
};

// Pearson's coefficient of the pairs, computed with the two-pass formula.
double Pearson(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

TEST_F(CorrelationWizardUse, TheWizardFromThePaneFillsItsFieldTreeAndStoresTheAnalysis)
{
    // 60 weekdays of closes and volumes that move apart from each other.
    std::vector<double> closes, volumes, days;
    std::ostringstream text;
    text << "Date,Close,Volume\n";
    QDate day(2025, 1, 6);
    for (int i = 0; i < 60; ++i, day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1)) {
        closes.push_back(std::round((50 + 5 * std::sin(i * 0.37) + 0.1 * i) * 100) / 100);
        volumes.push_back(1000 + 10 * ((i * 37) % 23) + 300 * std::cos(i * 0.37 + 0.5));
        volumes.back() = std::round(volumes.back());
        days.push_back(foundation::DateTime(day.year(), day.month(), day.day()).Value());
        text << day.toString("MM/dd/yyyy").toStdString() << "," << closes.back() << "," << volumes.back() << "\n";
    }
    const long acme = ImportTextSeries("ACME", text.str());
    ASSERT_GT(acme, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const long close =
        ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Name] = 'Close'", std::to_string(acme));
    const long volume =
        ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Name] = 'Volume'", std::to_string(acme));
    ASSERT_GT(close, 0);
    ASSERT_GT(volume, 0);

    std::vector<std::string> offered;
    std::vector<std::string> listed;
    bool addEnabled = false, nextEnabled = false, centred = false, finished = false, fieldSheet = false;
    QString lags;
    WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
        QTreeWidgetItem* closeItem = chooser.Tree()->FindItem("Close");
        if (!closeItem) {
            ADD_FAILURE() << "no Close to choose: " << testing::PrintToString(Texts(*chooser.Tree()));
            chooser.reject();
            return;
        }
        chooser.Tree()->setCurrentItem(closeItem);
        WhenOpens<CCorrAnalysisSheet>([&](CCorrAnalysisSheet& sheet) {
            // Opened over the program's window, not at the screen's corner.
            const QWidget* frame = &Frame();
            const QPoint middle = sheet.frameGeometry().center();
            const QRect around = frame->isVisible() ? frame->frameGeometry() : sheet.screen()->availableGeometry();
            centred =
                std::abs(middle.x() - around.center().x()) <= 2 && std::abs(middle.y() - around.center().y()) <= 2;
            EXPECT_TRUE(centred) << "sheet at " << sheet.frameGeometry().x() << "," << sheet.frameGeometry().y()
                                 << " over " << around.x() << "," << around.y() << " " << around.width() << "x"
                                 << around.height();
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            dialogs::CCorrFieldsPage* fields = sheet.FieldsPage();
            ASSERT_EQ(sheet.ActivePage(), fields);
            offered = Texts(*fields->Tree());
            QTreeWidgetItem* volumeItem = ItemBelow(*fields->Tree(), "ACME", "Volume");
            if (!volumeItem) {
                ADD_FAILURE() << "no Volume of ACME on the fields page: " << testing::PrintToString(offered);
                sheet.PressCancel();
                return;
            }
            fields->Tree()->setCurrentItem(volumeItem);
            addEnabled = fields->AddButton()->isEnabled();
            ASSERT_TRUE(userpath::ChooseItem(fields->Preprocessing(), "None"));
            ASSERT_TRUE(userpath::Click(fields->AddButton()));
            for (int i = 0; i < fields->List()->count(); ++i)
                listed.push_back(fields->List()->item(i)->text().toStdString());
            nextEnabled = sheet.NextButton()->isEnabled();
            if (const char* picture = std::getenv("ORVANTA_TEST_PICTURE"))
                EXPECT_TRUE(sheet.grab().save(QString::fromLocal8Bit(picture), "PNG")) << picture;
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            dialogs::CCorrOptionsPage* options = sheet.OptionsPage();
            ASSERT_EQ(sheet.ActivePage(), options);
            lags = options->LagFrom()->Edit()->text() + ".." + options->LagTo()->Edit()->text();
            // The close's percent change over two bars against the volume 0 to 3 bars before, on
            // the first three quarters of the range.
            userpath::TypeInto(options->LagTo()->Edit(), "3");
            userpath::TypeInto(options->Portion()->Edit(), "75");
            userpath::TypeInto(options->Samples()->Edit(), "2");
            userpath::TypeInto(options->LagFrom()->Edit(), "0");
            EXPECT_TRUE(options->FieldPreprocessing()->isEnabled());
            EXPECT_TRUE(userpath::ChooseItem(options->FieldPreprocessing(), "Percent Change"));
            WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
                fieldSheet = true;
                static_cast<QDialog&>(edit).reject();
            });
            finished = userpath::Click(sheet.FinishButton());
        });
        chooser.OkButton()->click();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(acme, 1, views::CPortfolioTreeWindow::kCmdAnalyzeCorrelations));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(addEnabled) << testing::PrintToString(offered);
    EXPECT_EQ(listed, (std::vector<std::string>{"ACME:Volume"})) << testing::PrintToString(listed);
    EXPECT_TRUE(nextEnabled);
    EXPECT_EQ(lags, "0..4");
    EXPECT_TRUE(finished);
    EXPECT_TRUE(fieldSheet) << "the field's sheet shows the analysis";

    // The stored analysis: its settings, and one row per lag with the coefficient of the close's
    // change against the volume that many bars earlier.
    EXPECT_EQ(ReadRow("SELECT [Corr Field ID], [Flags] FROM [Field Correlation Fields] WHERE [Def Field ID] = ?",
                      std::to_string(close)),
              std::to_string(volume) + "|0");
    const std::string range = ReadRow("SELECT printf('%.17g|%.17g|%d', [Start Date], [End Date], [Percent Of Range]) "
                                      "FROM [Field Correlation] WHERE [Field ID] = ?",
                                      std::to_string(close));
    ASSERT_FALSE(range.empty());
    const double start = std::stod(range.substr(0, range.find('|')));
    const double end = std::stod(range.substr(range.find('|') + 1));
    EXPECT_EQ(range.substr(range.rfind('|') + 1), "75");
    EXPECT_EQ(ReadRow("SELECT [Samples In Advance], [Flags] & 15, [Minimum Lead], [Lead] FROM [Field Correlation] "
                      "WHERE [Field ID] = ?",
                      std::to_string(close)),
              "2|2|0|3");
    const auto first = static_cast<size_t>(std::lower_bound(days.begin(), days.end(), start) - days.begin());
    auto last = static_cast<size_t>(std::upper_bound(days.begin(), days.end(), end) - days.begin());
    ASSERT_LT(first + 20, last) << range;
    EXPECT_EQ(last, days.size()) << "to the end of the data";
    // Three quarters of the range's bars are analysed: up to the bar at that fraction.
    last = first + (last - first) * 75 / 100 + 1;
    constexpr size_t kAdvance = 2;
    for (int lag = 0; lag <= 3; ++lag) {
        SCOPED_TRACE(lag);
        const std::string row =
            ReadRow("SELECT [Count], printf('%.17g', [Correlation]) FROM [Field Correlation Data] "
                    "WHERE [Def Field ID] = " +
                        std::to_string(close) + " AND [Corr Field ID] = " + std::to_string(volume) + " AND [Lead] = ?",
                    std::to_string(lag));
        ASSERT_FALSE(row.empty()) << "no row of lag " << lag;
        // Bar t: the close's change from bar t - 2, against the volume of bar t - 2 - lag.
        std::vector<double> x, y;
        for (size_t t = first + kAdvance + static_cast<size_t>(lag); t < last; ++t) {
            x.push_back((closes[t] - closes[t - kAdvance]) / closes[t - kAdvance]);
            y.push_back(volumes[t - kAdvance - static_cast<size_t>(lag)]);
        }
        const auto bar = row.find('|');
        EXPECT_EQ(std::stol(row.substr(0, bar)), static_cast<long>(x.size()));
        EXPECT_NEAR(std::stod(row.substr(bar + 1)), Pearson(x, y), 1e-9) << row;
    }
    EXPECT_EQ(
        ReadRow("SELECT count(*) FROM [Field Correlation Data] WHERE [Corr Field ID] = ?", std::to_string(volume)),
        "4");
}

// From a group's row the wizard analyses a field of the group: its fields page offers the group
// with its series and their fields just the same.
TEST_F(CorrelationWizardUse, TheWizardFromAGroupOffersTheGroupsFields)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    ASSERT_GT(
        ImportTextSeries("ACME", "Date,Close,Volume\n01/06/2025,10,100\n01/07/2025,11,120\n01/08/2025,10.5,90\n", tech),
        0);
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<std::string> offered;
    bool addEnabled = false;
    WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
        QTreeWidgetItem* closeItem = chooser.Tree()->FindItem("Close");
        if (!closeItem) {
            ADD_FAILURE() << "no Close to choose: " << testing::PrintToString(Texts(*chooser.Tree()));
            chooser.reject();
            return;
        }
        chooser.Tree()->setCurrentItem(closeItem);
        WhenOpens<CCorrAnalysisSheet>([&](CCorrAnalysisSheet& sheet) {
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            dialogs::CCorrFieldsPage* fields = sheet.FieldsPage();
            offered = Texts(*fields->Tree());
            // The group's folder loads its series when it is opened.
            if (QTreeWidgetItem* volume = ItemBelow(*fields->Tree(), "Tech", "Volume")) {
                fields->Tree()->setCurrentItem(volume);
                addEnabled = fields->AddButton()->isEnabled();
            }
            WhenOpens<dialogs::CEditFieldSheet>(
                [](dialogs::CEditFieldSheet& edit) { static_cast<QDialog&>(edit).reject(); });
            sheet.PressCancel();
        });
        chooser.OkButton()->click();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, tech, views::CPortfolioTreeWindow::kCmdAnalyzeCorrelations));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_FALSE(offered.empty());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Tech"), offered.end()) << testing::PrintToString(offered);
    EXPECT_TRUE(addEnabled) << testing::PrintToString(offered);
}

// After Finish the field's sheet shows the analysis on its correlation page: the grid's columns
// share out its width (the compared field widest, the figures after it) with the id columns
// hidden, and the analysed field's column only for a group's field; the widths follow the sheet
// when it is resized.
TEST_F(CorrelationWizardUse, TheFinishedAnalysisShowsItsGridColumnsAsWideAsTheGridGives)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long acme = ImportAcme(tech);
    ASSERT_GT(acme, 0);
    struct Case {
        const char* name;
        long dataId;
        QString folder;
        bool group;
    };
    for (const Case& c : {Case{"series", acme, "ACME", false}, Case{"group", 0, "Tech", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> shown, expected, resized, expectedResized;
        int rows = 0;
        Analyze(
            c.dataId, tech, c.folder,
            [](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage&) {
                EXPECT_TRUE(userpath::Click(sheet.FinishButton()));
            },
            [&](dialogs::CEditFieldSheet& edit) {
                auto* page = dynamic_cast<dialogs::CFieldCorrelationAnalysisPage*>(
                    edit.ExistingPage(dialogs::FieldPageId::Correlation));
                if (!page || !edit.SetActivePage(page)) {
                    ADD_FAILURE() << "no correlation page";
                    static_cast<QDialog&>(edit).reject();
                    return;
                }
                QTableView* grid = page->GridView();
                EXPECT_TRUE(userpath::WaitFor([&] { return grid->isVisible() && grid->width() > 200; }))
                    << grid->width();
                rows = page->Grid().rowCount();
                shown = ColumnWidths(*grid);
                expected = WidthsFor(grid->width(), c.group);
                const int before = grid->width();
                edit.resize(edit.width() + 240, edit.height() + 60);
                EXPECT_TRUE(userpath::WaitFor([&] { return grid->width() != before; }));
                resized = ColumnWidths(*grid);
                expectedResized = WidthsFor(grid->width(), c.group);
                static_cast<QDialog&>(edit).reject();
            });
        EXPECT_GT(rows, 0);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(resized, expectedResized);
        EXPECT_NE(resized, shown);
    }
}

// A size that is no whole number of bars (letters, or a number written with the user's
// thousands separator) is refused once when the wizard is finished or stepped back: one box, the
// wizard stays on its page, and nothing of the analysis is stored.
TEST_F(CorrelationWizardUse, ARefusedSizeKeepsTheWizardOpenAndStoresNothing)
{
    const long acme = ImportAcme();
    ASSERT_GT(acme, 0);
    const QString thousands = "10" + QLocale().groupSeparator() + "000";
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    std::vector<std::string> seen;
    Analyze(acme, 1, "ACME", [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage& options) {
        QLineEdit* size = options.GetControls().sizeEdit;
        ASSERT_NE(size, nullptr);
        for (const QString& typed : {QString("abc"), thousands}) {
            for (QPushButton* press : {sheet.FinishButton(), sheet.BackButton()}) {
                const std::string trace = typed.toStdString() + " then " + press->text().toStdString();
                SCOPED_TRACE(trace);
                const size_t boxes = Dialogs().Boxes().size();
                userpath::TypeInto(size, typed);
                EXPECT_TRUE(userpath::Click(press));
                ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
                EXPECT_EQ(Dialogs().Boxes().back().text, "Size must be a whole number from 1 to 2147483647.");
                EXPECT_TRUE(sheet.isVisible());
                EXPECT_EQ(sheet.ActivePage(), &options);
                seen.push_back(trace);
            }
        }
        sheet.PressCancel();
    });
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
}

// The range's controls stand where the options page lays them out: none of them (the size's
// arrows among them) lies over another control or over the caption of "Range to Analyze".
TEST_F(CorrelationWizardUse, TheOptionsPageLaysOutEveryControlOfItsRange)
{
    const long acme = ImportAcme();
    ASSERT_GT(acme, 0);
    std::vector<std::string> overlaps{"not shown"};
    Analyze(acme, 1, "ACME", [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage& options) {
        overlaps = Overlaps(options);
        sheet.PressCancel();
    });
    EXPECT_TRUE(overlaps.empty()) << testing::PrintToString(overlaps);
}

// Adding a whole group with one field name: Yes to the question opens the chooser on the
// portfolio's Close, and its OK adds the Close of every series of the group.
TEST_F(CorrelationWizardUse, OneFieldNameOfAGroupStartsFromCloseAndAddsItFromEverySeries)
{
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    // A field whose name comes before Close in the portfolio's fields.
    const std::string bars = "Date,Ask,Close\n01/06/2025,10,11\n01/07/2025,11,12\n01/08/2025,12,11\n";
    const long acme = ImportTextSeries("ACME", bars, tech);
    ASSERT_GT(acme, 0);
    ASSERT_GT(ImportTextSeries("BETA", bars, tech), 0);
    ASSERT_TRUE(WaitUntilIdle());
    std::string offered = "not opened";
    std::vector<std::string> listed;
    Analyze(acme, tech,
            [&](CCorrAnalysisSheet& sheet, dialogs::CCorrFieldsPage& fields) {
                QTreeWidgetItem* group = nullptr;
                for (QTreeWidgetItemIterator it(fields.Tree()); *it && !group; ++it)
                    if ((*it)->text(0) == "Tech")
                        group = *it;
                if (!group) {
                    ADD_FAILURE() << testing::PrintToString(Texts(*fields.Tree()));
                    sheet.PressCancel();
                    return false;
                }
                fields.Tree()->setCurrentItem(group);
                Dialogs().QueueAnswer(dialogs::DialogServices::Answer::Yes);
                WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
                    const QTreeWidgetItem* current = chooser.Tree()->currentItem();
                    offered = current ? current->text(0).toStdString() : "nothing";
                    if (chooser.OkButton()->isEnabled())
                        chooser.OkButton()->click();
                    else
                        chooser.reject();
                });
                EXPECT_TRUE(userpath::Click(fields.AddButton()));
                for (int i = 0; i < fields.List()->count(); ++i)
                    listed.push_back(fields.List()->item(i)->text().toStdString());
                sheet.PressCancel();
                return false;
            },
            {});
    EXPECT_EQ(offered, "Close");
    EXPECT_EQ(listed, (std::vector<std::string>{"%Change in ACME:Close", "%Change in BETA:Close"}));
}

// A field chosen for the analysis and deleted by a client on the bus before the sheet goes on:
// Next of the fields page, Finish of the options page and OK of the field's Change Analysis...
// each say "Field Deleted" once and stay; the list lets go of the field, and nothing naming it
// is stored. The wizard then finishes on the fields that are left.
TEST_F(CorrelationWizardUse, AFieldAClientDeletedAfterItWasChosenIsRefusedByNextFinishAndOk)
{
    std::ostringstream text;
    text << "Date,Open,High,Low,Close,Volume\n";
    QDate day(2025, 1, 6);
    for (int i = 0; i < 60; ++i, day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1)) {
        const double close = 50 + 5 * std::sin(i * 0.37);
        text << day.toString("MM/dd/yyyy").toStdString() << "," << close - 0.5 + 0.3 * std::cos(i * 0.9) << ","
             << close + 1 + 0.4 * std::sin(i * 1.3) << "," << close - 1 - 0.4 * std::cos(i * 1.1) << "," << close << ","
             << 1000 + 10 * ((i * 37) % 23) << "\n";
    }
    const long acme = ImportTextSeries("ACME", text.str());
    ASSERT_GT(acme, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const auto fieldOf = [&](const char* name) {
        return ReadNumber(
            "SELECT [Field ID] FROM [Fields] WHERE [Data ID] = " + std::to_string(acme) + " AND [Name] = ?", name);
    };
    const long close = fieldOf("Close");
    ASSERT_GT(close, 0);
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString seriesPath = client.SeriesPath("ACME");
    ASSERT_FALSE(seriesPath.isEmpty());

    // Each step: the field chosen on the list (by its name below ACME) and deleted by the client
    // before the user presses the sheet's button (`between`: what the user does in between).
    struct Told {
        int boxes = -1;      // "Field Deleted" boxes of the button
        bool stayed = false; // the sheet did not go on
        bool listed = true;  // the list still names the field
        bool chosen = false; // it was on the list before the delete
    };
    const auto chooseDeleteAndGoOn = [&](CCorrAnalysisSheet& sheet, const QString& name,
                                         const std::function<void()>& between, QAbstractButton* button) {
        Told told;
        dialogs::CCorrFieldsPage& fields = *sheet.FieldsPage();
        QTreeWidgetItem* item = ItemBelow(*fields.Tree(), "ACME", name);
        if (!item) {
            ADD_FAILURE() << "no " << name.toStdString() << " below ACME";
            return told;
        }
        fields.Tree()->setCurrentItem(item);
        EXPECT_TRUE(userpath::ChooseItem(fields.Preprocessing(), "None"));
        EXPECT_TRUE(userpath::Click(fields.AddButton()));
        const auto listsIt = [&] {
            for (int i = 0; i < fields.List()->count(); ++i)
                if (fields.List()->item(i)->text() == "ACME:" + name)
                    return true;
            return false;
        };
        told.chosen = listsIt();
        if (between)
            between();
        QWidget* const page = sheet.ActivePage();
        const QString fieldPath = userpath::BusClient::PathOf(client.Call(seriesPath, "FindField", {name}));
        const QDBusMessage reply = client.Call(fieldPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const int before = Dialogs().CountTitled("Field Deleted");
        userpath::Click(button ? button : sheet.NextButton());
        told.boxes = Dialogs().CountTitled("Field Deleted") - before;
        told.stayed = sheet.isVisible() && sheet.ActivePage() == page;
        told.listed = listsIt();
        return told;
    };
    const auto nothingNames = [&](long field) {
        return ReadNumber("SELECT count(*) FROM [Field Correlation Fields] WHERE [Corr Field ID] = ?",
                          std::to_string(field)) == 0;
    };

    struct Row {
        const char* step;
        QString deleted;
        Told told;
        long id = 0;
    };
    Row rows[] = {{"Next of the fields page", "Open", {}},
                  {"Finish of the options page", "High", {}},
                  {"OK of Change Analysis...", "Low", {}}};
    for (Row& row : rows)
        row.id = fieldOf(row.deleted.toStdString().c_str());

    // Next: the wizard stays on its fields page, and is cancelled.
    ASSERT_GT(rows[0].id, 0);
    Analyze(acme, 1,
            [&](CCorrAnalysisSheet& sheet, dialogs::CCorrFieldsPage&) {
                rows[0].told = chooseDeleteAndGoOn(sheet, rows[0].deleted, {}, sheet.NextButton());
                sheet.PressCancel();
                return false;
            },
            {});
    // Finish: the options page stays; Back, Volume added, Finish stores the analysis of Volume; the
    // field's sheet then opens, where Change Analysis... opens the sheet of the stored analysis.
    bool finished = false;
    bool changed = false;
    ASSERT_GT(rows[1].id, 0);
    Analyze(
        acme, 1,
        [&](CCorrAnalysisSheet& sheet, dialogs::CCorrFieldsPage&) {
            rows[1].told = chooseDeleteAndGoOn(
                sheet, rows[1].deleted,
                [&] {
                    EXPECT_TRUE(userpath::Click(sheet.NextButton()));
                    EXPECT_EQ(sheet.ActivePage(), sheet.OptionsPage());
                },
                sheet.FinishButton());
            dialogs::CCorrFieldsPage& fields = *sheet.FieldsPage();
            if (sheet.ActivePage() != &fields)
                userpath::Click(sheet.BackButton());
            QTreeWidgetItem* volume = ItemBelow(*fields.Tree(), "ACME", "Volume");
            if (!volume || sheet.ActivePage() != &fields) {
                ADD_FAILURE() << "no Volume to choose after the refusal";
                sheet.PressCancel();
                return false;
            }
            fields.Tree()->setCurrentItem(volume);
            EXPECT_TRUE(userpath::Click(fields.AddButton()));
            return true;
        },
        [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage&) {
            finished = userpath::Click(sheet.FinishButton());
        },
        [&](dialogs::CEditFieldSheet& edit) {
            auto* page = dynamic_cast<dialogs::CFieldCorrelationAnalysisPage*>(
                edit.ExistingPage(dialogs::FieldPageId::Correlation));
            if (!page || !edit.SetActivePage(page)) {
                ADD_FAILURE() << "no correlation page";
                return static_cast<QDialog&>(edit).reject();
            }
            WhenOpens<CCorrAnalysisSheet>([&](CCorrAnalysisSheet& sheet) {
                changed = true;
                rows[2].told = chooseDeleteAndGoOn(sheet, rows[2].deleted, {}, sheet.OkButton());
                sheet.PressCancel();
            });
            userpath::Click(page->ChangeButton());
            static_cast<QDialog&>(edit).reject();
        });
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(changed) << "Change Analysis... opened no sheet";

    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        EXPECT_TRUE(row.told.chosen) << "the field was on the list before the delete";
        EXPECT_EQ(row.told.boxes, 1) << "the button said Field Deleted";
        EXPECT_TRUE(row.told.stayed) << "the sheet went on with a deleted field";
        EXPECT_FALSE(row.told.listed) << "the list let go of it";
        EXPECT_TRUE(nothingNames(row.id)) << "a stored row names the deleted field";
        EXPECT_EQ(fieldOf(row.deleted.toStdString().c_str()), 0) << "the client's delete was made";
    }
    // The analysis finished on Volume alone, and the refused OK changed nothing of it.
    EXPECT_EQ(ReadRow("SELECT group_concat([Corr Field ID]) FROM [Field Correlation Fields] WHERE [Def Field ID] = ?",
                      std::to_string(close)),
              std::to_string(fieldOf("Volume")));
}

} // namespace

namespace {

// The wizard in the locale of the parameter (a day-first English one, German).
class CorrelationWizardInLocale : public CorrelationWizardUse, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        CorrelationWizardUse::SetUp();
    }
    void TearDown() override
    {
        CorrelationWizardUse::TearDown();
        QLocale::setDefault(m_previous);
    }
    // What the last key or click set going is done (a refusal is told once the focus has come
    // where the user sent it).
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The stored range of the analysed Close: start and end as dates.
    std::pair<QDate, QDate> StoredRange(long series)
    {
        const long close = ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Data ID] = ? AND [Name] = 'Close'",
                                      std::to_string(series));
        const std::string range = ReadRow("SELECT CAST([Start Date] AS INTEGER), CAST([End Date] AS INTEGER) FROM "
                                          "[Field Correlation] WHERE [Field ID] = ?",
                                          std::to_string(close));
        if (range.empty())
            return {};
        const QDate zero(1899, 12, 30);
        return {zero.addDays(std::stol(range.substr(0, range.find('|')))),
                zero.addDays(std::stol(range.substr(range.find('|') + 1)))};
    }
    QLocale m_previous;
};

// ACME's n-th weekday bar from Monday 6 January 2025 (0 the first).
QDate AcmeBar(int n)
{
    QDate day(2025, 1, 6);
    for (int i = 0; i < n; ++i)
        day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1);
    return day;
}

// A size refused, then a size the page takes typed and the field left: the range moves to it,
// and what the page shows is the range the analysis stores.
TEST_P(CorrelationWizardInLocale, AfterARefusedSizeACorrectedOneMovesTheRangeThatIsStored)
{
    const long acme = ImportAcme();
    ASSERT_GT(acme, 0);
    QDate shownStart, shownEnd;
    std::vector<std::string> steps;
    Analyze(acme, 1, "ACME", [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage& options) {
        const auto& c = options.GetControls();
        ASSERT_EQ(c.endDate->date(), AcmeBar(59));
        const size_t boxes = Dialogs().Boxes().size();
        userpath::TypeInto(c.sizeEdit, "abc");
        EXPECT_TRUE(userpath::Click(sheet.FinishButton()));
        Settle();
        ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
        EXPECT_EQ(sheet.ActivePage(), &options);
        steps.push_back("refused");
        // Each size typed after the refusal, left by Tab or by a click into a date: the range
        // follows it, in bars and in weeks.
        const auto leaveByTab = [&] { QTest::keyClick(c.sizeEdit, Qt::Key_Tab); };
        // Into a date's text, where a click lands that does not step or open the calendar.
        const auto clickInto = [](QWidget* picker) {
            QLineEdit* text = picker->findChild<QLineEdit*>();
            QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, text->rect().center());
        };
        const auto leaveByClick = [&] { clickInto(c.endDate); };
        const auto leaveIntoStart = [&] { clickInto(c.startDate); };
        struct Row {
            const char* unit;
            int size;
            QDate start;
        };
        const Row rows[] = {{"Bars", 20, AcmeBar(40)},
                            {"Bars", 30, AcmeBar(30)},
                            {"Weeks", 4, AcmeBar(59).addDays(-27)},
                            {"Weeks", 6, AcmeBar(59).addDays(-41)}};
        for (const Row& row : rows)
            for (const auto& leave : {std::function<void()>(leaveByTab), std::function<void()>(leaveByClick),
                                      std::function<void()>(leaveIntoStart)}) {
                SCOPED_TRACE(std::to_string(row.size) + " " + row.unit);
                ASSERT_TRUE(userpath::ChooseItem(c.unitCombo, row.unit));
                userpath::TypeInto(c.sizeEdit, "abc");
                EXPECT_TRUE(userpath::Click(sheet.FinishButton()));
                Settle();
                userpath::TypeInto(c.sizeEdit, QString::number(row.size));
                leave();
                Settle();
                EXPECT_EQ(c.startDate->date(), row.start);
                EXPECT_EQ(c.endDate->date(), AcmeBar(59));
                EXPECT_EQ(c.sizeEdit->text(), QString::number(row.size));
            }
        EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1 + std::size(rows) * 3);
        shownStart = c.startDate->date();
        shownEnd = c.endDate->date();
        EXPECT_TRUE(userpath::Click(sheet.FinishButton()));
        steps.push_back("finished");
    });
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"refused", "finished"}));
    EXPECT_EQ(StoredRange(acme), std::make_pair(shownStart, shownEnd));
}

// The sample portfolio's span: every weekday from Friday 1 January 2021 to 29 December 2023.
std::string ThreeYearsOfWeekdays()
{
    std::ostringstream text;
    text << "Date,Close,Volume\n";
    int n = 0;
    for (QDate day(2021, 1, 1); day <= QDate(2023, 12, 29); day = day.addDays(1))
        if (day.dayOfWeek() <= 5) {
            text << day.toString("MM/dd/yyyy").toStdString() << "," << 50 + 5 * std::sin(n * 0.37) << ","
                 << 1000 + 10 * ((n * 37) % 23) << "\n";
            ++n;
        }
    return text.str();
}

// The refusal's box is a window of its own, and keys and clicks come as the window system gives
// them: after the box the wizard must be the active window again, or the size typed next is never
// read on leaving (the page kept showing 01/01/2021 while Finish stored 31/01/2022 for 500 bars).
// Each row: "abc" refused by Finish or Back, then a size typed and left by Tab or by a click into
// a date, or a start typed: the page's range follows, and Finish stores the range shown.
TEST_P(CorrelationWizardInLocale, AfterARefusalInABoxTheRangeFollowsWhatIsTypedAndIsStoredAsShown)
{
    const long series = ImportTextSeries("SAMP", ThreeYearsOfWeekdays(), 0);
    ASSERT_GT(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    userpath::ShowBoxesAsWindows(Dialogs());
    const QDate last(2023, 12, 29);
    QDate shownStart, shownEnd;
    bool finished = false;
    Analyze(series, 1, "SAMP", [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage& options) {
        const auto& c = options.GetControls();
        ASSERT_EQ(c.startDate->date(), QDate(2021, 1, 1));
        ASSERT_EQ(c.endDate->date(), last);
        struct Row {
            const char* unit;
            const char* refusedBy; // Finish or Back
            const char* left;      // Tab, end (a click into the end date), start (a start typed)
            QString typed;         // the size, or the start in the pickers' form
            QDate start;
            QString size;
        };
        const QString form = c.startDate->displayFormat();
        const QString startTyped = QDate(2022, 1, 31).toString(form);
        const QString laterStartTyped = QDate(2023, 8, 14).toString(form);
        const Row rows[] = {
            {"Bars", "Finish", "Tab", "500", QDate(2022, 1, 31), "500"},
            {"Bars", "Back", "end", "500", QDate(2022, 1, 31), "500"},
            {"Bars", "Finish", "end", "100", QDate(2023, 8, 14), "100"},
            {"Bars", "Back", "Tab", "100", QDate(2023, 8, 14), "100"},
            {"Weeks", "Finish", "Tab", "10", QDate(2023, 10, 21), "10"},
            {"Weeks", "Back", "end", "10", QDate(2023, 10, 21), "10"},
            {"Months", "Finish", "Tab", "6", QDate(2023, 6, 30), "6"},
            {"Bars", "Finish", "start", startTyped, QDate(2022, 1, 31), "500"},
            {"Bars", "Back", "start", laterStartTyped, QDate(2023, 8, 14), "100"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.unit) + ", refused by " + row.refusedBy + ", then " + row.left + " " +
                         row.typed.toStdString());
            ASSERT_EQ(sheet.ActivePage(), &options);
            ASSERT_TRUE(userpath::ChooseItem(c.unitCombo, row.unit));
            const size_t boxes = Dialogs().Boxes().size();
            userpath::TypeInto(c.sizeEdit, "abc");
            EXPECT_TRUE(
                userpath::Click(std::string(row.refusedBy) == "Finish" ? sheet.FinishButton() : sheet.BackButton()));
            Settle();
            ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
            EXPECT_EQ(sheet.ActivePage(), &options);
            if (std::string(row.left) == "start") {
                userpath::ClickThroughWindow(c.startDate->findChild<QLineEdit*>());
                Settle();
                QTest::keyClick(sheet.windowHandle(), Qt::Key_A, Qt::ControlModifier);
                userpath::KeysThroughWindow(&sheet, row.typed);
                userpath::KeyThroughWindow(&sheet, Qt::Key_Tab);
            } else {
                // The refused size is selected: typing replaces it.
                userpath::KeysThroughWindow(&sheet, row.typed);
                if (std::string(row.left) == "Tab")
                    userpath::KeyThroughWindow(&sheet, Qt::Key_Tab);
                else
                    userpath::ClickThroughWindow(c.endDate->findChild<QLineEdit*>());
            }
            Settle();
            EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1);
            EXPECT_EQ(c.startDate->date(), row.start);
            EXPECT_EQ(c.endDate->date(), last);
            EXPECT_EQ(c.sizeEdit->text(), row.size);
            const auto day = [](const foundation::DateTime& d) { return QDate(d.GetYear(), d.GetMonth(), d.GetDay()); };
            EXPECT_EQ(day(options.ResultStart()), c.startDate->date());
            EXPECT_EQ(day(options.ResultEnd()), c.endDate->date());
        }
        shownStart = c.startDate->date();
        shownEnd = c.endDate->date();
        finished = userpath::Click(sheet.FinishButton());
    });
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(finished);
    EXPECT_EQ(StoredRange(series), std::make_pair(shownStart, shownEnd));
}

// A date that does not exist typed into the range and the picker left every way: the text stays,
// selected, after one box, and the wizard stays on the page; Escape ends it storing nothing.
TEST_P(CorrelationWizardInLocale, ARefusedDateKeepsTheOptionsPageWhicheverWayItIsLeft)
{
    const long acme = ImportAcme();
    ASSERT_GT(acme, 0);
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    std::vector<std::string> left;
    bool closed = false;
    Analyze(acme, 1, "ACME", [&](CCorrAnalysisSheet& sheet, dialogs::CCorrOptionsPage& options) {
        const auto& c = options.GetControls();
        QDateEdit* picker = c.startDate;
        QString typed = picker->displayFormat();
        typed.replace("dd", "31").replace("MM", "02").replace("yyyy", "2025");
        const std::string box = "Invalid Date: " + typed.toStdString() + " is not a date. Type a date as " +
                                dialogs::PickerFormText(picker->displayFormat()).toStdString() + ".";
        const auto type = [&] {
            picker->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(picker, typed);
        };
        const std::vector<std::pair<std::string, std::function<void()>>> ways = {
            {"Return", [&] { QTest::keyClick(picker, Qt::Key_Return); }},
            {"Tab", [&] { QTest::keyClick(picker, Qt::Key_Tab); }},
            {"Finish", [&] { userpath::Click(sheet.FinishButton()); }},
            {"Back", [&] { userpath::Click(sheet.BackButton()); }},
            {"a click into the size",
             [&] { QTest::mouseClick(c.sizeEdit, Qt::LeftButton, Qt::NoModifier, c.sizeEdit->rect().center()); }}};
        for (const auto& [name, leave] : ways) {
            SCOPED_TRACE(name);
            const size_t boxes = Dialogs().Boxes().size();
            const QDate value = picker->date();
            type();
            leave();
            Settle();
            ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
            EXPECT_EQ(Dialogs().Boxes().back().title + ": " + Dialogs().Boxes().back().text, box);
            EXPECT_EQ(picker->text(), typed);
            EXPECT_EQ(picker->findChild<QLineEdit*>()->selectedText(), typed);
            EXPECT_TRUE(picker->hasFocus());
            EXPECT_EQ(picker->date(), value);
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(sheet.ActivePage(), &options);
            left.push_back(name);
        }
        const size_t boxes = Dialogs().Boxes().size();
        type();
        QTest::keyClick(picker, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(Dialogs().Boxes().size(), boxes);
        closed = !sheet.isVisible();
    });
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(left, (std::vector<std::string>{"Return", "Tab", "Finish", "Back", "a click into the size"}));
    EXPECT_TRUE(closed) << "Escape ends the wizard";
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
}

INSTANTIATE_TEST_SUITE_P(Locales, CorrelationWizardInLocale, testing::Values("en_GB", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
