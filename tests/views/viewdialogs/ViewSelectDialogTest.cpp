/*
 * Exercises the dialog that chooses which fields a chart or spreadsheet shows, from default views,
 * saved views, single fields and fields made by a wizard. A test opens a document on a series,
 * builds the dialog on it, switches to the new list if it wants to add fields, and then accepts or
 * rejects. Accepting a changed selection copies it into the document; otherwise the document's
 * fields stay as they were. Charts show their list with a separator line closing each sub-chart,
 * so row numbers count the separators too. The document's dialog guard is raised while a dialog is
 * open and must be back at 0 afterwards.
 */
#include "dialogs/ScriptedDialogs.h"
#include "support/RecordingProgress.h"
#include "viewmodel/ViewModelFixture.h"

#include "views/charts/SeriesChartDoc.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/ViewModelTypes.h"

#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/widgets/NumberEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace viewmodel;
using foundation::DbValue;
using viewtest::ViewModelTest;

namespace {

class ViewSelectDialogTest : public ViewModelTest {
protected:
    // Returns the names in list order, which the tests rely on because the order of the fields is
    // part of what a view means.
    std::vector<std::string> Names(const CViewFieldPtrList& list)
    {
        std::vector<std::string> names;
        for (const auto& f : list)
            names.push_back(f->GetDisplayName());
        return names;
    }
    std::vector<std::string> ComboTexts(const CViewSelectDialog& dialog)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog.ViewCombo()->count(); ++i)
            texts.push_back(dialog.ViewCombo()->itemText(i).toStdString());
        return texts;
    }
    // A saved view of AAA with the given fields (each a field id and flags).
    long SaveView(const std::string& name, short kind, const std::vector<std::pair<long, long>>& fields)
    {
        portfoliorows::Insert(*m_db, "Data Views",
                              {{"Data ID", DbValue(m_aaa)}, {"Name", DbValue(name)}, {"Source", DbValue(long{kind})}});
        long id = 0;
        // The insert gives no id back, so the new view is found by sorting on the id in descending
        // order and reading the first row. This needs each new id to be higher than the earlier
        // ones.
        CUDBDataViewsSet views(m_db);
        views.SetSortOrder(CUDBDataViewsSet::kDataViewId, true);
        views.Open(kFirstRowReadOnly);
        id = views.m_dataViewId;
        // Numbers the fields 0, 1, 2 in the order given, which is the order the dialog shows them
        // in.
        short order = 0;
        for (const auto& [field, flags] : fields)
            portfoliorows::Insert(*m_db, "Data View Fields",
                                  {{"Data View ID", DbValue(id)},
                                   {"Order", DbValue(long{order++})},
                                   {"Field ID", DbValue(field)},
                                   {"Flags", DbValue(flags)}});
        return id;
    }
    dialogs::test::ScriptedDialogs m_dialogs;
};

TEST_F(ViewSelectDialogTest, NewSpreadsheetTakesTheDefaultViewOfPriceAndRawFields)
{
    // The fields are created out of order on purpose: the default view has to put them into the
    // order open, high, low, close, volume and place the remaining field last.
    const long ccc = AddPriceSeries("CCC", {"Close", "High", "Extra", "Low", "Open", "Volume"});
    CSeriesGridDoc doc(m_pool.get());
    doc.OpenSeries(ccc, 0);
    CViewSelectDialog dialog(doc, m_dialogs, {.viewId = kDefaultViewId});
    EXPECT_EQ(ComboTexts(dialog), (std::vector<std::string>{"* Default Spreadsheet"}));
    EXPECT_EQ(Names(dialog.PreviousFields()),
              (std::vector<std::string>{"Open", "High", "Low", "Close", "Volume", "Extra"}));
    EXPECT_EQ(dialog.AutomaticAnswer(), 1) << "the default view confirms itself";
    // Run returns without any user input here, because the automatic answer already confirms the
    // view.
    EXPECT_EQ(dialog.Run(), QDialog::Accepted);
    EXPECT_EQ(Names(doc.GetViewFields()), Names(dialog.PreviousFields()));
    // The dialog object still exists at this point, so the guard is released when the dialog
    // finishes and not just when it is destroyed.
    EXPECT_EQ(doc.GetDialogGuard(), 0);
}

