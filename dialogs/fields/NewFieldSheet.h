#pragma once

#include "dialogs/common/ChangeNotices.h"
#include "dialogs/fields/FieldSheet.h"

#include <memory>

namespace dialogs {

class CNewFieldIntroductionPage;

// The new-field wizard: the type page asks what the field shall do, and the sheet converts the
// edit to that kind and puts the kind's pages behind it (an introduction first, unless the user
// switched it off). The pages of a kind are provisional: leaving the function, committee or
// prediction options page rebuilds the tail. The field is created when the finished wizard
// closes. A wizard whose series or group is deleted while it runs closes as its Cancel.
class CNewFieldSheet : public CFieldSheet, public DataChangeListener {
    Q_OBJECT
public:
    // kindPreset: a WizardFieldKind, or kWizardProposeCalculation / kWizardProposePrediction.
    CNewFieldSheet(const FieldContext& context, QWidget* parent, long dataId, long groupId, int kindPreset,
                   long presetDefinitionFieldId = 0);
    ~CNewFieldSheet() override;

    // The field made by the finished wizard (0 when none).
    long GetCreatedFieldID() const;
    // Whether the pages a kind starts with exist (a kind without them is not offered).
    static bool IsKindAvailable(const FieldPageRegistry& pages, int kind);
    // Set before the run when the new field is to become an input of a field being edited.
    void SetCreatingInput(bool creating) { m_creatingInput = creating; }
    int KindPreset() const { return m_kindPreset; }
    CNewFieldIntroductionPage* IntroductionPage() const { return m_intro.get(); }

    bool OnInitDialog() override;
    bool IsCreatingInput() const override { return m_creatingInput; }
    bool HasModelPage() const override;
    bool IsWizard() const override { return true; }
    bool ConfirmCancel() override;
    void RebuildPagesAfterCurrent() override;
    int RemovePagesAfterFirst() override;
    bool CheckKind(int kind) override;

    void ApplyPendingUpdates() override;

    // Converts the edit to the kind and adds the kind's pages after the type page.
    void SetUpKindPages(int kind);
    void CreateIntroPage(const char* settingsKey, int kind);

private:
    void RetitlePages();
    // The window caption: the active step's title.
    void ShowStepCaption();
    void AddIfMissing(FieldPageId id);
    void RemoveIfPresent(FieldPageId id);

    std::unique_ptr<CNewFieldIntroductionPage> m_intro;
    int m_kindPreset;
    bool m_creatingInput = false;
};

} // namespace dialogs
