#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QTabBar;
class QStackedWidget;
class QPushButton;
class QLabel;

namespace dialogs {

class DialogServices;
class PropertyPage;

// The one property-sheet layer under every sheet and wizard of the program: a tabbed sheet with
// OK, Cancel and Apply; a wizard with Back, Next, Finish and Cancel; or a sheet embedded in a pane
// (a child widget with one row of tabs and no buttons). Pages may refuse to be left, skip
// themselves, set the wizard buttons, and be added or removed while the sheet runs.
//
// Pages are borrowed: the sheet shows them as its children while they belong to it, and gives
// them back (without a parent) when they are removed or the sheet goes.
class PropertySheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Tabbed, Wizard, Embedded };

    // The wizard buttons a page asks for (SetWizardButtons); Finish takes Next's place.
    enum WizardButton : unsigned {
        WizardBack = 0x1,
        WizardNext = 0x2,
        WizardFinish = 0x4,
        WizardDisabledFinish = 0x8 // Finish shown but not yet pressable
    };

    explicit PropertySheet(Mode mode, const QString& caption = {}, QWidget* parent = nullptr);
    ~PropertySheet() override;

    Mode GetMode() const { return m_mode; }

    // Appends a page, also while the sheet runs. The first page added becomes the active one.
    void AddPage(PropertyPage* page);
    // Inserts a page before the given index (appends when the index is past the end).
    void InsertPage(int index, PropertyPage* page);
    // Removes a page, also the active one (its neighbour becomes active without asking the
    // removed page to be left). The page is given back to its owner.
    void RemovePage(PropertyPage* page);
    void RemovePage(int index);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* Page(int index) const;
    int PageIndex(const PropertyPage* page) const;
    PropertyPage* ActivePage() const;
    int ActiveIndex() const { return m_active; }
    // Moves to a page as a user's click would: the active page may refuse to be left and the
    // target may refuse to be entered. True when the page is now active.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page);

    // Wizard: the buttons the active page wants (an or of WizardButton).
    void SetWizardButtons(unsigned buttons);
    unsigned WizardButtons() const { return m_wizardButtons; }
    void SetFinishText(const QString& text);

    // Where the refusal of a typed number is shown. A page whose number entries hold a refused
    // value cannot be left and OK does not close; without services only the focus says which.
    void SetDialogServices(DialogServices* dialogs) { m_dialogs = dialogs; }

    // Sheets that store only on OK show no Apply button.
    void SetApplyButtonShown(bool shown);
    // The Help button (hidden until shown); pressing it emits HelpRequested.
    void SetHelpButtonShown(bool shown);
    // After a change that Cancel can no longer undo: the Cancel button reads "Close".
    void CancelToClose();

    // The user's buttons, callable by tests and by the pages themselves.
    bool PressOk();
    bool PressApply();
    bool PressCancel();
    bool PressBack();
    bool PressNext();
    bool PressFinish();

    // True when the page has been active at least once since it was added.
    bool WasVisited(const PropertyPage* page) const;

    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* HelpButton() const { return m_help; }
    QTabBar* TabBar() const { return m_tabs; }

signals:
    // A different page is active (index into the pages).
    void ActivePageChanged(int index);
    // OK or Apply committed every visited page.
    void Applied();
    void HelpRequested();

protected:
    // Esc and the window's close button cancel as the Cancel button does. An embedded sheet has
    // no ending of its own: Escape and a rejection go to the window that holds it, which ends as
    // its own Close or Cancel does.
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry {
        PropertyPage* page = nullptr; // borrowed
        bool visited = false;         // has been active, so takes part in Apply and Cancel
    };

    bool Enter(int index);
    bool EntriesAccepted(PropertyPage* page);
    bool LeaveActive();
    bool CommitPages();
    bool WizardMove(int direction);
    void Detach(PropertyPage* page);
    void OnTabChanged(int index);
    void OnPageDestroyed(QObject* page);
    void ShowActive();
    void UpdateButtons();

    Mode m_mode;
    std::vector<Entry> m_pages;
    int m_active = -1;
    unsigned m_wizardButtons = WizardNext;
    bool m_syncingTabs = false; // set while the sheet itself moves the tab bar
    QTabBar* m_tabs = nullptr;
    QLabel* m_wizardTitle = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_help = nullptr;
    bool m_applyShown = true;
    DialogServices* m_dialogs = nullptr; // borrowed
};

} // namespace dialogs
