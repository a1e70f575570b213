#pragma once

#include "dialogs/correlation/CorrPage.h"
#include "dialogs/trading/TradingContext.h"

#include <vector>

class CUDBDatabase;
class QComboBox;
class QListWidget;
class QPushButton;

namespace dialogs {

class CSelectionTreeCtrl;

// "Analysis Fields": the fields compared with the analysed field, each with its preprocessing.
class CCorrFieldsPage : public CCorrPage {
public:
    enum PreprocessingItem { kDefaultForSelection = 0, kPercentChangeItem = 1, kChangeItem = 2, kNoneItem = 3 };

    explicit CCorrFieldsPage(const TradingContext& context);

    std::string FormatTitle() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    WizardMove OnWizardNext() override;
    bool OnApply() override;

    CSelectionTreeCtrl* Tree() const { return m_tree; }
    QComboBox* Preprocessing() const { return m_preprocessing; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }

    // The tree's selection (a container asks about one name first).
    void AddSelectedFields();
    // The fields of the ids (0 and below are skipped); with a name only those of that plain name.
    // True when any field passed the name test.
    bool AddFieldIds(const std::vector<long>& ids, const std::string* onlyName);
    void OnRemoveFields();
    void RefreshFieldList();
    void UpdateAddButton();
    void ShowDefaultPreprocessing();
    bool HasOtherPeriodicityInputs(CUDBDatabase* database);
    static short PreprocessingFlagsFromKind(int kind);

private:
    CSelectionTreeCtrl* m_tree = nullptr;
    QComboBox* m_preprocessing = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    bool m_filled = false;
};

} // namespace dialogs