TEST_F(ViewSelectDialogTest, DefaultChartFollowsTheMainDisplaySetting)
{
    // The setting decides what stands before the volume: "0" the close alone, "1" candlesticks,
    // "3" price bars followed by the close.
    struct Case {
        const char* main;
        std::vector<std::string> names;
    } cases[] = {{"0", {"Close", "Volume"}},
                 {"1", {"Candlestick Chart", "Volume"}},
                 {"3", {"High/Low/Open/Close", "Close", "Volume"}}};
    for (const auto& c : cases) {
        // Set before the document and the dialog are built, as the default view is already filled
        // in when the constructor returns.
        m_app.settings["Chart Default Main"] = c.main;
        CSeriesChartDoc doc(m_pool.get());
        doc.OpenSeries(m_aaa, 0);
        CViewSelectDialog dialog(doc, m_dialogs, {.viewId = kDefaultViewId});
        EXPECT_EQ(Names(dialog.PreviousFields()), c.names) << c.main;
        EXPECT_EQ(dialog.ListTexts().back(), CViewSelectDialog::kSubchartSeparator);
        EXPECT_EQ(ComboTexts(dialog), (std::vector<std::string>{"* Default Chart"}));
    }
    // A series that has volume but no close gives an empty default view, which must not confirm
    // itself.
    const long empty = AddPriceSeries("NOCLOSE", {"Volume"});
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(empty, 0);
    CViewSelectDialog dialog(doc, m_dialogs, {.viewId = kDefaultViewId});
    EXPECT_TRUE(dialog.PreviousFields().empty()) << "without Close: no signals, no volume";
    EXPECT_EQ(dialog.AutomaticAnswer(), 0) << "an empty default view waits for the user";
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

TEST_F(ViewSelectDialogTest, SavedViewsAreListedAndTheStagedOneIsChosen)
{
    // Two views share the name LastViewName, one for each kind. The chart's dialog lists just its
    // own, shown as "* Most Recent View" at the top, and puts the default view at the end.
    const long last = SaveView(LastViewName, kKindChart, {{FieldId("AAA.Close"), 0}});
    SaveView("Weekly", kKindChart, {{FieldId("AAA.High"), 0}, {FieldId("AAA.Low"), kStartsSubchart}});
    SaveView(LastViewName, kKindSpreadsheet, {{FieldId("AAA.Open"), 0}});
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    CViewSelectDialog dialog(doc, m_dialogs, {.viewId = last});
    EXPECT_EQ(ComboTexts(dialog), (std::vector<std::string>{"* Most Recent View", "Weekly", "* Default Chart"}));
    EXPECT_TRUE(dialog.PreviousRadio()->isChecked());
    EXPECT_EQ(Names(dialog.PreviousFields()), (std::vector<std::string>{"Close"}));
    dialog.ViewCombo()->setCurrentIndex(1);
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the
    // signal is sent by hand to make the dialog load the view.
    emit dialog.ViewCombo()->activated(1);
    // Low carries kStartsSubchart, so High is closed by a separator of its own and Low by a second
    // one.
    EXPECT_EQ(dialog.ListTexts(), (std::vector<std::string>{"High", CViewSelectDialog::kSubchartSeparator, "Low",
                                                            CViewSelectDialog::kSubchartSeparator}));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Names(doc.GetViewFields()), (std::vector<std::string>{"High", "Low"}));
    EXPECT_EQ(doc.GetViewName(), "Weekly");

    // A spreadsheet's view staged for a chart gives its fields as new fields.
    const long sheetView = SaveView("Sheet", kKindSpreadsheet, {{FieldId("AAA.Volume"), 0}});
    CSeriesChartDoc other(m_pool.get());
    other.OpenSeries(m_aaa, 0);
    CViewSelectDialog fromSheet(other, m_dialogs, {.viewId = sheetView});
    EXPECT_EQ(Names(fromSheet.SelectedFields()), (std::vector<std::string>{"Volume"}));
    EXPECT_TRUE(fromSheet.NewRadio()->isChecked());
}

