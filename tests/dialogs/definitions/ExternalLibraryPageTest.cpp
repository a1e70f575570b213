// The external-library page and the generate dialog: a new external function reaches the page in
// its wizard, the template is generated, the project opened with an argument list, the library
// loaded only with the user's consent; the generate dialog's options follow the inputs.

#include "DefinitionDialogFixture.h"
#include "EntryWalk.h"
#include "TestPaths.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/FunctionDefEdit.h"
#include "definitions/library/DllTemplateWriter.h"
#include "dialogs/definitions/library/DllEditorDialog.h"
#include "dialogs/definitions/library/ElfLibraryInspector.h"
#include "dialogs/definitions/library/FunctionDefDLLPage.h"
#include "dialogs/definitions/library/GenerateDialog.h"
#include "dialogs/definitions/rules/FunctionDefSystemPage.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/sheets/EntryExitSystemSheet.h"
#include "dialogs/definitions/sheets/FunctionDefInputPage.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefSheet.h"
#include "dialogs/definitions/sheets/FunctionDefTextPage.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "foundation/UserQuestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

// Exercises the library page, the generate dialog and the editor dialog on real files in a
// temporary work directory, but starts no editor. Program starts are recorded in m_started, nested
// dialogs run from queued scripts, and questions are answered in the order queued. Tests of a
// single page or dialog use an unsaved definition from Edit(), while the wizard tests go through
// whole sheets and read back what was stored. The last test installs a binder and a library
// inspector for the whole process and has to take them out again at its end.
struct Started {
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};

// Adds to the fixture a recorder for started programs and a builder for external definitions with
// chosen inputs.
class ExternalLibraryPageTest : public DefinitionDialogTest {
protected:
    void SetUp() override
    {
        // The base comes first: it fills the context that the next statement extends.
        DefinitionDialogTest::SetUp();
        // Notes the call and reports success, so the page behaves as if the editor had opened.
        m_context.startDetached = [this](const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& folder) {
            m_started.push_back({program, arguments, folder});
            return true;
        };
    }
    // Builds an external function in memory, without storing it. The pairs are input name and
    // type; the cases below use type 1 for data, 2 for an integer and 3 for another constant.
    std::unique_ptr<CFunctionDefEdit> Edit(const std::vector<std::pair<std::string, short>>& inputs, bool date = false)
    {
        auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, m_db);
        edit->SetNameInFormula("MyAvg");
        // Inputs are numbered from 1 in the order given: {Close, Period} become 1 and 2.
        short number = 1;
        for (const auto& [name, type] : inputs) {
            auto input = std::make_unique<CFunctionDefInputEdit>(name, number++);
            input->SetType(type);
            edit->AddInput(std::move(input));
        }
        edit->SetExternalDLL(true);
        // The flag is joined to those already present, so whatever SetExternalDLL has set stays.
        if (date)
            edit->SetDLLFlags(edit->GetDLLFlags() | kExternalDllDateInformation);
        return edit;
    }
    std::vector<Started> m_started;
};

