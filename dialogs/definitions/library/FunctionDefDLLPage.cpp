/*
 * Edits which external library a function definition uses and how it is developed. Changes go from
 * a control into m_edit, and UpdateControls then reads m_edit back into the controls and ends in
 * RefreshStatus, which turns the library's status bits into a message and into enabled or disabled
 * buttons. Two members outlive a single refresh: m_debugLibrary holds a library loaded for
 * debugging, and m_initializerFailed remembers the outcome of the last trial load. The other
 * actions start an editor or gdb, open the template generator, or mark dependent fields for
 * recalculation.
 */
#include "dialogs/definitions/library/FunctionDefDLLPage.h"

#include "database/functiondb/MDBDatabase.h"
#include "definitions/FolderPathTokens.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/definitions/library/DllEditorDialog.h"
#include "dialogs/definitions/library/GenerateDialog.h"
#include "dialogs/sheet/PropertySheet.h"
#include "engine/formula/ExternalFunctionLibrary.h"
#include "files/function/FieldsUsingDefinition.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/PathHelpers.h"
#include "platform/ProgramRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include <unistd.h>

namespace {

using Icon = dialogs::DialogServices::Icon;

// Trimming here keeps stray blanks around typed names and paths out of the definition.
std::string Text(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

} // namespace

CFunctionDefDLLPage::CFunctionDefDLLPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFunctionDefPropertyPage("External DLL", context, parent)
{
    auto* box = new QGroupBox("Specify the External DLL Information", this);
    m_prefix = new QLineEdit(box);
    m_name = new QLineEdit(box);
    dialogs::LimitToNameColumn(m_name);
    m_nameBrowse = new QPushButton("Browse...", box);
    m_develop = new QCheckBox("Develop External DLL (generated CMake project)", box);
    m_group = new QGroupBox("External DLL Development", box);
    m_compiler = new QComboBox(m_group);
    m_project = new QLineEdit(m_group);
    m_projectBrowse = new QPushButton("Browse...", m_group);
    m_debug = new QCheckBox("Use Debug version of DLL.", m_group);
    m_generate = new QPushButton("Generate Template...", m_group);
    m_editProject = new QPushButton("Edit/Compile Project...", m_group);
    m_debugButton = new QPushButton("Debug DLL...", m_group);
    m_editorButton = new QPushButton("Editor...", m_group);
    m_editorButton->setToolTip("Choose the program that opens the project");
    m_refresh = new QPushButton("Refresh Status", box);
    m_location = new QLineEdit(box);
    m_locationBrowse = new QPushButton("Browse...", box);
    m_status = new QLabel(box);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_notesBox = new QCheckBox("Enter additional notes about this definition before saving it.", this);

    auto* groupGrid = new QGridLayout(m_group);
    groupGrid->addWidget(new QLabel("Compiler:", m_group), 0, 0);
    groupGrid->addWidget(m_compiler, 0, 1, 1, 2);
    groupGrid->addWidget(new QLabel("Project Location:", m_group), 1, 0);
    groupGrid->addWidget(m_project, 1, 1);
    groupGrid->addWidget(m_projectBrowse, 1, 2);
    groupGrid->addWidget(m_debug, 2, 0, 1, 3);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_generate);
    actions->addWidget(m_editProject);
    actions->addWidget(m_debugButton);
    actions->addWidget(m_editorButton);
    groupGrid->addLayout(actions, 3, 0, 1, 3);

    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel("Function Prefix:", box), 0, 0);
    grid->addWidget(m_prefix, 0, 1);
    grid->addWidget(new QLabel("DLL Name:", box), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(m_nameBrowse, 1, 2);
    grid->addWidget(m_develop, 2, 0, 1, 3);
    grid->addWidget(m_group, 3, 0, 1, 3);
    grid->addWidget(new QLabel("DLL Location:", box), 4, 0);
    grid->addWidget(m_location, 4, 1);
    grid->addWidget(m_locationBrowse, 4, 2);
    grid->addWidget(new QLabel("Status:", box), 5, 0);
    grid->addWidget(m_status, 5, 1);
    grid->addWidget(m_refresh, 5, 2);
    // Help only where the program offers it.
    m_help = new QPushButton("Help", this);
    m_help->setVisible(m_context.HasHelp());
    m_help->setEnabled(m_context.IsHelpInstalled(dialogs::DefinitionHelpContext(m_edit)));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_notesBox, 1);
    bottom->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(bottom);

    connect(m_prefix, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the box merely loses the focus. isModified is true only
        // after typing and is reset by setText, so text put there by UpdateControls is not written
        // back.
        if (!m_edit || !m_prefix->isModified())
            return;
        // Refused (not an identifier) prefixes leave the stored one in the box again.
        m_edit->SetFunctionPrefix(CFunctionDefEdit::MakeSafeIdentifier(Text(m_prefix)));
        UpdateControls();
    });
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_edit || !m_name->isModified())
            return;
        std::string name = Text(m_name);
        // The definition keeps the bare name: "filter.so" becomes "filter". The size test leaves a
        // lone ".so" as it is, since cutting it would give an empty name.
        if (name.size() > 3 && name.ends_with(".so"))
            name.resize(name.size() - 3);
        m_edit->SetDLLName(name);
        UpdateControls();
    });
    connect(m_location, &QLineEdit::editingFinished, this, [this] {
        if (!m_edit || !m_location->isModified())
            return;
        // The definition holds the expanded path while the box shows the collapsed form, so typed
        // text is expanded before storing and collapsed again by UpdateControls.
        m_edit->SetDLLPath(ExpandFolderPath(Text(m_location)));
        UpdateControls();
    });
    connect(m_project, &QLineEdit::editingFinished, this, [this] {
        if (!m_edit || !m_project->isModified())
            return;
        m_edit->SetProjectPath(ExpandFolderPath(Text(m_project)));
        UpdateControls();
    });
    connect(m_nameBrowse, &QPushButton::clicked, this, [this] { BrowseLibrary(); });
    connect(m_locationBrowse, &QPushButton::clicked, this, [this] { Browse(false); });
    connect(m_projectBrowse, &QPushButton::clicked, this, [this] { Browse(true); });
    // activated reports a choice by the user only, so the setCurrentIndex calls in UpdateControls
    // do not come back here.
    connect(m_compiler, &QComboBox::activated, this, [this] {
        const int code = m_compiler->currentIndex() >= 0 ? m_compiler->currentData().toInt() : 0;
        // The low byte of the flags holds the compiler code and the higher bits are kept: flags
        // 0x305 with code 2 become 0x302.
        m_edit->SetDLLFlags((m_edit->GetDLLFlags() & ~0xff) | code);
        UpdateControls();
    });
    auto flagBox = [this](QCheckBox* box, std::int32_t bit) {
        // clicked, unlike toggled, is not emitted by setChecked, so UpdateControls can tick the
        // boxes without changing the flags. Just the one bit is set or cleared; the compiler code
        // and the other flags survive.
        connect(box, &QCheckBox::clicked, this, [this, box, bit] {
            const std::int32_t flags = m_edit->GetDLLFlags();
            m_edit->SetDLLFlags(box->isChecked() ? flags | bit : flags & ~bit);
            UpdateControls();
        });
    };
    flagBox(m_develop, kExternalDllDevelop);
    flagBox(m_debug, kExternalDllDebug);
    connect(m_generate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(m_editProject, &QPushButton::clicked, this, [this] { OpenDevelopmentEnvironment(false); });
    connect(m_debugButton, &QPushButton::clicked, this, [this] { OnDebug(); });
    connect(m_editorButton, &QPushButton::clicked, this, [this] { OnEditor(); });
    connect(m_help, &QPushButton::clicked, this,
            [this] { m_context.ShowHelp(dialogs::DefinitionHelpContext(m_edit)); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { OnRefreshStatus(); });
    connect(m_notesBox, &QCheckBox::clicked, this, [this] { OnNotesCheck(); });
}

CFunctionDefDLLPage::~CFunctionDefDLLPage()
{
    // No status refresh here: the page is going away and there is nothing left to display.
    ReleaseDebugDll(false);
}

void CFunctionDefDLLPage::FormatCreateTitle()
{
    CFunctionDefPropertyPage::FormatCreateTitle();
    m_createTitle += ": Select External DLL";
}

bool CFunctionDefDLLPage::OnSetActive()
{
    // setChecked does not emit clicked, so the handler is called by hand to bring the wizard
    // buttons into line with the box.
    m_notesBox->setChecked(!m_edit->GetNotes().empty());
    OnNotesCheck();
    // The page can become active many times, but the list is filled once, or the compiler would
    // appear again on each visit. It has to be filled before UpdateControls looks up the stored
    // code in it.
    if (!m_filled) {
        m_compiler->addItem("C++ (CMake project, g++ and gdb)", kEnvironmentCMake);
        m_filled = true;
    }
    UpdateControls();
    return CFunctionDefPropertyPage::OnSetActive();
}

// Notes are offered only in the wizard. A ticked box puts Next in place of Finish, so the user
// moves on to a further page instead of ending here.
void CFunctionDefDLLPage::OnNotesCheck()
{
    if (!IsWizard()) {
        m_notesBox->hide();
        return;
    }
    using S = dialogs::PropertySheet;
    m_notesBox->show();
    Sheet()->SetWizardButtons(m_notesBox->isChecked() ? S::WizardBack | S::WizardNext
                                                      : S::WizardBack | S::WizardFinish);
}

// Copies the definition into the controls. The edit handlers finish with this call, so a value
// that m_edit refused or adjusted replaces what the user typed.
void CFunctionDefDLLPage::UpdateControls()
{
    m_prefix->setText(QString::fromStdString(m_edit->GetFunctionPrefix()));
    m_name->setText(QString::fromStdString(m_edit->GetDLLName()));
    m_location->setText(QString::fromStdString(CollapseFolderPath(m_edit->GetDLLPath())));
    const bool develop = (m_edit->GetDLLFlags() & kExternalDllDevelop) != 0;
    m_develop->setChecked(develop);
    // Without the develop flag the project, debug and compiler controls are blanked for display
    // only. The values in m_edit are not touched and show again when the flag is set.
    if (develop) {
        m_project->setText(QString::fromStdString(CollapseFolderPath(m_edit->GetProjectPath())));
        m_debug->setChecked((m_edit->GetDLLFlags() & kExternalDllDebug) != 0);
        const int index = m_compiler->findData(m_edit->GetDLLFlags() & 0xff);
        // A code that is not in the list shows the first compiler; the stored flags keep the
        // unknown code until the user picks an entry.
        m_compiler->setCurrentIndex(index >= 0 ? index : 0);
    } else {
        m_project->clear();
        m_debug->setChecked(false);
        m_compiler->setCurrentIndex(-1);
    }
    RefreshStatus();
}

// Fetches the status bits, words them for the label and sets which controls can be used. The
// returned value includes the initializer bit merged in below, which OnRefreshStatus relies on
// when it decides whether to go on.
std::int32_t CFunctionDefDLLPage::RefreshStatus()
{
    std::int32_t status = 0;
    {
        // The inner scope ends the wait cursor as soon as the check is done, before the label and
        // buttons are updated.
        dialogs::WaitCursor wait;
        status = m_edit->GetDLLStatus(true);
    }
    // The outcome of the trial load is known only to this page, so it is added to the fetched
    // bits. It is left out when the library is unusable anyway, as the more basic problem should
    // be reported.
    if (m_initializerFailed && !(status & kDllStatusUnusable))
        status |= kDllStatusInitFailed;
    std::string text;
    if (status & kDllStatusNotExternal) {
        // The cases run from the most basic problem to the finest. While the name or prefix is
        // unset the file is not mentioned, but both of those gaps are listed if both exist.
        text = "Function not set for using external DLL.\n";
    } else if (status & (kDllStatusNoName | kDllStatusNoPrefix)) {
        if (status & kDllStatusNoName)
            text += "DLL project/file name not set.\n";
        if (status & kDllStatusNoPrefix)
            text += "Function prefix not set.\n";
    } else {
        // One line describes the library file, the first matching problem winning. With the
        // develop flag one more may follow about the project: a missing library and a missing code
        // file give "DLL file not found." and then "Function file not found in project."
        if (status & kDllStatusMissing)
            text = "DLL file not found.\n";
        else if (status & kDllStatusNotLoadable)
            text = "DLL file not a valid DLL or is missing support files.\n";
        else if (status & kDllStatusNoPerform)
            text = "DLL file does not contain function prefix.\n";
        else if (status & kDllStatusInitFailed)
            text = "DLL initialization not successful. Verify all licenses and any external files are up-to-date.\n";
        else if (m_debugLibrary)
            text = "DLL file loaded for setting of breakpoints.";
        else
            text = "DLL file and function found.\n";
        if (m_edit->GetDLLFlags() & kExternalDllDevelop) {
            if ((status & kDllStatusNoProject) && (status & kDllStatusNoCode))
                text += "Function and project files not found.\n";
            else if (status & kDllStatusNoProject)
                text += "Project file not found.\n";
            else if (status & kDllStatusNoCode)
                text += "Function file not found in project.\n";
            else if (status & kDllStatusCodeNewer)
                text += "Function file modified after last DLL compilation.\n";
        }
    }
    m_status->setText(QString::fromStdString(text));

    const bool editable = !IsProtected();
    // A protected definition turns everything off, whatever its flags; an editable one also needs
    // the develop flag for the development controls.
    const bool develop = editable && (m_edit->GetDLLFlags() & kExternalDllDevelop);
    for (QWidget* w :
         {static_cast<QWidget*>(m_prefix), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_nameBrowse),
          static_cast<QWidget*>(m_location), static_cast<QWidget*>(m_locationBrowse), static_cast<QWidget*>(m_develop)})
        w->setEnabled(editable);
    for (QWidget* w :
         {static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_compiler), static_cast<QWidget*>(m_project),
          static_cast<QWidget*>(m_projectBrowse), static_cast<QWidget*>(m_debug), static_cast<QWidget*>(m_refresh)})
        w->setEnabled(develop);
    // A single bit from a mask is enough to disable its button. kNoProject contains kNoSettings,
    // so opening the project needs all that generating a template needs, and the project and code
    // files as well.
    constexpr std::int32_t kNoSettings = kDllStatusNotExternal | kDllStatusNoName | kDllStatusNoPrefix;
    constexpr std::int32_t kNoProject = kNoSettings | kDllStatusNoProject | kDllStatusNoCode;
    m_generate->setEnabled(develop && !(status & kNoSettings));
    m_editProject->setEnabled(develop && !(status & kNoProject));
    const bool debug = develop && (m_edit->GetDLLFlags() & kExternalDllDebug);
    // Debugging also needs a library that exists, loads and contains the function. A failed
    // initializer or code newer than the library does not disable the button, as those are cases
    // one may want to debug.
    m_debugButton->setEnabled(
        debug && !(status & (kNoProject | kDllStatusMissing | kDllStatusNotLoadable | kDllStatusNoPerform)));
    // The caption follows m_debugLibrary, the same member OnDebug tests, so the button says what
    // the next click will do.
    m_debugButton->setText(m_debugLibrary ? "Release DLL" : "Debug DLL...");
    return status;
}

