/*
 * Runs the tabbed sheet that modifies one stored field. Construct chooses the tabs from the kind
 * of field, its inputs and the requested page code, and remembers the stored definition as text.
 * While the sheet is open, change notices are collected and applied on the main thread, where they
 * refresh the analysis pages or mark the field as changed elsewhere. ApplyChanges puts its
 * questions and checks in a fixed order, saves the shared CFieldEdit, and only then deletes inputs
 * that are no longer needed. ReloadField reuses the same sheet and edit for another field.
 */
#include "dialogs/fields/EditFieldSheet.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/signal/FieldSignalAnalysisPage.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/fields/FieldPage.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/MessageService.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"

#include <sstream>

#include <QApplication>
#include <QCursor>
#include <QTabBar>
#include <QThread>

namespace dialogs {

namespace {

// kTagApply serves two separate holds: the one for the questions in ApplyChanges and the later one
// in DeleteUnusedInputs.
constexpr const char* kTagApply = "EFS:HA";
constexpr const char* kTagProgress = "EFS:AEP";
constexpr const char* kTagStored = "EFS:SD";
constexpr const char* kTagDeleted = "EFS:FD";
// The change word of a field edit's save (its outputs written).

AnalysisContext AnalysisContextOf(const FieldContext& context)
{
    // The values are matched by position, so their order must follow AnalysisContext. The host is
    // passed as a pointer and must outlive the pages that use it.
    return {context.pool,     context.given,          context.dialogs, context.options,
            context.progress, context.diagnosticMode, &context.Host()};
}

// Used in the middle of the sentences in CheckOutputBeforeApply, hence lower case and no article.
// Every other kind counts as a function.
const char* DefinitionKindText(const CFieldOutputEdit& output)
{
    if (output.IsEntryExit())
        return "entry/exit system";
    if (output.IsAlert())
        return "alert definition";
    return "function definition";
}

// The empty page that holds the sheet open while it switches fields.
class CFieldNullPage : public CFieldPage {
public:
    explicit CFieldNullPage(const FieldContext& context) : CFieldPage(FieldPageId::Count, QString(), context) {}
};

} // namespace

CEditFieldSheet::CEditFieldSheet(const FieldContext& context, QWidget* parent, long fieldId, long dataId, long groupId,
                                 int pageCode)
    : CFieldSheet(Mode::Tabbed, context, parent, fieldId, dataId, groupId, 0)
{
    // Here kEditPageAnalysis may be passed, and Construct turns it into the analysis page that
    // suits the field.
    Construct(pageCode, true);
}

CEditFieldSheet::CEditFieldSheet(const FieldContext& context, QWidget* parent, CFieldEdit& parentEdit, int pageCode)
    : CFieldSheet(Mode::Tabbed, context, parent, parentEdit)
{
    // For an edit that belongs to a parent edit the page code is used as given.
    Construct(pageCode, false);
}

// The analysis pages are members, which are destroyed before the base class. They must therefore
// leave the sheet here, or the base would still hold pointers to deleted pages. The listener goes
// first, so that no new notice is directed at a sheet being taken down.
CEditFieldSheet::~CEditFieldSheet()
{
    Context().Host().RemoveChangeListener(this);
    if (m_trainingAnalysis)
        RemovePage(m_trainingAnalysis.get());
    if (m_signalAnalysis)
        RemovePage(m_signalAnalysis.get());
}

void CEditFieldSheet::Construct(int pageCode, bool resolveAnalysisCode)
{
    SetApplyButtonShown(false);
    if (TabBar())
        TabBar()->setUsesScrollButtons(true);
    // Heard from the start: a page may open a window while the sheet is built (the correlation
    // wizard of Analyze Field), and a deletion of the series then must end it.
    Context().Host().AddChangeListener(this);
    CFieldEdit* edit = GetFieldEdit();
    if (edit) {
        const CFieldOutputEdit* output = edit->GetCurrentOutput();
        // The signal test comes first: a prediction that is also a signal opens on the signal
        // analysis, a plain prediction on its training, and any other field on the correlation
        // page.
        if (resolveAnalysisCode && pageCode == kEditPageAnalysis && output)
            pageCode = output->IsSignal() ? kEditPageSignalAnalysis
                                          : (output->IsPrediction() ? kEditPageTraining : kEditPageCorrelation);
        AddEditPages(pageCode);
        SetFieldTitle(edit->GetOutputName(false));
        // Taken once the sheet is built, as the state that ChangedElsewhere later compares with.
        RememberStoredDefinition();
    }
}

// Also false when the portfolio cannot be held; the training page of a committee or an entry/exit
// system is then left out.
bool CEditFieldSheet::HasProgressRows(long fieldId)
{
    database::PortfolioHold db(Context().pool, Context().given, kTagProgress);
    if (!db || fieldId <= 0)
        return false;
    // A system never optimised has no progress table: that is no error.
    return foundation::GuardedAllOr(
        false, [&] { return db.get()->HasFieldProgress(fieldId, database::ProgressKind::kSignal); });
}

void CEditFieldSheet::AddAnalysisPage(PropertyPage& page)
{
    // An analysis page outlives a reload and may already be in the sheet, so it is added only when
    // it has no index.
    if (PageIndex(&page) < 0)
        AddPage(&page);
}

// Adds the tabs in the order of the code and picks the one to open. Construct calls it for a new
// sheet, ReloadField after the old tabs are gone. When no tab answers pageCode, active stays null
// and the sheet keeps its own choice. Without a current output no tab is added.
void CEditFieldSheet::AddEditPages(int pageCode)
{
    CFieldEdit* edit = GetFieldEdit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output)
        return;
    // The tab captions of the definition pages follow the field's kind.
    const bool entryExit = output->IsEntryExit();
    const bool alert = output->IsAlert();
    PropertyPage* active = nullptr;
    // Skips a page that Page does not supply. Only a page marked as definitionPage can answer
    // kEditPageDefinition; the last one marked would win, so each path below marks just one.
    auto add = [&](FieldPageId id, bool definitionPage) {
        CFieldPage* page = Page(id);
        if (!page)
            return;
        if (id == FieldPageId::Function && (entryExit || alert))
            page->SetTitle(entryExit ? tr("Entry/Exit System") : tr("Alert Definition"));
        if (id == FieldPageId::FunctionInputs && (entryExit || alert))
            page->SetTitle(entryExit ? tr("Entry/Exit System Inputs") : tr("Alert Inputs"));
        AddFieldPage(id);
        if (definitionPage && pageCode == kEditPageDefinition)
            active = page;
    };
    // Own inputs mean that the definition is kept with this field and can be edited in full.
    // Otherwise it is kept elsewhere, and only what the field may set for itself gets a page.
    const bool own = output->HasInputs();
    const bool groupLevel = (output->m_originFlags & kOriginPlaceholder) != 0;
    const bool fixed = output->IsFixed();
    if (!fixed)
        add(FieldPageId::EditName, false);
    if (own) {
        if (output->IsPrediction()) {
            add(FieldPageId::EditPredictionOutputs, false);
            add(FieldPageId::PredictionInputs, true);
            add(FieldPageId::PredictionTraining, false);
            add(FieldPageId::PredictionModel, false);
        } else if (output->IsOptimalSignal()) {
            add(FieldPageId::Optimal, true);
        } else if (output->IsCommittee()) {
            add(FieldPageId::Committee, true);
        } else if (output->IsSignalAnalysis()) {
            add(FieldPageId::SigAnalysisParms, true);
        } else {
            // A fixed field shows its inputs but not the choice of function, just as it has no
            // name page.
            if (!fixed)
                add(FieldPageId::Function, false);
            add(FieldPageId::FunctionInputs, true);
        }
        if (output->IsSignal() && !output->IsSignalAnalysis() && !output->IsOptimalSignal())
            add(FieldPageId::TradingStyle, false);
    } else {
        // A series field may have its own inputs under a definition kept elsewhere: the inputs can
        // be edited here, but the function page and the training settings are not offered.
        if ((output->m_originFlags & kOriginOwnInputs) && edit->m_dataID != 0) {
            if (output->IsPrediction()) {
                add(FieldPageId::PredictionInputs, true);
                add(FieldPageId::PredictionModel, false);
            } else if (output->IsCommittee()) {
                add(FieldPageId::Committee, true);
            } else {
                add(FieldPageId::FunctionInputs, true);
            }
        }
        if (output->IsSignal() && edit->HasCustomTradingStyle())
            add(FieldPageId::TradingStyle, false);
    }
    // A group placeholder stands for data in the underlying series, so it gets neither of the two
    // analysis pages.
    if (!groupLevel) {
        // A prediction qualifies at once. The portfolio is asked only for a committee or an
        // entry/exit system, which gets the page once an optimization has left progress rows.
        const bool training =
            output->IsPrediction() || ((output->IsCommittee() || entryExit) && HasProgressRows(output->m_fieldId));
        if (training) {
            // Created on first need and then kept. The edit is attached only once, which stays
            // right across ReloadField because that loads the new field into the same CFieldEdit
            // object.
            if (!m_trainingAnalysis) {
                m_trainingAnalysis = std::make_unique<CFieldPredictionAnalysisPage>(AnalysisContextOf(Context()));
                m_trainingAnalysis->Attach(this, edit, false);
            }
            AddAnalysisPage(*m_trainingAnalysis);
            if (pageCode == kEditPageTraining) {
                active = m_trainingAnalysis.get();
                SetOpenedOnAnalysis(true);
            }
        }
        if (output->IsSignal()) {
            if (!m_signalAnalysis) {
                m_signalAnalysis = std::make_unique<CFieldSignalAnalysisPage>(AnalysisContextOf(Context()));
                m_signalAnalysis->Attach(this, edit, false);
            }
            AddAnalysisPage(*m_signalAnalysis);
            if (pageCode == kEditPageSignalAnalysis) {
                active = m_signalAnalysis.get();
                SetOpenedOnAnalysis(true);
            }
        }
    }
    if (!output->m_correlationFields.empty()) {
        add(FieldPageId::Correlation, false);
        if (pageCode == kEditPageCorrelation && ExistingPage(FieldPageId::Correlation)) {
            active = ExistingPage(FieldPageId::Correlation);
            SetOpenedOnAnalysis(true);
        }
    } else if (pageCode == kEditPageCorrelation) {
        // No correlation exists yet, so the name page starts one. This can end without a result,
        // so HoldsPage decides afterwards whether there is a tab to open. A fixed field has no
        // name page and skips the start.
        if (CFieldPage* name = ExistingPage(FieldPageId::EditName))
            name->StartCorrelationAnalysis(false);
        if (HoldsPage(FieldPageId::Correlation)) {
            active = ExistingPage(FieldPageId::Correlation);
            SetOpenedOnAnalysis(true);
        }
    }
    if (active)
        SetActivePage(active);
}