TEST_F(ExternalLibraryPageTest, GenerateDialogOffersWhatTheInputsAllow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, short>> inputs;
        bool date;
        bool bufferTicked, byInputSelected, byInputEnabled, fixedEnabled, sampleEnabled;
    };
    // Data or date information makes a buffer possible, an integer input can give its size, and a
    // sample needs data. So "constants with date" ticks the buffer and allows a fixed size but no
    // sample, while "constants only" allows none of them.
    const std::vector<Case> cases = {
        {"data only", {{"Close", 1}}, false, true, false, false, true, true},
        {"data and integer", {{"Close", 1}, {"Period", 2}}, false, true, true, true, true, true},
        {"constants only", {{"Factor", 3}}, false, false, false, false, false, false},
        {"constants with date", {{"Factor", 3}}, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, which works on the bare pointer, so the definition is
        // destroyed after it.
        auto edit = Edit(c.inputs, c.date);
        CGenerateDialog dialog(edit.get(), m_context);
        EXPECT_EQ(dialog.BufferBox()->isChecked(), c.bufferTicked);
        EXPECT_EQ(dialog.ByInputButton()->isChecked(), c.byInputSelected);
        EXPECT_EQ(dialog.ByInputButton()->isEnabled(), c.byInputEnabled);
        EXPECT_EQ(dialog.FixedButton()->isEnabled(), c.fixedEnabled);
        EXPECT_EQ(dialog.SampleBox()->isEnabled(), c.sampleEnabled);
        EXPECT_EQ(dialog.SizeText()->text(), "10");
    }

    auto edit = Edit({{"Close", 1}, {"Period", 2}});
    // Built without a definition and not used further: the constructor has to cope with null.
    CGenerateDialog dialog(nullptr, m_context);
    CGenerateDialog real(edit.get(), m_context);
    // Period is the integer input; Close is data and cannot give a size.
    EXPECT_EQ(real.InputList()->currentText(), "Period");
    EXPECT_EQ(real.ProjectText()->text().toStdString(), edit->GetProjectFileName());
    // The size steps up without limit and down to 2; 1 or text becomes 10 on OK.
    real.FixedButton()->click();
    real.SizeText()->setText("3");
    // Three steps down from 3: the first gives 2, the other two change nothing.
    for (int i = 0; i < 3; ++i)
        real.OnDeltaPosBufferSize(-1);
    EXPECT_EQ(real.SizeText()->text(), "2");
    real.OnDeltaPosBufferSize(1);
    EXPECT_EQ(real.SizeText()->text(), "3");
    // Typing goes round the lower limit that the steps keep, so OK has to deal with the 1 itself.
    real.SizeText()->setText("1");
    real.SampleBox()->setChecked(true);
    real.accept();
    EXPECT_EQ(real.BufferChoice(), 10);
    EXPECT_EQ(real.SizeText()->text(), "10");
    EXPECT_TRUE(real.SampleFlag());
    EXPECT_EQ(m_dialogs.Titles().back(), "Generation Successful");
    EXPECT_TRUE(fs::exists(edit->GetCodeFileName()));

    // Unticking the buffer clears the sample: nothing is passed.
    CGenerateDialog again(edit.get(), m_context);
    // Ticked first, so that unticking the buffer has something to clear.
    again.SampleBox()->setChecked(true);
    again.BufferBox()->click();
    EXPECT_FALSE(again.SampleBox()->isChecked());
    again.accept();
    EXPECT_EQ(again.BufferChoice(), definitions::kDllBufferNone);
    EXPECT_FALSE(again.SampleFlag());
    // Growing buffers take no sample even when the box was ticked before.
    CGenerateDialog growing(edit.get(), m_context);
    // The order matters: the sample is ticked while it is still allowed, and the growing buffer
    // chosen afterwards must override it.
    growing.SampleBox()->setChecked(true);
    growing.AllValuesButton()->click();
    growing.accept();
    EXPECT_EQ(growing.BufferChoice(), definitions::kDllBufferGrowing);
    EXPECT_FALSE(growing.SampleFlag());
}

// The constant buffer size, walked as the user meets it: what its column cannot hold is refused by
// name at OK and no file is written.
TEST_F(ExternalLibraryPageTest, GenerateDialogRefusesABufferSizeItsColumnCannotHold)
{
    // The integer input makes the size by input the first choice, so the test switches to the
    // constant size before it walks the field.
    auto edit = Edit({{"Close", 1}, {"Period", 2}});
    CGenerateDialog dialog(edit.get(), m_context);
    // Shown because the walk tells a refusal from an acceptance by the dialog's visibility.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    if (!dialog.BufferBox()->isChecked())
        dialog.BufferBox()->click();
    dialog.FixedButton()->click();
    // Puts everything OK could write into one string: a word for each file that exists, then the
    // state of the database. Equal strings before and after a refusal mean that nothing was
    // written.
    const auto written = [&] {
        return std::string(fs::exists(edit->GetCodeFileName()) ? "code" : "") +
               (fs::exists(edit->GetProjectFileName()) ? "project" : "") + entrywalk::Snapshot(*m_db);
    };
    // The first function presses OK and answers whether the dialog closed, the second gives the
    // state to compare.
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &dialog, m_dialogs,
        [&dialog] {
            dialog.accept();
            return !dialog.isVisible();
        },
        written);
    // The list must match exactly: the constant size is the one entry walked with these inputs.
    EXPECT_EQ(walked, std::vector<std::string>{"Use constant buffer size"});
}