// Launches a program that runs on independently of this one. A startDetached hook in the context
// takes over completely when set. Arguments stay a list and pass through no shell, so blanks in a
// path need no quoting.
bool CFunctionDefDLLPage::Start(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& folder)
{
    if (m_context.startDetached)
        return m_context.startDetached(program, arguments, folder);
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list, QString::fromStdString(folder));
}

void CFunctionDefDLLPage::OnEditor()
{
    // The dialog accepts a null database, so having no m_edit is no obstacle here.
    CDllEditorDialog dialog(m_edit ? m_edit->GetDatabase() : nullptr, m_context, this);
    m_context.RunModal(dialog);
}

// True means the editor was started, and with attach set that the debugger was started too. It
// says nothing about whether the editor managed to open the project.
bool CFunctionDefDLLPage::OpenDevelopmentEnvironment(bool attach)
{
    const std::string project = m_edit->GetProjectFileName();
    // The user's own choice of editor first, then Qt Creator (which opens CMake projects), then
    // whatever the desktop opens the file with.
    std::string program;
    if (CMDBDatabase* database = m_edit->GetDatabase())
        foundation::GuardedAll([&] { program = database->GetSettingValue(kEditorSetting, ""); });
    // A stored name that can no longer be found comes back empty and falls through to the next
    // candidate, so an uninstalled editor does not block the button.
    program = platform::ProgramRunner::Find(program);
    if (program.empty())
        program = platform::ProgramRunner::Find("qtcreator");
    if (program.empty())
        program = platform::ProgramRunner::Find("xdg-open");
    // With an error_code, exists returns false on a failed lookup instead of throwing.
    std::error_code error;
    std::string message;
    if (program.empty() || !std::filesystem::exists(project, error))
        message = "No program could be found to open the selected project.\n\nName the editor of your choice in the "
                  "\"" +
                  std::string(kEditorSetting) + "\" setting, or install Qt Creator.";
    else if (!Start(program, {project}, m_edit->GetProjectPath()))
        message = "The editor could not be run to open the selected project.\n\n(" + program + ")";
    if (!message.empty()) {
        if (m_context.dialogs)
            m_context.dialogs->Tell(this, "Editor Could Not Be Opened", message, Icon::Error);
        return false;
    }
    return attach ? AttachDebugger() : true;
}

