#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"

#include <QDialog>

#include <functional>
#include <string>

class CDatabaseManager;
class CUDBDatabase;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace dialogs {

class CSelectionTreeCtrl;
class DialogServices;

// The general modal picker around a selection tree: a title, a prompt over the tree, OK and
// Cancel. The host sets the tree's source and content word (and a field to select) before showing
// it and reads the stored selection after OK.
class CSelectionDialog : public QDialog {
public:
    // The selection stored on OK.
    struct Selection {
        long seriesId = 0;
        long fieldId = 0;
        std::string fieldName = "<error>";
        long groupId = 0;
        std::string sourceName = "<error>";
        long itemKind = 0;
    };

    CSelectionDialog(const QString& title, const QString& prompt, CDatabaseManager* pool, CUDBDatabase* given,
                     QWidget* parent = nullptr);

    virtual void SetSource(long seriesId, long groupId);
    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QPushButton* OkButton() const;
    const Selection& GetSelection() const { return m_selection; }
    // What the first showing runs (reload, titles, OK's state); later calls do nothing.
    void Initialise();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    virtual void OnInitialise();
    long StoreSelection();
    QGroupBox* PromptBox() const { return m_promptBox; }
    QVBoxLayout* Layout() const { return m_layout; }

private:
    void UpdateOk();

    QString m_title;
    QString m_prompt;
    QGroupBox* m_promptBox = nullptr;
    CSelectionTreeCtrl* m_tree = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QVBoxLayout* m_layout = nullptr;
    Selection m_selection;
    bool m_initialised = false;
};

// The copy-range button's dialog: a trained or optimised field and which parts of its optimisation
// range to take. OK asks the portfolio for that range and keeps the dialog open when it cannot be
// given.
class CDateRangeSelectionDialog : public CSelectionDialog {
public:
    CDateRangeSelectionDialog(CDatabaseManager* pool, CUDBDatabase* given, DialogServices& dialogs,
                              QWidget* parent = nullptr);

    void SetSource(long seriesId, long groupId) override;
    // The field to preselect (also in the tree) and the list's initial entry.
    void SetFieldToSelect(long fieldId);
    void SetInitialChoice(int index) { m_initialChoice = index; }
    QComboBox* RangeList() const { return m_ranges; }
    foundation::DateTime Start() const { return m_start; }
    foundation::DateTime End() const { return m_end; }

    void accept() override;

protected:
    void OnInitialise() override;

private:
    CDatabaseManager* m_pool;
    CUDBDatabase* m_given;
    DialogServices& m_dialogs;
    QComboBox* m_ranges = nullptr;
    bool m_hasSeries = false;
    long m_fieldToSelect = 0;
    int m_initialChoice = 3;
    foundation::DateTime m_start;
    foundation::DateTime m_end;
};

// The chooser the date-range handler's copy-range button runs: the dialog above over the handler's
// source, field and initial range part. run shows it modally (true for OK); tests replace it.
CDateRangeHandler::CopyRangeChooser MakeCopyRangeChooser(CDatabaseManager* pool, CUDBDatabase* given,
                                                         DialogServices& dialogs,
                                                         std::function<bool(CDateRangeSelectionDialog&)> run = nullptr);

} // namespace dialogs
