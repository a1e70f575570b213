// The definition browser and the sheets it opens: groups made, renamed, moved and deleted with
// their refusals, and a new function made through the wizard.

#include "DefinitionDialogFixture.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/formula/FormulaNumberPage.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/selection/FunctionGroupSheet.h"
#include "dialogs/definitions/sheets/FunctionDefFormulaPage.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefSheet.h"
#include "foundation/text/StringHelpers.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

class DefinitionBrowserTest : public DefinitionDialogTest {
protected:
    void Open(short kind = kFunctionDefFunction)
    {
        m_browser = std::make_unique<CFunctionDefSelectDialog>(kind, m_context);
    }
    void TearDown() override
    {
        m_browser.reset();
        DefinitionDialogTest::TearDown();
    }
    std::vector<std::string> GroupNames() const
    {
        std::vector<std::string> names;
        auto* list = m_browser->Handler()->GroupList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names.push_back(list->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    void SelectGroup(const std::string& name)
    {
        auto* list = m_browser->Handler()->GroupList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toStdString() == name) {
                list->setCurrentItem(list->topLevelItem(i));
                return;
            }
        FAIL() << name;
    }
    // The group sheet's OK with the name it proposes, or with the names typed in turn (the first
    // ones may be refused).
    void QueueGroupSheet(std::vector<std::string> names = {})
    {
        QueueDialog([names](QDialog& dialog) {
            auto& sheet = dynamic_cast<CFunctionGroupSheet&>(dialog);
            if (names.empty())
                return sheet.PressOk() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
            for (const std::string& name : names) {
                sheet.Page()->NameEdit()->setText(QString::fromStdString(name));
                if (sheet.PressOk())
                    return static_cast<int>(QDialog::Accepted);
            }
            return static_cast<int>(QDialog::Rejected);
        });
    }
    int GroupId(const std::string& name)
    {
        return Value("SELECT [Function Group ID] FROM [Function Groups] WHERE [Name] = ?", {name});
    }

    std::unique_ptr<CFunctionDefSelectDialog> m_browser;
};

TEST_F(DefinitionBrowserTest, NewGroupsTakeTheProposedNamesInTurn)
{
    Open();
    const auto before = GroupNames();
    ASSERT_EQ(before.front(), "<All Groups>");
    for (int i = 0; i < 3; ++i) {
        QueueGroupSheet();
        m_browser->NewGroup();
    }
    auto names = GroupNames();
    ASSERT_EQ(names.size(), before.size() + 3);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"My Functions", "More Of My Functions", "Even More Of My Functions"}));
    // The new group is the selected one.
    EXPECT_EQ(m_browser->Handler()->SelectedGroupId(), GroupId("Even More Of My Functions"));
}

TEST_F(DefinitionBrowserTest, AGroupThatCannotBeStoredSaysSoAndStaysOpen)
{
    Open();
    const auto before = GroupNames();
    // The groups' table is out of reach while the sheet saves.
    m_db->Execute("ALTER TABLE [Function Groups] RENAME TO [Held Groups]");
    bool stayedOpen = false;
    QueueDialog([&](QDialog& dialog) {
        auto& sheet = dynamic_cast<CFunctionGroupSheet&>(dialog);
        stayedOpen = !sheet.PressOk();
        m_db->Execute("ALTER TABLE [Held Groups] RENAME TO [Function Groups]");
        return static_cast<int>(QDialog::Rejected);
    });
    m_browser->NewGroup();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Group Not Saved"});
    EXPECT_EQ(m_dialogs.Boxes()[0].text, "The definition group \"My Functions\" could not be saved.\n\nPlease try "
                                         "again. If the problem continues, check that the function database can be "
                                         "written.");
    EXPECT_EQ(GroupNames(), before);
    EXPECT_EQ(GroupId("My Functions"), 0);
}

