// The options sheet on a fixture portfolio with recording settings: the page sets, what each page
// stores on OK (and not on Cancel), the analysis range and the trading-style overrides.

#include "dialogs/common/options/OptionsSheet.h"
#include "EntryWalk.h"
#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/options/OptionsDataSourcesPage.h"
#include "dialogs/common/options/OptionsPages.h"
#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/common/options/OptionsSignalPage.h"
#include "dialogs/common/options/OptionsStylePage.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "support/LocaleText.h"
#include "support/RecordingSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using dialogs::COptionsSheet;
using dialogs::test::ScriptedDialogs;
using Answer = dialogs::DialogServices::Answer;

// Serves the options sheet from memory and records what it asks for. Tests fill settings, views
// and current before they open a sheet, then read the same members and the logs afterwards. No
// dialog is opened and no sound is played.
class RecordingOptions : public dialogs::OptionsServices, public testsupport::RecordingSettings {
public:
    void AnnounceDisplayChange() override { ++announced; }
    // A view size that was not stored reads as length 100 with unit 0. The chart test relies on
    // this when it expects "100" for Monthly.
    void GetViewSize(foundation::PeriodicityCode code, int kind, long& length, int& unit) override
    {
        const auto found = views.find({code, kind});
        length = found == views.end() ? 100 : found->second.first;
        unit = found == views.end() ? 0 : found->second.second;
    }
    // views keeps the latest size for each periodicity and kind, while viewWrites grows with each
    // call. A write that repeats the stored size therefore still shows up as a write.
    void SetViewSize(foundation::PeriodicityCode code, int kind, long length, int unit) override
    {
        views[{code, kind}] = {length, unit};
        viewWrites.push_back(code);
    }
    // The event is used directly as an index and must be 0 to 4. A default is a bare name that
    // gets the sound folder in front: event 2 gives the folder followed by "Error.wav". A current
    // file is returned as it stands, and empty means no sound.
    std::string GetEventSoundFile(int event, bool defaultFile) override
    {
        return defaultFile ? SoundFolder() + defaults[static_cast<size_t>(event)] : current[static_cast<size_t>(event)];
    }
    // Written to stored and not to current, so a test can tell what OK saved from what the sheet
    // started with.
    void SetEventSoundFile(int event, const std::string& file) override { stored[event] = file; }
    std::string SoundFolder() override { return "/opt/orvanta/share/orvanta/Sound/"; }
    void PlaySoundFile(const std::string& path) override { played.push_back(path); }
    void OpenDefaultsDialog(dialogs::DefaultsDialog which, QWidget*) override { opened.push_back(which); }
    void OpenVendorSettings(dialogs::VendorSettings which, QWidget*) override { vendors.push_back(which); }
    long ChooseTradingStyle(short, long, QWidget*) override { return 0; }
    // Returning false reports that the edit was not accepted. The style is left untouched and only
    // the mode is kept for the test.
    bool EditTradingStyle(CUDBTradingStyleData&, int mode, QWidget*) override
    {
        editModes.push_back(mode);
        return false;
    }

    std::vector<dialogs::VendorSettings> vendors;
    int announced = 0;
    std::map<std::pair<foundation::PeriodicityCode, int>, std::pair<long, int>> views;
    std::vector<foundation::PeriodicityCode> viewWrites;
    std::array<std::string, 5> defaults = {"Message.wav", "Message.wav", "Error.wav", "Closing Bell.wav", "Alert.wav"};
    // One case for each event: the default file with its folder, no sound, a file from elsewhere,
    // a default with a space in its name, and a path whose folder differs from the sound folder
    // only in letter case.
    std::array<std::string, 5> current = {"/opt/orvanta/share/orvanta/Sound/Message.wav", "", "/home/u/beep.wav",
                                          "/opt/orvanta/share/orvanta/Sound/Closing Bell.wav",
                                          "/OPT/orvanta/share/orvanta/Sound/Alert.wav"};
    std::map<int, std::string> stored;
    std::vector<std::string> played;
    std::vector<dialogs::DefaultsDialog> opened;
    std::vector<int> editModes;
};

