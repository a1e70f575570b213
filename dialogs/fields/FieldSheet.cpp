/*
 * Runs a modal sheet of pages over one field edit, from loading the field to saving it after the
 * sheet closes. The constructors load an edit or copy an enclosing one, then set watches that end
 * the sheet when the field or its series or group is deleted. Run() makes the opening checks,
 * hands the sheet to the context's modal loop and saves afterwards. Pages are made on first
 * request, kept by id and attached to the same edit, so they share its state. The training prompts
 * read that edit's change level to choose their wording and to decide whether a save must come
 * before or instead of queuing the work.
 */
#include "dialogs/fields/FieldSheet.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/optimisation/prediction/PostprocessingDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/SeriesNotice.h"

#include <climits>
#include <utility>

namespace dialogs {

namespace {

constexpr const char* kTagTradingStyles = "FS:VTS";
constexpr const char* kTagRetrain = "FP:HRet";
constexpr const char* kTagResume = "FP:HRes";
constexpr const char* kTagOwner = "FS:OG";

} // namespace

CFieldSheet::CFieldSheet(Mode mode, const FieldContext& context, QWidget* parent, long fieldId, long dataId,
                         long groupId, long presetDefinitionFieldId)
    : PropertySheet(mode, tr("Modify Field"), parent), m_context(context)
{
    SetDialogServices(m_context.dialogs);
    // After this the deletion checks leave the sheet alone: CloseIfGoneNow and CloseIfOwnerGone
    // start no new check, and EndAsDeleted presses no Cancel.
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });
    Load(fieldId, dataId, groupId, presetDefinitionFieldId);
    // Must follow Load, because the watches take their field, series and group ids from the loaded
    // edit.
    WatchOwner();
}

// Opens the sheet on a copy of an edit that another window is working on. Nothing is read from the
// portfolio, so there is no load message to show and m_loadedCleanly is simply set.
CFieldSheet::CFieldSheet(Mode mode, const FieldContext& context, QWidget* parent, CFieldEdit& parentEdit)
    : PropertySheet(mode, tr("Modify Field"), parent), m_context(context)
{
    SetDialogServices(m_context.dialogs);
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });
    m_edit = std::make_unique<CFieldEdit>(parentEdit);
    // Comes before WatchOwner, since WatchField sets no field watch for an edit that has a parent.
    m_edit->AttachParent(&parentEdit);
    m_loadedCleanly = true;
    WatchOwner();
}

CFieldSheet::~CFieldSheet()
{
    // The watches go first: their callbacks capture this sheet and read m_edit and m_context.
    m_fieldWatch.reset();
    m_ownerWatch.reset();
    // Pages go before the sheet's own widgets; the sheet gives them back as they are destroyed.
    m_pagesById.clear();
}

void CFieldSheet::Load(long fieldId, long dataId, long groupId, long presetDefinitionFieldId)
{
    WaitCursor wait;
    m_edit = std::make_unique<CFieldEdit>();
    // A false result does not keep the sheet from opening. OnInitDialog shows the edit's message,
    // and the user can still correct the field and save it.
    m_loadedCleanly = m_edit->Load(m_context.given, fieldId, dataId, groupId, presetDefinitionFieldId);
}

DialogServices& CFieldSheet::Dialogs() const
{
    return m_context.Dialogs();
}

// Returns the dialog's result, or Rejected when the sheet never opened. The deletion flag is
// tested on both sides of OnInitDialog because the message boxes shown there can give a deletion
// notice time to arrive.
int CFieldSheet::Run()
{
    int result = QDialog::Rejected;
    // A window opened while the sheet was built (the correlation wizard of Analyze Field) may have
    // seen the series deleted: the sheet then never opens.
    if (!m_closingAsDeleted && OnInitDialog() && !m_closingAsDeleted)
        result = m_context.RunModal(*this);
    // Reached after OK, after Cancel and after a refused opening alike. Whether the user wants the
    // field stored is carried by the edit's m_saveRequested, not by the result.
    SaveOnClose();
    return result;
}