TEST_F(ExternalLibraryPageTest, NewExternalFunctionIsGeneratedAndOpenedFromItsWizard)
{
    auto sheet = CreateDefinitionSheet(kFunctionDefFunction, nullptr, 0, 0, false, false, m_context);
    ASSERT_NE(sheet, nullptr);
    auto& functions = dynamic_cast<CFunctionDefSheet&>(*sheet);
    functions.show(); // the choice of an external library is read from the shown page
    auto* name = dynamic_cast<CFunctionDefNewNamePage*>(functions.ActivePage());
    ASSERT_NE(name, nullptr);
    name->DisplayNameEdit()->setText("MyAvg");
    name->ShortNameEdit()->setText("MyAvg");
    // Entry 1 of the type list is the external library, entry 0 the formula.
    name->TypeCombo()->setCurrentIndex(1);
    ASSERT_TRUE(functions.PressNext());
    // Both sides are brought to the base type, so that pointers of one type are compared.
    ASSERT_EQ(functions.ActivePage(), static_cast<dialogs::PropertyPage*>(functions.InputPage()));
    CFunctionDefEdit* edit = functions.Edit();
    // The input goes straight into the definition instead of through the input page, which is not
    // under test here.
    auto close = std::make_unique<CFunctionDefInputEdit>("Close", 1);
    close->SetType(1);
    edit->AddInput(std::move(close));
    ASSERT_TRUE(functions.PressNext());
    CFunctionDefDLLPage* page = functions.DLLPage();
    ASSERT_EQ(functions.ActivePage(), static_cast<dialogs::PropertyPage*>(page));
    // The prefix was not typed: it comes from the name given on the first page.
    EXPECT_EQ(page->PrefixEdit()->text(), "MyAvg");
    EXPECT_TRUE(page->StatusText()->text().startsWith("DLL file not found."));
    EXPECT_FALSE(page->GenerateButton()->isEnabled());
    EXPECT_TRUE(page->NotesBox()->isVisible());

    // Developing here moves the library into the project's build folder.
    page->DevelopBox()->click();
    EXPECT_EQ(page->LocationEdit()->text().toStdString(), edit->GetProjectPath() + "Release/");
    EXPECT_EQ(page->CompilerList()->currentText(), "C++ (CMake project, g++ and gdb)");
    EXPECT_TRUE(page->GenerateButton()->isEnabled());
    EXPECT_FALSE(page->EditButton()->isEnabled());
    // One line for each thing missing. After generation the second line goes and the first stays,
    // since nothing has been built yet.
    EXPECT_EQ(page->StatusText()->text(), "DLL file not found.\nFunction and project files not found.\n");

    // accept() does the generating; the number returned merely tells the page how the dialog
    // ended.
    QueueDialog([](QDialog& dialog) {
        dynamic_cast<CGenerateDialog&>(dialog).accept();
        return static_cast<int>(QDialog::Accepted);
    });
    page->GenerateButton()->click();
    EXPECT_EQ(m_nested.back(), "Generate Template");
    EXPECT_EQ(m_dialogs.Titles().back(), "Generation Successful");
    // The line on the function and project files is gone, which shows that the page has looked at
    // the disk again.
    EXPECT_EQ(page->StatusText()->text(), "DLL file not found.\n");
    // Generating again asks first; No leaves the files alone.
    m_dialogs.QueueAnswer(Answer::No);
    page->GenerateButton()->click();
    EXPECT_EQ(m_dialogs.Titles().back(), "Overwrite existing file?");
    // Still one nested dialog: the No came before the generate dialog could open a second time.
    EXPECT_EQ(m_nested.size(), 1u);

    // The project opens in the editor the user named, as one argument, never through a shell.
    ASSERT_NO_THROW(m_db->SetSettingValue(CFunctionDefDLLPage::kEditorSetting, "/bin/true"));
    ASSERT_TRUE(page->EditButton()->isEnabled());
    page->EditButton()->click();
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0].program, "/bin/true");
    // A list of exactly one entry: a path with spaces would still reach the editor in one piece.
    EXPECT_EQ(m_started[0].arguments, std::vector<std::string>{edit->GetProjectFileName()});
    EXPECT_EQ(m_started[0].folder, edit->GetProjectPath());

    // The answers are used up in this order, so swapping the two lines would give each question
    // the other's answer.
    m_dialogs.QueueAnswer(Answer::Yes); // the library information as the description
    m_dialogs.QueueAnswer(Answer::Ok);  // saved before the library is built
    ASSERT_TRUE(functions.PressFinish()) << m_dialogs.Titles().back();
    // Counts the rows that have both the new id and the build folder; 1 means the library was
    // stored once and with the moved location.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function DLLs] WHERE [Function Def ID] = ? AND [DLL Path] = ?",
                    {functions.GetDefinitionId(), foundation::DbValue(edit->GetProjectPath() + "Release/")}),
              1);
}