class OptionsSheet : public groupstest::PortfolioFixture {
protected:
    // The context holds the addresses of fixture members, so a sheet built from it must not
    // outlive the test.
    COptionsSheet::Context Context() { return {nullptr, &m_db, &m_options, &m_boxes}; }
    static std::vector<std::string> Titles(const COptionsSheet& sheet)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.PageCount(); ++i)
            titles.push_back(sheet.Page(i)->Title().toStdString());
        return titles;
    }

    RecordingOptions m_options;
    ScriptedDialogs m_boxes;
};

TEST_F(OptionsSheet, TheThreeUsesGiveTheirPageSets)
{
    COptionsSheet program(Context());
    EXPECT_EQ(Titles(program), (std::vector<std::string>{"General", "Charting", "Sounds", "Field Creation",
                                                         "Data Sources", "Analysis Range"}));
    EXPECT_EQ(program.windowTitle(), "Modify Options");
    EXPECT_TRUE(program.IsProgramDefault());
    EXPECT_FALSE(program.ApplyButton()->isVisible());

    const long series = AddSeries("AAA");
    // Without a field the sheet is given a series and the field id 0. kAnalysisPages cuts the
    // pages down to the two that concern an analysis.
    COptionsSheet forSeries(Context(), series, 0, COptionsSheet::kAnalysisPages);
    EXPECT_EQ(Titles(forSeries), (std::vector<std::string>{"Analysis Range", "Trading Style"}));
    EXPECT_TRUE(forSeries.windowTitle().startsWith("Signal Analysis Options: AAA"))
        << forSeries.windowTitle().toStdString();
    EXPECT_TRUE(forSeries.IsSeriesWithoutField());

    CUDBTradingStyleData external;
    // The field carries its own id, 77, and the series it belongs to. The style is passed by
    // address because the sheet hands its changes back to the caller through it.
    COptionsSheet::AnalysisField field{77, "Sig", series, 0, kFieldTypeSignal, kOriginEntryExit};
    COptionsSheet forField(Context(), field, &external, COptionsSheet::kAnalysisPages);
    EXPECT_EQ(Titles(forField), (std::vector<std::string>{"Analysis Range", "Trading Style"}));
    EXPECT_EQ(forField.FieldId(), 77);
}

// The page works in two ways: its radios and lists wait for OK, while the two panel buttons write
// their settings on the click.
TEST_F(OptionsSheet, GeneralPageStoresOnOkAndPanelsActAtOnce)
{
    // Set before the sheet exists, so that its controls start from these values. "Often" is
    // deliberately not one of the restore options, and format 2 is the index expected in the list.
    m_options.settings = {{"Restore Option", "Often"}, {"Portfolio Format", "2"}};
    m_db.SetSetting("Remind Service Signup", "False");
    COptionsSheet sheet(Context());
    sheet.show();
    const auto& c = sheet.GeneralPage()->GetControls();
    EXPECT_TRUE(c.welcome->isChecked());
    EXPECT_TRUE(c.restoreNever->isChecked()) << "an unknown value reads as Never";
    EXPECT_EQ(c.portfolioFormat->currentIndex(), 2);

    c.hidePanels->click();
    EXPECT_EQ(m_options.settings["Hide Intro Solution"], "True");
    EXPECT_EQ(m_boxes.Titles().back(), "Information Panels Hidden");
    c.restorePanels->click();
    EXPECT_EQ(m_options.settings["Hide Intro Solution"], "False");
    // Restoring turns a stored "False" into "True" in the portfolio's settings. A reminder that
    // has no stored value does not get one.
    EXPECT_EQ(m_db.GetSetting("Remind Service Signup", ""), "True");
    EXPECT_EQ(m_db.GetSetting("Remind Service Update", ""), "") << "only a stored False turns";
    EXPECT_EQ(m_boxes.Titles().back(), "Hidden Panels Restored");

    c.splashOnly->setChecked(true);
    // The panel buttons have already written settings. Emptying the log leaves the writes of OK
    // alone to be counted below.
    m_options.written.clear();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(m_options.settings["Startup Option"], "None");
    // The unknown "Often" is replaced on OK by "Never", the choice the radios showed for it.
    EXPECT_EQ(m_options.settings["Restore Option"], "Never");
    EXPECT_EQ(std::count(m_options.written.begin(), m_options.written.end(), "Portfolio Format"), 0)
        << "an unchanged format is not written";
    // The chart page was not opened in this test and no display change is announced. The chart
    // test below, which does change view sizes, expects one announcement.
    EXPECT_EQ(m_options.announced, 0);
}