TEST_F(DefinitionBrowserTest, RenameRefusesANameOfAnyKindsGroup)
{
    Open();
    QueueGroupSheet();
    m_browser->NewGroup();
    // An alert group's name is taken as well.
    definitions::DefinitionCatalog(*m_db).SaveGroup(0, kFunctionDefAlert, "Alert Things", "", false);
    SelectGroup("My Functions");
    QueueGroupSheet({"Arithmetic", "Alert Things", "   ", "Renamed"});
    m_browser->ModifyGroup();
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Group Name Error", "Group Name Error",
                                                            foundation::ObjectNameError("", "group", true).caption}));
    EXPECT_NE(GroupId("Renamed"), 0);
    EXPECT_EQ(GroupId("My Functions"), 0);
}

TEST_F(DefinitionBrowserTest, GroupsSlideWithinTheirKind)
{
    Open();
    for (int i = 0; i < 2; ++i) {
        QueueGroupSheet();
        m_browser->NewGroup();
    }
    auto names = GroupNames();
    SelectGroup(names.back());
    EXPECT_FALSE(m_browser->Button("downGroup")->isEnabled());
    m_browser->Button("upGroup")->click();
    names = GroupNames();
    EXPECT_EQ(names[names.size() - 2], "More Of My Functions");
    EXPECT_EQ(names.back(), "My Functions");
    EXPECT_EQ(m_browser->Handler()->SelectedGroupId(), GroupId("More Of My Functions"));
    // "<All Groups>" and the first group cannot move up.
    SelectGroup("<All Groups>");
    EXPECT_FALSE(m_browser->Button("upGroup")->isEnabled());
    EXPECT_FALSE(m_browser->Button("editGroup")->isEnabled());
    EXPECT_FALSE(m_browser->MoveGroup(true));
    SelectGroup(names[1]);
    EXPECT_FALSE(m_browser->Button("upGroup")->isEnabled());
}

