// The signal-analysis parameters page: a signal-analysis field made through the wizard page gets
// its analysis run by the driver; the custom statistic dialog composes its codes; the range list
// offers the presets of the data and names a range of the field's own; the modify sheet asks once
// before renaming outputs.

#include "SignalPageFixture.h"

#include "database/common/MarketType.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/fields/signal/AnalysisRangeDialog.h"
#include "dialogs/fields/signal/CustomAnalysisDialog.h"
#include "dialogs/fields/signal/FieldSigAnalysisParmsPage.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "engine/processing/FieldProcessing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

using dialogs::CAnalysisRangeDialog;
using dialogs::CCustomAnalysisDialog;
using dialogs::CFieldSigAnalysisParmsPage;
using signaltest::Answer;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Checks the signal-analysis parameters page and the dialogs around it, from the choice of a
// signal to values calculated by the engine. StartNew builds a wizard sheet, turns its edit into a
// signal analysis and only then adds the page, which shows the edit as it finds it. Tests set a
// control, call the page's handler themselves and read the result from the edit through New.
// Finishing the sheet only requests the save, so tests that look into the database call Save
// first. Dialogs opened by the page are answered by handlers queued in m_runs.
class SigAnalysisParmsPage : public signaltest::SignalPageTest {
protected:
    void StartNew(long suggested = 0)
    {
        m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
        // The suggestion is set before the conversion, so that the conversion can already see it;
        // 0 suggests no field.
        m_sheet->GetFieldEdit()->m_suggestedFieldID = suggested;
        m_sheet->GetFieldEdit()->ConvertToSignalAnalysis();
        m_page = &m_sheet->Add<CFieldSigAnalysisParmsPage>(FieldPageId::SigAnalysisParms);
    }
    // The sheet keeps its edit after Finish, so this can still be used for Save and for reading
    // the new ids.
    CFieldEdit& New() { return *m_sheet->GetFieldEdit(); }
    void Pick(QListWidget* list, const std::string& text)
    {
        const auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        // Exactly one entry has to match; the assertion also keeps front() from being called on an
        // empty list.
        ASSERT_EQ(items.size(), 1) << text;
        list->setCurrentItem(items.front());
    }
    std::vector<std::string> Texts(QComboBox* combo)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->itemText(i).toStdString());
        return texts;
    }

    std::unique_ptr<HostSheet> m_sheet;
    // Points into m_sheet and has to be set again whenever the sheet is replaced.
    CFieldSigAnalysisParmsPage* m_page = nullptr;
};

