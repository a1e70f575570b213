/*
 * Edits the single setting that names the program for opening library projects. The constructor
 * loads the stored name, OnBrowse may replace the text in the box, and accept checks it and writes
 * it back. The box is only a working copy: the setting is untouched until OK has passed the check,
 * and Cancel drops the edit.
 */
#include "dialogs/definitions/library/DllEditorDialog.h"

#include "database/functiondb/MDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/definitions/library/FunctionDefDLLPage.h"
#include "foundation/Guarded.h"
#include "platform/ProgramRunner.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

using Icon = dialogs::DialogServices::Icon;

CDllEditorDialog::CDllEditorDialog(CMDBDatabase* database, const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent), m_database(database), m_context(context)
{
    setWindowTitle("DLL Editor");
    m_program = new QLineEdit(this);
    m_program->setObjectName("program");
    m_browse = new QPushButton("Browse...", this);
    auto* hint = new QLabel("The program that opens a library's project (an editor or IDE). Leave it empty to use "
                            "Qt Creator when it is installed, else the desktop's opener.",
                            this);
    hint->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Program:", this), 0, 0);
    grid->addWidget(m_program, 0, 1);
    grid->addWidget(m_browse, 0, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDllEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    std::string program;
    // When the read fails, program keeps its empty value and the box opens blank.
    if (m_database)
        foundation::Guarded([&] { program = m_database->GetSettingValue(CFunctionDefDLLPage::kEditorSetting, ""); });
    m_program->setText(QString::fromStdString(program));
}

void CDllEditorDialog::OnBrowse()
{
    if (!m_context.dialogs)
        return;
    const std::string current = m_program->text().trimmed().toStdString();
    std::string folder = "/usr/bin";
    // A name without a slash is looked up by search path and tells nothing about its folder, so
    // the chooser starts in /usr/bin. For "/opt/ide/bin/edit" it starts in "/opt/ide/bin".
    if (current.find('/') != std::string::npos)
        folder = std::filesystem::path(current).parent_path().string();
    const std::string chosen = m_context.dialogs->ChooseOpenFile(this, "DLL Editor", folder, "Programs (*)");
    // An empty answer means no file was chosen, and the typed text stays.
    if (!chosen.empty())
        m_program->setText(QString::fromStdString(chosen));
}

void CDllEditorDialog::accept()
{
    const std::string program = m_program->text().trimmed().toStdString();
    // The name is only ever started with an argument list, never through a shell; a name that
    // cannot be found would only fail later, when the project is opened.
    if (!program.empty() && platform::ProgramRunner::Find(program).empty()) {
        if (m_context.dialogs)
            m_context.dialogs->Tell(this, "DLL Editor",
                                    "The program \"" + program +
                                        "\" could not be found or cannot be run.\n\nName a program on the "
                                        "search path or the full path of one, or leave the field empty.",
                                    Icon::Error);
        // Leaves the dialog open with the caret in the box, so the name can be corrected at once.
        m_program->setFocus();
        return;
    }
    // An empty name is stored as well; that is how a user returns to the default choice. With a
    // null database the write is skipped and OK just closes.
    if (m_database &&
        !foundation::Guarded([&] { m_database->SetSettingValue(CFunctionDefDLLPage::kEditorSetting, program); }))
        return; // the failure was reported; the dialog stays open
    QDialog::accept();
}
