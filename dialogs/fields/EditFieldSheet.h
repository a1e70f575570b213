#pragma once

#include "database/common/IDList.h"
#include "dialogs/common/ChangeNotices.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldSheet.h"

#include <atomic>
#include <memory>
#include <string>

class CFieldOutputEdit;

namespace dialogs {

class CFieldPredictionAnalysisPage;
class CFieldSignalAnalysisPage;

// The modify-field sheet: the pages that apply to the kind of the field's current output, in a
// fixed order, opened on the page the caller asks for. OK runs the apply once (checks, questions,
// one save, then the deletion of unused former inputs); Cancel after a change asks first. It
// hears from the frame when its field is optimised or analysed while it is open.
class CEditFieldSheet : public CFieldSheet, public DataChangeListener {
    Q_OBJECT
public:
    CEditFieldSheet(const FieldContext& context, QWidget* parent, long fieldId, long dataId, long groupId,
                    int pageCode = kEditPageFirst);
    // The nested field of an input of another edit.
    CEditFieldSheet(const FieldContext& context, QWidget* parent, CFieldEdit& parentEdit,
                    int pageCode = kEditPageFirst);
    ~CEditFieldSheet() override;

    bool IsWizard() const override { return false; }
    void ShowPage(int pageCode) override;
    bool ApplyChanges() override;
    bool ConfirmCancel() override;
    void RefreshAnalysisPages() override;
    void ShowCorrelationPage() override;
    void RefreshPredictionPages() override;
    void RemoveCorrelationPage() override;

    // Switches the open sheet to another field.
    void ReloadField(long fieldId);
    void SetFieldTitle(const std::string& name) override;

    void OnFieldChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;

    bool Applied() const { return m_applied; }
    // Whether the field was saved elsewhere (another sheet, an automation client) since it was
    // loaded here: its stored definition is no longer the one this sheet started from.
    bool ChangedElsewhere();
    bool OptimizedWhileOpen() const { return m_optimizedWhileOpen; }
    // Whether the field (or its series or group) was deleted elsewhere while the sheet was open;
    // when it was, the user is told and the sheet closes without saving.
    bool DeletedElsewhere();
    CFieldPredictionAnalysisPage* TrainingAnalysisPage() const { return m_trainingAnalysis.get(); }
    CFieldSignalAnalysisPage* SignalAnalysisPage() const { return m_signalAnalysis.get(); }

private:
    void Construct(int pageCode, bool resolveAnalysisCode);
    void AddEditPages(int pageCode);
    bool HasProgressRows(long fieldId);
    void AddAnalysisPage(PropertyPage& page);
    // The steps of ApplyChanges; each check or question answers false when the apply stops.
    bool CheckOutputBeforeApply(CFieldEdit* edit, CFieldOutputEdit* output);
    bool CheckPredictionBeforeApply(CFieldEdit* edit);
    bool OfferDefaultNameBeforeApply(CUDBDatabase& database, CFieldEdit* edit, CFieldOutputEdit* output);
    bool AskToDeleteUnusedInputs(CUDBDatabase& database, CFieldEdit* edit, const CFieldOutputEdit* output,
                                 CIDList& unused);
    void DeleteUnusedInputs(const CIDList& unused);
    void CloseAsDeleted();
    // The stored definition of the field as its definition file would write it; empty without one.
    std::string StoredDefinition();
    void RememberStoredDefinition();
    // Applies the notices that came on other threads (main thread).
    void ApplyRecordedNotices();

    std::unique_ptr<CFieldPredictionAnalysisPage> m_trainingAnalysis;
    std::unique_ptr<CFieldSignalAnalysisPage> m_signalAnalysis;
    bool m_applied = false;
    bool m_cancelConfirmed = false;
    bool m_refreshPending = false;
    bool m_optimizedWhileOpen = false;
    bool m_deletedElsewhere = false;
    // What the sheet started from, and the saves of its own edit by then (re-taken after them).
    std::string m_storedDefinition;
    int m_savesRemembered = 0;
    // A save of the field was announced while the sheet is open (any thread sets it).
    std::atomic<bool> m_saveAnnounced{false};
    // Field notices of other threads, recorded until the main thread applies them: the edit is
    // the main thread's.
    FieldNoticeRecord m_recordedNotices; // the field notices heard, until the main thread applies them
};

} // namespace dialogs
