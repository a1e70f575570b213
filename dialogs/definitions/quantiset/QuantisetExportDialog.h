#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>

class CFunctionDefSelectHandler;
class QComboBox;
class QPushButton;

// "Export Quantiset": one quantiset and the file version it is written in.
class CQuantisetExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit CQuantisetExportDialog(const dialogs::DefinitionContext& context, QWidget* parent = nullptr);

    void accept() override;
    // "Create a New Quantiset...": the wizard in the selected group; a quantiset it created is
    // exported at once.
    void CreateQuantiset();
    // The chosen quantiset (0: none) and version, read after OK.
    long SelectedQuantisetId() const;
    int FormatVersion() const { return m_formatVersion; }

    CFunctionDefSelectHandler* Handler() const { return m_handler; }
    QComboBox* VersionCombo() const { return m_version; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CreateButton() const { return m_create; }

private:
    dialogs::DefinitionContext m_context;
    CFunctionDefSelectHandler* m_handler;
    QPushButton* m_create;
    QComboBox* m_version;
    QPushButton* m_ok;
    int m_formatVersion = 5;
};
