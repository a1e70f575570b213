// Definitions from the frame's Define Functions browser: what the program protects can be neither
// unlocked nor deleted, and notes typed just before Cancel are not dropped without the question.

#include "app/frame/FrameCommands.h"
#include "database/functiondb/MDBDatabase.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/formula/FormulaNumberPage.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/FunctionDefFormulaPage.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefSheet.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"
#include "userpath/UserPath.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

using Answer = dialogs::DialogServices::Answer;

// Works through the frame's own command, mouse clicks and typed keys, and judges the outcome by
// comparing snapshots of the function database. browse() opens the definitions browser, runs a
// test's script in it and closes it again. Within a script, a watch for the next sheet has to be
// set before the button that opens it is clicked. Box answers are likewise queued before the click
// that asks. Each test takes a snapshot before the step it judges and compares it with one taken
// after the browser has closed.
class DefinitionsAsTheUserEditsThem : public userpath::UserPathTest {
protected:
    userpath::PortfolioSnapshot functionTables() const
    {
        // "Settings" keeps the browser's "Display Descriptions", which opening it stores.
        return userpath::PortfolioSnapshot::Take(WorkDirectory() / CMDBDatabase::kFileName, {"Settings"});
    }
    // A click on the row of the list with the text, as the mouse gives it.
    static void clickRow(QTreeWidget* list, const std::string& text)
    {
        // The first top-level row whose first column equals the text exactly is taken; rows below
        // another row are not searched.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->text(0).toStdString() != text)
                continue;
            // visualItemRect gives a place in the viewport, so a row scrolled out of view would
            // put the click outside the widget.
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
            // Proves that the click landed on the row. Without it a missed click would let the
            // test go on with another definition.
            EXPECT_EQ(list->currentItem(), item) << text;
            return;
        }
        // Records a failure but does not stop the caller, which goes on with the selection as it
        // was.
        ADD_FAILURE() << "no row " << text;
    }
    static QPushButton* closeButton(QDialog& dialog)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Close")
                return button;
        return nullptr;
    }
    // Runs the frame's Define Functions with the script in its browser, which closes it after.
    void browse(std::function<void(CFunctionDefSelectDialog&)> script)
    {
        // The watch is set before the command is triggered. The script is copied into the handler,
        // the rest is captured by reference.
        const userpath::DialogWatch browser =
            WhenOpens<CFunctionDefSelectDialog>([&, script](CFunctionDefSelectDialog& dialog) {
                script(dialog);
                // A failed ASSERT in the script returns from the script alone, so the browser is
                // still closed here.
                userpath::Click(closeButton(dialog));
            });
        ASSERT_TRUE(Trigger(app::kCmdDefineFunctions));
        EXPECT_TRUE(browser.Ran());
        ASSERT_TRUE(WaitUntilIdle());
    }
};

TEST_F(DefinitionsAsTheUserEditsThem, ABuiltInDefinitionCanBeNeitherUnlockedNorDeleted)
{
    const userpath::PortfolioSnapshot before = functionTables();
    browse([&](CFunctionDefSelectDialog& browser) {
        clickRow(browser.Handler()->GroupList(), "Arithmetic");
        clickRow(browser.Handler()->DefinitionList(), "Absolute Value");
        // ASSERT inside this handler leaves the handler, not the test; whether it ran is checked
        // by sheet.Ran() after the click.
        const userpath::DialogWatch sheet = WhenOpens<CFunctionDefSheet>([&](CFunctionDefSheet& sheet) {
            CFunctionDefNamePage* page = sheet.NamePage();
            ASSERT_EQ(sheet.ActivePage(), page);
            EXPECT_EQ(page->ProtectBox()->text().toStdString(), "Orvanta protected function.");
            // The user's click on the box: outside the diagnostic mode it lets nothing go.
            QCheckBox* box = page->ProtectBox();
            // The point lies half the box's height from its left edge, for example (10, 10) at a
            // height of 20. That hits the square itself, while the middle of a wide check box may
            // lie beyond its text and toggle nothing.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
            EXPECT_TRUE(box->isChecked());
            userpath::Click(sheet.OkButton());
        });
        userpath::Click(browser.Button("editDefinition"));
        EXPECT_TRUE(sheet.Ran());
        clickRow(browser.Handler()->DefinitionList(), "Absolute Value");
        // Two Yes answers stand ready, so a definition that survives was not spared by a refused
        // question.
        Dialogs().QueueAnswer(Answer::Yes);
        Dialogs().QueueAnswer(Answer::Yes);
        QPushButton* remove = browser.Button("deleteDefinition");
        // A mouse event does nothing on a disabled button, so the check below holds whether the
        // button is disabled or the deletion is turned down.
        QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
    });
    EXPECT_TRUE(userpath::SameTables(before, functionTables())) << "the built-in definition is untouched";
}