// Attaches gdb to this very process, because the user's library runs inside it. For process 4242
// the terminal receives -e, the path of gdb, -p and 4242. If the terminal or gdb is not found, or
// the start fails, the user is shown the command to run by hand.
bool CFunctionDefDLLPage::AttachDebugger()
{
    const std::string terminal = platform::ProgramRunner::Find("x-terminal-emulator");
    const std::string gdb = platform::ProgramRunner::Find("gdb");
    const std::string pid = std::to_string(::getpid());
    if (!terminal.empty() && !gdb.empty() && Start(terminal, {"-e", gdb, "-p", pid}, m_edit->GetProjectPath()))
        return true;
    if (m_context.dialogs)
        m_context.dialogs->Tell(this, "Debugger Could Not Be Attached",
                                "gdb could not be started in a terminal to attach to Orvanta.\n\nAttach a debugger "
                                "yourself: gdb -p " +
                                    pid,
                                Icon::Error);
    return false;
}

// Fills m_debugLibrary when the binder accepts the library. With no binder or no file the member
// is left as it was; a refused bind leaves it empty, and callers test the member rather than a
// return value.
void CFunctionDefDLLPage::LoadDllForDebugging()
{
    std::error_code error;
    const std::string file = m_edit->GetDLLFileName();
    engine::ExternalFunctionBinder* binder = engine::GetExternalFunctionBinder();
    if (!binder || !std::filesystem::exists(file, error))
        return;
    // Loading runs the library's code: the binder asks the user first.
    std::string reason;
    m_debugLibrary = binder->Bind(file, m_edit->GetFunctionPrefix(), reason);
}

