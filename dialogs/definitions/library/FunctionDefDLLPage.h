#pragma once

#include "dialogs/definitions/sheets/FunctionDefPropertyPage.h"

#include <cstdint>
#include <memory>

namespace engine {
class ExternalFunctionLibrary;
}
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "External DLL": the library settings of a definition computed by a user's library (prefix,
// library name and folder, and for a library developed here the project, its build and the
// environment), the library's status as text, the template generator, the editor and the
// debugger. Loading the library for debugging runs its code: it goes through the binder, which
// asks the user first.
class CFunctionDefDLLPage : public CFunctionDefPropertyPage {
    Q_OBJECT
public:
    // The setting that names the program opening a project (an editor or IDE of the user's choice).
    static constexpr const char* kEditorSetting = "DLL Editor";
    // The one environment offered: CMake projects, g++ and gdb.
    static constexpr int kEnvironmentCMake = 0x80;

    explicit CFunctionDefDLLPage(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);
    ~CFunctionDefDLLPage() override;

    void FormatCreateTitle() override;
    bool OnSetActive() override;

    void UpdateControls();
    // Checks the library again and shows the status; answers the status bits.
    std::int32_t RefreshStatus();
    bool OpenDevelopmentEnvironment(bool attach);
    bool AttachDebugger();
    void LoadDllForDebugging();
    void ReleaseDebugDll(bool refresh);
    bool IsHoldingLibrary() const { return m_debugLibrary != nullptr; }

    // The buttons' actions.
    void OnGenerate();
    void OnDebug();
    void OnRefreshStatus();
    void OnNotesCheck();
    // Opens the "DLL Editor" dialog.
    void OnEditor();

    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* LocationEdit() const { return m_location; }
    QLineEdit* ProjectEdit() const { return m_project; }
    QCheckBox* DevelopBox() const { return m_develop; }
    QCheckBox* DebugBox() const { return m_debug; }
    QComboBox* CompilerList() const { return m_compiler; }
    QPushButton* GenerateButton() const { return m_generate; }
    QPushButton* EditButton() const { return m_editProject; }
    QPushButton* DebugButton() const { return m_debugButton; }
    QPushButton* EditorButton() const { return m_editorButton; }
    QPushButton* HelpButton() const { return m_help; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QLabel* StatusText() const { return m_status; }
    QCheckBox* NotesBox() const { return m_notesBox; }

private:
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder);
    void Browse(bool project);
    void BrowseLibrary();

    QLineEdit* m_prefix;
    QLineEdit* m_name;
    QPushButton* m_nameBrowse;
    QCheckBox* m_develop;
    QGroupBox* m_group;
    QComboBox* m_compiler;
    QLineEdit* m_project;
    QPushButton* m_projectBrowse;
    QCheckBox* m_debug;
    QPushButton* m_generate;
    QPushButton* m_editProject;
    QPushButton* m_debugButton;
    QPushButton* m_editorButton;
    QPushButton* m_help;
    QPushButton* m_refresh;
    QLineEdit* m_location;
    QPushButton* m_locationBrowse;
    QLabel* m_status;
    QCheckBox* m_notesBox;
    bool m_filled = false;
    bool m_initializerFailed = false; // the last load through the binder found the set-up failing
    std::unique_ptr<engine::ExternalFunctionLibrary> m_debugLibrary; // held for debugging
};
