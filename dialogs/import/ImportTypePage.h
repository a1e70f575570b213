#pragma once

#include "dialogs/import/ImportSheet.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dialogs {

// The wizard's first page: the target group, the kind of import (update the group, download from
// the Internet, import files) and the update options; Next builds the rest of the page sequence.
class CImportTypePage : public CImportPage {
    Q_OBJECT
public:
    CImportTypePage();

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    void GetUpdateOptions(bool& includeUnmarked, long& overwriteBars, bool& keepSettings) const;
    void SetUpdateOptions(bool includeUnmarked, long overwriteBars, bool keepSettings);

    // The chosen kind (0 update, 1 download, 2 files).
    int ImportKind() const;
    void SetImportKind(int kind);
    void UpdateKindControls();
    void UpdateOptionsSummary();
    void OnSelectGroup();
    // Runs the update-options dialog modally.
    void OnUpdateOptions();
    // Opens the data-source list (when the program offers it) and rechecks what can be imported.
    void OnDataSources();
    void OnGroupSettings();
    QPushButton* DataSourcesButton() const { return m_dataSources; }

    QRadioButton* UpdateRadio() const { return m_update; }
    QRadioButton* DownloadRadio() const { return m_download; }
    QRadioButton* FilesRadio() const { return m_files; }
    QLabel* TargetGroupLabel() const { return m_targetGroup; }
    QLabel* SummaryLabel() const { return m_summary; }
    QLabel* NoteLabel() const { return m_note; }
    QPushButton* SelectButton() const { return m_select; }
    QPushButton* UpdateOptionsButton() const { return m_options; }

private:
    void refreshTargetGroup();
    bool downloadPossible();

    QRadioButton* m_update = nullptr;
    QRadioButton* m_download = nullptr;
    QRadioButton* m_files = nullptr;
    QLabel* m_targetGroup = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_groupSettings = nullptr;
    QPushButton* m_dataSources = nullptr;
    QPushButton* m_options = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_note = nullptr;
};

// How a group update behaves: include series not marked to update with the group, re-import and
// overwrite the last bars, and keep these choices for later updates.
class CImportUpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit CImportUpdateDialog(CImportTypePage* typePage);

    void accept() override;

    QCheckBox* IncludeBox() const { return m_include; }
    QCheckBox* OverwriteBox() const { return m_overwrite; }
    QComboBox* BarsCombo() const { return m_bars; }
    QCheckBox* KeepBox() const { return m_keep; }

private:
    CImportTypePage* m_typePage;
    QCheckBox* m_include = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QComboBox* m_bars = nullptr;
    QCheckBox* m_keep = nullptr;
};

} // namespace dialogs
