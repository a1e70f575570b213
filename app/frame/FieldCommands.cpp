/*
 * Opens the field dialogs for the rest of the program and answers what they ask back. A command
 * first sorts out its ids, then builds a fresh dialogs::FieldContext through Context(), which
 * names this object as the host, so the running dialog calls back into the overrides here. Views
 * and definition imports go on to the frame. Each dialog is a local object that lives only as long
 * as the command's call.
 */
#include "app/frame/FieldCommands.h"

#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/frame/StatusProgress.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "database/common/FieldReferences.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/MultiFieldDialog.h"
#include "foundation/Guarded.h"
#include "import/manager/ImportManager.h"

namespace app {

// FrameProgress and FrameChangeNotices ask for the frame at each call; here both functions hold
// the reference, so neither ever gets null.
FieldCommands::FieldCommands(COrvantaApp& app, CMainFrame& frame, dialogs::DialogServices& dialogs)
    : FrameProgress([&frame]() -> foundation::ProgressService* { return &frame; }), ProgramSettings(app),
      FrameHelp(app, frame), AppCommands(app), FrameChangeNotices([&frame] { return &frame; }), AppImports(app),
      m_app(app), m_frame(frame), m_dialogs(dialogs)
{
}

FieldCommands::~FieldCommands() = default;

// The context holds plain pointers to the pool, the dialog services and this object, and owns none
// of them: all three must outlive the dialog that uses it.
dialogs::FieldContext FieldCommands::Context()
{
    dialogs::FieldContext context;
    context.pool = m_app.Pool();
    context.dialogs = &m_dialogs;
    context.host = this;
    context.diagnosticMode = m_app.Options().IsDiagnostic();
    return context;
}

long FieldCommands::AddField(long dataId, long groupId, int kindPreset, QWidget* parent, long presetFieldId)
{
    if (dataId <= 0 && groupId <= 0)
        return 0;
    // The series wins when both ids are given: (12, 5) goes on as (12, 0), so the new field
    // belongs to one owner.
    if (dataId > 0)
        groupId = 0;
    dialogs::CNewFieldSheet wizard(Context(), parent ? parent : &m_frame, dataId, groupId, kindPreset, presetFieldId);
    if (wizard.Run() == QDialog::Rejected)
        return 0;
    return wizard.GetCreatedFieldID();
}

void FieldCommands::ModifyField(long fieldId, long dataId, long groupId, int pageCode, QWidget* parent)
{
    if (fieldId <= 0)
        return;
    // A field deleted elsewhere (an automation client, another window) since a list named it has
    // nothing left to load: the user is told instead of getting an empty sheet.
    bool exists = true;
    {
        // The hold ends with this block, before the sheet opens. Without a database the field
        // counts as existing, so the deletion warning appears only after a check that really ran.
        database::PortfolioHold held(m_app.Pool(), nullptr, "FC:MF");
        if (CUDBDatabase* database = held.get())
            exists = foundation::GuardedAllOr(true, [&] { return database->FieldExists(fieldId, true); });
    }
    if (!exists) {
        m_dialogs.Warn(parent ? parent : &m_frame, database::kFieldDeletedTitle,
                       "This field was deleted (in another window or by an automation client); it can no longer be "
                       "modified.");
        return;
    }
    dialogs::CEditFieldSheet sheet(Context(), parent ? parent : &m_frame, fieldId, dataId, groupId, pageCode);
    sheet.Run();
}

void FieldCommands::ModifyFields(const std::vector<long>& fieldIds, QWidget* parent)
{
    // Ids of 0 or below are dropped: {7, 0, -1} opens the dialog on 7 alone.
    CIDList ids;
    for (long id : fieldIds)
        if (id > 0)
            ids.push_back(id);
    if (ids.empty())
        return;
    dialogs::CMultiFieldDialog dialog(ids, Context(), parent ? parent : &m_frame);
    dialog.DoModal();
}

bool FieldCommands::OpenFieldView(long fieldId, long dataId, long groupId, bool spreadsheet)
{
    // The sheet closes only when a window opened (a cancelled view choice keeps it).
    return spreadsheet ? m_frame.OpenSpreadsheetView(fieldId, dataId, groupId, 0)
                       : m_frame.OpenChartView(fieldId, dataId, groupId, 0);
}

long FieldCommands::ImportDefinitionFile(QWidget*, bool quantisets)
{
    return quantisets ? m_frame.ImportSolutionFiles() : m_frame.ImportFunctionFiles();
}

bool FieldCommands::CanImportFromDataSource()
{
    return m_app.Import() != nullptr;
}

} // namespace app