// The same kind of edit is made twice, first ended with Cancel and then with OK. The first sheet
// lives in its own block, so it is gone before the second one reads the settings.
TEST_F(OptionsSheet, ChartPageKeepsViewSizesPerPeriodicityUntilOk)
{
    m_options.settings = {{"Chart Default Main", "7"}};
    {
        COptionsSheet sheet(Context());
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(sheet.ChartPage()));
        const auto& c = sheet.ChartPage()->GetControls();
        EXPECT_TRUE(c.volume->isChecked());
        EXPECT_FALSE(c.secondary->isChecked());
        for (QRadioButton* radio : c.mainChart)
            EXPECT_FALSE(radio->isChecked()) << "an unknown main chart selects none";
        EXPECT_EQ(c.periodicity->currentText(), "End-of-day");
        // isVisibleTo() asks whether the control would show if its page did, so it reports what
        // the page itself decided to hide. The bar size is hidden for End-of-day.
        EXPECT_FALSE(c.barSize->isVisibleTo(sheet.ChartPage()));

        c.periodicity->setCurrentIndex(2); // Weekly
        c.dataLength->Edit()->setText("52");
        // setText() does not emit editingFinished, which a user causes with Return or by leaving
        // the field. The test emits it so that the page takes over the 52 before the periodicity
        // changes.
        emit c.dataLength->Edit()->editingFinished();
        c.periodicity->setCurrentIndex(3); // Monthly
        // Nothing is stored for Monthly, so the fallback of GetViewSize appears and not the 52
        // just typed for Weekly.
        EXPECT_EQ(c.dataLength->Edit()->text(), "100");
        c.useAll->click();
        // Back to Weekly within the same sheet. Its 52 can only come from the page's pending
        // sizes, because nothing has been passed to SetViewSize yet.
        c.periodicity->setCurrentIndex(2);
        EXPECT_EQ(c.dataLength->Edit()->text(), "52") << "the pending edit comes back";
        c.displayDown->click();
        c.displayLength->Edit()->setText("1");
        c.displayDown->click();
        EXPECT_EQ(c.displayLength->Edit()->text(), "1") << "never below 1";
        sheet.PressCancel();
    }
    EXPECT_TRUE(m_options.views.empty()) << "Cancel stores nothing";

    COptionsSheet sheet(Context());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.ChartPage()));
    const auto& c = sheet.ChartPage()->GetControls();
    // Weekly gets a typed length of 52 and Monthly gets "use all", so that both forms of a data
    // length pass through OK.
    c.periodicity->setCurrentIndex(2);
    c.dataLength->Edit()->setText("52");
    emit c.dataLength->Edit()->editingFinished();
    c.periodicity->setCurrentIndex(3);
    c.useAll->click();
    ASSERT_TRUE(sheet.PressOk());
    // View sizes are keyed by periodicity and kind, and the data length is found under kind 1.
    // "Use all" is stored there as a length of -1.
    const std::pair<foundation::PeriodicityCode, int> weekly{foundation::kPeriodWeekly, 1};
    const std::pair<foundation::PeriodicityCode, int> monthly{foundation::kPeriodMonthly, 1};
    EXPECT_EQ(m_options.views[weekly].first, 52);
    EXPECT_EQ(m_options.views[monthly].first, -1);
    // The unknown "7" left no main chart selected, and OK stores "0" in its place.
    EXPECT_EQ(m_options.settings["Chart Default Main"], "0");
    EXPECT_EQ(m_options.settings["Chart Default Volume"], "True");
    EXPECT_EQ(m_options.announced, 1);
}

