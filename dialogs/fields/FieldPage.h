#pragma once

#include "dialogs/common/DialogServices.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/sheet/PropertyPage.h"

#include <optional>
#include <string>
#include <vector>

class CFieldEdit;
#include "database/common/IDList.h"
struct CUDBFieldTypeInfo;
class QComboBox;
class QPushButton;

namespace dialogs {

class CFieldSheet;

// The base of every page that edits one field. A page never owns the field: it is attached to its
// field sheet and that sheet's field edit, and reads and changes the field only through the edit.
// It holds the checks and prompts that several pages share, so that they word their messages
// alike.
//
// Writing a page: derive, build the controls in the constructor (the context is there, the edit
// is not), fill them from Edit() in OnSetActive when !IsVisited() (then call
// CFieldPage::OnSetActive, which marks the page visited), write changes into the edit as they
// happen, and refuse to be left with a message through Dialogs(). Wizard pages override
// SetWizardTitle (GetWizardTitlePrefix() + their words) and set the wizard buttons with
// SetWizardButtons.
class CFieldPage : public PropertyPage {
    Q_OBJECT
public:
    CFieldPage(FieldPageId id, const QString& tabCaption, const FieldContext& context, QWidget* parent = nullptr);
    ~CFieldPage() override;

    FieldPageId PageId() const { return m_id; }
    const FieldContext& Context() const { return m_context; }
    CFieldSheet* FieldSheet() const { return m_sheet; }
    CFieldEdit* Edit() const { return m_edit; }
    bool IsWizardMode() const { return m_wizard; }
    bool IsVisited() const { return m_visited; }
    bool IsActive() const { return m_active; }
    // The title built by SetWizardTitle.
    const QString& WizardTitle() const { return m_wizardTitle; }

    // Property page hooks: activation marks the page visited and active and sets up the "MORE"
    // button; Cancel asks the sheet; Apply runs the sheet's apply (once per OK).
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnQueryCancel() override;
    bool OnApply() override;

    // True when the page has the "MORE" button (MoreButton()).
    virtual bool HasMoreButton() const { return false; }
    // Called on the page shown when its sheet closes after a confirmed cancel or a successful apply.
    virtual void OnSheetClose() {}
    // The sheets call it when they remove the page, so that it sets itself up again when added back.
    virtual void ResetVisited() { m_visited = false; }
    virtual void Attach(CFieldSheet* sheet, CFieldEdit* edit, bool wizard);
    // Brings the controls up to date after a change made elsewhere.
    virtual void RefreshIfVisited() {}
    // Builds the wizard title; the base builds none.
    virtual void SetWizardTitle() {}
    // The prediction options page: whether the model page follows it.
    virtual bool WantsModelPage() const { return false; }

    // ---- shared checks and prompts (each shows its own message with the page as parent) ----
    std::string GetWizardTitlePrefix() const;
    void FillNameList(QComboBox& names);
    void FillFormatList(QComboBox& formats);
    void ManageFormats(QComboBox& formats);
    void ApplyFormatSelection(const std::string& formatText);
    // A valid name that no other field of the series (or group) carries; fieldId may already carry it.
    bool CheckFieldName(const std::string& name, long fieldId, long dataId, long groupId);
    bool ValidateOutputNames(long fieldId, long dataId, long groupId);
    bool CheckDefinitionUsable(long definitionId);
    bool CheckOutputCapacity();
    bool CheckInputsDefined(const CIDList& inputIds, bool nameSingle, bool askToContinue);
    bool CheckInputDefined(long inputId, bool nameSingle, bool askToContinue);
    bool CheckTradingStyle();
    bool ConfirmTrainingSamples();
    bool ConfirmChangeOfOptimalSignal();
    std::string GetFieldInfo(long fieldId, CUDBFieldTypeInfo& info);
    bool ConfirmResumeTraining();
    bool ConfirmRetrain();
    void ExportTrainingData();
    void StartCorrelationAnalysis(bool skipWizard);
    void ShowDefinitionMore();
    // Lists the trading styles of the field's market in styles and selects the field's style (its
    // base style when the field overrides it). Empty when the portfolio is not available, else
    // whether a usable style is listed.
    std::optional<bool> ListTradingStyles(QComboBox& styles, const char* ownerTag, bool readOnly, bool withChildStyles);

protected:
    DialogServices& Dialogs() const;
    // True, after telling the user, when an input of the field names a field deleted since it was
    // chosen (by a client, another window): the wizard goes nowhere and stores nothing naming it.
    bool TellDeletedInputField();
    // The new-field wizard, opened on the kind (a WizardFieldKind or a proposal) for a field that
    // this page's edit takes as an input, over the edit's series or group: the created field's id,
    // 0 when the wizard was cancelled or made none.
    long RunInputFieldWizard(int kind);
    // The wizard buttons: Back and Next when complete, Back alone otherwise (no-op outside a wizard).
    void SetWizardButtons(unsigned buttons);
    void EnableWizardNext(bool complete);
    // The page's "MORE" button, made by the page that shows it (null until then).
    void SetMoreButton(QPushButton* button);
    QPushButton* MoreButton() const { return m_more; }
    void SetTitleText(const QString& title) { m_wizardTitle = title; }

private:
    FieldPageId m_id;
    FieldContext m_context;
    CFieldSheet* m_sheet = nullptr; // the owning sheet
    CFieldEdit* m_edit = nullptr;   // the sheet's edit
    bool m_wizard = false;
    bool m_visited = false;
    bool m_active = false;
    QString m_wizardTitle;
    QPushButton* m_more = nullptr;
    unsigned m_wizardButtons = 0;    // the buttons the page asked for last
    bool m_hasWizardButtons = false; // it asked at all
};

} // namespace dialogs
