#pragma once

#include "dialogs/common/checktree/CheckTreeHandler.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class QGroupBox;
class QHBoxLayout;
class QPushButton;

class CExportDataTreeNode;

namespace dialogs {

class ChangeNotices;
class CExportDateRangeDialog;

// A modal dialog around a check tree: a prompt, the tree, "Select All Items", "Clear All
// Selections", OK and Cancel. OK copies the tree into the nodes and closes unless names are
// duplicated or ValidateSelection refuses; Cancel leaves the nodes untouched.
class CCheckTreeDialog : public QDialog, public CCheckTreeHandler {
public:
    CCheckTreeDialog(const QString& caption, const QString& prompt, CCheckTreeNode* root, CheckTreeMenu menu,
                     DialogServices& dialogs, QWidget* parent = nullptr);

    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* ClearAllButton() const { return m_clearAll; }
    // What the first showing runs (fills the tree); later calls do nothing.
    void Initialise();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    QHBoxLayout* ButtonRow() const { return m_buttonRow; }

private:
    CCheckTreeNode* m_dialogRoot;
    QGroupBox* m_prompt = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    bool m_initialised = false;
};

// The data or field selection of a data export, with an optional restriction of the date range.
class CExportDataTreeDialog : public CCheckTreeDialog {
public:
    enum class Mode { Data, Fields };
    // Runs the range dialog modally; true for OK. Tests replace it.
    using RangeRunner = std::function<bool(CExportDateRangeDialog& dialog)>;

    CExportDataTreeDialog(CCheckTreeNode* root, Mode mode, DialogServices& dialogs, QWidget* parent = nullptr);

    QPushButton* RestrictButton() const { return m_restrict; }
    void SetRangeRunner(RangeRunner runner) { m_runRange = std::move(runner); }
    void OnRestrictDateRange();

    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;

    // The field list lets a field go once it is deleted elsewhere (a client, another window): on
    // each deletion heard, every field that exists() denies leaves the tree, and a section left
    // empty with it. Called before showing; the watch ends with the dialog.
    void WatchFields(ChangeNotices& notices, std::function<bool(const CExportDataTreeNode& field)> exists);
    // Takes the fields that exists() denies out of the tree now (main thread).
    void DropGoneFields();
    ~CExportDataTreeDialog() override;

    // Set by the caller before showing; the selected range is read back after OK (empty: open).
    foundation::DateTime m_firstAvailable, m_lastAvailable;
    foundation::DateTime m_selectedStart, m_selectedEnd;
    foundation::PeriodicityCode m_periodicity = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class FieldWatch;
    QPushButton* m_restrict = nullptr;
    RangeRunner m_runRange;
    std::function<bool(const CExportDataTreeNode& field)> m_fieldExists;
    std::unique_ptr<FieldWatch> m_fieldWatch;
};

// The functions to export.
class CExportFunctionTreeDialog : public CCheckTreeDialog {
public:
    CExportFunctionTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent = nullptr);
    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;
};

// The functions to import; OK asks before existing functions are overwritten.
class CImportFunctionTreeDialog : public CCheckTreeDialog {
public:
    CImportFunctionTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent = nullptr);
    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;
    bool ValidateSelection() override;
};

// The topologies a topology optimisation tries; at least one must be chosen.
class CTopologyTreeDialog : public CCheckTreeDialog {
public:
    CTopologyTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent = nullptr);
    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;
    bool ValidateSelection() override;
};

} // namespace dialogs
