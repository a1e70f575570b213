// The download page's amount of data: the amount and unit remembered for each periodicity are
// shown with the range they mean, and on Next the range goes to the request and the amount and
// unit are remembered under the periodicity's keys.

#include "dialogs/import/ImportSourcePage.h"
#include "ScriptedDialogs.h"
#include "data/DataDialogFixture.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/import/ImportSelectPage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "import/ImportFixture.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/WriteGate.h"
#include "support/LocaleText.h"
#include "support/RecordingDataSources.h"
#include "userpath/UserPath.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using dialogs::CImportSheet;
using dialogs::CImportSourcePage;
using foundation::DateTime;

constexpr long kSourceId = 2;
// End-of-day, intraday, weekly and monthly downloads; no login or server needed.
constexpr long kSourceFlags = 0x100 | 0x200 | 0x1000 | 0x2000;
constexpr long kDaily = 0x20001;
constexpr long kWeekly = 0x20007;
constexpr long kFiveMinutes = 0x10005;
constexpr long kOneMinute = 0x10001;
constexpr long kFifteenMinutes = 0x1000F;

class OneSourceServices : public dialogs::ImportWizardServices, public testsupport::RecordingDataSources {
public:
    OneSourceServices() { installed = {kSourceId}; }
};

class ImportSourcePageTest : public importtest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_db.Connection()->Exec("UPDATE [Data Sources] SET [Flags] = " + std::to_string(kSourceFlags) +
                                " WHERE [Data Source ID] = " + std::to_string(kSourceId));
        m_db.SetSetting(UDBSettingsKeys::kLastImportDataSource.key, std::to_string(kSourceId));
    }
    // A download wizard on the source page, counting from a fixed day.
    CImportSourcePage* open(long periodicity)
    {
        m_db.SetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, std::to_string(periodicity));
        m_request = std::make_unique<CImportRequest>(1, &m_db);
        m_sheet = std::make_unique<CImportSheet>(nullptr, m_request.get(), m_boxes, &m_services);
        m_sheet->show();
        EXPECT_TRUE(m_sheet->SetImportType(CImportSheet::kKindDownload));
        CImportSourcePage* page = m_sheet->SourcePage();
        page->SetToday(m_today);
        EXPECT_TRUE(m_sheet->SetActivePage(page));
        EXPECT_EQ(page->DataSourceType(), kSourceId);
        return page;
    }
    static std::string shown(CImportSourcePage* page)
    {
        // The amount as a user reads it back: "." for the user's decimal point.
        return page->AmountEdit()->text().replace(QLocale().decimalPoint(), ".").toStdString() + " " +
               page->UnitCombo()->currentText().toStdString() + ": " +
               page->StartEdit()->date().toString("yyyy-MM-dd").toStdString() + " to " +
               page->EndEdit()->date().toString("yyyy-MM-dd").toStdString();
    }

    const DateTime m_today{2010, 6, 15};
    dialogs::test::ScriptedDialogs m_boxes;
    OneSourceServices m_services;
    std::unique_ptr<CImportRequest> m_request;
    std::unique_ptr<CImportSheet> m_sheet;
};