TEST_F(SigAnalysisParmsPage, AFieldMadeOnThePageAnalysesItsSignalThroughTheDriver)
{
    StartNew();
    EXPECT_EQ(m_page->Title().toStdString(), "Create Signal Analysis Fields for AAA: Trading Parameters");
    // Without statistics the wizard offers Back only.
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack);
    auto* signal = m_page->SignalCombo();
    // "Sig" is the third entry, which is why index 2 selects the fixture's signal in the other
    // tests too.
    ASSERT_EQ(Texts(signal), (std::vector<std::string>{"Primary Signal", "Secondary Signal", "Sig"}));
    signal->setCurrentIndex(2);
    // The handler is called by the test, so the check does not depend on which combo signal the
    // page is connected to.
    m_page->OnSignalChange();
    EXPECT_EQ(New().GetCurrentOutput()->m_definitionFieldId, m_signal);

    // The custom style of the field: an override of a shared style (the signal's own style, the
    // child entry chosen first, cannot be overridden).
    EXPECT_FALSE(m_page->OverrideBox()->isEnabled());
    const int shared = m_page->StyleCombo()->findText("Default Stock/ETF Trading Style");
    ASSERT_GE(shared, 0);
    m_page->StyleCombo()->setCurrentIndex(shared);
    m_page->OnStyleChange();
    // The click gives the field a style of its own, so the list of shared styles is locked from
    // then on.
    m_page->OverrideBox()->click();
    EXPECT_TRUE(New().HasCustomTradingStyle());
    EXPECT_FALSE(m_page->StyleCombo()->isEnabled());

    // The data are shorter than the default year: the analysis runs over all of them.
    m_page->RangeCombo()->setCurrentIndex(0);
    m_page->OnRangeChange();
    Pick(m_page->StatisticsList(), "Percent Gain");
    m_page->OnAddSelection();
    Pick(m_page->StatisticsList(), "Number of Trades");
    m_page->OnAddSelection();
    ASSERT_EQ(New().GetOutputs().size(), 2u);
    // Outputs keep the order in which the statistics were added: the percent gain first, the
    // number of trades second. Later checks rely on index 1 being the trades.
    EXPECT_EQ(New().GetOutputs()[0]->m_definitionProcessingFlags, 0x111F05u);
    EXPECT_EQ(New().GetOutputs()[1]->m_definitionProcessingFlags, 0x11F02u);
    EXPECT_EQ(m_page->OutputsList()->count(), 2);
    // With at least one statistic the page adds Finish to Back.
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardFinish);

    ASSERT_TRUE(m_sheet->PressFinish());
    EXPECT_TRUE(New().m_saveRequested);
    ASSERT_TRUE(New().Save(0, 3, nullptr)) << New().m_errorText;
    const long field = New().GetPrimaryOutputFieldID(false);
    ASSERT_NE(field, 0);
    // Each output is a field row of its own. The flag is tested as a bit because the row's other
    // origin flags may be set as well.
    for (const auto& output : New().GetOutputs())
        EXPECT_TRUE(std::stol(Value("SELECT [Origin Flags] FROM [Fields] WHERE [Field ID] = " +
                                    std::to_string(output->m_fieldId))) &
                    kOriginSignalAnalysis);
    EXPECT_GE(Count("SELECT COUNT(*) FROM [Trading Styles] WHERE [Parent Field ID] = " + std::to_string(field)), 1)
        << "the override is stored as the field's own style";
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(nullptr, field, 0, 0, 0));
    // Read into a fresh edit, so the following checks see what was stored and not what the wizard
    // still holds.
    ASSERT_EQ(stored.GetOutputs().size(), 2u);
    EXPECT_EQ(stored.GetOutputs()[1]->m_definitionFieldId, m_signal);
    EXPECT_EQ(stored.GetOutputs()[1]->m_definitionProcessingFlags, 0x11F02u);
    EXPECT_TRUE(stored.HasCustomTradingStyle());

    // The results go into columns of the series table that are named after the new fields, so the
    // columns have to exist before the field is processed.
    ApplyNewColumns();
    std::int32_t wait = 0;
    ASSERT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(field), 7, wait), engine::kProcessDone);
    // 0 means that no calculation is pending any more.
    EXPECT_EQ(Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = " + std::to_string(field)), "0");
    // The analysis fills its statistics: the alternating signal trades several times over the data.
    const std::string table = kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0));
    for (const auto& output : stored.GetOutputs()) {
        const std::string column =
            "[" + Value("SELECT [Name] FROM [Fields] WHERE [Field ID] = " + std::to_string(output->m_fieldId)) + "]";
        // COUNT over a column leaves out NULLs, so this is the number of bars that got a value.
        // Half of the bars is the lower limit, since the early ones may stay empty.
        EXPECT_GE(Count("SELECT COUNT(" + column + ") FROM " + table), kBars / 2) << column;
    }
    const std::string trades =
        "[" +
        Value("SELECT [Name] FROM [Fields] WHERE [Field ID] = " + std::to_string(stored.GetOutputs()[1]->m_fieldId)) +
        "]";
    // Uses the second output, the number of trades; its largest value has to reach at least three.
    EXPECT_GE(std::stod(Value("SELECT MAX(" + trades + ") FROM " + table)), 3.0);
}

TEST_F(SigAnalysisParmsPage, ARangeThatBeginsBeforeTheDataSaysWhyNoValuesWillCome)
{
    // The wizard's default, the most recent year, on 300 days of data.
    StartNew();
    ASSERT_EQ(m_page->RangeCombo()->currentText().toStdString(), "Most recent one year (adjusted)");
    ASSERT_TRUE(m_page->RangeNote()->isVisibleTo(m_page));
    // 300 daily bars from 01/04/2010 end on 10/30/2010. One year back from there is 10/30/2009,
    // which lies before the first bar, so the note appears.
    EXPECT_EQ(m_page->RangeNote()->text().toStdString(),
              "The selected range begins on 10/30/2009, before the first bar of the data (01/04/2010): the analysis "
              "will produce no values. Choose a shorter range or \"Since beginning of data\".");
    // Three months back from the last bar still lies within the data, and the other range starts
    // with the data, so the note goes away for both.
    for (const char* range : {"Most recent three months (adjusted)", "Since beginning of data"}) {
        m_page->RangeCombo()->setCurrentIndex(m_page->RangeCombo()->findText(range));
        m_page->OnRangeChange();
        EXPECT_FALSE(m_page->RangeNote()->isVisibleTo(m_page)) << range;
    }
}