TEST_F(ViewSelectDialogTest, SlidingAndRemovingKeepTheSubchartsRight)
{
    using Lines = std::vector<std::string>;
    const std::string sep = CViewSelectDialog::kSubchartSeparator;
    // The mark is a row of the starting list: 0 Close, 1 High, 2 separator, 3 Low, 4 separator.
    // Moving High down from row 1 swaps it with the separator in row 2, which puts it at the head
    // of Low's sub-chart. Moving that separator down instead leaves nothing between the two
    // groups, so they merge.
    struct Case {
        const char* what;
        int mark;
        char action; // 'u' up, 'd' down, 'r' remove
        Lines after;
    } cases[] = {
        {"down into the next sub-chart", 1, 'd', {"Close", sep, "High", "Low", sep}},
        {"up out of its sub-chart", 3, 'u', {"Close", "High", "Low", sep}},
        {"a separator moved down merges the sub-charts", 2, 'd', {"Close", "High", "Low", sep}},
        {"the last field down becomes a sub-chart", 3, 'd', {"Close", "High", sep, "Low", sep}},
        {"removing the only field removes its sub-chart", 3, 'r', {"Close", "High", sep}},
        {"plain swap", 0, 'd', {"High", "Close", sep, "Low", sep}},
    };
    for (const auto& c : cases) {
        // Document and dialog are built anew for each case, since each move changes the list the
        // marks refer to.
        CSeriesChartDoc doc(m_pool.get());
        doc.OpenSeries(m_aaa, 0);
        CViewSelectDialog dialog(doc, m_dialogs, {});
        // The fields below are added to the new list, not to the previous view that the dialog may
        // offer at first.
        dialog.NewRadio()->setChecked(true);
        dialog.AddValueField(FieldId("AAA.Close"), 0, m_aaa, false);
        dialog.AddValueField(FieldId("AAA.High"), 0, m_aaa, false);
        dialog.AddValueField(FieldId("AAA.Low"), kStartsSubchart, m_aaa, false);
        dialog.RefreshFieldList(false);
        ASSERT_EQ(dialog.ListTexts(), (Lines{"Close", "High", sep, "Low", sep}));
        // This case needs a different starting list and makes its own two moves: Low goes up from
        // row 3 and joins the main chart, then goes down from row 2 and is split off again, which
        // gives back the list from the start.
        if (c.what == std::string("the last field down becomes a sub-chart")) {
            // Low alone at the end cannot go further; take it back into the main chart first.
            dialog.SetListMark(3);
            // True moves the marked row up, false moves it down.
            dialog.MoveSelectedField(true);
            ASSERT_EQ(dialog.ListTexts(), (Lines{"Close", "High", "Low", sep}));
            dialog.SetListMark(2);
            EXPECT_TRUE(dialog.DownButton()->isEnabled()) << c.what;
            dialog.MoveSelectedField(false);
            EXPECT_EQ(dialog.ListTexts(), (Lines{"Close", "High", sep, "Low", sep})) << c.what;
            continue;
        }
        dialog.SetListMark(c.mark);
        if (c.action == 'u')
            dialog.MoveSelectedField(true);
        else if (c.action == 'd')
            dialog.MoveSelectedField(false);
        else
            dialog.RemoveSelectedFields();
        EXPECT_EQ(dialog.ListTexts(), c.after) << c.what;
        EXPECT_TRUE(dialog.IsChanged()) << c.what;
    }
}