TEST_F(ImportSourcePageTest, TheStoredAmountOfThePeriodicityIsShownOrItsDefault)
{
    m_db.SetSetting(UDBSettingsKeys::LastImportSizeKey(kDaily), "3");
    m_db.SetSetting(UDBSettingsKeys::LastImportUnitKey(kDaily), "5");
    // Values the controls cannot show give way to the defaults.
    m_db.SetSetting(UDBSettingsKeys::LastImportSizeKey(kOneMinute), "abc");
    m_db.SetSetting(UDBSettingsKeys::LastImportUnitKey(kOneMinute), "1");
    struct Case {
        long periodicity;
        const char* shown;
    };
    for (const Case& c :
         {Case{kDaily, "3 Months: 2010-03-16 to 2010-06-15"}, Case{kWeekly, "10 Years: 2000-06-16 to 2010-06-15"},
          Case{kFiveMinutes, "2.5 Months: 2010-03-31 to 2010-06-15"},
          Case{kOneMinute, "2 Weeks: 2010-06-02 to 2010-06-15"}}) {
        CImportSourcePage* page = open(c.periodicity);
        EXPECT_EQ(page->Periodicity(), c.periodicity);
        EXPECT_EQ(shown(page), c.shown) << std::hex << c.periodicity;
    }

    // The amount is kept for the full periodicity: another bar size has its own.
    m_db.SetSetting(UDBSettingsKeys::LastImportSizeKey(kFifteenMinutes), "6");
    m_db.SetSetting(UDBSettingsKeys::LastImportUnitKey(kFifteenMinutes), "4");
    CImportSourcePage* page = open(kFiveMinutes);
    page->BarSizeSpin()->setValue(15);
    EXPECT_EQ(page->Periodicity(), kFifteenMinutes);
    EXPECT_EQ(shown(page), "6 Weeks: 2010-05-05 to 2010-06-15");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(m_boxes.Titles());
}

TEST_F(ImportSourcePageTest, NextHandsTheRangeOnAndRemembersTheAmountUnderItsPeriodicity)
{
    struct Case {
        long periodicity;
        const char* unit;
        int unitCode;
        const char* typed;
        DateTime start;
        DateTime end;
    };
    for (const Case& c : {Case{kDaily, "Weeks", 4, "4", DateTime(2010, 5, 19), DateTime(2010, 6, 15)},
                          Case{kOneMinute, "Days", 3, "3", DateTime(2010, 6, 13), DateTime(2010, 6, 15, 23, 59, 59)}}) {
        CImportSourcePage* page = open(c.periodicity);
        page->UnitCombo()->setCurrentIndex(page->UnitCombo()->findText(c.unit));
        // Typed and still in the edit when Next is pressed.
        page->AmountEdit()->clear();
        QTest::keyClicks(page->AmountEdit(), c.typed);
        ASSERT_TRUE(m_sheet->PressNext());
        ASSERT_EQ(m_sheet->ActivePage(), m_sheet->SelectPage());

        ASSERT_TRUE(m_sheet->PrepareDataSourceNode());
        const CImportDataTreeNode* node = m_request->GetTree()->GetFirstChild();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->data().requestStart.Format("%Y-%m-%d %H:%M:%S"), c.start.Format("%Y-%m-%d %H:%M:%S"));
        EXPECT_EQ(node->data().requestEnd.Format("%Y-%m-%d %H:%M:%S"), c.end.Format("%Y-%m-%d %H:%M:%S"));
        EXPECT_EQ(node->data().periodicity, c.periodicity);

        EXPECT_EQ(m_db.GetSetting(UDBSettingsKeys::LastImportSizeKey(c.periodicity), ""), c.typed);
        EXPECT_EQ(m_db.GetSetting(UDBSettingsKeys::LastImportUnitKey(c.periodicity), ""), std::to_string(c.unitCode));
        EXPECT_EQ(m_db.GetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, ""), std::to_string(c.periodicity));
    }
    EXPECT_TRUE(m_db.GetSetting(UDBSettingsKeys::LastImportSizeKey(kWeekly), "").empty()) << "other keys untouched";

    // The remembered amount is what the page shows next time.
    EXPECT_EQ(shown(open(kDaily)), "4 Weeks: 2010-05-19 to 2010-06-15");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(m_boxes.Titles());
}

// Each box stands as a window of its own over the wizard until it is the active window, and is
// then answered, as the user's Return closes it.
class BoxesAsWindows : public dialogs::test::ScriptedDialogs {
public:
    Answer AskUser(QWidget* parent, const std::string& title, const std::string& text, Icon icon,
                   Buttons buttons) override
    {
        const Answer answer = ScriptedDialogs::AskUser(parent, title, text, icon, buttons);
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        QTimer answerWhenActive;
        QObject::connect(&answerWhenActive, &QTimer::timeout, &box, [&box] {
            if (QApplication::activeWindow() == &box)
                box.accept();
        });
        answerWhenActive.start(10);
        QTimer::singleShot(5000, &box, [&box] {
            ADD_FAILURE() << "the box never became the active window";
            box.reject();
        });
        box.exec();
        return answer;
    }
};