bool CFieldSheet::OnInitDialog()
{
    ShowLoadMessage();
    // No series and no output id yet means a new group field. Only that case is refused for size;
    // existing group fields and all series fields still open.
    if (m_edit && m_edit->m_dataID == 0 && m_edit->GetPrimaryOutputFieldID(false) == 0 && m_context.pool &&
        m_context.pool->IsPortfolioTooLargeForImport()) {
        const bool compact = m_context.pool->IsCompactRecommended(false, true);
        Dialogs().Warn(
            this, "Group Field Cannot Be Added",
            std::string("New group fields cannot be added at this time.\n\n") +
                "The portfolio database is currently too large for safe operation.\n\n" +
                (compact ? "Please compact database now." : "Please remove unused data or split this Work directory."));
        CloseWithCancel(false);
        return false;
    }
    return true;
}

// Saves once however often it is called. The flag goes up before Save, so neither a nested call
// nor a later one after a failure saves again.
void CFieldSheet::SaveOnClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_edit && !m_edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, m_context.given))
        ShowSaveFailed();
}

void CFieldSheet::ShowLoadMessage()
{
    if (m_loadedCleanly)
        return;
    const std::string message = m_edit ? m_edit->m_errorText : "Memory could not be allocated.";
    Dialogs().Tell(this, "Field Generated Message",
                   "Loading this field generated the following message:\n\n" + message +
                       "\n\nAny corrections will be saved when the OK button\nis pressed on the Modify Field Dialog.");
}

