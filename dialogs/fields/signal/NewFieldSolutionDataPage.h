#pragma once

#include "dialogs/fields/FieldPage.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace dialogs {

class CSelectionTreeCtrl;

// Starts the download of missing symbols for a quantiset (the main frame's import manager).
class SolutionImportHost {
public:
    virtual ~SolutionImportHost() = default;
    virtual bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                      std::int32_t periodicity, foundation::DateTime first,
                                      foundation::DateTime last) = 0;
};

// "External Data": binds each data entry of the quantiset being applied to a data series of the
// portfolio, and imports the symbols that have none.
class CNewFieldSolutionDataPage : public CFieldPage {
public:
    explicit CNewFieldSolutionDataPage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool HasMoreButton() const override { return true; }
    void SetWizardTitle() override;
    // Without a host the import button stays hidden.
    void SetImportHost(SolutionImportHost* host);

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
    QLabel* m_name;
    QLabel* m_description;
    QListWidget* m_entries;
    CSelectionTreeCtrl* m_tree;
    QPushButton* m_select;
    QPushButton* m_import;
    SolutionImportHost* m_importHost = nullptr;
    bool m_filling = false;
};

} // namespace dialogs