// Gives the current page order as bare pointers, which the sheet keeps owning. Take it anew after
// each step that may change the pages.
std::vector<dialogs::PropertyPage*> Pages(const dialogs::PropertySheet& sheet)
{
    std::vector<dialogs::PropertyPage*> pages;
    for (int i = 0; i < sheet.PageCount(); ++i)
        pages.push_back(sheet.Page(i));
    return pages;
}

TEST_F(ExternalLibraryPageTest, EntryExitSystemAsExternalLibraryShowsTheLibraryPageForItsRules)
{
    auto sheet = CreateDefinitionSheet(kFunctionDefSystem, nullptr, 0, 0, false, false, m_context);
    ASSERT_NE(sheet, nullptr);
    auto& system = dynamic_cast<CEntryExitSystemSheet&>(*sheet);
    system.show();
    auto* name = dynamic_cast<CFunctionDefNewNamePage*>(system.ActivePage());
    ASSERT_NE(name, nullptr);
    // The short name is left empty here; the prefix checked later comes from this display name.
    name->DisplayNameEdit()->setText("Crossing");
    name->TypeCombo()->setCurrentIndex(1);
    // Next from the name page is what rearranges the sheet, so the order is read after it and not
    // after the type is chosen.
    ASSERT_TRUE(system.PressNext());
    using PageList = std::vector<dialogs::PropertyPage*>;
    // The last entry is compared with itself and fixes just the number of pages at four; its type
    // is checked on the next line.
    EXPECT_EQ(Pages(system), (PageList{name, system.InputPage(), system.DLLPage(), system.Page(3)}));
    EXPECT_NE(dynamic_cast<CFunctionDefTextPage*>(system.Page(3)), nullptr);

    // Back to a formula system: the system page comes back in the library page's place.
    ASSERT_TRUE(system.PressBack());
    name->TypeCombo()->setCurrentIndex(0);
    ASSERT_TRUE(system.PressNext());
    // The input page moves too: it comes after the system page here, but before the library page
    // in an external system.
    EXPECT_EQ(Pages(system), (PageList{name, system.SystemPage(), system.InputPage(), system.Page(3)}));
    EXPECT_EQ(system.ActivePage(), static_cast<dialogs::PropertyPage*>(system.SystemPage()));

    ASSERT_TRUE(system.PressBack());
    // A second change to the library, so the swap has to work in both directions on the same
    // sheet.
    name->TypeCombo()->setCurrentIndex(1);
    ASSERT_TRUE(system.PressNext());
    auto close = std::make_unique<CFunctionDefInputEdit>("Close", 1);
    close->SetType(1);
    system.Edit()->AddInput(std::move(close));
    ASSERT_TRUE(system.PressNext());
    ASSERT_EQ(system.ActivePage(), static_cast<dialogs::PropertyPage*>(system.DLLPage()));
    EXPECT_EQ(system.DLLPage()->PrefixEdit()->text(), "Crossing");
    m_dialogs.QueueAnswer(Answer::Ok); // saved before the library is built
    ASSERT_TRUE(system.PressFinish()) << m_dialogs.Titles().back();
    const std::int32_t id = system.GetDefinitionId();
    // An id other than 0 shows that the system was stored; the sheet below is opened by it.
    ASSERT_NE(id, 0);

    // Opened again, the stored external system shows the library page in the system page's place.
    auto again = CreateDefinitionSheet(kFunctionDefSystem, nullptr, id, 0, false, false, m_context);
    auto& modify = dynamic_cast<CEntryExitSystemSheet&>(*again);
    ASSERT_TRUE(modify.Edit()->IsExternalDLL());
    ASSERT_EQ(modify.PageCount(), 4);
    EXPECT_EQ(modify.Page(1), static_cast<dialogs::PropertyPage*>(modify.InputPage()));
    EXPECT_EQ(modify.Page(2), static_cast<dialogs::PropertyPage*>(modify.DLLPage()));
}