TEST_F(SigAnalysisParmsPage, CustomCodesFollowTypeScopeAndValue)
{
    CCustomAnalysisDialog dialog;
    // An argument of -1 leaves that list as the change of type left it. The type goes first
    // because the scopes and values offered depend on it.
    auto choose = [&](int type, int scope = -1, int value = -1) {
        dialog.TypeList()->setCurrentRow(type);
        if (scope >= 0)
            dialog.ScopeCombo()->setCurrentIndex(scope);
        if (value >= 0)
            dialog.ValueCombo()->setCurrentIndex(value);
    };
    // "Current Trading Values", "Trading Value": one scope counted as all trades, box checked.
    choose(3, -1, 6);
    // The value at index 6 contributes 7; together the parts give 0x1F07.
    EXPECT_EQ(dialog.GetAnalysisCode(), 7 | 0xF00 | 0 | 0x1000);
    EXPECT_FALSE(dialog.CurrentBox()->isEnabled());

    // "Entry Signals" with "Current Trade", then "Exit Signals": the scope falls back to all trades
    // and the box is cleared.
    choose(10, 9);
    // The tenth scope, at index 9, gives the code 0x1000, the same bit that the checked box
    // contributes above.
    EXPECT_EQ(dialog.GetScopeCode(), 0x1000);
    EXPECT_FALSE(dialog.CurrentBox()->isEnabled());
    choose(11);
    // Index 9 does not carry over to this type, so the first scope is taken instead of leaving the
    // list without a selection.
    EXPECT_EQ(dialog.ScopeCombo()->currentIndex(), 0);
    EXPECT_FALSE(dialog.CurrentBox()->isChecked());
    // The cleared box adds nothing: 0x20, 0xF00 and 0x30000 give 0x30F20, without 0x1000.
    EXPECT_EQ(dialog.GetAnalysisCode(), 0x20 | 0xF00 | 0x30000);

    // Equity to profit keeps the value position; to the number of trades it starts over.
    choose(0, -1, 4);
    choose(1);
    // Position 4 is kept although the list now holds the values of another type.
    EXPECT_EQ(dialog.ValueCombo()->currentText().toStdString(), "Maximum Profit as Percentage");
    choose(4);
    EXPECT_EQ(dialog.ValueCombo()->currentIndex(), 0);

    dialog.accept();
    // The first value of this type gives 2, so the code is 0x10F02; it can still be read after the
    // dialog has closed.
    EXPECT_EQ(dialog.GetAnalysisCode(), 2 | 0xF00 | 0x10000) << "the code stored at OK stays";
}