// A request for a page that this field does not have does nothing, as does an unknown code: the
// pointer may be null, and a page that was built need not be in the sheet at the moment.
void CEditFieldSheet::ShowPage(int pageCode)
{
    PropertyPage* page = nullptr;
    switch (pageCode) {
    case kEditPageFirst:
        page = ExistingPage(FieldPageId::EditName);
        break;
    case kEditPageCorrelation:
        // The one code that can add its tab, since a correlation may be set up after the sheet was
        // opened.
        ShowCorrelationPage();
        page = ExistingPage(FieldPageId::Correlation);
        break;
    case kEditPageTraining:
        page = m_trainingAnalysis.get();
        break;
    case kEditPageSignalAnalysis:
        page = m_signalAnalysis.get();
        break;
    default:
        return;
    }
    if (page && PageIndex(page) >= 0)
        SetActivePage(page);
}

void CEditFieldSheet::SetFieldTitle(const std::string& name)
{
    std::string title = "Modify Field";
    // For the name "Close" and the parent "Stocks" the title becomes "Modify Field: Stocks:
    // Close". With an empty name or no edit it stays "Modify Field".
    if (!name.empty() && GetFieldEdit())
        title += ": " + GetFieldEdit()->GetParentName(true) + ": " + name;
    setWindowTitle(QString::fromStdString(title));
}