TEST_F(OptionsSheet, SoundsPageShowsChoosesAndStoresOnOk)
{
    COptionsSheet sheet(Context());
    sheet.show();
    auto* page = sheet.SoundsPage();
    ASSERT_TRUE(sheet.SetActivePage(page));
    // A file from outside the sound folder keeps its full path, and an empty one is shown as
    // "(None)".
    EXPECT_EQ(page->DisplayForm(""), "(None)");
    EXPECT_EQ(page->DisplayForm("/home/u/beep.wav"), "/home/u/beep.wav");
    EXPECT_EQ(page->DisplayForm("/OPT/orvanta/share/orvanta/Sound/Alert.wav"),
              "/OPT/orvanta/share/orvanta/Sound/Alert.wav")
        << "the folder is compared exactly";
    // Reads a row's list in display order, since the position of the entries matters below.
    auto entries = [page](int row) {
        std::vector<std::string> list;
        for (int i = 0; i < page->Choices(row)->count(); ++i)
            list.push_back(page->Choices(row)->itemText(i).toStdString());
        return list;
    };
    // The row's current file comes first, followed by those of the default and "(None)" that are
    // not already listed. Row 0 is on its default and row 1 has no sound, so each has two entries.
    // Row 2 has a file of its own and needs three.
    EXPECT_EQ(entries(0), (std::vector<std::string>{"(Default) Message.wav", "(None)"}));
    EXPECT_EQ(entries(1), (std::vector<std::string>{"(None)", "(Default) Message.wav"}));
    EXPECT_EQ(entries(2), (std::vector<std::string>{"/home/u/beep.wav", "(Default) Error.wav", "(None)"}));

    // No row is selected yet, so Play asks for one and plays nothing.
    page->OnPlay();
    EXPECT_EQ(m_boxes.Titles().back(), "Select Sound");
    EXPECT_TRUE(m_options.played.empty());
    page->Grid()->selectRow(2);
    page->OnPlay();
    EXPECT_EQ(m_options.played, std::vector<std::string>{"/home/u/beep.wav"});

    // The shown text is turned back into a file: "(None)" becomes an empty path, and "(Default)
    // Error.wav" becomes the sound folder plus the name, as the pending file of row 2 shows below.
    page->OnChoice(0, "(None)");
    // Queued before OnBrowse(), because the scripted file dialog answers at once with what is
    // waiting.
    m_boxes.QueueChoice("/home/u/new.wav");
    page->Grid()->selectRow(3);
    page->OnBrowse();
    EXPECT_EQ(page->PendingFile(3), "/home/u/new.wav");
    page->OnChoice(2, "(Default) Error.wav");
    EXPECT_EQ(page->PendingFile(2), "/opt/orvanta/share/orvanta/Sound/Error.wav");
    // Up to here the choices are pending in the page; OK is what passes them to SetEventSoundFile.
    EXPECT_TRUE(m_options.stored.empty());
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(m_options.stored[0], "");
    EXPECT_EQ(m_options.stored[3], "/home/u/new.wav");
    EXPECT_EQ(m_options.stored[2], "/opt/orvanta/share/orvanta/Sound/Error.wav");
}

