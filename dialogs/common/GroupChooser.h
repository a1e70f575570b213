#pragma once

#include <string>

class CUDBDatabase;
class QWidget;

namespace dialogs {

// The group chooser of the portfolio pane's moves and copies and of the import wizard's target:
// the portfolio's groups in the selection dialog. Hosts that offer it derive from it (virtually, as
// the other roles); headless every choice is cancelled.
class GroupChooser {
public:
    virtual ~GroupChooser() = default;
    // The groups of the database (null: the pool's portfolio) with preselected marked: the chosen
    // group, 0 when cancelled.
    virtual long ChooseGroup(QWidget* parent, const std::string& title, const std::string& prompt,
                             CUDBDatabase* database, long preselected)
    {
        return (void)parent, (void)title, (void)prompt, (void)database, (void)preselected, 0;
    }
};

} // namespace dialogs