// Asks at most once: after a yes m_cancelConfirmed lets later calls through. A sheet that closes
// because its field was deleted is not asked, as there is nothing left to save to.
bool CEditFieldSheet::ConfirmCancel()
{
    CFieldEdit* edit = GetFieldEdit();
    if (m_cancelConfirmed || !edit || ClosingAsDeleted())
        return true;
    if (edit->m_changeLevel > kChangeNone) {
        // Changes to the analysis settings raise the change level without setting
        // m_settingsChanged, so this flag tells which of the two questions fits.
        const bool fieldChanged = edit->m_settingsChanged;
        const std::string text =
            fieldChanged ? std::string("You have made changes to the field on this dialog\n") +
                               "which have not been saved.\n\n" + "Are you sure that you want to exit this dialog\n" +
                               "without saving these changes?"
                         : std::string("You have made changes to the analysis for this field.\n\n") +
                               "These settings can be saved so that this analysis is\n" +
                               "restored the next time you return to this page.\n\n" +
                               "Are you sure that you want to exit this dialog\n" + "without saving these changes?";
        if (!Dialogs().AskYesNo(this, fieldChanged ? "Cancel Changes?" : "Cancel Without Saving Analysis Changes?",
                                text))
            return false;
    }
    m_cancelConfirmed = true;
    // The page hears of the closing only after the user has agreed, so a declined question leaves
    // it running. The signal analysis page has its own call because the cast to CFieldPage does
    // not cover it.
    if (auto* page = qobject_cast<CFieldPage*>(ActivePage()))
        page->OnSheetClose();
    else if (m_signalAnalysis && ActivePage() == m_signalAnalysis.get())
        m_signalAnalysis->OnSheetClosing();
    return true;
}