// Presses the left button on the item of the source list, carries it to the points (global
// positions) and releases it at the last one, as the mouse does.
void DragItem(QTreeWidget* source, QTreeWidgetItem* item, const std::vector<QPoint>& path)
{
    QWidget* viewport = source->viewport();
    const QPoint start = source->visualItemRect(item).center();
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    for (const QPoint& global : path) {
        QMouseEvent move(QEvent::MouseMove, viewport->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    const QPoint end = path.empty() ? viewport->mapToGlobal(start) : path.back();
    QMouseEvent release(QEvent::MouseButtonRelease, viewport->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
}

TEST_F(DefinitionBrowserTest, ADefinitionDraggedOntoAGroupIsFiledThere)
{
    Open();
    for (int i = 0; i < 2; ++i) {
        QueueGroupSheet();
        m_browser->NewGroup();
    }
    CFunctionDefEdit edit(0, GroupId("My Functions"), true, nullptr, nullptr, m_db);
    edit.SetNameInSelection("Mine");
    edit.SetNameInFormula("Mine");
    ASSERT_TRUE(edit.SetCurrentNumber(1));
    ASSERT_TRUE(edit.Store());
    const int mine = edit.GetID();
    m_browser->resize(760, 520);
    m_browser->show();
    QCoreApplication::processEvents();
    auto* groups = m_browser->Handler()->GroupList();
    QTreeWidget* definitions = m_browser->Handler()->DefinitionList();
    auto groupPoint = [&](const std::string& name) {
        const auto found = groups->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1);
        return groups->viewport()->mapToGlobal(groups->visualItemRect(found.front()).center());
    };
    auto definitionItem = [&](const std::string& name) -> QTreeWidgetItem* {
        const auto found = definitions->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        return found.size() == 1 ? found.front() : nullptr;
    };
    auto groupOf = [&](int id) {
        return Value("SELECT [Function Group ID] FROM [Function Defs] WHERE [Function Def ID] = ?", {id});
    };
    SelectGroup("My Functions");
    QTreeWidgetItem* item = definitionItem("Mine");
    ASSERT_NE(item, nullptr);
    const QPoint inside = definitions->viewport()->mapToGlobal(definitions->visualItemRect(item).center());

    // Released outside the groups: nothing is stored and the group chosen before stays.
    DragItem(definitions, item, {inside + QPoint(0, 40)});
    EXPECT_EQ(groupOf(mine), GroupId("My Functions"));
    EXPECT_EQ(m_browser->Handler()->SelectedGroupId(), GroupId("My Functions"));

    // Carried over one group to another and let go there: filed in the last one, and still chosen.
    item = definitionItem("Mine");
    ASSERT_NE(item, nullptr);
    DragItem(definitions, item, {inside + QPoint(0, 40), groupPoint("Arithmetic"), groupPoint("More Of My Functions")});
    EXPECT_EQ(groupOf(mine), GroupId("More Of My Functions"));
    EXPECT_EQ(m_browser->Handler()->SelectedGroupId(), GroupId("More Of My Functions"));
    EXPECT_EQ(m_browser->Handler()->SelectedDefinitionId(), mine);
    EXPECT_TRUE(m_dialogs.Titles().empty());

    // A built-in definition is protected: refused with a box, left where it was.
    SelectGroup("Arithmetic");
    ASSERT_GT(definitions->topLevelItemCount(), 0);
    QTreeWidgetItem* builtIn = definitions->topLevelItem(0);
    const std::string builtInName = builtIn->text(0).toStdString();
    const int before =
        Value("SELECT [Function Group ID] FROM [Function Defs] WHERE [Name In Selection] = ?", {builtInName});
    DragItem(definitions, builtIn, {inside + QPoint(0, 40), groupPoint("More Of My Functions")});
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Function Locked"});
    EXPECT_EQ(Value("SELECT [Function Group ID] FROM [Function Defs] WHERE [Name In Selection] = ?", {builtInName}),
              before);
    EXPECT_EQ(m_browser->Handler()->SelectedGroupId(), GroupId("Arithmetic"));
}

TEST_F(DefinitionBrowserTest, DeletingGroupsChecksProtectionAndUsers)
{
    Open();
    // A built-in group.
    SelectGroup("Arithmetic");
    m_browser->DeleteGroup();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Function Group Protected");
    EXPECT_NE(GroupId("Arithmetic"), 0);

    // A group whose function another group's function calls.
    QueueGroupSheet();
    m_browser->NewGroup();
    QueueGroupSheet();
    m_browser->NewGroup();
    // Add (calls, 1), or Add (1, 1) without a definition to call.
    auto make = [&](const std::string& name, int group, int calls) {
        CFunctionDefEdit edit(0, group, true, nullptr, nullptr, m_db);
        edit.SetNameInSelection(name);
        edit.SetNameInFormula(name);
        EXPECT_TRUE(edit.SetCurrentFunction(2));
        edit.SelectNextNode();
        EXPECT_TRUE(calls ? edit.SetCurrentFunction(calls) : edit.SetCurrentNumber(1));
        edit.SelectNextNode();
        EXPECT_TRUE(edit.SetCurrentNumber(1));
        EXPECT_TRUE(edit.Store());
        return edit.GetID();
    };
    const int used = make("Used", GroupId("My Functions"), 0);
    make("User", GroupId("More Of My Functions"), used);
    m_dialogs = {};
    SelectGroup("My Functions");
    m_browser->DeleteGroup();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].text, "The function group \"My Functions\"\ncannot be deleted since it contains "
                                         "functions\nwhich are used in other definitions: \n\tUser");

    // The user's own group goes with its function after the question.
    m_dialogs = {};
    SelectGroup("More Of My Functions");
    m_dialogs.QueueAnswer(Answer::Yes);
    m_browser->DeleteGroup();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Delete Function Group?");
    EXPECT_EQ(GroupId("More Of My Functions"), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Name In Selection] = 'User'"), 0);
    // The order has no gap.
    EXPECT_EQ(Value("SELECT MAX([Order]) FROM [Function Groups] WHERE [Type] = 0"),
              Value("SELECT COUNT(*) FROM [Function Groups] WHERE [Type] = 0"));
}