TEST_F(ViewSelectDialogTest, OkWithoutAChangeActsAsCancelAndCancelKeepsTheFields)
{
    CSeriesGridDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    doc.AddValueField(doc.GetViewFields(), FieldId("AAA.Close"), 0, m_aaa);
    {
        CViewSelectDialog dialog(doc, m_dialogs, {});
        EXPECT_EQ(doc.GetDialogGuard(), 1) << "the document defers its updates while the dialog runs";
        dialog.accept();
        // Nothing was edited, so accept ends like a cancel and the document is spared a needless
        // update.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        CViewSelectDialog dialog(doc, m_dialogs, {});
        dialog.AddValueField(FieldId("AAA.High"), 0, m_aaa, false);
        // Rejecting also drops the changed state, although a field had been added.
        dialog.reject();
        EXPECT_FALSE(dialog.IsChanged());
    }
    EXPECT_EQ(Names(doc.GetViewFields()), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(doc.GetDialogGuard(), 0);
}

TEST_F(ViewSelectDialogTest, ManyFieldsForASpreadsheetAreConfirmed)
{
    // The question depends on both numbers. With 26 fields selected it is asked when 20 were shown
    // before, but not when 21 were; with 25 selected it is not asked even when none were shown.
    struct Case {
        int shown;
        int selected;
        bool asks;
    } cases[] = {{20, 26, true}, {21, 26, false}, {0, 25, false}};
    for (const auto& c : cases) {
        CSeriesGridDoc doc(m_pool.get());
        doc.OpenSeries(m_aaa, 0);
        // The same field is added repeatedly, because the number of fields matters here and not
        // which ones they are.
        for (int i = 0; i < c.shown; ++i)
            doc.AddValueField(doc.GetViewFields(), FieldId("AAA.Close"), 0, m_aaa);
        CViewSelectDialog dialog(doc, m_dialogs, {});
        dialog.NewRadio()->setChecked(true);
        // Tests the size of the list instead of counting the additions, so fields that are already
        // in it count towards the target.
        while (dialog.SelectedFields().size() < static_cast<std::size_t>(c.selected))
            dialog.AddValueField(FieldId("AAA.High"), 0, m_aaa, false);
        dialog.RefreshFieldList(false);
        const auto boxes = m_dialogs.Boxes().size();
        // Without a change accept would act as a cancel and the question would never come up.
        // ValueOr supplies 1 if the entry holds no number.
        dialog.LoadSize()->SetValue(dialog.LoadSize()->ValueOr(1) + 1); // a change
        dialog.accept();
        EXPECT_EQ(m_dialogs.Boxes().size() > boxes, c.asks) << c.shown << " " << c.selected;
        // Unanswered ("No") keeps the dialog open.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.asks) << c.shown << " " << c.selected;
    }
    EXPECT_EQ(m_dialogs.Titles().front(), "Display Many Fields");
}

TEST_F(ViewSelectDialogTest, SubchartsMixingSeriesMayBeShownAsPercentChange)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    CViewSelectDialog dialog(doc, m_dialogs, {});
    EXPECT_TRUE(dialog.PreviousRadio()->isChecked()) << "a new chart offers its default view first";
    dialog.NewRadio()->setChecked(true);
    // AAA and BBB share the main chart, which is what brings up the question. The volume starts a
    // sub-chart of its own with one series in it, so it has to keep its plain values.
    dialog.AddValueField(FieldId("AAA.Close"), 0, m_aaa, false)->UpdateDisplay();
    dialog.AddValueField(FieldId("BBB.Close"), 0, m_bbb, false)->UpdateDisplay();
    dialog.AddValueField(FieldId("AAA.Volume"), kStartsSubchart, m_aaa, false)->UpdateDisplay();
    dialog.RefreshFieldList(false);
    EXPECT_EQ(dialog.ListTexts()[1], "BBB:Close") << "another series' field carries its name";
    // The answer must be queued before accept, because the question is asked and answered inside
    // that call.
    m_dialogs.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Display as Percent Change?"}));
    ASSERT_EQ(doc.GetViewFields().size(), 3u);
    ASSERT_NE(doc.GetViewFields()[0]->GetDisplay(), nullptr);
    EXPECT_TRUE(doc.GetViewFields()[0]->GetDisplay()->IsPercentChangeMode());
    EXPECT_FALSE(doc.GetViewFields()[2]->GetDisplay()->IsPercentChangeMode()) << "one series only";
    ASSERT_FALSE(doc.GetSubcharts().empty());
    // The choice is stored in the flags of the sub-chart as well as in the displays of its fields.
    EXPECT_TRUE(doc.GetSubcharts()[0].flags & CSubchartState::kPercentChange);
    EXPECT_TRUE(doc.GetViewFields()[0]->OwnsDisplay()) << "the controller's copies own their displays";
}

TEST_F(ViewSelectDialogTest, AFieldMadeByTheWizardJoinsTheListInANewSubchartWhenAsked)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    {
        // Built without a createField callback, so the button for it stays hidden.
        CViewSelectDialog dialog(doc, m_dialogs, {});
        EXPECT_FALSE(dialog.CreateFieldButton()->isVisibleTo(&dialog)) << "no wizard offered";
    }
    std::vector<std::pair<long, long>> asked;
    // The callback captures this by reference, so the test decides what each click returns: 0
    // stands for a cancelled wizard, another value is the id of the new field.
    long made = 0;
    CViewSelectDialog dialog(doc, m_dialogs, {.createField = [&](long dataId, long groupId) {
                                 asked.emplace_back(dataId, groupId);
                                 return made;
                             }});
    ASSERT_TRUE(dialog.CreateFieldButton()->isVisibleTo(&dialog));
    dialog.NewRadio()->setChecked(true);
    dialog.AddValueField(FieldId("AAA.Close"), 0, m_aaa, false);
    dialog.RefreshFieldList(false);
    const auto before = dialog.ListTexts();

    dialog.CreateFieldButton()->click(); // the wizard was cancelled
    EXPECT_EQ(dialog.ListTexts(), before);

    made = FieldId("AAA.High"); // as if the wizard had just made it
    dialog.NewSubchartCheck()->setChecked(true);
    dialog.CreateFieldButton()->click();
    const std::string sep = CViewSelectDialog::kSubchartSeparator;
    EXPECT_EQ(dialog.ListTexts(), (std::vector<std::string>{"Close", sep, "High", sep}));
    // The option applies to one new field and clears itself, so the next one would join the
    // existing sub-chart.
    EXPECT_FALSE(dialog.NewSubchartCheck()->isChecked());
    EXPECT_TRUE(dialog.IsChanged());
    // Both clicks reached the wizard, the cancelled one included, each with the series of the
    // document and a group id of 0.
    EXPECT_EQ(asked, (std::vector<std::pair<long, long>>{{m_aaa, 0}, {m_aaa, 0}}));
}