bool CEditFieldSheet::DeletedElsewhere()
{
    CFieldEdit* edit = GetFieldEdit();
    const long fieldId = edit ? edit->GetPrimaryOutputFieldID(false) : 0;
    // An id of 0 is a field not stored yet, which cannot have been deleted. Once a deletion is
    // known the answer stays true without another lookup.
    if (fieldId == 0 || m_deletedElsewhere || ClosingAsDeleted())
        return m_deletedElsewhere || ClosingAsDeleted();
    // The field's or its owner's row looked up now: an OK may come before the deletion's notice.
    if (CloseIfGoneNow())
        m_deletedElsewhere = true;
    return m_deletedElsewhere;
}

void CEditFieldSheet::CloseAsDeleted()
{
    // The save request is withdrawn before the sheet closes, so that closing does not try to store
    // a field whose row is gone.
    m_deletedElsewhere = true;
    if (CFieldEdit* edit = GetFieldEdit())
        edit->m_saveRequested = false;
    // A save refused because the row is gone: the watch tells and ends the sheet.
    if (CloseIfGoneNow())
        return;
    Dialogs().Warn(this, kFieldDeletedTitle, kFieldDeletedText);
    // Set before closing, so that ConfirmCancel does not ask about changes that can no longer be
    // saved.
    m_cancelConfirmed = true;
    CloseWithCancel(false);
}

// Any question or check can end this with false before the save; what was changed on the way, such
// as a new name or removed inputs, then stays in the edit. After a successful save m_applied makes
// a further call return true without saving twice.
bool CEditFieldSheet::ApplyChanges()
{
    CFieldEdit* edit = GetFieldEdit();
    if (m_applied || !edit)
        return true;
    if (DeletedElsewhere())
        return false;
    // Comes after the deletion check, since a field that is gone has no other changes to
    // overwrite.
    if (ChangedElsewhere() &&
        !Dialogs().AskYesNo(this, "Field Changed While Dialog Open",
                            std::string("This field was changed and saved elsewhere (in another window or by\n") +
                                "an automation client) after it was loaded into this dialog.\n\n" +
                                "Saving your changes will overwrite those changes.\n" +
                                "If you do not want to overwrite them, exit using Cancel.\n\n" +
                                "Do you want to overwrite the other changes?"))
        return false;
    if (m_optimizedWhileOpen &&
        !Dialogs().AskYesNo(this, "Field Optimized While Dialog Open",
                            std::string("This field was optimized after it was loaded into this dialog.\n\n") +
                                "Saving any changes may overwrite the newly optimized values.\n" +
                                "If you do not want to overwrite these values, exit using Cancel.\n\n" +
                                "Do you want to overwrite the optimized values?"))
        return false;
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (output && output->HasInputs() && !CheckOutputBeforeApply(edit, output))
        return false;
    // Declared outside the block because the list is made while the portfolio is held but used
    // after the save.
    CIDList unused;
    {
        database::PortfolioHold db(Context().pool, Context().given, kTagApply);
        // A hold that fails is not an error here: the questions that need the database are skipped
        // and the other checks still run. The block releases the hold before the save.
        if (output && !output->IsFixed() && output->m_renameAllowed && !output->m_nameChanged && db &&
            output->m_functionDefId != 0 && !OfferDefaultNameBeforeApply(*db.get(), edit, output))
            return false;
        if (output && (output->m_originFlags & kOriginRawData) && output->m_nameChanged &&
            !Dialogs().AskYesNo(this, "Data Name Changed",
                                std::string("You have changed the name of this non-calculated field.\n") +
                                    "This will cause data imported with this field name\n" +
                                    "to create a different field with the old name.\n\n" + "Continue with the change?"))
            return false;
        if (output && output->IsPrediction() && !ConfirmTrainingSamples())
            return false;
        if (!CheckTradingStyles())
            return false;
        // Only a new optimization raises this question, since it may generate inputs beside those
        // of the last one. Yes removes the old ones from the edit, No keeps them, and Cancel stops
        // the save.
        if (output && output->IsPrediction() && edit->m_geneticTrainingOn) {
            CIDList added;
            edit->CollectMarkedInputIDs(added);
            if (!added.empty() && db) {
                const auto answer =
                    Dialogs().Ask(this, "Remove Previous Optimized Inputs",
                                  "The following input fields were generated during a previous optimization:\n" +
                                      db.get()->DescribeFieldList(added, false, false) +
                                      "\n\nThese generated input fields will currently be kept in the input list" +
                                      "\nin addition to any optimizable functions that are selected." +
                                      "\n\nWould you like to remove these generated inputs before continuing?",
                                  DialogServices::Icon::Information, DialogServices::Buttons::YesNoCancel);
                if (answer == DialogServices::Answer::Cancel)
                    return false;
                if (answer == DialogServices::Answer::Yes)
                    edit->RemoveMarkedInputs();
            }
        }
        // Asked after RemoveMarkedInputs, so that inputs dropped there can be among the former
        // ones.
        if (db && !AskToDeleteUnusedInputs(*db.get(), edit, output, unused))
            return false;
    }
    edit->m_saveRequested = true;
    const bool saved = edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, Context().given);
    // Deleted between the check above and the save (which then wrote nothing).
    if (!saved && edit->StoredFieldGone()) {
        CloseAsDeleted();
        return false;
    }
    // Refused (another program holds the portfolio): the user is told why, and the sheet stays
    // with the changes, for an OK once the portfolio is free or a Cancel; nothing of it is saved on
    // a later close.
    if (!saved) {
        ShowSaveFailed();
        return false;
    }
    // The former inputs go only once the field no longer names them.
    if (!unused.empty())
        DeleteUnusedInputs(unused);
    // Set only after a successful save, so a refused one can be tried again with another OK.
    m_applied = true;
    if (auto* page = qobject_cast<CFieldPage*>(ActivePage()))
        page->OnSheetClose();
    return true;
}

