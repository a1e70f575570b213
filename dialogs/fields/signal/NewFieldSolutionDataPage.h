#pragma once

#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace dialogs {

class QuantisetSummaryBox;
class CSelectionTreeCtrl;

// "External Data": binds each data entry of the quantiset being applied to a data series of the
// portfolio, and imports the symbols that have none.
class CNewFieldSolutionDataPage : public CFieldPage {
public:
    explicit CNewFieldSolutionDataPage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool HasMoreButton() const override { return true; }
    void SetWizardTitle() override;
    // The page imports through the frame's host when it offers imports; a host set here replaces
    // it. Without one the import button stays hidden.
    void SetImportHost(import::SolutionImportHost* host);

    void FillEntryList();
    void OnEntrySelectionChange();
    void OnTreeSelectionChange();
    void OnSelect();
    void OnImportUnresolved();

    // A data entry's name may become a symbol to download: a bare ticker of letters, digits and
    // the punctuation tickers use, nothing that a vendor request could read as more.
    static bool IsAcceptableSymbol(const std::string& symbol);

    QListWidget* Entries() const { return m_entries; }
    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QPushButton* SelectButton() const { return m_select; }
    QPushButton* ImportButton() const { return m_import; }

private:
    QuantisetSummaryBox* m_selected;
    QListWidget* m_entries;
    CSelectionTreeCtrl* m_tree;
    QPushButton* m_select;
    QPushButton* m_import;
    import::SolutionImportHost* m_importHost = nullptr;
    bool m_filling = false;
};

} // namespace dialogs
