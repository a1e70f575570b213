#pragma once

#include "database/common/IDList.h"
#include "dialogs/sheet/PropertyPage.h"

class QListWidget;
class QPushButton;

namespace dialogs {

class CSplitAdjustSheet;

// The split wizard's second page: which raw fields are adjusted as prices, which as volumes and
// which stay; Finish adjusts the stored bars.
class CSplitAdjustFieldsPage : public PropertyPage {
    Q_OBJECT
public:
    explicit CSplitAdjustFieldsPage(CSplitAdjustSheet& sheet);

    bool OnSetActive() override;
    bool OnWizardFinish() override;

    // Moves the selected items of one list to another: 0 price, 1 volume, 2 other.
    void Move(int from, int to);

    QListWidget* List(int which) const { return m_lists[which]; }
    const CIDList& Ids(int which) const { return m_ids[which]; }

private:
    void Fill(int which);
    void UpdateButtons();

    CSplitAdjustSheet& m_sheet;
    QListWidget* m_lists[3] = {};
    CIDList m_ids[3];
    QPushButton* m_removePrice = nullptr;
    QPushButton* m_removeVolume = nullptr;
    QPushButton* m_asPrice = nullptr;
    QPushButton* m_asVolume = nullptr;
    bool m_initialised = false;
};

} // namespace dialogs