TEST_F(SigAnalysisParmsPage, RangesOfferPresetsTestingSetsAndTheFieldsOwn)
{
    // The signal's stored testing range gives two entries.
    m_db.Execute(
        "INSERT INTO [Field OptimizationRange] ([Field ID], [Subset], [Start Date], [End Date]) VALUES (?, 2, ?, ?)",
        {foundation::DbValue(static_cast<std::int32_t>(m_signal)),
         foundation::DbValue(foundation::DateTime(2010, 6, 1)),
         foundation::DbValue(foundation::DateTime(2010, 8, 31))});
    // StartNew is not used here, because the range has to be set between the conversion and the
    // adding of the page.
    m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
    New().m_suggestedFieldID = m_signal;
    New().ConvertToSignalAnalysis();
    // Unit 6 stands for quarters. An offset of -1 means from the start of the current period,
    // while a positive offset counts whole periods back, so this pair reads "Since beginning of
    // most recent quarter".
    New().m_tradingUsageDates.m_startOffsetUnits = 6;
    New().m_tradingUsageDates.m_startOffset = -1;
    m_page = &m_sheet->Add<CFieldSigAnalysisParmsPage>(FieldPageId::SigAnalysisParms);

    const auto texts = Texts(m_page->RangeCombo());
    // Seven presets, two entries from the testing set, the field's own range and the custom entry
    // make eleven. The custom entry comes last.
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[0], "Since beginning of data");
    EXPECT_EQ(texts[1], "Since beginning of most recent year (year-to-date)");
    EXPECT_EQ(texts[7], "Since beginning of testing set");
    EXPECT_EQ(texts[8], "Since end of testing set");
    EXPECT_EQ(texts[9], "Since beginning of most recent quarter");
    EXPECT_EQ(texts[10], "Create custom range...");
    EXPECT_EQ(m_page->RangeCombo()->currentIndex(), 9) << "the field's own range is selected";

    m_page->RangeCombo()->setCurrentIndex(8);
    m_page->ApplyRangeSelection();
    // The testing set ends on 08/31/2010, so the range after it starts on the following day.
    EXPECT_EQ(New().m_tradingUsageDates.m_startDate, foundation::DateTime(2010, 9, 1));
    // A fixed start date replaces the relative range, so the unit set above has to be cleared.
    EXPECT_EQ(New().m_tradingUsageDates.m_startOffsetUnits, 0);
    EXPECT_EQ(New().m_changeLevel, kChangeReprocess);
}

