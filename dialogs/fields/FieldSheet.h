#pragma once

#include "dialogs/analysis/FieldSheetHooks.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/sheet/PropertySheet.h"

#include <map>
#include <memory>

namespace foundation {
struct SeriesNotice;
}

class CFieldEdit;
class CUDBDatabase;
class CUDBTradingStyleData;

namespace dialogs {

class CFieldPage;
class DialogServices;
class SeriesGoneWatch;

// The property sheet over one field: it owns the field's edit for its lifetime (every page works
// on that one edit), reports what loading corrected, checks the limits when it opens, saves the
// edit when it closes, and offers the operations through which pages talk to whichever sheet
// holds them. The modify-field sheet, the new-field wizard and the quantiset input sheet derive
// from it.
//
// Pages come from the context's page registry by id (Page(id)); the sheet owns them. Run() is the
// whole modal life: the opening checks, the dialog, and the save on close.
class CFieldSheet : public PropertySheet, public FieldSheetHooks {
    Q_OBJECT
public:
    // A sheet over the stored field fieldId (0: a new field on the series or group).
    CFieldSheet(Mode mode, const FieldContext& context, QWidget* parent, long fieldId, long dataId, long groupId,
                long presetDefinitionFieldId);
    // A sheet over a copy of another edit (the nested field of an input); saving copies it back.
    CFieldSheet(Mode mode, const FieldContext& context, QWidget* parent, CFieldEdit& parentEdit);
    ~CFieldSheet() override;

    const FieldContext& Context() const { return m_context; }
    CFieldEdit* GetFieldEdit() const { return m_edit.get(); }
    bool LoadedCleanly() const { return m_loadedCleanly; }
    bool OpenedOnAnalysis() const { return m_openedOnAnalysis; }

    // Opening, the modal run and the closing save; the result of the run (Rejected when the
    // opening refused).
    int Run();
    // The opening checks; false when the sheet closed itself with Cancel.
    virtual bool OnInitDialog();
    // The save of a closing window: writes the edit when a page or the apply marked it.
    void SaveOnClose();

    virtual bool IsCreatingInput() const { return false; }
    virtual bool HasModelPage() const { return false; }
    virtual bool IsWizard() const = 0;
    virtual void ShowPage(int pageCode) { (void)pageCode; }
    // The caption for the field's name; the modify sheet shows it, the wizard keeps its own.
    virtual void SetFieldTitle(const std::string& name) { (void)name; }
    virtual bool ApplyChanges() { return true; }
    virtual bool ConfirmCancel() { return true; }
    virtual void RebuildPagesAfterCurrent() {}
    virtual int RemovePagesAfterFirst() { return 0; }
    virtual bool CheckKind(int kind)
    {
        (void)kind;
        return false;
    }
    virtual void RefreshAnalysisPages() {}
    virtual void ShowCorrelationPage() {}
    virtual void RefreshPredictionPages() {}
    virtual void RemoveCorrelationPage() {}

    void RemovePageAt(int index);
    void RemoveFieldPage(CFieldPage* page);
    // The sheet's page of an id, made on first use from the registry; null when none is registered.
    CFieldPage* Page(FieldPageId id);
    using PropertySheet::Page; // the page at an index
    // The page of an id when it was made already.
    CFieldPage* ExistingPage(FieldPageId id) const;
    bool HoldsPage(FieldPageId id) const;

    void ShowLoadMessage();
    void ShowSaveFailed();
    // Presses Cancel; with enclosing, closes the field sheets it was opened from as well.
    void CloseWithCancel(bool enclosing);
    bool CheckTradingStyles();
    bool CheckTradingStyleFields(CUDBDatabase& database, const CUDBTradingStyleData& style);
    bool ConfirmTrainingSamples();

    // FieldSheetHooks: the analysis pages' apply runs the sheet's apply; the training prompts are
    // the ones every field page shares.
    bool ValidateAndSave() override { return ApplyChanges(); }
    bool ConfirmRetrain() override;
    bool ConfirmResumeTraining() override;
    // "View Postprocessing..." of the prediction analysis: the postprocessing dialog on this edit.
    void ShowPostprocessing() override;
    void ShowHelpContext(const std::string& context) override;

    // Whether the sheet is closing because its series, group or field was deleted while it was open.
    bool ClosingAsDeleted() const { return m_closingAsDeleted; }

protected:
    DialogServices& Dialogs() const;
    // Main thread: after the removal of the edit's series or group was heard, one that is gone
    // closes the sheet as Cancel (the user told once, nothing saved), and with it every window
    // opened above it from the sheet or its pages; true when it does (the sheet's watch).
    bool CloseIfOwnerGone();
    // Looks now, heard or not, whether the edit's series, group or stored field is gone: when one
    // is, the sheet closes as above, the user told once; true then.
    bool CloseIfGoneNow();
    // The watch over the edit's stored field, made again when the sheet loads another field.
    void WatchField();
    // Attaches a page made by Page() to this sheet and its edit.
    void AttachPage(CFieldPage& page, bool wizard);
    void SetOpenedOnAnalysis(bool opened) { m_openedOnAnalysis = opened; }
    void SetLoadedCleanly(bool clean) { m_loadedCleanly = clean; }
    void SetAttachInWizardMode(bool wizard) { m_attachWizard = wizard; }
    // Adds a page when it exists; true when added.
    bool AddFieldPage(FieldPageId id);
    bool InsertFieldPage(int index, FieldPageId id);

private:
    void Load(long fieldId, long dataId, long groupId, long presetDefinitionFieldId);
    // The watch over the edit's series or group, made once the edit is there.
    void WatchOwner();
    // The Cancel of a sheet whose row was deleted elsewhere.
    void EndAsDeleted();

    FieldContext m_context;
    std::unique_ptr<CFieldEdit> m_edit;
    std::map<FieldPageId, std::unique_ptr<CFieldPage>> m_pagesById;
    bool m_loadedCleanly = false;
    bool m_openedOnAnalysis = false;
    bool m_attachWizard = false; // how pages made on demand are attached
    bool m_closed = false;       // the closing save ran
    bool m_finished = false;     // the dialog was ended (by a button, a page or a deletion)
    bool m_closingAsDeleted = false;
    std::unique_ptr<SeriesGoneWatch> m_ownerWatch;
    std::unique_ptr<SeriesGoneWatch> m_fieldWatch;
};

} // namespace dialogs