TEST_F(ExternalLibraryPageTest, EditorDialogKeepsOnlyAProgramThatCanBeRun)
{
    ASSERT_NO_THROW(m_db->SetSettingValue(CFunctionDefDLLPage::kEditorSetting, "/bin/true"));
    // Reads the database at each call, so the checks see what was really stored and not what a
    // dialog shows.
    auto setting = [&] { return m_db->GetSettingValue(CFunctionDefDLLPage::kEditorSetting, ""); };

    // Reached from the library page; it shows the stored choice. Cancel changes nothing.
    CFunctionDefDLLPage page(m_context);
    auto edit = Edit({{"Close", 1}});
    page.SetDefinition(edit.get());
    // The script changes the field and then rejects, so the test would notice a dialog that stores
    // while the user types.
    QueueDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<CDllEditorDialog&>(dialog);
        EXPECT_EQ(editor.ProgramEdit()->text(), "/bin/true");
        editor.ProgramEdit()->setText("/bin/false");
        editor.reject();
        return static_cast<int>(QDialog::Rejected);
    });
    page.EditorButton()->click();
    EXPECT_EQ(m_nested.back(), "DLL Editor");
    EXPECT_EQ(setting(), "/bin/true");

    CDllEditorDialog dialog(m_db, m_context);
    // A name that cannot be found is refused and the dialog stays open.
    dialog.ProgramEdit()->setText("  no-such-editor-anywhere  ");
    dialog.accept();
    EXPECT_EQ(m_dialogs.Titles().back(), "DLL Editor");
    // The refused accept() must not have ended the dialog with success; the same dialog is used
    // again below.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(setting(), "/bin/true");

    // Browse fills the field; a cancelled chooser leaves it.
    m_dialogs.QueueChoice("/bin/false");
    dialog.OnBrowse();
    EXPECT_EQ(dialog.ProgramEdit()->text(), "/bin/false");
    dialog.OnBrowse();
    EXPECT_EQ(dialog.ProgramEdit()->text(), "/bin/false");
    // Succeeds on the dialog that refused before, so a refusal leaves no lasting mark.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(setting(), "/bin/false");

    // Empty gives the choice back to the program; a bare name on the search path is kept as typed.
    for (const char* program : {"", "sh"}) {
        CDllEditorDialog again(m_db, m_context);
        again.ProgramEdit()->setText(program);
        again.accept();
        EXPECT_EQ(again.result(), QDialog::Accepted) << program;
        EXPECT_EQ(setting(), program);
    }
}

TEST_F(ExternalLibraryPageTest, HelpButtonsAppearOnlyWhenHelpIsOffered)
{
    auto edit = Edit({{"Close", 1}, {"Period", 2}});
    {
        CFunctionDefDLLPage page(m_context);
        // The two differ without help: the page has the button but hides it, the generate dialog
        // does not make one.
        EXPECT_TRUE(page.HelpButton()->isHidden());
        CGenerateDialog generate(edit.get(), m_context);
        EXPECT_EQ(generate.HelpButton(), nullptr);
    }
    std::vector<std::string> topics;
    // Set before the next page and dialog are built. Each part makes new ones, so the test does
    // not ask existing widgets to follow a change of the context.
    m_context.showHelp = [&](const std::string& topic) { topics.push_back(topic); };
    {
        // Offered but not installed: the buttons stand disabled.
        CFunctionDefDLLPage page(m_context);
        EXPECT_FALSE(page.HelpButton()->isHidden());
        EXPECT_FALSE(page.HelpButton()->isEnabled());
        CGenerateDialog generate(edit.get(), m_context);
        ASSERT_NE(generate.HelpButton(), nullptr);
        EXPECT_FALSE(generate.HelpButton()->isEnabled());
    }
    // Answers yes to whatever topic is asked for, which is what turns the offered buttons on.
    m_context.hasHelp = [](const std::string&) { return true; };
    CFunctionDefDLLPage page(m_context);
    page.SetDefinition(edit.get());
    ASSERT_FALSE(page.HelpButton()->isHidden());
    page.HelpButton()->click();
    CGenerateDialog generate(edit.get(), m_context);
    ASSERT_NE(generate.HelpButton(), nullptr);
    generate.HelpButton()->click();
    // Two entries, one from each button, and both lead to the same topic.
    EXPECT_EQ(topics, (std::vector<std::string>{"DefineFunctions", "DefineFunctions"}));
}