TEST_F(SigAnalysisParmsPage, TheCustomRangeDialogSetsTheAnalysedPeriodThatTheFieldStores)
{
    StartNew();
    m_page->SignalCombo()->setCurrentIndex(2);
    m_page->OnSignalChange();
    // One statistic is added because the wizard could not be finished without an output.
    Pick(m_page->StatisticsList(), "Number of Trades");
    m_page->OnAddSelection();

    // "Custom Range...": the wizard's one-year default opens in the fixed-length mode; daily data
    // offer neither hours nor minutes, and no day among the period starts.
    std::vector<std::string> units, periods;
    // The handler runs inside the click below. It copies the lists out because the dialog is gone
    // when they are compared.
    m_runs.push_back([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CAnalysisRangeDialog&>(shown);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Custom Analysis Range");
        EXPECT_TRUE(dialog.FixedLengthRadio()->isChecked());
        EXPECT_FALSE(dialog.PeriodCombo()->isEnabled());
        units = Texts(dialog.UnitCombo());
        periods = Texts(dialog.PeriodCombo());
        EXPECT_EQ(dialog.UnitCombo()->currentText().toStdString(), "Years");
        QSpinBox* number = dialog.NumberEdit();
        EXPECT_EQ(number->value(), 1);
        QTest::keyClick(number, Qt::Key_Down);
        EXPECT_EQ(number->value(), 1) << "never below one";
        // Everything is selected first, so the typed 2 replaces the 1 and is not added to it.
        number->selectAll();
        QTest::keyClicks(number, "2");
        dialog.UnitCombo()->setCurrentIndex(dialog.UnitCombo()->findText("Quarters"));
        dialog.accept();
        return dialog.result();
    });
    m_page->CustomRangeButton()->click();
    EXPECT_EQ(units, (std::vector<std::string>{"Years", "Quarters", "Months", "Weeks", "Days*", "Bars"}));
    EXPECT_EQ(periods, (std::vector<std::string>{"Beginning of Year", "Beginning of Quarter", "Beginning of Month",
                                                 "Beginning of Week"}));
    EXPECT_EQ(New().m_tradingUsageDates.m_startOffsetUnits, 6);
    // Two quarters are stored as unit 6 with offset 2; the positive number is the count of
    // periods.
    EXPECT_EQ(New().m_tradingUsageDates.m_startOffset, 2);
    EXPECT_EQ(m_page->RangeCombo()->currentText().toStdString(), "Most recent 2 quarters (adjusted)");

    // Cancel changes nothing and leaves the field's range chosen, not the entry that opened it.
    const int create = m_page->RangeCombo()->findText("Create custom range...");
    // The custom entry is still last after the field's own range has joined the list, so it can
    // also be reached by count() - 1.
    ASSERT_EQ(create, m_page->RangeCombo()->count() - 1);
    m_page->RangeCombo()->setCurrentIndex(create);
    m_page->OnRangeChange(); // no answer queued: the dialog is cancelled
    EXPECT_EQ(New().m_tradingUsageDates.m_startOffset, 2);
    EXPECT_EQ(m_page->RangeCombo()->currentText().toStdString(), "Most recent 2 quarters (adjusted)");

    // "Create custom range..." in the list: the stored range reopens as it was; the period start
    // of the most recent month is chosen.
    m_runs.push_back([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CAnalysisRangeDialog&>(shown);
        // The reopened dialog takes its controls from the stored unit and offset, not from its
        // defaults.
        EXPECT_EQ(dialog.NumberEdit()->value(), 2);
        EXPECT_EQ(dialog.UnitCombo()->currentText().toStdString(), "Quarters");
        dialog.PeriodStartRadio()->click();
        // The number belongs to the fixed-length mode and is locked while a period start is
        // chosen.
        EXPECT_FALSE(dialog.NumberEdit()->isEnabled());
        dialog.PeriodCombo()->setCurrentIndex(dialog.PeriodCombo()->findText("Beginning of Month"));
        dialog.accept();
        return dialog.result();
    });
    m_page->RangeCombo()->setCurrentIndex(m_page->RangeCombo()->count() - 1);
    m_page->OnRangeChange();
    EXPECT_EQ(m_page->RangeCombo()->currentText().toStdString(), "Since beginning of most recent month");
    EXPECT_EQ(New().m_changeLevel, kChangeReprocess);

    ASSERT_TRUE(m_sheet->PressFinish());
    ASSERT_TRUE(New().Save(0, 3, nullptr)) << New().m_errorText;
    const std::string field = std::to_string(New().GetPrimaryOutputFieldID(false));
    // The range "Since beginning of most recent month" is stored as offset -1 with unit 5, the
    // month.
    EXPECT_EQ(Value("SELECT [Start Offset] FROM [Trading Usage] WHERE [Field ID] = " + field), "-1");
    EXPECT_EQ(Value("SELECT [Start Offset Units] FROM [Trading Usage] WHERE [Field ID] = " + field), "5");

    // Reopened, the stored range is in the period-start mode; fixed dates from the start of the
    // data to its end store both dates empty.
    HostSheet sheet(false, Fields(), New().GetPrimaryOutputFieldID(false), 0, 0);
    auto& page = sheet.Add<CFieldSigAnalysisParmsPage>(FieldPageId::SigAnalysisParms);
    m_runs.push_back([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CAnalysisRangeDialog&>(shown);
        EXPECT_TRUE(dialog.PeriodStartRadio()->isChecked());
        EXPECT_EQ(dialog.PeriodCombo()->currentText().toStdString(), "Beginning of Month");
        dialog.FixedDatesRadio()->click();
        dialog.GetControls().startBeginningRadio->click();
        dialog.GetControls().endLastRadio->click();
        dialog.accept();
        return dialog.result();
    });
    // On a field that already exists, a changed range leads to the question about new names, so
    // the answer is queued before the click.
    m_boxes.QueueAnswer(Answer::No); // keep the names
    page.CustomRangeButton()->click();
    const CUDBTradingUsageDateInfo& range = sheet.GetFieldEdit()->m_tradingUsageDates;
    EXPECT_EQ(range.m_startOffsetUnits, 0);
    EXPECT_EQ(range.m_startOffset, 0);
    // Empty dates together with a zero offset stand for the whole data, which the list shows as
    // its first preset.
    EXPECT_EQ(range.m_startDate.Value(), 0.0);
    EXPECT_EQ(range.m_endDate.Value(), 0.0);
    EXPECT_EQ(page.RangeCombo()->currentText().toStdString(), "Since beginning of data");
}

