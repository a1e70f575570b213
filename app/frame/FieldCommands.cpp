#include "app/frame/FieldCommands.h"

#include "app/ImportSetup.h"
#include "app/OrvantaApp.h"
#include "app/ProcessingControl.h"
#include "app/frame/MainFrame.h"
#include "app/frame/StatusProgress.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/MultiFieldDialog.h"
#include "import/manager/ImportManager.h"

namespace app {

namespace {

// Passes the frame's field notifications on to one field sheet.
class FieldReceiver : public CNotificationWindow {
public:
    explicit FieldReceiver(dialogs::FieldNotificationTarget& target) : m_target(target) {}
    void OnFieldDataChanged(long fieldId, unsigned changeFlags, double, long long, long long) override
    {
        m_target.OnFieldChanged(fieldId, changeFlags);
    }
    void ApplyPendingUpdates() override { m_target.ApplyPendingUpdates(); }

private:
    dialogs::FieldNotificationTarget& m_target;
};

} // namespace

FieldCommands::FieldCommands(COrvantaApp& app, CMainFrame& frame, dialogs::DialogServices& dialogs)
    : FrameProgress([&frame]() -> foundation::ProgressService* { return &frame; }), ProgramSettings(app),
      FrameHelp(app, frame), m_app(app), m_frame(frame), m_dialogs(dialogs)
{
}

FieldCommands::~FieldCommands()
{
    for (auto& [target, receiver] : m_receivers)
        m_frame.RemoveNotificationWindow(receiver.get());
}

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
    dialogs::CEditFieldSheet sheet(Context(), parent ? parent : &m_frame, fieldId, dataId, groupId, pageCode);
    sheet.Run();
}

void FieldCommands::ModifyFields(const std::vector<long>& fieldIds, QWidget* parent)
{
    CIDList ids;
    for (long id : fieldIds)
        if (id > 0)
            ids.push_back(id);
    if (ids.empty())
        return;
    dialogs::CMultiFieldDialog dialog(ids, Context(), parent ? parent : &m_frame);
    dialog.DoModal();
}

void FieldCommands::ShowTaskDetails()
{
    m_app.Processing().ShowTaskDetails();
}

void FieldCommands::AddNotificationWindow(dialogs::FieldNotificationTarget* target)
{
    if (!target || m_receivers.count(target))
        return;
    auto receiver = std::make_unique<FieldReceiver>(*target);
    m_frame.AddNotificationWindow(receiver.get());
    m_receivers[target] = std::move(receiver);
}

void FieldCommands::RemoveNotificationWindow(dialogs::FieldNotificationTarget* target)
{
    const auto found = m_receivers.find(target);
    if (found == m_receivers.end())
        return;
    m_frame.RemoveNotificationWindow(found->second.get());
    m_receivers.erase(found);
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

bool FieldCommands::ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                         std::int32_t periodicity, foundation::DateTime first,
                                         foundation::DateTime last)
{
    CImportManager* manager = m_app.Import() ? m_app.Import()->Manager() : nullptr;
    return manager && manager->ImportFromDataSource(groupId, sourceType, symbols, periodicity, first, last);
}

} // namespace app
