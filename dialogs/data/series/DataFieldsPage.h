#pragma once

#include "dialogs/data/DataGroupPage.h"

#include <atomic>
#include <functional>
#include <memory>

class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class CSelectionTreeCtrl;

// "Data Fields" of a series or a group: the fields in a tree, with copy and delete. Creating and
// modifying fields belongs to the field sheets: their buttons show only once an opener is set.
// Background work that creates, deletes, renames or processes a field of the series marks the
// page, and the next ApplyPendingUpdates reloads it once.
class CDataFieldsPage : public CDataGroupPage {
    Q_OBJECT
public:
    // What opens the field sheets: new (-1) or modify the field; returns the field to select, 0 for
    // none. Without an opener the "New..." and "Modify..." buttons are hidden.
    using FieldSheetOpener = std::function<long(QWidget* parent, long dataId, long groupId, long fieldId)>;

    explicit CDataFieldsPage(DataDialogHost& host);
    ~CDataFieldsPage() override;

    bool OnSetActive() override;
    void Refresh() override;

    void SetFieldSheetOpener(FieldSheetOpener opener);
    void OnNewField();
    void OnModifyField();
    void OnTreeSelChanged();
    void OnCopyFields();
    void OnDeleteFields();

    // Notices (any thread) and the reload (main thread).
    void OnFieldChanged(long fieldId, unsigned flags);
    void ApplyPendingUpdates();

    // Whether the page's list holds the field.
    bool ListsField(long fieldId) const;

    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* ModifyButton() const { return m_modify; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* DeleteButton() const { return m_delete; }
    int ReloadCount() const { return m_reloads; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnsureTree();

    std::unique_ptr<database::PortfolioHold> m_database;
    CSelectionTreeCtrl* m_tree = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_delete = nullptr;
    FieldSheetOpener m_opener;
    std::atomic<bool> m_refreshNeeded{false};
    int m_reloads = 0;
};

// The same page on a group.
class CGroupFieldsPage : public CDataFieldsPage {
    Q_OBJECT
public:
    using CDataFieldsPage::CDataFieldsPage;
};

} // namespace dialogs