TEST_F(ExternalLibraryPageTest, TypedNamesBecomeSafeAndProtectedDefinitionsAreReadOnly)
{
    auto edit = Edit({{"Close", 1}});
    CFunctionDefDLLPage page(m_context);
    page.SetDefinition(edit.get());
    page.OnSetActive();
    EXPECT_FALSE(page.NotesBox()->isVisible());
    // setText neither marks the box as modified nor emits editingFinished, so both are done by
    // hand to look like typing followed by leaving the field.
    auto type = [](QLineEdit* box, const char* text) {
        box->setText(text);
        box->setModified(true);
        emit box->editingFinished();
    };
    // The ending is taken off, so "MyFuncs.so" is kept as "MyFuncs".
    type(page.NameEdit(), "MyFuncs.so");
    EXPECT_EQ(edit->GetDLLName(), "MyFuncs");
    // Here the ending is the whole name, and taking it off would leave nothing, so it stays.
    type(page.NameEdit(), ".so");
    EXPECT_EQ(edit->GetDLLName(), ".so");
    // The space turns into an underscore and the exclamation mark at the end disappears; the box
    // must show the corrected prefix too.
    type(page.PrefixEdit(), "My Avg!");
    EXPECT_EQ(edit->GetFunctionPrefix(), "My_Avg");
    EXPECT_EQ(page.PrefixEdit()->text(), "My_Avg");

    // Locking the definition does not change the page by itself in this test; UpdateControls
    // brings the controls in line.
    edit->SetLocked(true);
    page.UpdateControls();
    for (QWidget* w : std::initializer_list<QWidget*>{page.PrefixEdit(), page.NameEdit(), page.LocationEdit(),
                                                      page.DevelopBox(), page.GenerateButton(), page.EditButton(),
                                                      page.DebugButton(), page.RefreshButton()})
        EXPECT_FALSE(w->isEnabled());
    // A locked definition still tells the state of its library.
    EXPECT_FALSE(page.StatusText()->text().isEmpty());
}

TEST_F(ExternalLibraryPageTest, InTheDiagnosticModeRefreshNamesTheMissingLibraryFile)
{
    auto edit = Edit({{"Close", 1}});
    edit->SetFunctionPrefix("Sum");
    edit->SetDLLName("Absent");
    edit->SetDLLFlags(kExternalDllDevelop);
    // This folder is not created, so the library file cannot exist.
    edit->SetDLLPath(foundation::App().GetUserFunctionDllDirectory() + "Nowhere/Release");
    for (const bool diagnostic : {false, true}) {
        m_context.diagnosticMode = diagnostic;
        // Empties the recorder in place. The context keeps pointing at the same object, so the
        // second pass counts its own boxes alone.
        m_dialogs = {};
        CFunctionDefDLLPage page(m_context);
        page.SetDefinition(edit.get());
        page.OnSetActive();
        ASSERT_TRUE(page.RefreshButton()->isEnabled());
        page.RefreshButton()->click();
        // rfind with position 0 tests the start of the text: 0 means that it begins with this
        // line.
        EXPECT_EQ(page.StatusText()->text().toStdString().rfind("DLL file not found.\n", 0), 0u);
        if (!diagnostic) {
            EXPECT_TRUE(m_dialogs.Boxes().empty());
            continue;
        }
        ASSERT_EQ(m_dialogs.Titles(), std::vector<std::string>{"BWMode: File Not Found"});
        EXPECT_EQ(m_dialogs.Boxes()[0].text, "BWMode: Could not find file: \n" + edit->GetDLLFileName());
    }
}

