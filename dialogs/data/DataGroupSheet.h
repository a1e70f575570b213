#pragma once

#include "dialogs/sheet/PropertySheet.h"

namespace dialogs {

class CDataGroupDialog;

// The sheet of a data-series or group dialog: a child of its dialog with one row of tabs, knowing
// the series (0 for a group) and the group it edits.
class CDataGroupSheet : public PropertySheet {
    Q_OBJECT
public:
    CDataGroupSheet(const QString& caption, QWidget* parent, long dataId, long groupId);

    // Makes the page with the index the active one (before the sheet shows: the first one shown).
    virtual void SetStartPage(int index);

    CDataGroupDialog* OwningDialog() const { return m_owner; }
    void SetOwningDialog(CDataGroupDialog* dialog) { m_owner = dialog; }
    long DataId() const { return m_dataId; }
    long GroupId() const { return m_groupId; }

private:
    CDataGroupDialog* m_owner = nullptr;
    long m_dataId;
    long m_groupId;
};

} // namespace dialogs