// Reports the first problem found and stops. The caller passes an output that is not null and has
// inputs of its own; a field defined elsewhere is not checked here.
bool CEditFieldSheet::CheckOutputBeforeApply(CFieldEdit* edit, CFieldOutputEdit* output)
{
    // Only a field defined by a function can lack a definition or have unassigned inputs; the
    // other kinds have their own tests below.
    const bool functionDefined = (output->m_originFlags & kOriginFunction) != 0;
    if (functionDefined && !output->m_definitionPresent) {
        Dialogs().Warn(this, "Definition Not Valid",
                       std::string("Please select a valid ") + DefinitionKindText(*output) + " for this field.");
        return false;
    }
    if (functionDefined && !edit->AreInputsValid()) {
        Dialogs().Warn(this, "Function Inputs Missing",
                       "Please assign values or fields to the inputs for this calculation.");
        return false;
    }
    if (output->IsPrediction() && !CheckPredictionBeforeApply(edit))
        return false;
    if ((output->IsPrediction() || output->IsSignalAnalysis()) && edit->HasMixedPeriodicities() &&
        !Dialogs().AskYesNo(this, "Group Contains Mixed Data",
                            std::string("The group where this field is defined contains data with multiple "
                                        "periodicities.") +
                                "\n\nThis will cause the selected date range to work with significantly varying "
                                "numbers of samples." +
                                "\n\nContinue saving this field?",
                            DialogServices::Icon::Warning))
        return false;
    if (output->IsCommittee() && edit->GetInputs().empty()) {
        Dialogs().Warn(this, "Committee Fields Missing",
                       "You have removed all of the fields for this committee.\n\nPlease specify one or more "
                       "fields.");
        return false;
    }
    if (edit->m_definitionChanged) {
        // Cleared before the question, so it comes once for each newly chosen definition. After a
        // No the user lands on the inputs page, and the next OK goes through even if the inputs
        // were left as they are.
        edit->m_definitionChanged = false;
        if (!Dialogs().AskYesNo(this, "Inputs Not Changed",
                                std::string("You have selected a new ") + DefinitionKindText(*output) +
                                    ".\n\nDo you want to continue without changing the inputs?")) {
            if (CFieldPage* inputs = ExistingPage(FieldPageId::FunctionInputs); inputs && PageIndex(inputs) >= 0)
                SetActivePage(inputs);
            return false;
        }
    }
    return true;
}

