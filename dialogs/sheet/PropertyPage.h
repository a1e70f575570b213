#pragma once

#include <QString>
#include <QWidget>

namespace dialogs {

class PropertySheet;

// One page of a property sheet or wizard: a plain widget with the hooks the sheet calls as the
// user moves between pages and closes the sheet. A page belongs to at most one sheet at a time.
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    // Where a wizard goes when the user presses Back or Next on this page.
    struct WizardMove {
        enum class Kind {
            Default, // the neighbouring page in the direction pressed
            Stay,    // keep this page (for instance after a refused entry)
            Jump     // the given page of the same sheet
        };
        Kind kind = Kind::Default;
        PropertyPage* target = nullptr;
        static WizardMove Default() { return {}; }
        static WizardMove Stay() { return {Kind::Stay, nullptr}; }
        static WizardMove Jump(PropertyPage* page) { return {Kind::Jump, page}; }
    };

    explicit PropertyPage(const QString& title, QWidget* parent = nullptr);

    QString Title() const { return m_title; }
    // Renames the page; a sheet that shows it updates its tab.
    void SetTitle(const QString& title);

    // Called each time the page is about to become the active one; false skips the page (a wizard
    // goes on in the direction of travel, a tabbed sheet keeps the page it had).
    virtual bool OnSetActive() { return true; }
    // Called before another page becomes active or the sheet closes with OK/Apply/Finish; false
    // refuses to leave (the page says why through the dialog services).
    virtual bool OnKillActive() { return true; }
    // Called on OK and Apply for every page that has been active at least once; false keeps the
    // sheet open on this page.
    virtual bool OnApply() { return true; }
    // Asked on the active page when the user cancels; false keeps the sheet open.
    virtual bool OnQueryCancel() { return true; }
    // Called on every visited page once the sheet has been cancelled.
    virtual void OnCancel() {}
    virtual WizardMove OnWizardBack() { return WizardMove::Default(); }
    virtual WizardMove OnWizardNext() { return WizardMove::Default(); }
    // Called on the active page when Finish is pressed; false keeps the wizard open.
    virtual bool OnWizardFinish() { return true; }

    // A modified page enables the sheet's Apply button.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

    // The sheet that shows the page, or null.
    PropertySheet* Sheet() const { return m_sheet; }

signals:
    void TitleChanged(dialogs::PropertyPage* page);
    void ModifiedChanged(dialogs::PropertyPage* page);

private:
    friend class PropertySheet;

    QString m_title;
    bool m_modified = false;
    PropertySheet* m_sheet = nullptr;
};

} // namespace dialogs