TEST_F(DefinitionBrowserTest, NewFunctionThroughTheWizard)
{
    Open();
    QueueGroupSheet();
    m_browser->NewGroup();
    QueueDialog([this](QDialog& dialog) {
        auto& sheet = dynamic_cast<CFunctionDefSheet&>(dialog);
        EXPECT_EQ(sheet.GetMode(), dialogs::PropertySheet::Mode::Wizard);
        auto* first = dynamic_cast<CFunctionDefNewNamePage*>(sheet.ActivePage());
        EXPECT_NE(first, nullptr);
        if (!first)
            return static_cast<int>(QDialog::Rejected);
        first->DisplayNameEdit()->setText("Doubled");
        first->ShortNameEdit()->setText("Doubled");
        EXPECT_TRUE(sheet.PressNext());
        EXPECT_EQ(sheet.ActivePage(), sheet.FormulaPage());
        // Next waits for a complete formula.
        EXPECT_EQ(sheet.WizardButtons(), static_cast<unsigned>(dialogs::PropertySheet::WizardBack));
        CFormulaHandler* handler = sheet.FormulaPage()->Handler();
        handler->Sheet()->setCurrentWidget(handler->FunctionPage());
        auto* chooser = handler->FunctionPage()->Chooser();
        chooser->SelectDefinition(49); // Multiply
        handler->FunctionPage()->InsertButton()->click();
        for (const char* number : {"2", "3"}) {
            handler->Sheet()->setCurrentWidget(handler->NumberPage());
            handler->NumberPage()->ValueEdit()->setText(number);
            handler->NumberPage()->InsertButton()->click();
        }
        EXPECT_TRUE(sheet.WizardButtons() & dialogs::PropertySheet::WizardNext);
        EXPECT_TRUE(sheet.PressNext());
        m_dialogs.QueueAnswer(Answer::Yes); // the formula as description
        EXPECT_TRUE(sheet.PressFinish());
        return static_cast<int>(QDialog::Accepted);
    });
    m_browser->NewDefinition();
    const int id = Value("SELECT [Function Def ID] FROM [Function Defs] WHERE [Name In Selection] = 'Doubled'");
    ASSERT_NE(id, 0);
    EXPECT_EQ(m_browser->Handler()->SelectedDefinitionId(), id);
    EXPECT_EQ(Value("SELECT [Function Group ID] FROM [Function Defs] WHERE [Function Def ID] = ?", {id}),
              GroupId("My Functions"));
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Use Formula As Description?"});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Description] = 'Multiply (2,3)'"), 1);
    // The sheet and every page it made are gone with what they held of the pool.
    m_browser.reset();
    m_pool->ReleaseDatabase("TEST", m_db);
    m_db = nullptr;
    EXPECT_TRUE(m_pool->AreAllReleased());
}

TEST_F(DefinitionBrowserTest, CancellingAnUnchangedSheetAsksNothing)
{
    Open();
    SelectGroup("Arithmetic");
    QueueDialog([this](QDialog& dialog) {
        auto& sheet = dynamic_cast<CFunctionDefSheet&>(dialog);
        EXPECT_EQ(sheet.windowTitle().toStdString(), "Modify Function Definition: Absolute Value");
        EXPECT_TRUE(sheet.PressCancel());
        return static_cast<int>(QDialog::Rejected);
    });
    m_browser->ModifyDefinition();
    EXPECT_TRUE(m_dialogs.Boxes().empty());
    EXPECT_EQ(m_nested.size(), 1u);
    m_browser.reset();
    m_pool->ReleaseDatabase("TEST", m_db);
    m_db = nullptr;
    EXPECT_TRUE(m_pool->AreAllReleased());
}

} // namespace