bool CEditFieldSheet::CheckPredictionBeforeApply(CFieldEdit* edit)
{
    // No usable input can have three causes, and the text tells them apart: no inputs at all,
    // remaining ones that are disabled with optimization on, or remaining ones that are disabled
    // or optimizable with it off.
    if (edit->CountNetworkInputs(true) == 0) {
        std::string text;
        if (!edit->GetInputs().empty())
            text = std::string("You have removed all of the enabled inputs for this prediction.\n\n") +
                   (edit->m_geneticTrainingOn
                        ? "All of the remaining inputs are disabled and are marked not to be included\n"
                          "in optimization. Please add additional inputs or enable the existing ones."
                        : "All of the remaining inputs are disabled or are optimizable functions.\n"
                          "To reoptimize this prediction, enable training optimization on the Training\n"
                          "Settings page. Otherwise, add additional inputs or enable the existing ones.\n");
        else
            text = "You have removed all of the inputs for this prediction.\n\nPlease specify one or more inputs.";
        Dialogs().Warn(this, "Prediction Inputs Missing", text);
        return false;
    }
    const std::string dll = edit->GetPredictionDllName();
    // Without a chosen DLL its status and counts do not apply.
    if (!dll.empty() && dll != CFieldEdit::kNoDll) {
        // A status below 4 is refused. Only a status of 5 leads to the comparison of counts: with
        // two outputs defined and an m_dllOutputCount of 1, the save is stopped. A status of 4
        // passes without it.
        if (edit->m_dllStatus < 4) {
            Dialogs().Warn(this, "Prediction DLL Invalid",
                           "The currently selected DLL is not valid.\n\nPlease select a valid Kelvatra DLL.");
            return false;
        }
        if (edit->m_dllStatus == 5) {
            if (static_cast<int>(edit->GetOutputs().size()) != edit->m_dllOutputCount) {
                Dialogs().Warn(this, "Prediction Outputs Incorrect",
                               "The current number of outputs is not correct\nfor the selected Kelvatra "
                               "DLL.\n\nPlease specify the correct number of outputs.");
                return false;
            }
            if (edit->CountNetworkInputs(false) != edit->m_dllInputCount) {
                Dialogs().Warn(this, "Prediction Inputs Incorrect",
                               "The current number of inputs is not correct\nfor the selected Kelvatra "
                               "DLL.\n\nPlease specify the correct number of inputs.");
                return false;
            }
        }
    }
    if (!edit->AreComponentSettingsValid()) {
        Dialogs().Warn(this, "Prediction Components Not Valid",
                       "One or more of the prediction components have invalid values.\nPlease review the "
                       "topology settings.");
        return false;
    }
    // A prediction that needs training anyway is not asked about. Yes raises the change level to
    // retraining, No saves the new settings without it, and Cancel stops the save.
    if (edit->m_trainingSettingsChanged && !edit->NeedsTraining()) {
        const auto answer = Dialogs().Ask(this, "Retrain this Prediction?",
                                          "The settings used for training this prediction have been "
                                          "changed.\n\nWould you like to retrain the prediction at this time?",
                                          DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Cancel)
            return false;
        if (answer == DialogServices::Answer::Yes)
            edit->SetChangeLevel(kChangeRetrain);
    }
    return true;
}

// After a change of the calculation, offers the default name when the field kept its old one; false
// when the user cancels.
bool CEditFieldSheet::OfferDefaultNameBeforeApply(CUDBDatabase& database, CFieldEdit* edit, CFieldOutputEdit* output)
{
    // The name is looked up where the field lives: for a series with m_dataID 12 the search gets
    // 12 and a group of 0, for a group field with m_groupID 3 it gets 0 and 3.
    const std::string fresh = edit->GetDefaultName(false, nullptr);
    const long holder =
        fresh.empty() ? 0 : database.FindFieldId(fresh, edit->m_dataID, edit->m_dataID ? 0 : edit->m_groupID);
    if (fresh == output->m_name || !output->m_settingsChanged)
        return true;
    // Either no default name could be formed or another field already has it, so the user can only
    // go on with the old name or stop. A holder that is this field itself is no conflict.
    if (fresh.empty() || (holder != 0 && holder != output->m_fieldId)) {
        if (!Dialogs().AskYesNo(this, "Calculation Changed",
                                "You have changed the calculation for this field.\nDo you want to continue "
                                "without changing the name?"))
            return false;
    } else {
        std::string text = "You have changed the calculation for this field without changing the "
                           "name.\n\nWould you like the name to be updated to " +
                           foundation::QuoteText(fresh) + "?";
        if (output->m_usedInContainingGroup)
            text += "\n\nNote: The data from any group level calculations that use this field\nas an "
                    "input will be lost for this data.";
        const auto answer = Dialogs().Ask(this, "Calculation Changed", text, DialogServices::Icon::Question,
                                          DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Cancel)
            return false;
        if (answer == DialogServices::Answer::Yes) {
            // Leaves the same marks as a name typed on the name page, so the save handles both
            // alike.
            output->m_name = fresh;
            output->m_nameChanged = true;
            edit->SetChangeLevel(kChangeDisplay);
            edit->m_settingsChanged = true;
        }
    }
    return true;
}

