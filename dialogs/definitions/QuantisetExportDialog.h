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
    // The chosen quantiset (0: none) and version, read after OK.
    long SelectedQuantisetId() const;
    int FormatVersion() const { return m_formatVersion; }

    CFunctionDefSelectHandler* Handler() const { return m_handler; }
    QComboBox* VersionCombo() const { return m_version; }
    QPushButton* OkButton() const { return m_ok; }

private:
    CFunctionDefSelectHandler* m_handler;
    QComboBox* m_version;
    QPushButton* m_ok;
    int m_formatVersion = 5;
};