// RangeChanged() compares the record with what the page reads back on OK, so it can be true
// without any edit by the user.
TEST_F(OptionsSheet, AnalysisRangeChangesOnlyWhenTheRangeDoes)
{
    const long series = AddSeries("AAA");
    CUDBTradingStyleData external;
    // A valid date of 0.0 at both ends is an open range, and the page shows its start as the
    // beginning of the data.
    external.m_usageDates.m_startDate = foundation::DateTime(0.0);
    external.m_usageDates.m_endDate = foundation::DateTime(0.0);
    COptionsSheet::AnalysisField field{77, "Sig", series, 0, kFieldTypeSignal, kOriginEntryExit};
    {
        COptionsSheet sheet(Context(), field, &external, COptionsSheet::kAnalysisPages);
        sheet.show();
        EXPECT_TRUE(sheet.SignalPage()->GetControls().startBeginningRadio->isChecked());
        ASSERT_TRUE(sheet.PressOk());
        EXPECT_FALSE(sheet.RangeChanged()) << "the controls show what the record holds";
    }

    // A null end is not the same as the valid 0.0 that the page reads back for an open end. OK
    // therefore reports a change although no control was touched.
    external.m_usageDates.m_endDate = foundation::DateTime::Null();
    COptionsSheet sheet(Context(), field, &external, COptionsSheet::kAnalysisPages);
    sheet.show();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_TRUE(sheet.RangeChanged());
    // The status is checked along with the value because the record went in as null and must come
    // back valid.
    EXPECT_EQ(external.m_usageDates.m_endDate.GetStatus(), foundation::DateTime::Status::Valid);
    EXPECT_EQ(external.m_usageDates.m_endDate.Value(), 0.0) << "the empty end goes back to the caller";
}

// The question has three ways out. Cancel keeps the sheet open, while No closes it and still
// stores the new default.
TEST_F(OptionsSheet, TheProgramWideRangeAsksBeforeResettingEverySeries)
{
    COptionsSheet sheet(Context());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.SignalPage()));
    EXPECT_EQ(sheet.SignalPage()->PromptBox()->title(), "Indicate the default range to analyze.");
    sheet.SignalPage()->GetControls().startDateRadio->setChecked(true);
    sheet.SignalPage()->GetControls().startDate->setDate(QDate(2004, 1, 5));

    // Each press of OK asks once and uses up one queued answer, so an answer is queued before each
    // press.
    m_boxes.QueueAnswer(Answer::Cancel);
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(m_boxes.Titles().back(), "Reset All Data Series To Default?");
    m_boxes.QueueAnswer(Answer::No);
    EXPECT_TRUE(sheet.PressOk());
    // Read from the portfolio and not from the sheet, to show that the start date was really
    // stored.
    CUDBTradingStyleData stored;
    m_db.GetDefaultTradingStyle(0, 1, stored);
    EXPECT_EQ(stored.m_usageDates.m_startDate, foundation::DateTime(2004, 1, 5));

    // Unchanged, nothing is asked.
    const size_t asked = m_boxes.Boxes().size();
    // A new sheet starts from the stored 5 January 2004. Its range equals the default, so the
    // number of boxes must not grow.
    COptionsSheet again(Context());
    again.show();
    ASSERT_TRUE(again.SetActivePage(again.SignalPage()));
    EXPECT_TRUE(again.PressOk());
    EXPECT_EQ(m_boxes.Boxes().size(), asked);
}

