#pragma once

#include "dialogs/import/ImportSheet.h"
#include "foundation/time/DateTime.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace dialogs {

// The files of a file import: chosen one by one or taken from what the target group's series were
// last imported from, with the import options and the default exchange for new symbols.
class CImportFilePage : public CImportPage {
    Q_OBJECT
public:
    CImportFilePage();

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    // Lists the path unless listed (letter case ignored) and enters it in the request's file list.
    bool AddFile(const std::string& path, foundation::DateTime date, long seriesId);
    void FillExchanges();
    void UpdateControls();
    void OnSelectNewFiles();
    void OnSelectPreviousFiles();
    void OnRemoveSelected();
    // Opens the exchange list and refills the exchange choice afterwards.
    void OnModifyExchanges();
    QPushButton* ModifyExchangesButton() const { return m_modifyExchanges; }

    QListWidget* FileList() const { return m_list; }
    QCheckBox* ViewOptionsBox() const { return m_viewOptions; }
    QCheckBox* SelectItemsBox() const { return m_selectItems; }
    QCheckBox* OverwriteBox() const { return m_overwrite; }
    QComboBox* ExchangeCombo() const { return m_exchanges; }
    QPushButton* SelectNewButton() const { return m_selectNew; }
    QPushButton* PreviousButton() const { return m_previous; }
    QPushButton* RemoveButton() const { return m_remove; }

private:
    long m_defaultExchangeId = 0;
    QListWidget* m_list = nullptr;
    QPushButton* m_selectNew = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_modifyExchanges = nullptr;
    QCheckBox* m_viewOptions = nullptr;
    QCheckBox* m_selectItems = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QComboBox* m_exchanges = nullptr;
};

} // namespace dialogs
