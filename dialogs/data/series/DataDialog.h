#pragma once

#include "dialogs/data/DataGroupDialog.h"

#include <memory>
#include <string>

namespace dialogs {

class CDataSheet;

// "Modify Data Series": the data-series sheet in a dialog, captioned with the series' name and
// periodicity. Whatever its pages saved is stored when it closes.
class CDataDialog : public CDataGroupDialog {
    Q_OBJECT
public:
    CDataDialog(DataDialogHost& host, long dataId, long groupId, int startPage, QWidget* parent);
    ~CDataDialog() override;

    void SetTitleName(const std::string& name) override;
    CDataGroupSheet& GetSheet() override;
    CDataSheet& Sheet() { return *m_sheet; }

private:
    std::unique_ptr<CDataSheet> m_sheet;
    std::string m_seriesTitle;
};

} // namespace dialogs