// Call it right after a failed Save, while the edit still holds the reason. The cases run from the
// most specific to the most general and the first that fits ends the method, because the last text
// invites a retry, which cannot help a deleted field.
void CFieldSheet::ShowSaveFailed()
{
    // A save refused because the field was deleted elsewhere is no error to retry.
    if (m_edit && m_edit->StoredFieldGone()) {
        // A nonzero output id means the field itself was stored and has been deleted. Zero means a
        // new field, so what disappeared is the series or group it was meant for.
        Dialogs().Warn(this, kFieldDeletedTitle,
                       m_edit->GetPrimaryOutputFieldID(false) != 0
                           ? "This field was deleted while this dialog was open; changes made in it cannot be saved."
                           : "The data series or group of this field was deleted while this dialog was open; the "
                             "field cannot be saved.");
        return;
    }
    // A refusal with a reason says it: nothing was stored, and the user knows what to wait for.
    if (m_edit && !m_edit->SaveRefusal().empty()) {
        // The refusal text is set into the middle of a sentence, so it has to read on from
        // "because" and carry no full stop of its own.
        Dialogs().Ask(this, "Field Save Failed",
                      "This field or solution was not saved because " + m_edit->SaveRefusal() +
                          ".\n\nNothing of it was stored. Please try again later.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return;
    }
    Dialogs().Ask(this, "Field Save Failed",
                  std::string("An error occurred while attempting to save this field or solution.\n\n") +
                      "If you are applying a quantiset, some of the fields associated\n" +
                      "with this solution may have been created prior to this error.\n\n" +
                      "Please retry this operation. If you continue to have problems,\n" +
                      "contact Brelwick for technical support.",
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
}

// Sets both watches. The owner is the series when m_dataID is nonzero, otherwise the group; an
// edit with neither gets at most the field watch.
void CFieldSheet::WatchOwner()
{
    WatchField();
    if (!m_edit || (m_edit->m_dataID == 0 && m_edit->m_groupID == 0))
        return;
    const bool series = m_edit->m_dataID != 0;
    m_ownerWatch = std::make_unique<SeriesGoneWatch>(
        *this, SeriesGoneWatch::Setup{.notices = &m_context.Host(),
                                      .boxes = &Dialogs(),
                                      .dataId = m_edit->m_dataID,
                                      .groupId = series ? 0 : m_edit->m_groupID,
                                      .seriesExists =
                                          [this, series](long id) {
                                              database::PortfolioHold db(m_context.pool, m_context.given, kTagOwner);
                                              CUDBDatabase* database = db.get();
                                              // No database counts as "still there", and true is
                                              // also the fallback given to the guard. The sheet is
                                              // thus not closed merely because the question could
                                              // not be answered.
                                              return !database || foundation::GuardedAllOr(true, [&] {
                                                  return series ? database->SeriesExists(id)
                                                                : database->GroupExists(id);
                                              });
                                          },
                                      .cancel = [this] { EndAsDeleted(); }});
}

void CFieldSheet::WatchField()
{
    // The old watch is dropped and the id read again, so a further call can start watching a field
    // that had no id the first time.
    m_fieldWatch.reset();
    // A sheet over another edit's part has no row of its own; a new field none yet.
    const long fieldId = m_edit && !m_edit->m_parent ? m_edit->GetPrimaryOutputFieldID(false) : 0;
    if (fieldId == 0)
        return;
    // With its series or group gone, the owner's watch ends the sheet and tells of that deletion.
    const auto fieldThere = [this](long id) {
        database::PortfolioHold db(m_context.pool, m_context.given, kTagOwner);
        CUDBDatabase* database = db.get();
        const long dataId = m_edit ? m_edit->m_dataID : 0;
        const long groupId = m_edit ? m_edit->m_groupID : 0;
        // Take a field of series 7 that is no longer found. If series 7 still exists the answer is
        // false and this watch ends the sheet; if series 7 is gone too the answer is true, and the
        // owner's watch is left to report it.
        return !database || foundation::GuardedAllOr(true, [&] {
            return database->FieldExists(id, true) ||
                   (dataId != 0 ? !database->SeriesExists(dataId) : groupId != 0 && !database->GroupExists(groupId));
        });
    };
    m_fieldWatch =
        std::make_unique<SeriesGoneWatch>(*this, SeriesGoneWatch::Setup{.notices = &m_context.Host(),
                                                                        .boxes = &Dialogs(),
                                                                        .fieldId = fieldId,
                                                                        .seriesExists = fieldThere,
                                                                        .cancel = [this] { EndAsDeleted(); }});
}

// Checks both watches at once and returns whether the sheet is ending because of a deletion.
// Callers should go no further with the field when it is true.
bool CFieldSheet::CloseIfGoneNow()
{
    // A sheet that is already done is not checked again, so no second message appears. One closed
    // normally gives false here, one ended by a deletion gives true.
    if (m_finished || m_closingAsDeleted)
        return m_closingAsDeleted;
    // The owner first: its deletion takes its fields with it, and says so.
    if (m_ownerWatch && m_ownerWatch->CheckNow())
        return true;
    return m_fieldWatch && m_fieldWatch->CheckNow();
}

// Both watches call this when what they watch is gone. The flag is set before Cancel is pressed,
// so that everything reached from there already sees the sheet as deleted.
void CFieldSheet::EndAsDeleted()
{
    // Nothing is saved, and the sheet's Cancel asks nothing.
    m_closingAsDeleted = true;
    // Withdraws a save already asked for, because Run still calls SaveOnClose after the sheet has
    // closed.
    if (m_edit)
        m_edit->m_saveRequested = false;
    // A sheet still being built never opens (Run sees it).
    if (isVisible() && !m_finished)
        CloseWithCancel(false);
}

bool CFieldSheet::CloseIfOwnerGone()
{
    // Also before the sheet shows: a window opened while it was built may have seen the deletion.
    if (m_ownerWatch && !m_finished)
        m_ownerWatch->CheckIfHeard();
    // The owner's check just above may have ended the sheet, so the flag is tested again;
    // otherwise the user could be told of two deletions.
    if (m_fieldWatch && !m_finished && !m_closingAsDeleted)
        m_fieldWatch->CheckIfHeard();
    return m_closingAsDeleted;
}

// Cancels this sheet and, when enclosing is true, the windows around it as well. For a sheet
// opened from another field sheet that came from a data group dialog, this sheet is cancelled,
// then the outer one, and then the dialog is asked to close. An opener of another kind stays open
// and ends the chain.
void CFieldSheet::CloseWithCancel(bool enclosing)
{
    PressCancel();
    if (!enclosing || !parentWidget())
        return;
    // The window that opened the sheet: a data-series or group dialog closes once the page that
    // opened the sheet sees its request; an enclosing field sheet closes the same way.
    QWidget* opener = parentWidget()->window();
    if (auto* data = qobject_cast<CDataGroupDialog*>(opener))
        data->RequestClose();
    else if (auto* outer = qobject_cast<CFieldSheet*>(opener))
        outer->CloseWithCancel(true);
}

CFieldPage* CFieldSheet::Page(FieldPageId id)
{
    if (CFieldPage* page = ExistingPage(id))
        return page;
    std::unique_ptr<CFieldPage> page = m_context.Pages().Create(id, m_context);
    if (!page)
        return nullptr;
    CFieldPage* made = page.get();
    // Stored before it is attached, so that a request for the same id made during Attach finds
    // this page instead of making a second one.
    m_pagesById[id] = std::move(page);
    AttachPage(*made, m_attachWizard);
    return made;
}

CFieldPage* CFieldSheet::ExistingPage(FieldPageId id) const
{
    const auto found = m_pagesById.find(id);
    return found == m_pagesById.end() ? nullptr : found->second.get();
}

// A page can exist without being in the sheet: removing it leaves it in m_pagesById, ready to be
// added back. Only PageIndex tells whether it is in the sheet now.
bool CFieldSheet::HoldsPage(FieldPageId id) const
{
    const CFieldPage* page = ExistingPage(id);
    return page && PageIndex(page) >= 0;
}

void CFieldSheet::AttachPage(CFieldPage& page, bool wizard)
{
    page.Attach(this, m_edit.get(), wizard);
}

// True means the page is in the sheet, whether it was added now or earlier; false means that no
// creator is registered for the id.
bool CFieldSheet::AddFieldPage(FieldPageId id)
{
    CFieldPage* page = Page(id);
    if (!page)
        return false;
    if (PageIndex(page) < 0)
        AddPage(page);
    return true;
}

bool CFieldSheet::InsertFieldPage(int index, FieldPageId id)
{
    CFieldPage* page = Page(id);
    if (!page)
        return false;
    // The index counts only for a page that is not in the sheet yet. One already there keeps its
    // place.
    if (PageIndex(page) < 0)
        InsertPage(index, page);
    return true;
}

void CFieldSheet::RemovePageAt(int index)
{
    // Qualified because this class's own Page() takes a page id and hides the one that takes an
    // index.
    PropertyPage* page = PropertySheet::Page(index);
    if (!page)
        return;
    // The page object lives on in m_pagesById, so its visited mark must be cleared for it to fill
    // its controls again when it returns.
    if (auto* fieldPage = qobject_cast<CFieldPage*>(page))
        fieldPage->ResetVisited();
    RemovePage(index);
}

void CFieldSheet::RemoveFieldPage(CFieldPage* page)
{
    if (!page)
        return;
    const int index = PageIndex(page);
    if (index >= 0)
        RemovePageAt(index);
}

// True lets the caller go on, and is also the answer when there is nothing to check or the
// portfolio is not available. The first style that fails ends the loop, so the user gets one
// message even if several outputs fail.
bool CFieldSheet::CheckTradingStyles()
{
    if (!m_edit)
        return true;
    CFieldOutputEdit* current = m_edit->GetCurrentOutput();
    // A sheet opened on the analysis is not held up over its style while the field is unchanged;
    // once there is a change the check applies.
    if (!current || !current->HasInputs() || !m_edit->HasSignalOutput() ||
        (m_openedOnAnalysis && m_edit->m_changeLevel == kChangeNone))
        return true;
    database::PortfolioHold db(m_context.pool, m_context.given, kTagTradingStyles);
    if (!db)
        return true;
    for (const auto& output : m_edit->GetOutputs()) {
        if (!output->IsSignal())
            continue;
        const CUDBTradingStyleData* style = output->GetTradingStyle();
        if (style && !CheckTradingStyleFields(*db.get(), *style))
            return false;
    }
    return true;
}

// Tells the user itself when the fields are missing, so a caller only has to stop on false.
bool CFieldSheet::CheckTradingStyleFields(CUDBDatabase& database, const CUDBTradingStyleData& style)
{
    if (!m_edit || database.TradingFieldsResolve(style, m_edit->m_dataID, m_edit->m_groupID))
        return true;
    Dialogs().Ask(this, "Trading Style Not Available",
                  std::string("The fields required for the selected trading style\nare not available for this ") +
                      (m_edit->m_dataID != 0 ? "data series" : "group") +
                      ".\n\nPlease use a different trading style for processing this field.",
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    return false;
}

bool CFieldSheet::ConfirmTrainingSamples()
{
    if (!m_edit)
        return true;
    const long weights = m_edit->CountNetworkWeights();
    // Without weights there is nothing to judge, and the division below would be by zero. Changes
    // under the reprocess level do not raise the question either.
    if (weights == 0 || m_edit->m_changeLevel < kChangeReprocess)
        return true;
    const long perWeight = m_edit->CountOptimizationRangeSamples(0) / weights;
    const long ratio = m_edit->m_targetRatio;
    // The test against 1 matters for small ratios: with a ratio of 1, half of it is 0 in whole
    // numbers, and a network with no full sample per weight would pass.
    if (perWeight >= ratio / 2 && perWeight >= 1)
        return true;
    // With 200 weights and a ratio of 10 the limits are 5 and 2. 1500 samples give 7 per weight
    // and no question; 700 give 3, "may be"; 300 give 1, "is probably".
    const bool probably = perWeight < ratio / 4 || perWeight < 1;
    const std::string text =
        std::string("The number of samples available for training this prediction\n") +
        (probably ? "is probably" : "may be") + " inadequate to produce a good predictive model\n" +
        "based on the target samples to weights ratio of " + std::to_string(ratio) + "-to-1.\n\n" +
        (IsWizard() ? "Continue to the next creation page?" : "Continue with changes to this prediction?");
    return Dialogs().AskYesNo(this, "Limited Training Samples Available", text, DialogServices::Icon::Warning);
}

// False means that no training was queued: there was nothing to resume, the user declined or the
// save failed. A raised epoch limit can remain in the edit after a failed save.
bool CFieldSheet::ConfirmResumeTraining()
{
    CFieldEdit* edit = m_edit.get();
    if (!edit || edit->m_epochsCompleted == 0 || edit->NeedsTraining())
        return false;
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (edit->m_epochsCompleted >= edit->m_epochs) {
        const std::string reached = "The maximum number of epochs for this training have already been reached.\n\n";
        // Without inputs of its own the field takes the limit from the group field definition, so
        // it cannot be raised here.
        if (!output || !output->HasInputs()) {
            Dialogs().Warn(this, "Maximum Epochs Reached",
                           reached + "This number will need to be increased in the group field definition\n" +
                               "before training can be resumed.");
            return false;
        }
        if (!Dialogs().AskYesNo(this, "Maximum Epochs Reached",
                                reached + "Would you like the maximum to be doubled before training is resumed?"))
            return false;
        // Counted from the epochs already run, not from the old limit. With a limit of 100 and 250
        // epochs done it becomes 500, while twice the old limit would already be passed.
        const std::int32_t doubled = 2 * edit->m_epochsCompleted;
        if (doubled != edit->m_epochs) {
            edit->m_epochs = doubled;
            edit->m_trainingSettingsChanged = true;
            // Brings the edit to the level tested below, so that the new limit is saved before the
            // training is queued.
            edit->SetChangeLevel(kChangeDisplay);
            edit->m_settingsChanged = true;
        }
    } else if (Dialogs().Ask(this, "Resume Training",
                             "The training of this prediction will resume from where it stopped.",
                             DialogServices::Icon::Information,
                             DialogServices::Buttons::OkCancel) == DialogServices::Answer::Cancel) {
        return false;
    }
    if (edit->m_changeLevel >= kChangeDisplay) {
        edit->m_saveRequested = true;
        if (!edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, m_context.given)) {
            ShowSaveFailed();
            return false;
        }
    }
    {
        // The block ends the hold on the portfolio before the task details are shown.
        database::PortfolioHold db(m_context.pool, m_context.given, kTagResume);
        if (db && output)
            (void)db.get()->MarkFieldForProcessing(output->m_fieldId, kProcessTrainVariant,
                                                   foundation::DateTime::Null(), foundation::DateTime::Null(), 0);
    }
    m_context.Host().ShowTaskDetails();
    // The analyses describe the training as it stood, so they are dropped before the pages
    // refresh; the other way round the pages would show them again.
    edit->ResetOutputAnalyses();
    RefreshAnalysisPages();
    return true;
}

void CFieldSheet::ShowPostprocessing()
{
    if (!m_edit)
        return;
    // Works from the sheet's edit, not a freshly loaded one, so changes not saved yet are taken
    // into account.
    CPostprocessingDialog dialog(*m_edit, OptimisationOf(m_context), this);
    m_context.RunModal(dialog);
}

// Retrains in one of two ways once the user agrees. An unchanged field is only marked for
// processing; a changed one is saved at the retrain level, and the save carries the request. False
// means that nothing was started.
bool CFieldSheet::ConfirmRetrain()
{
    CFieldEdit* edit = m_edit.get();
    if (!edit)
        return false;
    // Held before the question is asked, because its wording depends on the passes completed; the
    // same hold then serves the marking or the save.
    database::PortfolioHold db(m_context.pool, m_context.given, kTagRetrain);
    if (!db)
        return false;
    CFieldOutputEdit* output = edit->GetCurrentOutput();
    const long fieldId = output ? output->m_fieldId : 0;
    const std::string replaced = "\n\nAny current training will be replaced.";
    std::string text;
    // Unsaved changes decide the wording first. Otherwise, with a seed of 42 and 5 of 5 passes
    // completed, the user hears that the same start will probably give the same result; with 3 of
    // 5 completed, or a seed of INT_MAX, the plain question is asked.
    if (edit->m_changeLevel >= kChangeDisplay)
        text = "Are you sure that you want to save your changes and retrain this prediction?" + replaced;
    else if (edit->m_seedTraining != INT_MAX && edit->m_passes == db.get()->GetAnalysisPassesCompleted(fieldId))
        text = std::string("Are you sure that you want to retrain this prediction?") +
               "\n\nThe initial conditions of this prediction have not changed." +
               "\nRetraining this field will probably not change the results." +
               "\n\nTo retrain with new initial conditions, change the training" +
               "\nseed or increase the number of training passes.";
    else
        text = "Are you sure that you want to retrain this prediction?" + replaced;
    if (!Dialogs().AskYesNo(this, "Retrain Field?", text))
        return false;
    if (edit->m_changeLevel == kChangeNone) {
        (void)db.get()->MarkFieldForProcessing(fieldId, edit->m_geneticTrainingOn ? kProcessOptimize : kProcessTrain,
                                               foundation::DateTime::Null(), foundation::DateTime::Null(), 0);
        m_context.Host().ShowTaskDetails();
        return true;
    }
    // Has to be set before Save, since this path does not mark the field for processing itself.
    edit->SetChangeLevel(kChangeRetrain);
    edit->m_saveRequested = true;
    // Uses the portfolio already held here, where the other saves pass m_context.given.
    if (!edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, db.get())) {
        ShowSaveFailed();
        return false;
    }
    m_context.Host().ShowTaskDetails();
    return true;
}

void CFieldSheet::ShowHelpContext(const std::string& context)
{
    m_context.Host().ShowHelp(context);
}

} // namespace dialogs