TEST_F(OptionsSheet, TradingStyleOverridesAreReadBackIntoTheRecord)
{
    const long series = AddSeries("AAA");
    CUDBTradingStyleData external;
    // The style's parent is the field itself, 77, and the page opens with the override box
    // checked.
    external.m_parentFieldId = 77;
    external.m_flags = kTradeLong | kTradeShort | kLimitOrders | kAnalysisStyle;
    // A negative limit is shown as "Limit Slippage" without its sign: -0.2 appears as 0.2. The
    // sign has to be put back when the page is read, or an untouched limit would change its
    // meaning.
    external.m_limit = -0.2;
    COptionsSheet::AnalysisField field{77, "Sig", series, 0, kFieldTypeSignal, kOriginEntryExit};
    COptionsSheet sheet(Context(), field, &external, COptionsSheet::kAnalysisPages);
    sheet.show();
    auto* page = sheet.StylePage();
    ASSERT_TRUE(sheet.SetActivePage(page));
    const auto& c = page->GetControls();
    EXPECT_TRUE(c.override->isChecked());
    EXPECT_EQ(c.limit.check->text(), "Limit Slippage:");
    // The entry writes decimals in the user's locale, so the expected text is converted too and
    // the test also holds under a decimal comma.
    EXPECT_EQ(c.limit.edit->text(), InLocale("0.2"));
    EXPECT_FALSE(c.reenter->isEnabled()) << "no stop is on";

    // Re-entry becomes available as soon as a stop is on.
    c.stopLoss.check->click();
    EXPECT_TRUE(c.reenter->isEnabled());
    c.slippage.edit->setText("0");
    // One step down from 0 gives -1 for the slippage. Take profit, in contrast, stays at 1 when
    // stepped down from there.
    c.slippage.down->click();
    EXPECT_EQ(c.slippage.edit->text(), "-1") << "slippage has no lower bound";
    c.takeProfit.edit->setText("1");
    c.takeProfit.down->click();
    EXPECT_EQ(c.takeProfit.edit->text(), "1");

    // The recording service answers this dialog with false, so it changes nothing and the values
    // checked below come from the page's own controls.
    c.allOverrides->click();
    EXPECT_EQ(m_options.editModes, std::vector<int>{0x201}) << "an entry/exit signal";
    // Copies the controls into the sheet's style. It is called directly because OK is not pressed
    // in this test.
    page->ReadOverrides();
    CUDBTradingStyleData& style = sheet.TradingStyle();
    EXPECT_DOUBLE_EQ(style.m_limit, -0.2) << "the shown 0.2 keeps the slippage sign";
    // The mask takes in the bits of the different stop kinds. Comparing the masked flags for
    // equality shows that the fixed stop is set and no other kind along with it.
    EXPECT_EQ(style.m_flags & kStopLossMask, kFixedStopLoss) << "plain stop loss, never the trail";
    EXPECT_DOUBLE_EQ(style.m_slippage, -1.0);
    EXPECT_TRUE(page->StyleChanged());
}

// With no field there is nothing to hold overrides, so the page offers just the list of base
// styles and hides the override controls.
TEST_F(OptionsSheet, WithoutAFieldTheStyleIsChosenNotOverridden)
{
    const long series = AddSeries("AAA");
    COptionsSheet sheet(Context(), series, 0, COptionsSheet::kAnalysisPages);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.StylePage()));
    const auto& c = sheet.StylePage()->GetControls();
    EXPECT_FALSE(c.override->isVisibleTo(sheet.StylePage()));
    EXPECT_EQ(c.baseLabel->text(), "Trading Style:");
    EXPECT_FALSE(c.overrides->isVisibleTo(sheet.StylePage()));
    EXPECT_GT(c.baseStyle->count(), 0);

    // The field-creation page opens the defaults dialogs.
    COptionsSheet program(Context());
    // The sheet is not shown here. click() works on a hidden button as long as it is enabled.
    program.FieldsPage()->Button(dialogs::DefaultsDialog::TrainingRanges)->click();
    EXPECT_EQ(m_options.opened, std::vector<dialogs::DefaultsDialog>{dialogs::DefaultsDialog::TrainingRanges});
}

} // namespace

