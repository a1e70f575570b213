#pragma once

#include "dialogs/import/ImportSheet.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace dialogs {

// The last page of every import: what will be created or updated, a warning before an overwrite
// touches non-standard raw data fields, and the update options kept after a group update.
class CImportStartPage : public CImportPage {
    Q_OBJECT
public:
    CImportStartPage();

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    // True when the user stopped the finish over fields an overwrite would touch.
    bool CheckOverwriteOfRawFields();

    QTreeWidget* Summary() const { return m_list; }
    QLabel* TargetGroupLabel() const { return m_targetGroup; }
    QCheckBox* ExternalDownloaderBox() const { return m_externalDownloader; }

private:
    QLabel* m_targetGroup = nullptr;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_externalDownloader = nullptr;
};

} // namespace dialogs
