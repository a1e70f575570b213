#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace dialogs {

// "Define Exchanges": lists the portfolio's exchanges and creates, edits and deletes them. It
// always ends as if "Done" was pressed; callers reread their own lists afterwards.
class CExchangeSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the properties dialog of an exchange (0: a new one); true on OK with id set to the
    // exchange's id. Tests script it; by default the program's own dialog runs.
    using PropertiesRunner = std::function<bool(long& id, QWidget* parent)>;

    CExchangeSelectionDialog(DataDialogHost& host, QWidget* parent = nullptr);
    ~CExchangeSelectionDialog() override;

    void SetPropertiesRunner(PropertiesRunner runner) { m_runProperties = std::move(runner); }

    // Rebuilds the list; selectId 0 keeps the marked position.
    void RefreshList(long selectId);
    void OnAddNew();
    void OnEdit();
    void OnDelete();

    QListWidget* List() const { return m_list; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }

public slots:
    // Escape and the close box end the dialog like "Done".
    void reject() override { accept(); }

private:
    void UpdateButtons();
    bool RunProperties(long& id, QWidget* parent);

    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    PropertiesRunner m_runProperties;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_single = false;
};

} // namespace dialogs