namespace {

// Two separate cases: a field sheet that was given no style to write to, and the button that sets
// the sounds back to their defaults.
TEST_F(OptionsSheet, AFieldSheetWithoutItsStyleCannotCommitAndSoundsRestoreTheirDefaults)
{
    const long series = AddSeries("AAA");
    COptionsSheet::AnalysisField field{77, "Sig", series, 0, kFieldTypeSignal, kOriginEntryExit};
    COptionsSheet detached(Context(), field, nullptr, COptionsSheet::kAnalysisPages);
    detached.show();
    EXPECT_FALSE(detached.PressOk()) << "a field edit without the caller's style stays open";

    COptionsSheet program(Context());
    program.show();
    ASSERT_TRUE(program.SetActivePage(program.SoundsPage()));
    program.SoundsPage()->OnRestoreDefaults();
    EXPECT_TRUE(m_options.stored.empty()) << "nothing is stored before OK";
    ASSERT_TRUE(program.PressOk());
    // Row 2 started with the user's own file and row 4 with the folder in other letter case. Both
    // end up with the sound folder plus the default name.
    EXPECT_EQ(m_options.stored[2], "/opt/orvanta/share/orvanta/Sound/Error.wav");
    EXPECT_EQ(m_options.stored[4], "/opt/orvanta/share/orvanta/Sound/Alert.wav");
}

TEST_F(OptionsSheet, AStyleWhoseTradingFieldsAreMissingKeepsTheUserOnThePage)
{
    const long series = AddSeries("AAA");
    COptionsSheet sheet(Context(), series, 0, COptionsSheet::kAnalysisPages);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.StylePage()));
    // Adds to the style a field that the series does not have, directly in the record and without
    // going through the controls.
    sheet.TradingStyle().AddTradingField(0, 0, "No Such Field", 0);
    // Activating the page that is already active succeeds. The missing field is noticed when the
    // user tries to leave it.
    ASSERT_TRUE(sheet.SetActivePage(sheet.StylePage()));
    EXPECT_FALSE(sheet.SetActivePage(sheet.SignalPage()));
    EXPECT_EQ(m_boxes.Titles().back(), "Trading Style Not Available");
    EXPECT_EQ(m_boxes.Boxes().back().text,
              "The fields required for the selected trading style\nare not available for this data series.\n\n"
              "Please select a different trading style.");
}

} // namespace

TEST_F(OptionsSheet, DataSourcesPageChecksAddressesAndStoresOnOk)
{
    // Only the port is stored. The empty history server and the loopback host checked below are
    // what the page shows when nothing is set.
    m_options.settings = {{"TWS Port", "7497"}};
    COptionsSheet sheet(Context());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.DataSourcesPage()));
    const auto& c = sheet.DataSourcesPage()->GetControls();
    EXPECT_EQ(c.historyServer->text(), "");
    EXPECT_EQ(c.twsHost->text(), "127.0.0.1");
    EXPECT_EQ(c.twsPort->text(), "7497");

    // Each bad value keeps the page open with a warning and stores nothing.
    const std::vector<std::pair<QLineEdit*, QString>> bad = {{c.historyServer, "http://history.example/"},
                                                             {c.historyServer, "http://127.0.0.1.example/"},
                                                             {c.historyServer, "ftp://x/"},
                                                             {c.twsPort, "70000"},
                                                             {c.twsPort, "74a"},
                                                             {c.twsClientId, "-1"},
                                                             {c.twsHost, ""}};
    for (const auto& [edit, text] : bad) {
        // The earlier text is put back after each case. Otherwise the next press of OK could be
        // refused for the previous bad value and prove nothing about the new one.
        const QString before = edit->text();
        edit->setText(text);
        const std::size_t boxes = m_boxes.Titles().size();
        EXPECT_FALSE(sheet.PressOk()) << text.toStdString();
        // One warning for each press, asserted before back() is used.
        ASSERT_EQ(m_boxes.Titles().size(), boxes + 1) << text.toStdString();
        EXPECT_EQ(m_boxes.Titles().back(), "Data Sources");
        edit->setText(before);
    }
    EXPECT_TRUE(m_options.written.empty());

    // Spaces around the address are removed and a closing slash is added before it is stored.
    c.historyServer->setText(" https://history.example/csv ");
    c.twsClientId->setText("12");
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(m_options.settings["History Server"], "https://history.example/csv/");
    EXPECT_EQ(m_options.settings["TWS Client Id"], "12");
    EXPECT_EQ(std::count(m_options.written.begin(), m_options.written.end(), "TWS Host"), 0)
        << "an unchanged value is not written";

    std::string address;
    // The result comes back through the second argument. Plain http is accepted here because the
    // server is the local machine, and the slash goes after the port.
    EXPECT_TRUE(dialogs::COptionsDataSourcesPage::NormaliseServer("http://127.0.0.1:8080", address));
    EXPECT_EQ(address, "http://127.0.0.1:8080/");
}