TEST_F(DefinitionsAsTheUserEditsThem, NotesTypedJustBeforeCancelAskBeforeTheyAreDropped)
{
    // A function of the user's own, made through the browser's wizard.
    browse([&](CFunctionDefSelectDialog& browser) {
        clickRow(browser.Handler()->GroupList(), "Arithmetic");
        const userpath::DialogWatch wizard = WhenOpens<CFunctionDefSheet>([&](CFunctionDefSheet& sheet) {
            auto* first = dynamic_cast<CFunctionDefNewNamePage*>(sheet.ActivePage());
            ASSERT_NE(first, nullptr);
            userpath::TypeInto(first->DisplayNameEdit(), "Doubled");
            userpath::TypeInto(first->ShortNameEdit(), "Doubled");
            userpath::Click(sheet.NextButton());
            CFormulaHandler* handler = sheet.FormulaPage()->Handler();
            // The tab is made current before its controls are used, as a user would have to do.
            handler->Sheet()->setCurrentWidget(handler->FunctionPage());
            handler->FunctionPage()->Chooser()->SelectDefinition(49); // Multiply
            userpath::Click(handler->FunctionPage()->InsertButton());
            // The numbers fill the two arguments of Multiply in order, 2 and then 3, hence the
            // "six" in the notes typed later. The number tab is chosen anew each time, so the loop
            // does not depend on the tab an insertion leaves in front.
            for (const char* number : {"2", "3"}) {
                handler->Sheet()->setCurrentWidget(handler->NumberPage());
                userpath::TypeInto(handler->NumberPage()->ValueEdit(), number);
                userpath::Click(handler->NumberPage()->InsertButton());
            }
            userpath::Click(sheet.NextButton());
            Dialogs().QueueAnswer(Answer::Yes); // the formula as description
            userpath::Click(sheet.FinishButton());
        });
        userpath::Click(browser.Button("newDefinition"));
        EXPECT_TRUE(wizard.Ran());
    });
    // Forgets the boxes of the wizard, so that the count of two below covers the Cancel questions
    // alone.
    Dialogs().Clear();
    // The baseline is taken after the function was made; it must contain the function but not the
    // notes.
    const userpath::PortfolioSnapshot made = functionTables();
    const auto& rows = made.Rows("Function Defs");
    // Without a stored "Doubled" the second half would have nothing to open, so the test stops
    // here.
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const std::string& row) { return row.find("Doubled") != std::string::npos; }));

    browse([&](CFunctionDefSelectDialog& browser) {
        clickRow(browser.Handler()->GroupList(), "Arithmetic");
        clickRow(browser.Handler()->DefinitionList(), "Doubled");
        const userpath::DialogWatch sheet = WhenOpens<CFunctionDefSheet>([&](CFunctionDefSheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(sheet.TextPage()));
            QPlainTextEdit* notes = sheet.TextPage()->NotesEdit();
            notes->setFocus();
            // Real key events go into the notes, and no page change or other step gives the sheet
            // a further occasion to take them over before Cancel.
            QTest::keyClicks(notes, "Doubles nothing: six, always.");
            Dialogs().QueueAnswer(Answer::No); // keep the changes
            userpath::Click(sheet.CancelButton());
            EXPECT_TRUE(sheet.isVisible()) << "No to the question keeps the sheet";
            EXPECT_EQ(notes->toPlainText().toStdString(), "Doubles nothing: six, always.");
            // The same Cancel is pressed a second time: the No before must have left the sheet
            // able to ask again.
            Dialogs().QueueAnswer(Answer::Yes);
            userpath::Click(sheet.CancelButton());
            EXPECT_FALSE(sheet.isVisible());
        });
        userpath::Click(browser.Button("editDefinition"));
        EXPECT_TRUE(sheet.Ran());
    });
    // One box for each press of Cancel. The assertion is fatal because the next line reads the
    // first box.
    ASSERT_EQ(Dialogs().Boxes().size(), 2u);
    EXPECT_EQ(Dialogs().Boxes()[0].title, "Cancel Function Modifications?");
    EXPECT_TRUE(userpath::SameTables(made, functionTables())) << "Yes to the question drops the notes";
}

} // namespace