TEST_F(ViewSelectDialogTest, AChartOfASignalShowsItAfterTheWholeMainDisplay)
{
    const long signal =
        portfoliorows::AddField(*m_db, {.dataId = m_aaa, .name = "Sig", .origin = kOriginFunction, .type = 40});
    // With "3" the main display is made of two fields, the price bars and the close, so the signal
    // has to come third and not straight after the first. Unlike the default view, this list has
    // no volume.
    struct Case {
        const char* main;
        std::vector<std::string> names;
    } cases[] = {{"0", {"Close", "Sig"}}, {"3", {"High/Low/Open/Close", "Close", "Sig"}}};
    for (const auto& c : cases) {
        m_app.settings["Chart Default Main"] = c.main;
        CSeriesChartDoc doc(m_pool.get());
        doc.OpenSeries(m_aaa, 0);
        CViewSelectDialog dialog(doc, m_dialogs, {.fieldId = signal});
        EXPECT_EQ(Names(dialog.SelectedFields()), c.names) << c.main;
    }
}

TEST_F(ViewSelectDialogTest, EveryFieldTheWizardMadeJoinsTheList)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    CViewSelectDialog dialog(doc, m_dialogs, {.createField = [&](long dataId, long) {
                                 // Two outputs of one new definition.
                                 const long first =
                                     portfoliorows::AddField(*m_db, {.dataId = dataId, .name = "Fast", .origin = 2});
                                 portfoliorows::AddField(*m_db, {.dataId = dataId, .name = "Slow", .origin = 2});
                                 // Just the first id is returned, so the dialog has to find the
                                 // second new field by itself.
                                 return first;
                             }});
    dialog.NewRadio()->setChecked(true);
    dialog.AddValueField(FieldId("AAA.Close"), 0, m_aaa, false);
    dialog.NewSubchartCheck()->setChecked(true);
    dialog.CreateFieldButton()->click();
    const std::string sep = CViewSelectDialog::kSubchartSeparator;
    // Both new fields share one new sub-chart: the option opens it for the first of them, and the
    // second follows without another separator.
    EXPECT_EQ(dialog.ListTexts(), (std::vector<std::string>{"Close", sep, "Fast", "Slow", sep}));
}

// The status bar's progress, recorded.
class ProgressServices : public viewtest::GrantingServices, public testsupport::RecordingProgress {
public:
    using RecordingProgress::progress; // the status bar's, not the tasks'
};

TEST_F(ViewSelectDialogTest, AddingTreeFieldsShowsTheirProgress)
{
    ProgressServices progress;
    progress.SetWorkDirectory(m_dir.string() + "/");
    // The services are installed for the whole program, so the earlier ones are kept and put back
    // before progress goes out of scope.
    foundation::AppServices* previous = foundation::InstallAppServices(&progress);
    CSeriesGridDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    {
        CViewSelectDialog dialog(doc, m_dialogs, {});
        dialog.NewRadio()->setChecked(true);
        // The fields sit below other nodes of the tree, so the search has to be recursive.
        const QList<QTreeWidgetItem*> close = dialog.Tree()->findItems("Close", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(close.isEmpty());
        dialog.Tree()->setCurrentItem(close.front());
        dialog.AddSelectedTreeFields();
        EXPECT_EQ(Names(dialog.SelectedFields()), (std::vector<std::string>{"Close"}));
    }
    foundation::InstallAppServices(previous);
    // One selected field gives a total of 1, a single step and the closing call, in that order.
    EXPECT_EQ(progress.progress, (std::vector<std::string>{"Loading: 1", "step", "end"}));
}

} // namespace
