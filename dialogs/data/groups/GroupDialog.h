#pragma once

#include "dialogs/data/DataGroupDialog.h"

#include <memory>
#include <string>

namespace dialogs {

class CGroupSheet;

// "Modify Group" ("Modify Portfolio" for the portfolio itself) around the group sheet.
class CGroupDialog : public CDataGroupDialog {
    Q_OBJECT
public:
    CGroupDialog(DataDialogHost& host, long groupId, int startPage, QWidget* parent);
    ~CGroupDialog() override;

    void SetTitleName(const std::string& name) override;
    CDataGroupSheet& GetSheet() override;
    CGroupSheet& Sheet() { return *m_sheet; }

private:
    std::unique_ptr<CGroupSheet> m_sheet;
    long m_parentId = -1;
};

} // namespace dialogs
