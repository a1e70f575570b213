// Performing the action of a message about a series in the running program: the split wizard
// after its question, the data series dialog on the page the message is about, and the text box
// once the series is gone.

#include "AppTestFixture.h"

#include "app/messages/MessageDetails.h"
#include "app/setup/ProgramProcessing.h"
#include "database/PortfolioRows.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/data/DataGroupPage.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/fields/FieldSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/time/Period.h"
#include "processing/messages/MessageManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace apptest {
namespace {

using Answer = app::DialogServices::Answer;

class SeriesMessages : public StartedProgram {
protected:
    TestProgram::Managers ManagersToRun() const override { return TestProgram::Managers::Program; }

    void SetUp() override
    {
        StartedProgram::SetUp();
        CUDBDatabase* db = Pool().AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        ASSERT_NE(db, nullptr);
        m_series = AddDailySeries(*db, "AAA", foundation::DateTime(2024, 1, 2), {30.0, 33.0, 36.0, 39.0, 42.0, 45.0});
        // By hand: the facade's creation would give the prediction to the running managers to train.
        m_prediction =
            portfoliorows::AddField(*db, {.dataId = m_series, .name = "Forecast", .origin = kOriginPrediction});
        Pool().ReleaseDatabase("TEST", db);
        m_program->m_dialogs->Clear();
    }

    CDatabaseManager& Pool() { return *m_program->App().Pool(); }
    app::ProgramProcessing& Processing()
    {
        return dynamic_cast<app::ProgramProcessing&>(m_program->App().Processing());
    }

    // Adds the message as the import or processing does; its id.
    long AddMessage(long fieldId, long dataId, const std::string& text, std::int32_t flags)
    {
        Processing().MessageManager().AddMessage(
            {fieldId, dataId, 0, text, foundation::kMessageInfo, flags, foundation::DateTime::Null()});
        return Scalar("SELECT MAX([Message ID]) FROM [Messages]");
    }
    long Scalar(const std::string& select)
    {
        CUDBDatabase* db = Pool().AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        CDaoRecordset set(db);
        set.Open(kDaoReadOnly | kDaoForwardOnly, select);
        const long value = set.IsOpen() && !set.IsEOF() ? static_cast<long>(set.GetFieldVariantByIndex(0).AsInt()) : -1;
        set.Close();
        Pool().ReleaseDatabase("TEST", db);
        return value;
    }
    bool IsChecked(long messageId)
    {
        return (Scalar("SELECT [Flags] FROM [Messages] WHERE [Message ID] = " + std::to_string(messageId)) &
                processing::kMessageChecked) != 0;
    }
    std::string Closes()
    {
        CUDBDatabase* db = Pool().AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        CDaoRecordset set(db);
        set.Open(kDaoReadOnly | kDaoForwardOnly,
                 "SELECT [Close] FROM [" + CUDBSeriesTable::TableNameFor(m_series, 0) + "] ORDER BY [Date]");
        std::string closes;
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext())
            closes += std::to_string(static_cast<int>(set.GetFieldVariantByIndex(0).AsDouble() + 0.5)) + ";";
        set.Close();
        Pool().ReleaseDatabase("TEST", db);
        return closes;
    }

    // Performs the message's action and serves what it posted to the frame: a modal dialog that
    // shows is handed to look and then cancelled unless look closed it. False when none showed.
    bool Perform(long messageId, bool sourceOnly, const std::function<void(QDialog&)>& look = {})
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            if (look)
                look(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        Processing().Details().Show(messageId, sourceOnly, true);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return shown;
    }

    long m_series = 0;
    long m_prediction = 0;
};