// An end typed after today and Next clicked at once through the wizard's window: "Date After End"
// is told once and the wizard goes on to its next page with the end at today.
TEST_F(ImportSourcePageTest, AnEndAfterTodayIsToldAndTheClickOnNextGoesOn)
{
    BoxesAsWindows boxes;
    m_db.SetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, std::to_string(kDaily));
    m_request = std::make_unique<CImportRequest>(1, &m_db);
    m_sheet = std::make_unique<CImportSheet>(nullptr, m_request.get(), boxes, &m_services);
    // Modal, as the program runs the wizard.
    m_sheet->setWindowModality(Qt::ApplicationModal);
    m_sheet->show();
    ASSERT_TRUE(userpath::WaitFor([&] { return QApplication::activeWindow() == m_sheet.get(); }));
    ASSERT_TRUE(m_sheet->SetImportType(CImportSheet::kKindDownload));
    CImportSourcePage* page = m_sheet->SourcePage();
    page->SetToday(m_today);
    ASSERT_TRUE(m_sheet->SetActivePage(page));
    QDateEdit* end = page->EndEdit();
    end->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(end, QDate(2011, 1, 3).toString(end->displayFormat()));
    userpath::ClickThroughWindow(m_sheet->NextButton());
    userpath::WaitFor([&] { return m_sheet->ActivePage() == m_sheet->SelectPage(); }, std::chrono::seconds(2));
    EXPECT_EQ(boxes.Titles(), std::vector<std::string>{"Date After End"});
    ASSERT_EQ(m_sheet->ActivePage(), m_sheet->SelectPage());
    ASSERT_TRUE(m_sheet->PrepareDataSourceNode());
    const CImportDataTreeNode* node = m_request->GetTree()->GetFirstChild();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->data().requestEnd.Format("%Y-%m-%d"), "2010-06-15");
    m_sheet.reset();
}

// The program behind the data-source dialogs: the portfolio and the test's boxes.
class SourcesHost : public datatest::RecordingHost {
public:
    using RecordingHost::RecordingHost;
};

class SourcesServices : public OneSourceServices {
public:
    dialogs::DataDialogHost* DataDialogs() override { return host; }
    dialogs::DataDialogHost* host = nullptr;
};

TEST_F(ImportSourcePageTest, DataSourcesConfiguredThroughItsButtonAreOfferedAtOnce)
{
    // The only source wants a server that is not set yet.
    m_db.Connection()->Exec(
        "UPDATE [Data Sources] SET [Flags] = " + std::to_string(kSourceFlags | CUDBDataSourcesSet::kFlagNeedsServer) +
        ", [Server] = '' WHERE [Data Source ID] = " + std::to_string(kSourceId));
    SourcesHost host(m_db);
    SourcesServices services;
    services.host = &host;
    m_db.SetSetting(UDBSettingsKeys::kLastImportPeriodicity.key, std::to_string(kDaily));
    m_request = std::make_unique<CImportRequest>(1, &m_db);
    m_sheet = std::make_unique<CImportSheet>(nullptr, m_request.get(), m_boxes, &services);
    m_sheet->show();
    ASSERT_TRUE(m_sheet->SetImportType(CImportSheet::kKindDownload));
    CImportSourcePage* page = m_sheet->SourcePage();
    page->SetToday(m_today);
    ASSERT_TRUE(m_sheet->SetActivePage(page));
    EXPECT_EQ(page->SourceCombo()->currentText().toStdString(), "None Configured");
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack);
    ASSERT_TRUE(page->DataSourcesButton()->isEnabled());

    // In "Configure Data Sources" the user sets the source's server in its settings and closes.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<dialogs::CSourceSelectionDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        dialog->SetSettingsRunner([&](long sourceId, QWidget*) {
            m_db.Connection()->Exec("UPDATE [Data Sources] SET [Server] = 'quotes.example' WHERE [Data Source ID] = " +
                                    std::to_string(sourceId));
        });
        QTreeWidget* list = dialog->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == kSourceId)
                list->setCurrentItem(list->topLevelItem(i));
        dialog->ModifyButton()->click();
        dialog->accept();
    });
    QTest::mouseClick(page->DataSourcesButton(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(page->DataSourceType(), kSourceId);
    EXPECT_TRUE(page->SourceCombo()->isEnabled());
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);
}