TEST_F(ExternalLibraryPageTest, LoadingTheLibraryForDebuggingAsksTheUserFirst)
{
    // A library made by the build; without it the rest has nothing to load, hence the fatal check.
    const fs::path library = fs::path(testsupport::TestBuildDir()) / "tests/lib/TestFunctions.so";
    ASSERT_TRUE(fs::exists(library)) << library;
    const std::string folder = foundation::App().GetUserFunctionDllDirectory();
    fs::create_directories(folder + "Proj/Debug");
    fs::copy_file(library, folder + "Proj/Debug/TestFunctions.so");
    std::ofstream(folder + "Proj/CMakeLists.txt") << "project\n";
    std::ofstream(folder + "Proj/Sum.cpp") << "code\n";
    // Dated one hour before the library, say 11:00 against 12:00, so the library does not look
    // older than its code.
    fs::last_write_time(folder + "Proj/Sum.cpp", fs::last_write_time(library) - std::chrono::hours(1));

    foundation::ScriptedQuestions questions;
    engine::NativeFunctionBinder binder(&questions);
    // The binder is local to this test, so the previous one is kept and put back at the end;
    // otherwise the process would hold a pointer to a destroyed object.
    engine::ExternalFunctionBinder* previous = engine::InstallExternalFunctionBinder(&binder);
    auto edit = Edit({{"Close", 1}});
    edit->SetFunctionPrefix("Sum");
    edit->SetDLLName("TestFunctions");
    edit->SetProjectPath(folder + "Proj");
    edit->SetDLLFlags(0x80 | kExternalDllDevelop | kExternalDllDebug);
    edit->SetDLLPath(folder + "Proj/Debug");
    // Lets the page learn from the file itself whether the function is there, without loading the
    // library.
    CElfLibraryInspector::Install();
    {
        // The page has its own block, so it is gone before the inspector and the binder are taken
        // out.
        CFunctionDefDLLPage page(m_context);
        page.SetDefinition(edit.get());
        page.OnSetActive();
        // Status comes from the file; nothing is loaded until asked.
        EXPECT_EQ(page.StatusText()->text(), "DLL file and function found.\n");
        // An empty list shows that the status was found without asking for consent.
        EXPECT_TRUE(questions.Asked().empty());
        ASSERT_TRUE(page.DebugButton()->isEnabled());

        // Refused: nothing is loaded, the user is told how to attach anyway.
        questions.Script({foundation::UserQuestions::Answer::No});
        page.DebugButton()->click();
        EXPECT_FALSE(page.IsHoldingLibrary());
        EXPECT_EQ(questions.AskedTitles(), std::vector<std::string>{"Load Function Library"});
        // The refusal does not end in silence: the page goes on to this box.
        EXPECT_EQ(m_dialogs.Titles().back(), "Open gdb and Attach?");

        questions.Script({foundation::UserQuestions::Answer::Yes});
        // The same button loads and releases. Its caption follows the state, and the next click
        // therefore lets the library go.
        page.DebugButton()->click();
        EXPECT_TRUE(page.IsHoldingLibrary());
        EXPECT_EQ(page.DebugButton()->text(), "Release DLL");
        EXPECT_EQ(page.StatusText()->text(), "DLL file loaded for setting of breakpoints.");
        page.DebugButton()->click();
        EXPECT_FALSE(page.IsHoldingLibrary());
        EXPECT_EQ(page.DebugButton()->text(), "Debug DLL...");

        // Refresh runs the library's set-up (allowed already); a new definition offers no
        // recalculation.
        const std::size_t boxes = m_dialogs.Boxes().size();
        page.RefreshButton()->click();
        EXPECT_EQ(page.StatusText()->text(), "DLL file and function found.\n");
        EXPECT_EQ(m_dialogs.Boxes().size(), boxes);
        // A library whose set-up fails says so.
        edit->SetFunctionPrefix("BadInit");
        std::ofstream(folder + "Proj/BadInit.cpp") << "code\n";
        // Given the same age as Sum.cpp, so that the status speaks of the failed set-up and not of
        // missing or newer code.
        fs::last_write_time(folder + "Proj/BadInit.cpp", fs::last_write_time(library) - std::chrono::hours(1));
        page.RefreshButton()->click();
        EXPECT_EQ(page.StatusText()->text().toStdString(),
                  "DLL initialization not successful. Verify all licenses and any external files are up-to-date.\n");
    }
    // Undoes the installation above, so that later tests in this process start without this
    // inspector.
    definitions::SetLibraryInspector(nullptr);
    engine::InstallExternalFunctionBinder(previous);
}

} // namespace