// Collects into unused the former inputs that nothing references any more and asks whether they go;
// unused is emptied when they stay. False when the user cancels.
bool CEditFieldSheet::AskToDeleteUnusedInputs(CUDBDatabase& database, CFieldEdit* edit, const CFieldOutputEdit* output,
                                              CIDList& unused)
{
    edit->GetUnreferencedFormerInputs(database, unused);
    if (unused.empty())
        return true;
    // A new optimization can itself make earlier generated inputs useless, so the text then gives
    // this as a second reason beside removal by the user.
    const bool regenerated =
        output && output->IsPrediction() && edit->m_geneticTrainingOn && (output->m_originFlags & kOriginOwnInputs);
    const std::string text = std::string("The following fields were removed as inputs to this field") +
                             (regenerated ? " or\nwere previously generated based on optimizable functions\n"
                                            "and are no longer referenced due to reoptimization:\n"
                                          : ":\n") +
                             database.DescribeFieldList(unused, true, false) +
                             "\n\nThese fields are not needed for any other calculations." +
                             "\n\nWould you like to delete these fields?";
    const auto answer = Dialogs().Ask(this, "Delete Unused Fields", text, DialogServices::Icon::Information,
                                      DialogServices::Buttons::YesNoCancel);
    if (answer == DialogServices::Answer::Cancel)
        return false;
    // ApplyChanges deletes whatever is in the list, so it must be empty when the user wants to
    // keep the fields.
    if (answer == DialogServices::Answer::No)
        unused.clear();
    return true;
}

// The field is already saved at this point. If the portfolio cannot be held, the unused inputs
// simply stay and the save still counts.
void CEditFieldSheet::DeleteUnusedInputs(const CIDList& unused)
{
    database::PortfolioHold db(Context().pool, Context().given, kTagApply);
    if (!db)
        return;
    auto& app = foundation::App();
    // Declared before the task and thus destroyed after it, so the suspension covers the task's
    // whole life.
    const foundation::TaskManagerSuspension suspension;
    foundation::TaskScope task(app.AddTask(0, kTaskDeleting, "Unused Inputs", static_cast<int>(unused.size())));
    app.DisableTaskCancel(task);
    for (long id : unused) {
        // A refused deletion (the portfolio in use by another program) is told once; the inputs
        // not deleted yet stay.
        std::string refusal;
        try {
            db.get()->DeleteField(id, false, task);
        } catch (const CDaoException& e) {
            refusal = foundation::WriteRefusalReason(e);
            // An empty reason means that the error was no write refusal: it is reported and the
            // loop goes on with the next field. A refusal would meet the remaining fields as well,
            // so it ends the loop.
            if (refusal.empty()) {
                app.ReportAnyException(e);
                continue;
            }
        }
        if (!refusal.empty()) {
            task.Fail();
            app.AddMessage(foundation::kSourceDelete, "The unused input fields could not be deleted: " + refusal + ".",
                           foundation::kMessageWarning);
            break;
        }
    }
}

// Either page may be missing, as they are built only for the kinds of field that have such an
// analysis.
void CEditFieldSheet::RefreshAnalysisPages()
{
    if (m_trainingAnalysis)
        m_trainingAnalysis->RefreshIfVisited();
    if (m_signalAnalysis)
        m_signalAnalysis->Refresh();
}

void CEditFieldSheet::ShowCorrelationPage()
{
    // The tab is added only if the sheet does not hold it, so repeated calls do not double it.
    if (!HoldsPage(FieldPageId::Correlation))
        AddFieldPage(FieldPageId::Correlation);
    if (CFieldPage* page = ExistingPage(FieldPageId::Correlation))
        page->RefreshIfVisited();
}

void CEditFieldSheet::RefreshPredictionPages()
{
    // Looks up existing pages only, so a field without these pages is left as it is.
    for (FieldPageId id : {FieldPageId::PredictionInputs, FieldPageId::PredictionModel})
        if (CFieldPage* page = ExistingPage(id))
            page->RefreshIfVisited();
}

void CEditFieldSheet::RemoveCorrelationPage()
{
    RemoveFieldPage(ExistingPage(FieldPageId::Correlation));
}

// Off the main thread a notice is only recorded; ApplyRecordedNotices sends it through here again
// later. On the main thread only notices for the primary output of the edit count.
void CEditFieldSheet::OnFieldChanged(const foundation::FieldNotice& notice)
{
    const long fieldId = static_cast<long>(notice.fieldId);
    const unsigned changeFlags = notice.flags;
    if (QThread::currentThread() != qApp->thread()) {
        // Recorded, one entry per field, until the main thread applies them: the edit is its own.
        m_recordedNotices.Add(fieldId, changeFlags);
        return;
    }
    CFieldEdit* edit = GetFieldEdit();
    if (!edit || fieldId != edit->GetPrimaryOutputFieldID(false))
        return;
    if (changeFlags & CUDBDatabase::kChangeFieldOptimized)
        m_optimizedWhileOpen = true;
    // Marks only that a save was announced. Whether the definition really differs is settled by
    // the comparison in ChangedElsewhere.
    if (changeFlags & CUDBDatabase::kChangeFieldEdited)
        m_saveAnnounced = true;
    if (changeFlags & (CUDBDatabase::kChangeFieldValues | CUDBDatabase::kChangeAnalysisReady)) {
        // The old results are dropped at once, but the pages wait for ApplyPendingUpdates, so
        // several notices cost one refresh.
        edit->ResetOutputAnalyses();
        m_refreshPending = true;
    }
}