TEST_F(SigAnalysisParmsPage, MakingAnotherStyleTheMarketDefaultMarksTheAnalysesThatFollowIt)
{
    // An analysis of the signal with the style the signal was made with: the series' default.
    StartNew();
    m_page->SignalCombo()->setCurrentIndex(2);
    m_page->OnSignalChange();
    Pick(m_page->StatisticsList(), "Number of Trades");
    m_page->OnAddSelection();
    ASSERT_TRUE(m_sheet->PressFinish());
    ASSERT_TRUE(New().Save(0, 3, nullptr)) << New().m_errorText;
    const std::string analysis = std::to_string(New().GetPrimaryOutputFieldID(false));
    const std::string signal = std::to_string(m_signal);
    // Clears every pending calculation, so a value other than 0 further down can only come from
    // the change of the default style.
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0");
    auto processing = [&](const std::string& field) {
        return Value("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = " + field);
    };

    // "Define Trading Styles": a copy of the built-in default becomes the market's default.
    dialogs::CTradeSelectionDialog styles(dialogs::TradingOf(Fields()), nullptr, kMarketStockEtf, 0);
    auto select = [&](const std::string& prefix) {
        styles.List()->clearSelection();
        // rfind with position 0 matches only at the start of the text, and the first matching row
        // is taken.
        for (int row = 0; row < styles.List()->count(); ++row)
            if (styles.List()->item(row)->text().toStdString().rfind(prefix, 0) == 0) {
                styles.List()->item(row)->setSelected(true);
                // The Select flag makes the row current without dropping the selection just made.
                styles.List()->setCurrentItem(styles.List()->item(row), QItemSelectionModel::Select);
                return true;
            }
        return false;
    };
    // The prefix includes the default mark, so it matches this style only while it is the market's
    // default.
    ASSERT_TRUE(select("Default Stock/ETF Trading Style   <Default>"));
    styles.CopyButton()->click();
    EXPECT_EQ(processing(analysis), "0") << "a new style changes nothing that is stored";
    // The copy gets a numbered name, which tells it apart from the style it was made from.
    ASSERT_TRUE(select("Default Stock/ETF Trading Style #2"));
    styles.DefaultButton()->click();
    // The mark has moved to the copy, which is still the current row.
    EXPECT_NE(styles.List()->currentItem()->text().toStdString().find("<Default>"), std::string::npos);
    EXPECT_NE(processing(analysis), "0") << "the analysis follows the default and is calculated again";
    EXPECT_NE(processing(signal), "0") << "so is the signal's own analysis";
}

TEST_F(SigAnalysisParmsPage, TheModifySheetAsksOnceBeforeRenamingAndKeepsTheLastOutput)
{
    StartNew();
    m_page->SignalCombo()->setCurrentIndex(2);
    m_page->OnSignalChange();
    m_page->OnAddSelection(); // "Account Equity"
    ASSERT_TRUE(m_sheet->PressFinish());
    ASSERT_TRUE(New().Save(0, 3, nullptr));
    const long field = New().GetPrimaryOutputFieldID(false);
    // Taken before the field is reopened, to show later that answering No leaves the output's name
    // alone.
    const std::string name = New().GetOutputs()[0]->m_name;

    HostSheet sheet(false, Fields(), field, 0, 0);
    CFieldEdit& edit = *sheet.GetFieldEdit();
    auto& page = sheet.Add<CFieldSigAnalysisParmsPage>(FieldPageId::SigAnalysisParms);
    EXPECT_FALSE(page.CopyButton()->isVisibleTo(&page));

    // One answer is queued for two changes: the first asks, and the second has to follow the same
    // answer without a box.
    m_boxes.QueueAnswer(Answer::No);
    page.SignalCombo()->setCurrentIndex(0);
    page.OnSignalChange();
    page.RangeCombo()->setCurrentIndex(2);
    page.OnRangeChange();
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Update Field Names?"}) << "asked once per activation";
    EXPECT_EQ(edit.GetOutputs()[0]->m_name, name);

    page.OutputsList()->setCurrentRow(0);
    page.OnRemoveSelection();
    // Removing the last statistic leaves one output with its code set to 0, so the edit is never
    // without an output.
    ASSERT_EQ(edit.GetOutputs().size(), 1u);
    EXPECT_EQ(edit.GetOutputs()[0]->m_definitionProcessingFlags, 0u);
    // The emptied output is shown as this text, and Remove is locked because there is no statistic
    // left to take away.
    EXPECT_EQ(page.OutputsList()->item(0)->text().toStdString(), "No analysis fields selected.");
    EXPECT_FALSE(page.RemoveButton()->isEnabled());
}

} // namespace
