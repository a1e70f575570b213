// Choosing the quantiset to export and its file version.

#include "DefinitionDialogFixture.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/DefinitionCatalog.h"
#include "dialogs/definitions/quantiset/QuantisetExportDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"

#include <QComboBox>
#include <QPushButton>

using namespace definitions_dialogs_test;

namespace {

// Checks what the export dialog hands back: the id of the chosen quantiset and the file version
// picked in a combo box. It first tries a database without quantisets, then adds one and accepts a
// fresh dialog for each version case.
class QuantisetExportDialogTest : public DefinitionDialogTest {};

TEST_F(QuantisetExportDialogTest, OkNeedsAQuantisetAndTheVersionFollowsTheChoice)
{
    {
        CQuantisetExportDialog empty(m_context);
        EXPECT_FALSE(empty.OkButton()->isEnabled());
        // Calling accept directly bypasses the disabled button, so the dialog itself has to
        // refuse.
        empty.accept();
        EXPECT_EQ(empty.result(), QDialog::Rejected);
    }
    const int group = definitions::DefinitionCatalog(*m_db).SaveGroup(0, kFunctionDefSolution, "Mine", "", false);
    ASSERT_NE(group, 0);
    m_db->Execute("INSERT INTO [Function Defs] ([Function Group ID], [Type], [Primary Function Def ID], [Order], "
                  "[Name In Selection], [Name In Formula], [Flags]) VALUES (?, 5, 0, 0, 'Trend', 'x', 0)",
                  std::vector<foundation::DbValue>{group});
    struct Case {
        int index;
        int version;
    };
    // An index of -1 leaves the combo alone and yields the preset version 5. Versions fall as the
    // index rises: 2 gives 3, and 3 gives 2.
    for (const Case& c : {Case{-1, 5}, Case{2, 3}, Case{3, 2}}) {
        CQuantisetExportDialog dialog(m_context);
        ASSERT_TRUE(dialog.OkButton()->isEnabled());
        if (c.index >= 0)
            dialog.VersionCombo()->setCurrentIndex(c.index);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.FormatVersion(), c.version);
        EXPECT_EQ(dialog.SelectedQuantisetId(),
                  Value("SELECT [Function Def ID] FROM [Function Defs] WHERE [Name In Selection] = 'Trend'"));
    }
}

} // namespace