// Gives the field's definition as it is stored now, not as it is edited. The text is empty for a
// field without a stored id, for an edit that has a parent, and when the portfolio cannot be held.
std::string CEditFieldSheet::StoredDefinition()
{
    CFieldEdit* edit = GetFieldEdit();
    const long fieldId = edit && !edit->m_parent ? edit->GetPrimaryOutputFieldID(false) : 0;
    if (fieldId <= 0)
        return {};
    database::PortfolioHold db(Context().pool, Context().given, kTagStored);
    if (!db)
        return {};
    std::ostringstream text;
    long noWeights = -1;
    CIDList written;
    foundation::Guarded([&] {
        // A field that cannot be written leaves the text short; it is only shown.
        (void)db.get()->WriteFieldDefinitionText(fieldId, text, false, noWeights, fieldId, written, std::string());
    });
    return text.str();
}

// Sets the text, the save count and the announcement mark together, as they describe one moment:
// from here on only later saves matter.
void CEditFieldSheet::RememberStoredDefinition()
{
    CFieldEdit* edit = GetFieldEdit();
    m_storedDefinition = StoredDefinition();
    m_savesRemembered = edit ? edit->m_savesWritten : 0;
    m_saveAnnounced = false;
}

// Passes each recorded notice back to OnFieldChanged. This has to happen on the main thread,
// because on another one the notices would only be recorded again.
void CEditFieldSheet::ApplyRecordedNotices()
{
    const FieldNoticeRecord::Notices notices = m_recordedNotices.Take();
    for (const auto& [fieldId, flags] : notices)
        OnFieldChanged({.fieldId = fieldId, .flags = flags});
}

// Recorded notices are applied first, since one of them may announce the save in question. With no
// announcement, or no remembered text to compare with, the answer is false.
bool CEditFieldSheet::ChangedElsewhere()
{
    ApplyRecordedNotices();
    CFieldEdit* edit = GetFieldEdit();
    if (!edit || !m_saveAnnounced || m_storedDefinition.empty())
        return false;
    // The sheet's own save (a retraining asked for here) is no change from elsewhere: what it
    // wrote becomes what the sheet started from.
    if (edit->m_savesWritten != m_savesRemembered) {
        RememberStoredDefinition();
        return false;
    }
    // A save that left the definition as it was gives the same text, so the user is not asked.
    return StoredDefinition() != m_storedDefinition;
}

// The check for a deleted owner comes first, so that a sheet about to end does not refresh pages
// for data that is gone. Without a pending refresh the call stops after the notices.
void CEditFieldSheet::ApplyPendingUpdates()
{
    if (QThread::currentThread() != qApp->thread())
        return;
    // Its series deleted (the pane's Remove Data, a client): the sheet closes as its Cancel.
    if (CloseIfOwnerGone())
        return;
    ApplyRecordedNotices();
    if (!m_refreshPending)
        return;
    RefreshAnalysisPages();
    m_refreshPending = false;
}

// Swaps the field under an open sheet. An id that is not positive leaves the present field in
// place.
void CEditFieldSheet::ReloadField(long fieldId)
{
    CFieldEdit* edit = GetFieldEdit();
    if (fieldId <= 0 || !edit)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Lives on the stack, so it must be out of the sheet before this method returns.
    CFieldNullPage placeholder(Context());
    AddPage(&placeholder);
    SetActivePage(&placeholder);
    // The placeholder was added last, so index 0 is another page as long as more than one is left.
    // With five tabs and the placeholder, five removals leave just the placeholder, and the sheet
    // is never empty.
    while (PageCount() > 1)
        RemovePageAt(0);
    // The edit object is cleared and filled again, not replaced, so the pointers to it in the
    // analysis pages stay valid.
    edit->ResetToDefaults();
    SetLoadedCleanly(edit->Load(Context().given, fieldId, 0, 0, 0));
    WatchField();
    ShowLoadMessage();
    AddEditPages(kEditPageFirst);
    SetFieldTitle(edit->GetOutputName(false));
    // Without a new starting point ChangedElsewhere would compare the new field with the text of
    // the former one.
    RememberStoredDefinition();
    RemovePage(&placeholder);
    // No tab was added if the load gave no current output; there is then nothing to activate.
    if (PageCount() > 0)
        SetActivePage(0);
    QApplication::restoreOverrideCursor();
}

} // namespace dialogs