TEST_F(SeriesMessages, APossibleSplitAsksFirstAndOpensTheWizardWithTheMessagesRatioAndDate)
{
    const app::LocaleFormats& formats = m_program->App().Formats();
    const foundation::DateTime seam(2024, 1, 5);
    const std::string after = "after " + formats.FormatDate(seam, app::kTimeNoSeconds);
    const std::string more = ". Double-click on this message for more information.";
    const foundation::DateTime today = foundation::DateTime::Now().DatePart();
    struct Case {
        std::string text;
        bool checkedBefore;
        Answer answer;
        bool finish;
        bool wizard;
        long newShares;
        long oldShares;
        foundation::DateTime date;
        std::string offer; // what the question offers, or the box's last line
        bool checkedAfter;
    };
    const std::string ratioText = "Split: A 3-for-2 stock split may have occurred " + after + more;
    const Case cases[] = {
        {ratioText, false, Answer::Yes, true, true, 3, 2, seam,
         "\nthe data on and prior to " + seam.Format(formats.DateFormat(false)) +
             " for a 3-for-2 split?\n\nNote: This date may not be the date of the actual stock split."
             "\nThe indicated date is the first unadjusted date in your current"
             "\ndata and is at the start or end of the newly imported data.",
         true},
        {"Split: Prices jumped " + after + more, false, Answer::Yes, false, true, 2, 1, today,
         "\nthe data using the split adjustment wizard?", false},
        {"Split: A 2-for-1 stock split may have occurred " + after + more,
         false,
         Answer::No,
         false,
         false,
         0,
         0,
         {},
         " for a 2-for-1 split?",
         false},
        {"Split: A 4-for-1 stock split may have occurred " + after + more,
         true,
         Answer::Yes,
         false,
         false,
         0,
         0,
         {},
         "\n\nThis message is checked as having already been handled.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const long id = AddMessage(0, m_series, c.text, processing::kMessagePossibleSplit);
        if (c.checkedBefore)
            Processing().MessageManager().SetMessageChecked(id, true, nullptr);
        m_program->m_dialogs->Clear();
        m_program->m_dialogs->QueueAnswer(c.answer);

        long series = 0;
        long newShares = 0;
        long oldShares = 0;
        foundation::DateTime date;
        const bool shown = Perform(id, false, [&](QDialog& dialog) {
            auto* sheet = dynamic_cast<dialogs::CSplitAdjustSheet*>(&dialog);
            ASSERT_NE(sheet, nullptr);
            series = sheet->DataId();
            newShares = sheet->NewShares();
            oldShares = sheet->OldShares();
            date = sheet->SplitDate();
            if (c.finish) {
                ASSERT_TRUE(sheet->PressNext());
                ASSERT_TRUE(sheet->PressFinish());
            }
        });

        const auto& boxes = m_program->m_dialogs->Boxes();
        ASSERT_FALSE(boxes.empty());
        const auto& box = boxes.front();
        EXPECT_EQ(box.title, c.checkedBefore ? "Data May Have Split" : "Adjust Data For Possible Split?");
        EXPECT_NE(box.text.find(c.offer), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("\n\nThe newly imported data for the AAA (AAA)\ndata series has price data"),
                  std::string::npos);
        EXPECT_EQ(shown, c.wizard);
        if (c.wizard) {
            EXPECT_EQ(series, m_series);
            EXPECT_EQ(newShares, c.newShares);
            EXPECT_EQ(oldShares, c.oldShares);
            EXPECT_EQ(date, c.date);
        }
        EXPECT_EQ(IsChecked(id), c.checkedAfter);
    }
    // The finished wizard adjusted the closes on and before the date for three new shares for two.
    EXPECT_EQ(Closes(), "20;22;24;26;42;45;");
    // Only a text whose date is read loses the hint to double-click.
    EXPECT_EQ(m_program->m_dialogs->Boxes().front().text.rfind(
                  "Split: A 4-for-1 stock split may have occurred " + after + ".\n\nThe newly", 0),
              0u);
}

TEST_F(SeriesMessages, AMessageAboutASeriesOpensItsDataDialogOnThePageItIsAbout)
{
    struct Case {
        const char* what;
        long fieldId;
        std::int32_t flags;
        bool sourceOnly;
        int page;
    };
    using dialogs::CDataSheet;
    const Case cases[] = {
        {"series", 0, 0, false, CDataSheet::kPropertiesPage},
        {"series trading settings", 0, processing::kMessageDataDialogPage2, false, CDataSheet::kTradingPage},
        {"prediction field, source column", m_prediction, 0, true, CDataSheet::kPredictionsPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long id = AddMessage(c.fieldId, c.fieldId == 0 ? m_series : 0, c.what, c.flags);
        m_program->m_dialogs->Clear();
        long series = 0;
        bool onPage = false;
        EXPECT_TRUE(Perform(id, c.sourceOnly, [&](QDialog& dialog) {
            auto* data = dynamic_cast<dialogs::CDataDialog*>(&dialog);
            ASSERT_NE(data, nullptr);
            series = data->Sheet().DataId();
            onPage = data->Sheet().ActivePage() == data->Sheet().PageAt(c.page);
        }));
        EXPECT_EQ(series, m_series);
        EXPECT_TRUE(onPage);
        EXPECT_EQ(m_program->m_dialogs->CountTitled("Message Details"), 0);
    }
}

// An alert of an alert field opens what the alert watches: the field sheet of its first input.
TEST_F(SeriesMessages, AnAlertOpensTheFieldSheetOfTheAlertsFirstInput)
{
    CUDBDatabase* db = Pool().AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    const long close = db->FindFieldId("Close", m_series, 0);
    EXPECT_NE(close, 0);
    // By hand: an alert wired as its own primary output, kept from the running managers' queue.
    const long alert = portfoliorows::AddField(
        *db, {.dataId = m_series, .name = "Watch", .origin = kOriginAlert | kOriginPrimaryOutput | kOriginHasInputs});
    portfoliorows::AddInput(*db, alert, close, 0, 1);
    Pool().ReleaseDatabase("TEST", db);
    Processing().MessageManager().AddMessage(
        {alert, m_series, 0, "Close crossed 40", foundation::kMessageAlert, 0, foundation::DateTime::Null()});
    const long id = Scalar("SELECT MAX([Message ID]) FROM [Messages]");

    long opened = 0;
    EXPECT_TRUE(Perform(id, false, [&](QDialog& dialog) {
        auto* sheet = dynamic_cast<dialogs::CFieldSheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->GetFieldEdit(), nullptr);
        opened = sheet->GetFieldEdit()->GetPrimaryOutputFieldID(false);
    }));
    EXPECT_EQ(opened, close);
}

TEST_F(SeriesMessages, AMessageOfASeriesThatIsGoneShowsItsTextInstead)
{
    for (const std::int32_t flags : {0, static_cast<int>(processing::kMessagePossibleSplit)}) {
        const long id = AddMessage(0, m_series + 100, "Split: A 2-for-1 stock split may have occurred.", flags);
        m_program->m_dialogs->Clear();
        EXPECT_FALSE(Perform(id, false)) << flags;
        ASSERT_EQ(m_program->m_dialogs->Boxes().size(), 1u) << flags;
        EXPECT_EQ(m_program->m_dialogs->Boxes()[0].title, "Message Details");
        EXPECT_NE(m_program->m_dialogs->Boxes()[0].text.find(
                      "\n\n(The data associated with this message is not longer available.)"),
                  std::string::npos);
        // No help file is installed: the box offers none, so no "not found" box can follow it.
        const auto& box = m_program->m_dialogs->Boxes()[0];
        EXPECT_EQ(box.buttons, app::DialogServices::Buttons::Ok) << flags;
        EXPECT_EQ(box.text.find("documentation"), std::string::npos) << box.text;
        EXPECT_EQ(m_program->m_dialogs->CountTitled("Orvanta Help Topic Not Found"), 0);
    }
}

} // namespace
} // namespace apptest
