// The text options page of the import wizard shows a preview of the file with a type list over
// each column. At the wizard's size the preview shows little, so a user turns the mouse wheel over
// it: that scrolls, and never changes a column's type; the import then reads the columns as they
// were shown.

#include "BuildDir.h"
#include "app/frame/FrameCommands.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTextPage.h"
#include "dialogs/import/ImportTypePage.h"
#include "import/text/TextFileValidator.h"
#include "userpath/UserPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QWheelEvent>

#include <fstream>

namespace {

class ImportPreviewWheel : public userpath::UserPathTest {
protected:
    // Two notches of the wheel (down) over the widget, as the mouse gives them.
    static void TurnWheel(QWidget* widget)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        for (int notch = 0; notch < 2; ++notch) {
            QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
        }
    }
};

TEST_F(ImportPreviewWheel, TheWheelOverTheColumnTypesScrollsAndChangesNoType)
{
    std::string text = "Date,Open,High,Low,Close\n";
    for (int day = 2; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2025,10,12,9,11\n";
    const std::filesystem::path file = Scratch() / "ABC.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }

    std::vector<std::string> before, after, shownAfter;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        if (!userpath::Click(sheet.TypePage()->FilesRadio()) || !userpath::Click(sheet.NextButton()))
            return (void)sheet.PressCancel();
        QPushButton* select = userpath::ButtonNamed(*sheet.FilePage(), "Select New Files");
        Dialogs().QueueChoice(file.string());
        // The user asks to see the text options of the file.
        if (!userpath::Click(select) || !userpath::Click(sheet.FilePage()->ViewOptionsBox()) ||
            !userpath::Click(sheet.NextButton()))
            return (void)sheet.PressCancel();
        dialogs::CImportTextPage* page = sheet.TextPage();
        if (sheet.ActivePage() != page) {
            ADD_FAILURE() << "the text options were not shown";
            return (void)sheet.PressCancel();
        }
        QTableWidget* grid = page->Grid();
        const int columns = page->Validator().GetColumnCount();
        for (int c = 1; c <= columns; ++c)
            before.push_back(page->Validator().GetColumnType(c));
        // The wheel over every type list, then over the sample cells.
        for (int at = 0; at < grid->columnCount(); ++at)
            if (QWidget* type = grid->cellWidget(dialogs::CImportTextPage::kTypeRow, at))
                TurnWheel(type);
        TurnWheel(grid->viewport());
        for (int c = 1; c <= columns; ++c) {
            after.push_back(page->Validator().GetColumnType(c));
            auto* type = qobject_cast<QComboBox*>(grid->cellWidget(dialogs::CImportTextPage::kTypeRow, c - 1));
            shownAfter.push_back(type ? type->currentText().toStdString() : std::string());
        }
        if (!userpath::Click(sheet.NextButton()) || sheet.ActivePage() != sheet.StartPage()) {
            ADD_FAILURE() << "the wizard did not go on to its last page: "
                          << (Dialogs().Boxes().empty() ? std::string() : Dialogs().Boxes().back().text);
            return (void)sheet.PressCancel();
        }
        userpath::Click(sheet.FinishButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdImportData));
    ASSERT_TRUE(wizard.Ran());
    ASSERT_TRUE(WaitUntilIdle());

    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0], "Date");
    EXPECT_EQ(after, before) << "the wheel changed a column's type";
    EXPECT_EQ(shownAfter, before) << "the lists show the types that are used";
    const long id = SeriesId("ABC");
    ASSERT_GT(id, 0);
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Data Series:" + std::to_string(id) + "] WHERE [High] = ?", "12"), 19)
        << "every bar was imported with its high";
}

// At the wizard's size as it opens, the preview shows the column names and types and the first
// rows of the file whole, not only its header (build/test-artifacts/import-text-preview.png, for a
// look by eye).
TEST_F(ImportPreviewWheel, AtTheWizardsSizeThePreviewShowsRowsOfTheFile)
{
    std::string text = "Date,Open,High,Low,Close\n";
    for (int day = 2; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2025,10,12,9,11\n";
    const std::filesystem::path file = Scratch() / "ABC.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    int wholeSampleRows = -1;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        if (!userpath::Click(sheet.TypePage()->FilesRadio()) || !userpath::Click(sheet.NextButton()))
            return (void)sheet.PressCancel();
        Dialogs().QueueChoice(file.string());
        if (!userpath::Click(userpath::ButtonNamed(*sheet.FilePage(), "Select New Files")) ||
            !userpath::Click(sheet.FilePage()->ViewOptionsBox()) || !userpath::Click(sheet.NextButton()) ||
            sheet.ActivePage() != sheet.TextPage())
            return (void)sheet.PressCancel();
        QTableWidget* grid = sheet.TextPage()->Grid();
        QApplication::processEvents();
        // The sample rows whose cells lie whole inside the grid's view.
        wholeSampleRows = 0;
        for (int row = dialogs::CImportTextPage::kFirstSampleRow; row < grid->rowCount(); ++row) {
            if (grid->isRowHidden(row))
                continue;
            const QRect cell = grid->visualRect(grid->model()->index(row, 0));
            if (cell.top() >= 0 && cell.bottom() < grid->viewport()->height())
                ++wholeSampleRows;
        }
        const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
        std::filesystem::create_directories(artifacts);
        sheet.grab().save(QString::fromStdString((artifacts / "import-text-preview.png").string()));
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdImportData));
    ASSERT_TRUE(wizard.Ran());
    EXPECT_GE(wholeSampleRows, 5) << "the preview shows rows of the file, not only its header";
}

} // namespace
