#pragma once

// Fixture of the prediction page tests: the field dialogs' fixture with the prediction pages
// registered, the field model's questions answered by the scripted boxes, and a wizard sheet that
// runs the prediction pages in the new-field wizard's order.

#include "../FieldDialogFixture.h"
#include "dialogs/fields/prediction/PredictionFieldPages.h"
#include "fieldmodel/FieldModelServices.h"

namespace fieldstest {

// The field model's questions (the retraining question among them) put to the scripted boxes.
class ScriptedModelQuestions : public fieldmodel::FieldModelQuestions {
public:
    explicit ScriptedModelQuestions(dialogs::DialogServices& boxes) : m_boxes(boxes) {}
    bool AskYesNo(const std::string& title, const std::string& text) override
    {
        return m_boxes.AskYesNo(nullptr, title, text);
    }
    bool ConfirmForeignLibrary(const std::string& path) override
    {
        return m_boxes.AskYesNo(nullptr, "Load Library?", path);
    }

private:
    dialogs::DialogServices& m_boxes;
};

// The prediction pages in the wizard's order: outputs, inputs, options, then the model page when
// asked for and the end page.
class PredictionWizard : public dialogs::CFieldSheet {
public:
    PredictionWizard(const dialogs::FieldContext& context, long dataId, long groupId)
        : CFieldSheet(Mode::Wizard, context, nullptr, 0, dataId, groupId, 0)
    {
        SetAttachInWizardMode(true);
        for (auto id : {dialogs::FieldPageId::NewPredictionOutputs, dialogs::FieldPageId::PredictionInputs,
                        dialogs::FieldPageId::NewPredictionOptions})
            AddFieldPage(id);
    }
    bool IsWizard() const override { return true; }
    bool HasModelPage() const override { return HoldsPage(dialogs::FieldPageId::PredictionModel); }
    void RebuildPagesAfterCurrent() override
    {
        for (auto id : {dialogs::FieldPageId::PredictionModel, dialogs::FieldPageId::NewPredictionEnd})
            if (HoldsPage(id))
                RemoveFieldPage(ExistingPage(id));
        if (ExistingPage(dialogs::FieldPageId::NewPredictionOptions)->WantsModelPage())
            AddFieldPage(dialogs::FieldPageId::PredictionModel);
        AddFieldPage(dialogs::FieldPageId::NewPredictionEnd);
    }
};

class PredictionPageTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterPredictionFieldPages(m_pages);
        m_previousQuestions = fieldmodel::InstallQuestions(&m_questions);
    }
    void TearDown() override
    {
        fieldmodel::InstallQuestions(m_previousQuestions);
        FieldDialogTest::TearDown();
    }

    ScriptedModelQuestions m_questions{m_boxes};
    fieldmodel::FieldModelQuestions* m_previousQuestions = nullptr;
};

} // namespace fieldstest