void CFunctionDefDLLPage::ReleaseDebugDll(bool refresh)
{
    // Gives up this page's hold on the library. It must happen before the refresh, which reads the
    // member for both the message and the button caption.
    m_debugLibrary.reset();
    if (refresh)
        RefreshStatus();
}

void CFunctionDefDLLPage::OnDebug()
{
    // The button is a toggle: with a library held, a click only releases it and asks nothing.
    if (m_debugLibrary) {
        ReleaseDebugDll(true);
        UpdateControls();
        return;
    }
    LoadDllForDebugging();
    // Refreshing before the question lets the page behind it already show the result of the load.
    RefreshStatus();
    if (!m_context.dialogs)
        return;
    const std::string what = m_edit->IsEntryExitSystem() ? "system" : "function";
    const std::string text =
        std::string(m_debugLibrary ? "Orvanta has loaded the DLL into memory for debugging.\n\n"
                                   : "Orvanta could not load the DLL for debugging.\n\n") +
        "The next step is to attach a debugger to the Orvanta process.\nYou can then debug your " + what +
        " by using it normally. For example,\nyou can create a new field using it or update your data if a field "
        "already exists.\n\nWould you like to open gdb to debug the DLL?\n\nYes:\tOpen gdb in a terminal, attached to "
        "the process.\nNo:\tAttach a debugger yourself: gdb -p " +
        std::to_string(::getpid()) + ".";
    // gdb is offered even when the load failed, since it attaches to the process and not to the
    // library.
    if (m_context.dialogs->AskYesNo(this, "Open gdb and Attach?", text))
        AttachDebugger();
}

