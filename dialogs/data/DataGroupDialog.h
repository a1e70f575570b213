#pragma once

#include <QDialog>

#include <string>

class QPushButton;

namespace dialogs {

class CDataGroupSheet;
class DataDialogHost;

// The modal dialog around a data-series or group sheet: the sheet, "Help" and "Close". Closing
// (also with Escape) asks the active page about edits not yet applied, without Cancel; it closes
// unless the page refused the save the user asked for.
class CDataGroupDialog : public QDialog {
    Q_OBJECT
public:
    CDataGroupDialog(DataDialogHost& host, QWidget* parent);

    virtual void SetTitleName(const std::string& name) = 0;
    virtual CDataGroupSheet& GetSheet() = 0;

    // Set by a field sheet opened from a page when it closes the windows that opened it.
    bool IsCloseRequested() const { return m_closeRequested; }
    void RequestClose() { m_closeRequested = true; }

    void OnOK();
    // Ends without asking the pages (after a chart or view opened in its place).
    void EndWithCancel() { QDialog::done(QDialog::Rejected); }
    QPushButton* CloseButton() const { return m_close; }

protected:
    // Places the subclass's sheet above the buttons; called once by the subclass's constructor.
    void InstallSheet();
    void accept() override;
    void reject() override;

    DataDialogHost& m_host;

private:
    QPushButton* m_close = nullptr;
    bool m_closeRequested = false;
    bool m_closing = false;
};

} // namespace dialogs