// Next on each page that remembers the user's choices in the portfolio (the source page its data
// source, periodicity, amount and unit; the symbol page its exchange) while another program holds
// the portfolio's write lock past the patience: the refusal is told once with its reason, the page
// is not left and none of its choices is stored, then or after the hold. Its Next after the hold
// goes on with all of them stored.
TEST_F(ImportSourcePageTest, APageWhoseRememberedChoicesAreRefusedIsNotLeftAndStoresNoneOfThem)
{
    const platform::ScopedWritePatience patience(std::chrono::milliseconds(200));
    const auto stored = [&](const std::vector<std::string>& keys) {
        std::vector<std::string> values;
        for (const std::string& key : keys)
            values.push_back(m_db.GetSetting(key, "(none)"));
        return values;
    };
    // Next under the hold, then after it; the page's keys and what they should hold once it is left.
    const auto refusedThenTaken = [&](dialogs::PropertyPage* page, dialogs::PropertyPage* next,
                                      const std::vector<std::string>& keys, const std::vector<std::string>& wanted) {
        const std::vector<std::string> before = stored(keys);
        ASSERT_NE(before, wanted);
        const std::size_t boxes = m_boxes.Boxes().size();
        {
            userpath::OutsideWriteHold other(m_db.Connection()->Path());
            ASSERT_TRUE(other.Held());
            m_sheet->PressNext();
            EXPECT_EQ(m_sheet->ActivePage(), page) << "the page is not left";
            EXPECT_EQ(stored(keys), before) << "nothing stored when told";
        }
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1) << ::testing::PrintToString(m_boxes.Titles());
        EXPECT_EQ(m_boxes.Boxes().back().title, "Import Settings Not Saved");
        EXPECT_NE(m_boxes.Boxes().back().text.find("because the portfolio is in use by another program"),
                  std::string::npos)
            << m_boxes.Boxes().back().text;
        EXPECT_EQ(stored(keys), before) << "nothing stored once the hold had ended";
        m_sheet->PressNext();
        EXPECT_EQ(m_sheet->ActivePage(), next) << ::testing::PrintToString(m_boxes.Titles());
        EXPECT_EQ(stored(keys), wanted);
        EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1) << "told once";
    };

    {
        SCOPED_TRACE("the source page");
        CImportSourcePage* page = open(kDaily);
        page->UnitCombo()->setCurrentIndex(page->UnitCombo()->findText("Weeks"));
        page->AmountEdit()->clear();
        QTest::keyClicks(page->AmountEdit(), "4");
        refusedThenTaken(page, m_sheet->SelectPage(),
                         {UDBSettingsKeys::kLastImportDataSource.key, UDBSettingsKeys::kLastImportPeriodicity.key,
                          UDBSettingsKeys::LastImportSizeKey(kDaily), UDBSettingsKeys::LastImportUnitKey(kDaily)},
                         {std::to_string(kSourceId), std::to_string(kDaily), "4", "4"});
    }
    {
        SCOPED_TRACE("the symbol page");
        dialogs::CImportSelectPage* page = m_sheet->SelectPage();
        ASSERT_EQ(m_sheet->ActivePage(), page);
        page->SymbolsEdit()->setText("ibm");
        page->OnAddSymbols();
        QComboBox* exchanges = page->ExchangeCombo();
        ASSERT_GE(exchanges->count(), 2);
        ASSERT_TRUE(
            userpath::ChooseItem(exchanges, exchanges->itemText((exchanges->currentIndex() + 1) % exchanges->count())));
        refusedThenTaken(page, m_sheet->StartPage(), {UDBSettingsKeys::kLastImportExchange},
                         {std::to_string(exchanges->currentData().toLongLong())});
    }
}

} // namespace
