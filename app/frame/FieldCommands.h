#pragma once

#include "app/services/AppImports.h"
#include "app/services/AppCommands.h"
#include "app/services/ProgramSettings.h"
#include "app/frame/FrameChangeNotices.h"
#include "app/frame/FrameHelp.h"
#include "app/frame/FrameProgress.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldHost.h"

#include <vector>

class QWidget;

namespace dialogs {
class DialogServices;
}

namespace app {

class COrvantaApp;
class CMainFrame;

// The frame's side of the field dialogs: what they ask of the program (settings of the function
// database, task details, help, charts and spreadsheets, definition imports, downloads of missing
// symbols, notifications of changed fields) and the commands that open them (Add ... Field, Modify
// Field Properties, Analyze Field).
class FieldCommands : public dialogs::FieldHost,
                      public FrameProgress,
                      public ProgramSettings,
                      public FrameHelp,
                      public AppCommands,
                      public FrameChangeNotices,
                      public AppImports {
public:
    FieldCommands(COrvantaApp& app, CMainFrame& frame, dialogs::DialogServices& dialogs);
    ~FieldCommands() override;
    FieldCommands(const FieldCommands&) = delete;
    FieldCommands& operator=(const FieldCommands&) = delete;

    dialogs::FieldContext Context();
    // The new-field wizard on the series (its field belongs to the series alone) or group; the
    // created field's id, 0 when none. Without a parent the dialogs sit on the frame.
    long AddField(long dataId, long groupId, int kindPreset, QWidget* parent = nullptr, long presetFieldId = 0);
    // The modify-field sheet on a field, opened on the page of the code.
    void ModifyField(long fieldId, long dataId, long groupId, int pageCode, QWidget* parent = nullptr);
    // "Modify Multiple Fields" on the fields.
    void ModifyFields(const std::vector<long>& fieldIds, QWidget* parent = nullptr);

    bool CanOpenFieldView(bool) override { return true; }
    bool OpenFieldView(long fieldId, long dataId, long groupId, bool spreadsheet) override;
    long ImportDefinitionFile(QWidget* parent, bool quantisets) override;
    bool CanImportFromDataSource() override;

private:
    COrvantaApp& m_app;
    CMainFrame& m_frame;
    dialogs::DialogServices& m_dialogs;
};

} // namespace app
