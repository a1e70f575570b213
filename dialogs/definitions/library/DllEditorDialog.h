#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

class CMDBDatabase;
class QLineEdit;
class QPushButton;

// "DLL Editor": names the program that opens a library's project (the "DLL Editor" setting of
// the function database). Empty leaves the choice to the program: Qt Creator when present, else
// the desktop's opener. OK keeps only a program that can be found and run.
class CDllEditorDialog : public QDialog {
    Q_OBJECT
public:
    // database may be null: OK then only closes.
    CDllEditorDialog(CMDBDatabase* database, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void OnBrowse();

    QLineEdit* ProgramEdit() const { return m_program; }
    QPushButton* BrowseButton() const { return m_browse; }

public slots:
    void accept() override;

private:
    CMDBDatabase* m_database;
    dialogs::DefinitionContext m_context;
    QLineEdit* m_program;
    QPushButton* m_browse;
};