void CFunctionDefDLLPage::OnGenerate()
{
    std::int32_t status = 0;
    {
        dialogs::WaitCursor wait;
        status = m_edit->GetDLLStatus(false);
    }
    // The question comes up only when a code file is already there; answering No returns before
    // the generator opens, leaving that file alone.
    if (!(status & kDllStatusNoCode) && m_context.dialogs &&
        !m_context.dialogs->AskYesNo(this, "Overwrite existing file?",
                                     "The following code file already exists:\n" + m_edit->GetCodeFileName() +
                                         "\n\nGenerating a new template will overwrite this file.\n\nAre you sure "
                                         "you want to do this?"))
        return;
    CGenerateDialog dialog(m_edit, m_context, this);
    m_context.RunModal(dialog);
    // The generator may have created the project and code files, which can enable the buttons that
    // open the project.
    RefreshStatus();
}

// Works in stages, each a condition for the next: check the files, try to load the library, then
// offer to recalculate the fields that use the function. A failure ends the sequence with the
// label already showing the reason found so far.
void CFunctionDefDLLPage::OnRefreshStatus()
{
    // Cleared first, or the refresh below would report a failure from an earlier attempt against a
    // library that has since been rebuilt.
    m_initializerFailed = false;
    std::int32_t status = RefreshStatus();
    if (m_context.diagnosticMode && m_context.dialogs) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::int32_t plain = m_edit->GetDLLStatus(false);
        QApplication::restoreOverrideCursor();
        if (plain & kDllStatusMissing)
            m_context.dialogs->Tell(this, "BWMode: File Not Found",
                                    "BWMode: Could not find file: \n" + m_edit->GetDLLFileName());
    }
    if (status & kDllStatusUnusable)
        return;
    // The library's own set-up runs only when the user allows loading it.
    if (engine::ExternalFunctionBinder* binder = engine::GetExternalFunctionBinder(); binder && !m_debugLibrary) {
        std::string reason;
        // Only the success of the bind matters: the returned handle is compared with null and
        // dropped at the end of the statement, unlike the one kept in m_debugLibrary.
        const bool bound = binder->Bind(m_edit->GetDLLFileName(), m_edit->GetFunctionPrefix(), reason) != nullptr;
        // The reason text tells a failed initializer from other refusals. Without "_InitializeDLL"
        // in it the flag stays false, and the label does not blame the initialization.
        m_initializerFailed = !bound && reason.find("_InitializeDLL") != std::string::npos;
        // Run again so the label and the local status take in the flag just set.
        status = RefreshStatus();
        if (!bound)
            return;
    }
    // The comparison is exact. Code newer than the library is tolerated alone, but together with
    // any other bit it stops here, before fields are sent for recalculation.
    if (status != 0 && status != kDllStatusCodeNewer)
        return;
    // Fields are looked up by the definition's ID, so one whose ID is 0 ends here without the
    // question.
    if (m_edit->GetID() == 0 || !m_context.dialogs)
        return;
    if (m_context.dialogs->AskYesNo(this, "Refresh Status",
                                    "Would you like to recalculate any fields which may be using this function?"))
        if (CMDBDatabase* database = m_edit->GetDatabase())
            foundation::GuardedAll(
                [&] { files::MarkFieldsUsingFunctionDef(*database, m_context.pool, m_edit->GetID()); });
}

