#pragma once

#include <QDialog>

#include <string>

class CUDBDatabase;
class QComboBox;
class QPushButton;

namespace dialogs {
class DialogServices;
}

// "Save View": asks the name under which a chart or spreadsheet layout is saved, offering the
// names of the series' saved views of the same kind; in rename mode it refuses a name that
// another view of the series and kind already has.
class CViewSaveDialog : public QDialog {
    Q_OBJECT
public:
    // database: the portfolio (not owned; null lists nothing); kind 1 chart, 0 spreadsheet.
    CViewSaveDialog(CUDBDatabase* database, dialogs::DialogServices& dialogs, long dataId, short kind, bool rename,
                    QWidget* parent = nullptr);

    // The proposed name and, when renaming, the view's current name.
    void SetViewName(const std::string& name, const std::string& oldName);
    std::string GetViewName() const { return m_name; }
    QComboBox* NameBox() const { return m_combo; }
    QPushButton* OkButton() const { return m_ok; }

    // Whether a view of the series and kind already has the name (compared as a bound value).
    bool IsNameUsed(const std::string& name) const;

public slots:
    void accept() override;

private:
    void FillNames();

    CUDBDatabase* m_database;
    dialogs::DialogServices& m_dialogs;
    long m_dataId;
    short m_kind;
    bool m_rename;
    std::string m_name;
    std::string m_oldName;
    QComboBox* m_combo;
    QPushButton* m_ok;
};