TEST_F(OptionsSheet, DataSourcesPageOpensTheVendorSettingsDialogs)
{
    COptionsSheet sheet(Context());
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(sheet.DataSourcesPage()));
    const auto& c = sheet.DataSourcesPage()->GetControls();
    // The two clicks are logged in the order made, so the comparison also shows that each button
    // asks for its own vendor.
    c.prophetSettings->click();
    c.iqFeedSettings->click();
    EXPECT_EQ(m_options.vendors, (std::vector<dialogs::VendorSettings>{dialogs::VendorSettings::Prophet,
                                                                       dialogs::VendorSettings::IQFeed}));
}

// Every number of the options sheet's pages, for the program and for an analysed field with its
// overrides in use, found by walking the pages: what its column cannot hold is refused on OK by name,
// and neither the portfolio nor a setting is written.
TEST_F(OptionsSheet, EveryNumberEntryOfEveryPageRefusesWhatCannotBeStored)
{
    const long series = AddSeries("AAA");
    CUDBTradingStyleData external;
    external.m_parentFieldId = 77;
    external.m_flags = kTradeLong | kTradeShort | kAnalysisStyle;
    const COptionsSheet::AnalysisField field{77, "Sig", series, 0, kFieldTypeSignal, kOriginEntryExit};
    // Puts the portfolio, the settings and the number of view size writes into one text, which the
    // walk compares before and after its refusals. The count is used because rewriting the same
    // size would leave views looking unchanged.
    const auto snapshot = [this] {
        std::string out = entrywalk::Snapshot(m_db);
        for (const auto& [key, value] : m_options.settings)
            out += key + "=" + value + "\n";
        return out + std::to_string(m_options.viewWrites.size());
    };
    std::vector<std::string> walked;
    for (const bool forField : {false, true}) {
        SCOPED_TRACE(forField ? "a field's analysis" : "the program");
        // The two uses need different constructors. A pointer lets one loop body walk both, and
        // each sheet is destroyed before the next is built.
        const auto sheet =
            forField ? std::make_unique<COptionsSheet>(Context(), field, &external, COptionsSheet::kAnalysisPages)
                     : std::make_unique<COptionsSheet>(Context());
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        for (int i = 0; i < sheet->PageCount(); ++i) {
            ASSERT_TRUE(sheet->SetActivePage(i)) << i;
            // The Trading Style page belongs to the field's sheet, so this step applies to the
            // second pass. Its numbers come into use only with the override and their own boxes
            // switched on.
            if (sheet->ActivePage() == sheet->StylePage()) {
                const auto& c = sheet->StylePage()->GetControls();
                // click() toggles, so a box that is already checked must be left alone or it would
                // be switched off. The override comes first, and boxes still disabled after it are
                // skipped.
                if (!c.override->isChecked())
                    c.override->click();
                for (QCheckBox* box : {c.limit.check, c.stopLoss.check, c.takeProfit.check, c.stopLength.check})
                    if (box->isEnabled() && !box->isChecked())
                        box->click();
            }
            SCOPED_TRACE(sheet->ActivePage()->Title().toStdString());
            // The walk gets the result of PressOk(), which tells it whether a refused text was let
            // through.
            const std::vector<std::string> fields = entrywalk::ExpectRefusals(
                sheet->ActivePage(), m_boxes, [&sheet] { return sheet->PressOk(); }, snapshot);
            walked.insert(walked.end(), fields.begin(), fields.end());
        }
    }
    // The names are joined so that part of a name is enough to match: "Slippage" is also found
    // inside a longer field name. Looking for three known fields shows that the walk really
    // reached the number entries and did not pass by finding none.
    std::string names;
    for (const std::string& name : walked)
        names += name + ";";
    for (const char* name : {"Stop Length", "Slippage", "Display"})
        EXPECT_NE(names.find(name), std::string::npos) << name << " not in " << names;
}
