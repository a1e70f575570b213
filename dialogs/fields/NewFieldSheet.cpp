/*
 * Runs the new-field wizard: it turns a chosen kind into a converted edit and a row of pages, and
 * warns where the data suits that kind badly. A real preset gets its pages in the constructor;
 * otherwise the type page asks for them on Next, through CheckKind and then
 * RebuildPagesAfterCurrent. Both ways meet in SetUpKindPages, which converts the edit before it
 * adds pages. Leaving certain later pages replaces the tail behind them, since their answers
 * decide which steps follow. The sheet owns the introduction page itself, so that page has to
 * leave the sheet before it is destroyed.
 */
#include "dialogs/fields/NewFieldSheet.h"

#include "database/common/FieldTypes.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldTypePage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QApplication>
#include <QThread>

namespace dialogs {

namespace {

// Indexed by the market type, with entry 0 also serving for values outside the table. CheckKind
// tests for 0 to 5, so a new entry needs that range widened too.
const char* const kMarketTypeNames[] = {"Unknown", "Stock/ETF", "Mutual Fund", "Index Data", "FOREX Spot", "Futures"};

// What the wizard shows first for a kind chosen in advance.
FieldPageId FirstPageOfKind(int kind)
{
    // The default covers alerts, calculations, quantisets and entry/exit systems, which all begin
    // by choosing a definition. The answers must agree with the first page listed for each kind in
    // SetUpKindPages, or a preset wizard starts on the wrong step.
    switch (kind) {
    case kWizardCommittee:
        return FieldPageId::Committee;
    case kWizardManual:
        return FieldPageId::NewManual;
    case kWizardOptimalSignal:
        return FieldPageId::Optimal;
    case kWizardPrediction:
        return FieldPageId::NewPredictionOutputs;
    case kWizardSignalAnalysis:
        return FieldPageId::SigAnalysisParms;
    default:
        return FieldPageId::Function;
    }
}

} // namespace

bool CNewFieldSheet::IsKindAvailable(const FieldPageRegistry& pages, int kind)
{
    // A value outside the kinds, such as a negative preset, means the user still has to choose, so
    // the type page is what must exist.
    if (kind < 0 || kind >= kWizardKindCount)
        return pages.Has(FieldPageId::NewType);
    // Other kinds share the function page, so its presence alone does not show that a quantiset
    // can be finished; the end page is asked for as well.
    if (kind == kWizardQuantiset)
        return pages.Has(FieldPageId::Function) && pages.Has(FieldPageId::NewSolutionEnd);
    // The prediction end page joins the sequence only when the options page is left. Asking for it
    // here keeps the user from starting a prediction that has no last step.
    if (kind == kWizardPrediction)
        return pages.Has(FieldPageId::NewPredictionOutputs) && pages.Has(FieldPageId::NewPredictionEnd);
    return pages.Has(FirstPageOfKind(kind));
}

// The 0 given to the base stands in the place of the field id: the field does not exist yet.
CNewFieldSheet::CNewFieldSheet(const FieldContext& context, QWidget* parent, long dataId, long groupId, int kindPreset,
                               long presetDefinitionFieldId)
    : CFieldSheet(Mode::Wizard, context, parent, 0, dataId, groupId, presetDefinitionFieldId), m_kindPreset(kindPreset)
{
    SetApplyButtonShown(false);
    SetAttachInWizardMode(true);
    // The wizard's window is titled by the step it is on (what is created, for which series),
    // never by the caption it shares with the modify sheet.
    connect(this, &PropertySheet::ActivePageChanged, this, [this] { ShowStepCaption(); });
    if (!GetFieldEdit())
        return;
    // The preset is stored before the page is added because the page's activation reads it and
    // replaces a negative preset with a real kind.
    if (auto* type = qobject_cast<CNewFieldTypePage*>(Page(FieldPageId::NewType))) {
        type->SetSelectedKind(kindPreset);
        AddPage(type);
    }
    // For a negative preset this does nothing, and the wizard holds just the type page until the
    // user presses Next.
    SetUpKindPages(kindPreset);
    if (kindPreset >= 0 && kindPreset < kWizardKindCount) {
        // Start on the introduction if there is one, otherwise on the kind's first page. Starting
        // on the type page would lose the pages just added, because its activation calls
        // RemovePagesAfterFirst. The index test skips a page that was not put into the sheet.
        PropertyPage* first = m_intro ? static_cast<PropertyPage*>(m_intro.get())
                                      : static_cast<PropertyPage*>(ExistingPage(FirstPageOfKind(kindPreset)));
        if (first && PageIndex(first) >= 0)
            SetActivePage(first);
    }
    ShowStepCaption();
    Context().Host().AddChangeListener(this);
}

// Runs on a page change and again after retitling, because a title can change while its page stays
// active.
void CNewFieldSheet::ShowStepCaption()
{
    const PropertyPage* active = ActivePage();
    const QString title = active ? active->Title() : QString();
    setWindowTitle(title.isEmpty() ? tr("New Field") : title);
}

CNewFieldSheet::~CNewFieldSheet()
{
    // Ends the registration made in the constructor, so that the host is not left with a pointer
    // to a destroyed sheet.
    Context().Host().RemoveChangeListener(this);
    // Members are destroyed before the base class destructor runs, so the introduction must leave
    // the sheet here; otherwise the base would still hold a page that is gone.
    if (m_intro)
        RemovePage(m_intro.get());
}

long CNewFieldSheet::GetCreatedFieldID() const
{
    const CFieldEdit* edit = GetFieldEdit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return 0;
    // A quantiset application creates several fields and its own output may carry no id. The last
    // field of the solution then stands for the whole: with created ids 41, 42 and 43 the answer
    // is 43.
    if (output->m_fieldId == 0 && output->IsQuantiset() && edit->GetSolutionEdit() &&
        !edit->GetSolutionEdit()->m_fields.empty()) {
        const CFieldOutputEdit* last = edit->GetSolutionEdit()->m_fields.back()->GetCurrentOutput();
        return last ? last->m_fieldId : 0;
    }
    return output->m_fieldId;
}

// The field limit is checked before the kind, so the user is not asked to confirm a kind when
// there is no room for a new field anyway.
bool CNewFieldSheet::OnInitDialog()
{
    if (!CFieldSheet::OnInitDialog())
        return false;
    CFieldEdit* edit = GetFieldEdit();
    if (!edit)
        return true;
    // A new field must leave room for itself under the field model's limit, or its save fails.
    if (edit->GetFieldCountOnData() >= kMaxOtherFieldsOnData) {
        // A data id of 0 means the parent is a group, and the limit was then reached in one or
        // more of its member series, which is why the wording differs.
        const std::string parent = edit->GetParentName(true);
        if (edit->m_dataID != 0)
            Dialogs().Warn(this, "Maximum Number Of Fields",
                           parent + " already contains the maximum number of fields." +
                               "\n\nBefore creating a new field, delete any fields" +
                               "\nyou are no longer using in this data series.");
        else
            Dialogs().Warn(this, "Maximum Number Of Fields",
                           parent + " contains one or more data series" +
                               "\nthat contain the maximum number of fields." +
                               "\n\nBefore creating a new field, delete any fields" +
                               "\nyou are no longer using in these data series.");
        return false;
    }
    // A preset kind skips the type page, whose Next would have run this check. Negative presets
    // are left to that page.
    if (m_kindPreset >= 0 && !CheckKind(m_kindPreset))
        return false;
    return true;
}

// Follows the current sequence: the model page comes and goes each time the prediction options
// page is left.
bool CNewFieldSheet::HasModelPage() const
{
    return HoldsPage(FieldPageId::PredictionModel);
}

void CNewFieldSheet::ApplyPendingUpdates()
{
    // Closing works on widgets, which Qt allows only on the application's thread; a call from
    // another thread does nothing.
    if (QThread::currentThread() == qApp->thread())
        CloseIfOwnerGone();
}

bool CNewFieldSheet::ConfirmCancel()
{
    // The series or group is already gone, so there is nothing left to decide and the question is
    // skipped.
    if (ClosingAsDeleted())
        return true;
    // Only an explicit No keeps the wizard open; other answers count as agreement to cancel.
    return Dialogs().Ask(this, "Cancel New Field Creation",
                         "You have selected to cancel creating this field.\n\nAre you sure that you want to cancel "
                         "this operation?",
                         DialogServices::Icon::Question, DialogServices::Buttons::YesNo) != DialogServices::Answer::No;
}

// Returns true when the wizard may go on with the kind. The two questions are independent, so a
// prediction on a mixed group without trading settings asks both, and declining either one stops
// it. The edit is not converted here, so a refusal leaves it as it was.
bool CNewFieldSheet::CheckKind(int kind)
{
    CFieldEdit* edit = GetFieldEdit();
    if (!edit)
        return true;
    if (edit->HasMixedPeriodicities()) {
        std::string text;
        const std::string head = "This group contains data with multiple periodicities.";
        // Alerts, calculations, manual values and optimal signals match neither branch; their text
        // stays empty and no question is asked.
        if (kind == kWizardPrediction || kind == kWizardSignalAnalysis || kind == kWizardCommittee ||
            kind == kWizardEntryExit) {
            text = head;
            if (kind == kWizardPrediction)
                text += "\n\nPredictions require specific date ranges be defined for training.";
            else if (kind == kWizardSignalAnalysis)
                text += "\n\nSignal analyses typically use specific date ranges or periods for their analysis.";
            else
                text += "\n\nOptimized signals require specific date ranges be defined for training.";
            text += "\nThis makes it difficult to define them generally for data with multiple periodicities."
                    "\n\nContinue creating this type of field?";
        } else if (kind == kWizardQuantiset) {
            text = head + "\n\nMost quantisets include predictions with specific date ranges." +
                   "\nThis makes it difficult to apply them to data with multiple periodicities effectively." +
                   "\n\nContinue applying a quantiset to this group?";
        }
        if (!text.empty() &&
            !Dialogs().AskYesNo(this, "Group Contains Mixed Data", text, DialogServices::Icon::Warning))
            return false;
    }
    // This list differs from the one above: an optimal signal is asked about trading settings but
    // not about mixed periodicities.
    const bool trades = kind == kWizardCommittee || kind == kWizardOptimalSignal || kind == kWizardPrediction ||
                        kind == kWizardSignalAnalysis || kind == kWizardEntryExit;
    if (trades && edit->CheckSeriesTradingSettings(Context().given)) {
        std::string text;
        if (edit->m_dataID != 0) {
            // The range test guards the table index: 5 gives "Futures", while -1 or 7 falls back
            // to "Unknown".
            const short market = edit->GetMarketType(false);
            const char* marketName = market >= 0 && market <= 5 ? kMarketTypeNames[market] : kMarketTypeNames[0];
            text = edit->GetParentName(true) + " is missing " + marketName + " trading settings.\n\n";
        } else {
            text = "This group contains data which is missing Futures or FOREX trading settings.\n\n";
        }
        text += std::string("Signal fields for data which is missing trading settings will not be calculated\n") +
                "until these values are set.\n\n" + "Continue creating this field?";
        if (!Dialogs().AskYesNo(this, "Data Missing Trading Settings", text, DialogServices::Icon::Warning))
            return false;
    }
    return true;
}

void CNewFieldSheet::RetitlePages()
{
    // Goes through the page ids and skips those whose page has not been made. The introduction is
    // kept in m_intro and is attached by CreateIntroPage.
    for (int i = 0; i < static_cast<int>(FieldPageId::Count); ++i)
        if (CFieldPage* page = ExistingPage(static_cast<FieldPageId>(i)))
            AttachPage(*page, true);
    ShowStepCaption();
}

void CNewFieldSheet::AddIfMissing(FieldPageId id)
{
    AddFieldPage(id);
}

void CNewFieldSheet::RemoveIfPresent(FieldPageId id)
{
    RemoveFieldPage(ExistingPage(id));
}

// Called for a preset and each time the type page is left. The definition category is set for the
// kinds that begin on the function page; the others have no definition to pick there.
void CNewFieldSheet::SetUpKindPages(int kind)
{
    CFieldEdit* edit = GetFieldEdit();
    if (!edit)
        return;
    struct KindPages {
        const char* introKey;
        std::vector<FieldPageId> pages;
    };
    KindPages setup;
    switch (kind) {
    case kWizardAlert:
        edit->ConvertToAlert();
        edit->m_definitionCategory = kCategoryAlert;
        setup = {"Hide Intro Alert", {FieldPageId::Function, FieldPageId::FunctionInputs, FieldPageId::NewName}};
        break;
    case kWizardCalculation:
        edit->ConvertToCalculation();
        edit->m_definitionCategory = kCategoryFunction;
        setup = {"Hide Intro Calculation", {FieldPageId::Function, FieldPageId::FunctionInputs, FieldPageId::NewName}};
        break;
    case kWizardCommittee:
        edit->ConvertToCommittee();
        setup = {"Hide Intro Committee", {FieldPageId::Committee, FieldPageId::TradingStyle, FieldPageId::NewName}};
        break;
    // Manual values need no conversion and have no introduction; the null key makes the code below
    // drop one left from an earlier choice.
    case kWizardManual:
        setup = {nullptr, {FieldPageId::NewManual}};
        break;
    case kWizardOptimalSignal:
        edit->ConvertToOptimalSignal();
        setup = {"Hide Intro Optimal", {FieldPageId::Optimal, FieldPageId::NewName}};
        break;
    // This list is provisional: the model and end pages are added, and the trading style is
    // decided anew, when the options page is left.
    case kWizardPrediction:
        edit->ConvertToPrediction();
        setup = {"Hide Intro Prediction",
                 {FieldPageId::NewPredictionOutputs, FieldPageId::PredictionInputs, FieldPageId::NewPredictionOptions,
                  FieldPageId::TradingStyle}};
        break;
    case kWizardSignalAnalysis:
        edit->ConvertToSignalAnalysis();
        setup = {"Hide Intro Signal Analysis", {FieldPageId::SigAnalysisParms}};
        break;
    case kWizardQuantiset:
        edit->ConvertToSolutionApplier(false);
        edit->m_definitionCategory = kCategoryQuantiset;
        setup = {"Hide Intro Solution", {FieldPageId::Function, FieldPageId::NewSolutionEnd}};
        break;
    case kWizardEntryExit:
        edit->ConvertToEntryExitSystem();
        edit->m_definitionCategory = kCategoryEntryExit;
        setup = {"Hide Intro System",
                 {FieldPageId::Function, FieldPageId::FunctionInputs, FieldPageId::TradingStyle, FieldPageId::NewName}};
        break;
    default:
        return;
    }
    // Comes after the conversion, so that the pages are titled for the new kind and not for the
    // previous one.
    RetitlePages();
    if (setup.introKey)
        CreateIntroPage(setup.introKey, kind);
    else if (m_intro) {
        // The sheet must let go of the page before reset destroys it.
        RemovePage(m_intro.get());
        m_intro.reset();
    }
    for (FieldPageId id : setup.pages)
        AddIfMissing(id);
}

// Leaves m_intro null when the user has switched this introduction off. Each kind has its own key,
// so hiding the one for alerts does not hide the others. It must run before the kind's own pages
// are added, so that the introduction stands in front of them.
void CNewFieldSheet::CreateIntroPage(const char* settingsKey, int kind)
{
    // The old introduction goes even if the new kind shows none, because its text belongs to the
    // previous kind.
    if (m_intro) {
        RemovePage(m_intro.get());
        m_intro.reset();
    }
    if (Context().GetSetting(settingsKey) == "True")
        return;
    m_intro = std::make_unique<CNewFieldIntroductionPage>(settingsKey, kind, Context());
    AttachPage(*m_intro, true);
    AddPage(m_intro.get());
}

// Called while the page being left is still active, since that page selects the branch. Each
// branch removes the whole tail before adding, so that the steps always come in the order of the
// calls here. Pages that match no branch leave the sequence alone.
void CNewFieldSheet::RebuildPagesAfterCurrent()
{
    CFieldEdit* edit = GetFieldEdit();
    PropertyPage* current = ActivePage();
    if (!edit || !current)
        return;
    // Both values are read before SetUpKindPages may convert the edit, so the type page's branch
    // must not rely on them afterwards.
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    const bool signal = output && output->IsSignal();
    if (current == ExistingPage(FieldPageId::NewType)) {
        SetUpKindPages(static_cast<CNewFieldTypePage*>(current)->SelectedKind());
    } else if (current == ExistingPage(FieldPageId::Function)) {
        // A quantiset's tail is its end page alone, which does not depend on the chosen
        // definition.
        if (output && output->IsQuantiset())
            return;
        for (FieldPageId id : {FieldPageId::FunctionInputs, FieldPageId::TradingStyle, FieldPageId::NewName})
            RemoveIfPresent(id);
        // A signal without inputs goes from the function page to trading style and then the name;
        // a plain function with inputs goes to the inputs and then the name.
        if (!edit->GetInputs().empty())
            AddIfMissing(FieldPageId::FunctionInputs);
        if (signal)
            AddIfMissing(FieldPageId::TradingStyle);
        AddIfMissing(FieldPageId::NewName);
    } else if (current == ExistingPage(FieldPageId::NewPredictionOptions)) {
        for (FieldPageId id : {FieldPageId::PredictionTraining, FieldPageId::PredictionModel,
                               FieldPageId::NewPredictionEnd, FieldPageId::TradingStyle})
            RemoveIfPresent(id);
        // The user's choice on the options page decides about the model page, so going back and
        // changing it also takes the page away again.
        if (static_cast<CFieldPage*>(current)->WantsModelPage())
            AddIfMissing(FieldPageId::PredictionModel);
        if (signal)
            AddIfMissing(FieldPageId::TradingStyle);
        AddIfMissing(FieldPageId::NewPredictionEnd);
    } else if (current == ExistingPage(FieldPageId::Committee)) {
        // Whether a committee is a signal can differ from the last time this page was left, so
        // trading style is decided anew.
        for (FieldPageId id : {FieldPageId::TradingStyle, FieldPageId::NewName})
            RemoveIfPresent(id);
        if (signal)
            AddIfMissing(FieldPageId::TradingStyle);
        AddIfMissing(FieldPageId::NewName);
    }
}

// Returns how many pages were taken out: a sheet of four returns 3 and keeps the page at index 0.
int CNewFieldSheet::RemovePagesAfterFirst()
{
    int removed = 0;
    while (PageCount() > 1) {
        // Index 1 each time, because the pages behind move up after a removal.
        RemovePageAt(1);
        ++removed;
    }
    // The loop may have taken the introduction out, and then it can be destroyed. If it is itself
    // the first page it is still in the sheet and must live on.
    if (m_intro && PageIndex(m_intro.get()) < 0)
        m_intro.reset();
    return removed;
}

} // namespace dialogs