void CFunctionDefDLLPage::BrowseLibrary()
{
    if (!m_context.dialogs)
        return;
    const std::string path = m_context.dialogs->ChooseOpenFile(
        this, "Select a Orvanta DLL", foundation::App().GetUserFunctionDllDirectory(), "Shared libraries (*.so)");
    if (path.empty())
        return;
    const std::filesystem::path chosen(path);
    // One chosen file fills both settings: "/opt/libs/filter.so" gives the name "filter" and the
    // path "/opt/libs". stem drops only the last extension, so "filter.2.so" gives "filter.2".
    m_edit->SetDLLName(chosen.stem().string());
    m_edit->SetDLLPath(chosen.parent_path().string());
    UpdateControls();
}

// One routine serves both folder buttons; project selects which path is read, how the chooser is
// worded and which path is written.
void CFunctionDefDLLPage::Browse(bool project)
{
    if (!m_context.dialogs)
        return;
    // The stored folder may not exist yet or any more, so the chooser opens at its nearest
    // ancestor that does.
    const std::string start =
        foundation::FindExistingAncestorDirectory(project ? m_edit->GetProjectPath() : m_edit->GetDLLPath());
    const std::string folder =
        m_context.dialogs->ChooseFolder(this,
                                        project ? "Please select the directory where the project is located."
                                                : "Please select the directory where the DLL is located.",
                                        start);
    // An empty answer means no folder was chosen; returning here keeps the stored path from being
    // blanked.
    if (folder.empty())
        return;
    if (project)
        m_edit->SetProjectPath(folder);
    else
        m_edit->SetDLLPath(folder);
    UpdateControls();
}
