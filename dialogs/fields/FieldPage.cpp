/*
 * Provides the behaviour shared by the pages that edit a field: wizard titles and buttons, the
 * name and format lists, the checks made before input is accepted, and the export and correlation
 * commands. Attach ties a page to its sheet and edit and has to come before anything that needs
 * them; many methods return early without an edit, but RunInputFieldWizard and ListTradingStyles
 * require one. Changes are made in the edit, while the database is reached through a PortfolioHold
 * taken for one operation and tested before use. Questions and warnings go through Dialogs(), and
 * a check that returns false tells the caller not to go on.
 */
#include "dialogs/fields/FieldPage.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/formats/FormatDialogs.h"
#include "dialogs/common/formats/FormatStore.h"
#include "dialogs/common/widgets/StyleComboList.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/definitions/FunctionDefMoreDialog.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/trading/TradingContext.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"
#include "prediction/fields/PredictionFieldOperations.h"

#include <QComboBox>
#include <QPushButton>

#include <filesystem>

namespace dialogs {

namespace {

// These tags are handed to PortfolioHold to name the operation that holds the database;
// kTagFormats serves both the listing and the managing of formats.
constexpr const char* kTagFieldInfo = "FP:FIFFID";
constexpr const char* kTagFormats = "FP:LF";
constexpr const char* kTagFormatChoice = "FP:HFSC";
constexpr const char* kTagName = "FP:VN";
constexpr const char* kTagInputs = "FP:WICDNA";
constexpr const char* kTagExport = "FP:HE";
constexpr const char* kTagCorrelation = "FP:HC";

} // namespace

const char* DefinitionCategoryName(int category, bool capitalised)
{
    // Both tables are indexed by category and must stay in step with each other and with the
    // category constants. An unknown category is turned into the function category before either
    // is read.
    static const char* const lower[kDefinitionCategoryCount] = {"function", "entry/exit system", "rule set",
                                                                "rule",     "alert definition",  "quantiset"};
    static const char* const upper[kDefinitionCategoryCount] = {"Function", "Entry/Exit System", "Rule Set",
                                                                "Rule",     "Alert Definition",  "Quantiset"};
    if (category < 0 || category >= kDefinitionCategoryCount)
        category = kCategoryFunction;
    return capitalised ? upper[category] : lower[category];
}

CFieldPage::CFieldPage(FieldPageId id, const QString& tabCaption, const FieldContext& context, QWidget* parent)
    : PropertyPage(tabCaption, parent), m_id(id), m_context(context)
{
}

CFieldPage::~CFieldPage() = default;

// Opens the new-field wizard on the same series or group as the edited field, so the created field
// can serve as its input. The result is 0 when the user cancels. The page must already be
// attached, because the edit is used without a test.
long CFieldPage::RunInputFieldWizard(int kind)
{
    CNewFieldSheet wizard(Context(), this, m_edit->m_dataID, m_edit->m_groupID, kind);
    wizard.SetCreatingInput(true);
    if (wizard.Run() == QDialog::Rejected)
        return 0;
    return wizard.GetCreatedFieldID();
}

DialogServices& CFieldPage::Dialogs() const
{
    return m_context.Dialogs();
}

void CFieldPage::Attach(CFieldSheet* sheet, CFieldEdit* edit, bool wizard)
{
    // Sheet, edit and mode are stored before SetWizardTitle, because the page's override builds
    // the title from the edit.
    m_sheet = sheet;
    m_edit = edit;
    m_wizard = wizard;
    if (wizard) {
        SetWizardTitle();
        // A page that leaves its wizard title empty keeps the title it already has.
        if (!m_wizardTitle.isEmpty())
            SetTitle(m_wizardTitle);
    }
}

bool CFieldPage::OnSetActive()
{
    m_active = true;
    m_visited = true;
    // Applies the buttons the page asked for while it was hidden, or earlier in its own
    // OnSetActive before it called this one.
    if (m_hasWizardButtons && m_sheet && m_sheet->GetMode() == PropertySheet::Mode::Wizard)
        m_sheet->SetWizardButtons(m_wizardButtons);
    if (HasMoreButton() && m_more) {
        const CFieldOutputEdit* output = m_edit ? m_edit->GetCurrentOutput() : nullptr;
        // The button needs more than a chosen definition: without notes on that definition it
        // stays disabled.
        m_more->setEnabled(output && output->m_functionDefId != 0 && output->m_definitionHasNotes);
    }
    return PropertyPage::OnSetActive();
}

bool CFieldPage::OnKillActive()
{
    m_active = false;
    return PropertyPage::OnKillActive();
}

bool CFieldPage::OnQueryCancel()
{
    // If the user declines to cancel, false is returned before the base class is asked, and the
    // dialog stays open.
    if (m_sheet && !m_sheet->ConfirmCancel())
        return false;
    return PropertyPage::OnQueryCancel();
}

bool CFieldPage::OnApply()
{
    // Only the modify sheet applies changes here; a wizard page goes straight to the base class. A
    // failed ApplyChanges stops the apply.
    if (m_sheet && !m_wizard && !m_sheet->ApplyChanges())
        return false;
    return PropertyPage::OnApply();
}

void CFieldPage::SetWizardButtons(unsigned buttons)
{
    // A page that is not shown keeps its wish until it is: it must not set the shown page's buttons.
    m_wizardButtons = buttons;
    m_hasWizardButtons = true;
    // A page's OnSetActive may set buttons before it calls the base version, when m_active is
    // still false. The ActivePage test covers that moment, and otherwise the stored value is
    // applied on activation.
    if (m_sheet && m_sheet->GetMode() == PropertySheet::Mode::Wizard && (m_active || m_sheet->ActivePage() == this))
        m_sheet->SetWizardButtons(buttons);
}

void CFieldPage::EnableWizardNext(bool complete)
{
    // Back stays available on an incomplete page, so the user can always return and change an
    // earlier choice.
    SetWizardButtons(complete ? PropertySheet::WizardBack | PropertySheet::WizardNext : PropertySheet::WizardBack);
}

void CFieldPage::SetMoreButton(QPushButton* button)
{
    m_more = button;
    // Each call adds a connection, so a button should be passed once; passing it twice would open
    // the dialog twice per click.
    if (m_more)
        connect(m_more, &QPushButton::clicked, this, [this] { ShowDefinitionMore(); });
}

std::string CFieldPage::GetWizardTitlePrefix() const
{
    const CFieldOutputEdit* output = m_edit ? m_edit->GetCurrentOutput() : nullptr;
    const std::uint32_t origin = output ? output->m_originFlags : 0;
    const char* label = "Calculate a Value";
    // The first matching flag decides, so the order matters where an output carries several: one
    // marked as both committee and prediction reads "Create a Committee". With none of these flags
    // the label remains "Calculate a Value".
    if (origin & kOriginCommittee)
        label = "Create a Committee";
    else if (origin & kOriginEntryExit)
        label = "Apply an Entry/Exit System";
    else if (origin & kOriginOptimalSignal)
        label = "Generate an Optimal Signal";
    else if (origin & kOriginPrediction)
        label = "Predict a Value";
    else if (origin & kOriginSignalAnalysis)
        label = "Create Signal Analysis Fields";
    else if (origin & kOriginQuantiset)
        label = "Apply a Quantiset";
    else if (origin & kOriginAlert)
        label = "Generate an Alert";
    const std::string parent = m_edit ? m_edit->GetParentName(true) : std::string();
    // The prefix ends in a colon and a space, so a page can append its own step; the function page
    // adds "Select Function", for example.
    return std::string(label) + " for " + parent + ": ";
}

void CFieldPage::FillNameList(QComboBox& names)
{
    WaitCursor wait;
    // The text is saved before clear(), which would lose it.
    const QString kept = names.currentText();
    names.clear();
    bool keptIsDefault = false;
    if (m_edit) {
        CKStringPtrList defaults;
        m_edit->GetDefaultNames(defaults, false, true, nullptr);
        for (const std::string& name : defaults) {
            const QString text = QString::fromStdString(name);
            names.addItem(text);
            if (text == kept)
                keptIsDefault = true;
        }
    }
    if (!kept.isEmpty()) {
        // A name that is not among the defaults is appended, so refreshing the list does not
        // discard what the user typed. With defaults A and B and "My Name" in the box, the list
        // becomes A, B, My Name and the last stays current.
        if (!keptIsDefault)
            names.addItem(kept);
        names.setCurrentText(kept);
    } else if (names.count() > 0) {
        names.setCurrentIndex(0);
    }
}

void CFieldPage::FillFormatList(QComboBox& formats)
{
    // Refills the list and picks the format in a fixed order: the one shown before, the output's
    // own format, the format stored for its field, and last "Signal" or "Price" by the output's
    // type.
    const QString kept = formats.currentText();
    formats.clear();
    bool keptFound = false;
    database::PortfolioHold db(m_context.pool, m_context.given, kTagFormats);
    if (db) {
        PortfolioFormatStore store(nullptr, db.get(), kTagFormats);
        std::vector<FormatRow> rows = store.ListFormats();
        // The comparison goes by character code, so capitals sort before lower case: "Zed" comes
        // ahead of "alpha".
        std::sort(rows.begin(), rows.end(), [](const FormatRow& a, const FormatRow& b) { return a.name < b.name; });
        for (const FormatRow& row : rows) {
            formats.addItem(QString::fromStdString(row.name), QVariant::fromValue<qlonglong>(row.id));
            if (QString::fromStdString(row.name) == kept)
                keptFound = true;
        }
    }
    QString select = kept;
    // The earlier format counts only if it is still in the list, as it may have been removed or
    // renamed in the format dialog.
    if (!keptFound) {
        select.clear();
        const CFieldOutputEdit* output = m_edit ? m_edit->GetCurrentOutput() : nullptr;
        if (db && output && output->m_formatId != 0)
            select = QString::fromStdString(db.get()->GetFormatName(output->m_formatId));
        // The edit can be used without a test here, because a non-null output can only have come
        // from it.
        if (select.isEmpty() && db && output && output->m_fieldId != 0)
            select = QString::fromStdString(db.get()->GetFieldFormatName(output->m_fieldId, m_edit->m_groupID, false));
        if (select.isEmpty())
            select = output && output->IsSignal() ? QStringLiteral("Signal") : QStringLiteral("Price");
    }
    const int index = formats.findText(select, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // If the wanted name is missing, the first row is taken; an empty list gets -1, which means no
    // selection.
    formats.setCurrentIndex(index >= 0 ? index : (formats.count() > 0 ? 0 : -1));
}

void CFieldPage::ManageFormats(QComboBox& formats)
{
    {
        // The store works on this hold, so it lasts for as long as the dialog runs. The inner
        // block ends it before FillFormatList takes its own.
        database::PortfolioHold db(m_context.pool, m_context.given, kTagFormats);
        if (db) {
            PortfolioFormatStore store(nullptr, db.get(), kTagFormats);
            CFormatSelectionDialog dialog(store, Dialogs(), this);
            m_context.RunModal(dialog);
        }
    }
    FillFormatList(formats);
}

void CFieldPage::ApplyFormatSelection(const std::string& formatText)
{
    if (!m_edit)
        return;
    // No format text means no format of its own: the id is reset and the type of the output stays
    // as it is.
    if (formatText.empty()) {
        m_edit->SetOutputFormatID(0, nullptr);
        return;
    }
    database::PortfolioHold db(m_context.pool, m_context.given, kTagFormatChoice);
    // Returning before the type is touched keeps type and format in step, since neither changes
    // without the database.
    if (!db)
        return;
    CFieldOutputEdit* output = m_edit->GetCurrentOutput();
    // The name "Signal" decides the field type as well as the format. Choosing any other format
    // turns a signal output into a value, and choosing "Signal" does the reverse, except for
    // signal analysis outputs. A change of type also raises the change level to analysis.
    if (formatText != "Signal") {
        if (output && output->IsSignal()) {
            output->m_type = kFieldTypeValue;
            output->m_formatId = 0;
            m_edit->SetChangeLevel(kChangeAnalyze);
        }
    } else {
        if (output && !output->IsSignal() && !output->IsSignalAnalysis()) {
            output->m_type = kFieldTypeSignal;
            output->m_formatId = 0;
            m_edit->SetChangeLevel(kChangeAnalyze);
        }
        // This only warns, and the format is set all the same. A missing output is treated like
        // raw data, and only the five usual price and volume names bring up the message.
        if (!output || (output->m_originFlags & kOriginRawData)) {
            const std::string name = m_edit->GetOutputName(false);
            if (name == "High" || name == "Low" || name == "Open" || name == "Close" || name == "Volume")
                Dialogs().Warn(this, "Formatting Raw Data as a Signal",
                               std::string("You are changing a raw data field to be formatted as a signal.\n\n") +
                                   "This may cause unexpected results in charts and other displays.\n\n" +
                                   "If this field contains a signal, you may want to consider\n" +
                                   "changing the field name to better indicate its contents;\n" +
                                   "otherwise, you may want to change to another format.");
        }
    }
    // Comes last because the type changes above reset the format id to 0.
    m_edit->SetOutputFormatID(db.get()->FindFormatId(formatText), db.get());
}

bool CFieldPage::CheckFieldName(const std::string& name, long fieldId, long dataId, long groupId)
{
    // With neither a series nor a group given, the name is checked against the edit's own.
    if (dataId == 0 && groupId == 0 && m_edit) {
        dataId = m_edit->m_dataID;
        groupId = m_edit->m_groupID;
    }
    if (name.empty()) {
        Dialogs().Warn(this, "Field Name Error", "Please select a name for this field or enter a new one.");
        return false;
    }
    if (database::CheckName(database::NameKind::kField, name) != database::NameCheck::kAccepted) {
        const foundation::NameError error = database::NameRefusal(database::NameKind::kField, name);
        Dialogs().Warn(this, error.caption, error.text);
        return false;
    }
    long found = 0;
    {
        database::PortfolioHold db(m_context.pool, m_context.given, kTagName);
        // The search covers either the series or the group: when a series is given, the group id
        // is passed as 0. If the database cannot be held, found stays 0 and the name is accepted.
        if (db)
            found = db.get()->FindFieldId(name, dataId, dataId != 0 ? 0 : groupId);
    }
    // A field may keep its own name. If the name belongs to field 7, it passes when fieldId is 7,
    // but a new field with id 0 is refused.
    if (found == 0 || found == fieldId)
        return true;
    Dialogs().Warn(this, "Duplicate Field Name",
                   "The field name " + foundation::QuoteText(name) + " is already in use for this " +
                       (dataId != 0 ? "data series" : "group") + ".\n\nPlease select or enter a different one.");
    return false;
}

bool CFieldPage::ValidateOutputNames(long fieldId, long dataId, long groupId)
{
    if (!m_edit)
        return true;
    const auto& outputs = m_edit->GetOutputs();
    for (const auto& output : outputs)
        if (!CheckFieldName(output->m_name, fieldId, dataId, groupId))
            return false;
    // The loop above compares with stored fields only, and names not yet saved are not among them.
    // Each pair is therefore compared once here: three outputs give 0-1, 0-2 and 1-2. The
    // comparison is exact, including case.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i]->m_name == outputs[j]->m_name) {
                Dialogs().Warn(this, "Duplicate Field Names",
                               "The prediction cannot produce two fields with the same name.\n"
                               "Please change the name of at least one of the output fields.");
                return false;
            }
    return true;
}

// Refuses a missing definition outright, but a faulty external DLL only leads to a question. A
// true result therefore means either that no problem was found or that the user chose to continue.
bool CFieldPage::CheckDefinitionUsable(long definitionId)
{
    if (definitionId == 0) {
        Dialogs().Warn(this, "Field Function Missing", "Please select a function to use for this calculation.");
        return false;
    }
    CFunctionDefEdit definition(static_cast<std::int32_t>(definitionId), 0, false, nullptr, nullptr,
                                m_context.functions, m_context.pool);
    std::string problem;
    if (definition.IsExternalDLL()) {
        // The wait cursor lasts only for the DLL test and is gone before the question appears.
        WaitCursor wait;
        const std::int32_t status = definition.GetDLLStatus(true);
        // The tests run from the first to the last and stop at the first match, so a status with
        // several bits set reports a single problem.
        if (status & 0x67)
            problem = "The external DLL definition contains an error.\nView the definition of the function for more "
                      "information.";
        else if (status & kDllStatusMissing)
            problem = "The external DLL was not found.";
        else if (status & kDllStatusInitFailed)
            problem = "The external DLL initialization was not successful.\nVerify all licenses and any external "
                      "files are up-to-date.";
    }
    // A definition that is not an external DLL always arrives here with an empty problem and is
    // accepted.
    if (problem.empty())
        return true;
    const int category = m_edit ? m_edit->m_definitionCategory : static_cast<int>(kCategoryFunction);
    return Dialogs().AskYesNo(this, std::string("Selected ") + DefinitionCategoryName(category, true) + " Not Valid",
                              std::string("The selected ") + DefinitionCategoryName(category, false) + " " +
                                  foundation::QuoteText(definition.GetNameInSelection()) +
                                  "\nwill not currently provide values.\nIt has the following problem:\n\n" + problem +
                                  "\n\nContinue with this selection?",
                              DialogServices::Icon::Warning);
}

bool CFieldPage::CheckOutputCapacity()
{
    if (!m_edit)
        return true;
    // The field model refuses a save beyond its limit, so a new output must leave room for itself.
    if (static_cast<int>(m_edit->GetOutputs().size()) + m_edit->GetFieldCountOnData() < kMaxOtherFieldsOnData)
        return true;
    const std::string parent = m_edit->GetParentName(true);
    if (m_edit->m_dataID != 0)
        Dialogs().Warn(this, "Cannot Add Additional Output",
                       parent + " contains too many fields\nto add additional outputs.\n\n" +
                           "Before adding additional outputs,\ndelete any fields you are no longer\n" +
                           "using in this data series.");
    else
        Dialogs().Warn(this, "Cannot Add Additional Output",
                       parent + " contains one or more data series\nthat have too many fields to add additional " +
                           "outputs.\n\nBefore adding additional outputs, delete any fields\n" +
                           "you are no longer using in these data series.");
    return false;
}

bool CFieldPage::CheckInputDefined(long inputId, bool nameSingle, bool askToContinue)
{
    CIDList ids;
    ids.push_back(inputId);
    return CheckInputsDefined(ids, nameSingle, askToContinue);
}

bool CFieldPage::CheckInputsDefined(const CIDList& inputIds, bool nameSingle, bool askToContinue)
{
    // With nothing to check the answer is false, whereas a database that cannot be held gives true
    // just below, so an unavailable database does not block the user.
    if (!m_edit || inputIds.empty())
        return false;
    database::PortfolioHold db(m_context.pool, m_context.given, kTagInputs);
    if (!db)
        return true;
    // Only the answer to the question about missing series can turn this to false. The plain
    // notices leave it true.
    bool result = true;
    foundation::Guarded([&] {
        CUDBDatabase& database = *db.get();
        // A field on a group, or one that has a home group, is calculated for many series, so its
        // inputs must exist in each of them. Other fields are checked against their single series
        // further down.
        if (m_edit->m_dataID == 0 || m_edit->m_homeGroupID != 0) {
            CIDList series;
            database.GetGroupSeriesIds(m_edit->m_groupID, series, true);
            CIDList missingSeries;
            CIDList missingInputs;
            for (long id : inputIds) {
                std::string name;
                // Positive ids are stored fields, and only those belonging to this group are
                // looked up by name in its series. Negative ids are built-in fields, looked up by
                // their built-in name. An id of 0 is skipped.
                if (id > 0) {
                    CUDBFieldTypeInfo info;
                    long dataId = 0;
                    long groupId = 0;
                    name = database.GetFieldNameAndTypeInfo(id, info, &dataId, &groupId);
                    if (name.empty() || dataId != 0 || groupId != m_edit->m_groupID)
                        continue;
                } else if (id < 0) {
                    name = database.GetQualifiedFieldName(id, true, false);
                } else {
                    continue;
                }
                for (long dataId : series) {
                    if (database.FindSeriesFieldId(dataId, name, true) != 0)
                        continue;
                    // Both lists hold each id once. If input A is missing from series 12 and 13
                    // and input B from 13, the series list is 12, 13 and the input list is A, B.
                    if (std::find(missingSeries.begin(), missingSeries.end(), dataId) == missingSeries.end())
                        missingSeries.push_back(dataId);
                    if (std::find(missingInputs.begin(), missingInputs.end(), id) == missingInputs.end())
                        missingInputs.push_back(id);
                }
            }
            // This return leaves only the lambda, so the method still ends by returning result.
            if (missingSeries.empty() || missingInputs.empty())
                return;
            std::string text = "The ";
            // With nameSingle the text names the first missing input even when there are several;
            // the list of affected series is complete either way.
            if (nameSingle || missingInputs.size() == 1)
                text += database.GetQualifiedFieldName(missingInputs.front(), false, true) +
                        " field is not defined for all of the data series in this group.";
            else
                text += "following fields are not defined for all of the data series in this group:" +
                        database.DescribeFieldList(missingInputs, true, false);
            text += "\n\nThis definition will not be applied to the following data series until"
                    "\nall of the required fields are created:" +
                    database.DescribeSeriesList(missingSeries, true) +
                    "\n\nNote: If you have just created these fields, they may take a moment to become available.";
            if (askToContinue)
                result = Dialogs().AskYesNo(this, "Input Not Available For All Data",
                                            text + "\n\nContinue saving this field?", DialogServices::Icon::Warning);
            else
                Dialogs().Tell(this, "Input Not Available For All Data", text);
            return;
        }
        for (long id : inputIds) {
            // On a single series only built-in ids are tested. Each one that does not resolve gets
            // its own warning, and no question is asked.
            if (id >= 0 || database.ResolveBuiltInFieldId(m_edit->m_dataID, id) != 0)
                continue;
            const std::string builtIn = database.GetQualifiedFieldName(id, true, false);
            Dialogs().Warn(
                this, builtIn + " Not Defined",
                "A " + builtIn + " is not currently defined for the " +
                    foundation::QuoteText(database.GetSeriesOrGroupName(m_edit->m_dataID, 0, true, false)) +
                    " data series.\n\nThis field will not calculate correctly until this field is specified.");
        }
    });
    return result;
}

bool CFieldPage::CheckTradingStyle()
{
    // Without a sheet there is nothing to check and the page may go on; ConfirmTrainingSamples
    // answers the same way.
    return m_sheet ? m_sheet->CheckTradingStyles() : true;
}

bool CFieldPage::ConfirmTrainingSamples()
{
    return m_sheet ? m_sheet->ConfirmTrainingSamples() : true;
}

bool CFieldPage::ConfirmChangeOfOptimalSignal()
{
    if (!m_edit)
        return true;
    bool modelsOptimal = false;
    for (const auto& output : m_edit->GetOutputs()) {
        // Only outputs that process the change of an existing field matter, so those without
        // processing flags or without a positive field id are passed over.
        if (output->m_definitionProcessingFlags == 0 || output->m_definitionFieldId <= 0)
            continue;
        CUDBFieldTypeInfo info;
        GetFieldInfo(output->m_definitionFieldId, info);
        if (info.originFlags & kOriginOptimalSignal)
            modelsOptimal = true;
    }
    if (!modelsOptimal)
        return true;
    return Dialogs().AskYesNo(
        this, "Change Processing On An Optimal Signal",
        std::string("You have selected to model the change or percent change of an optimal signal.\n\n") +
            "Since this type of processing uses the value in the previous bar to calculate\n" +
            "the value for the current bar, the current bar will probably not be available.\n\n" +
            "Do you want to continue?",
        DialogServices::Icon::Warning);
}

// Without the database the name comes back empty and info is left as the caller passed it.
std::string CFieldPage::GetFieldInfo(long fieldId, CUDBFieldTypeInfo& info)
{
    database::PortfolioHold db(m_context.pool, m_context.given, kTagFieldInfo);
    if (!db)
        return {};
    return db.get()->GetFieldNameAndTypeInfo(fieldId, info);
}

bool CFieldPage::ConfirmResumeTraining()
{
    // Unlike the checks above, a missing sheet answers no here and in ConfirmRetrain, so it is
    // never taken for the user's consent.
    return m_sheet ? m_sheet->ConfirmResumeTraining() : false;
}

bool CFieldPage::ConfirmRetrain()
{
    return m_sheet ? m_sheet->ConfirmRetrain() : false;
}

void CFieldPage::ExportTrainingData()
{
    if (!m_edit)
        return;
    // The export reads the field by its id from the database, so pending changes have to be saved
    // first or they would not be in the file. Refusing to save ends the export.
    if (m_edit->m_changeLevel > kChangeNone) {
        if (!Dialogs().AskYesNo(
                this, "Export Training Data",
                "Any changes must be saved before exporting data.\n\nDo you want to save your changes?"))
            return;
        m_edit->m_saveRequested = true;
        if (!m_edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, m_context.given)) {
            if (m_sheet)
                m_sheet->ShowSaveFailed();
            return;
        }
    }
    const std::string folder =
        m_context.GetSetting("Data Directory", foundation::App().GetInstallDirectory() + "/Sample Data");
    std::string name = m_edit->GetOutputName(false);
    // The output name becomes the suggested file name, so characters unfit for a file name are
    // dealt with first.
    foundation::MakeFileNameSafeKeepCommas(name);
    const std::string path = Dialogs().ChooseSaveFile(this, "Export Training Data As", folder + "/" + name + ".txt",
                                                      "Text Files (*.asc *.csv *.txt)");
    if (path.empty())
        return;
    // The folder is remembered once a path is chosen, even if the export itself then fails.
    m_context.Host().SetSetting("Data Directory", std::filesystem::path(path).parent_path().string());
    // Starting from this value means that a missing database or output is reported as an internal
    // error rather than passing in silence.
    int outcome = prediction::kExportNotPossible;
    {
        database::PortfolioHold db(m_context.pool, m_context.given, kTagExport);
        const CFieldOutputEdit* output = m_edit->GetCurrentOutput();
        if (db && output)
            outcome = prediction::ExportPredictionData(*db.get(), static_cast<std::int32_t>(output->m_fieldId), path);
    }
    // Each of the three failures has its own message; any other outcome ends without one.
    if (outcome == prediction::kExportNotPossible)
        Dialogs().Ask(this, "Internal Error", "An internal error occurred while trying to export the data.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    else if (outcome == prediction::kExportFailed)
        Dialogs().Ask(this, "Export Data Error", "The export operation was not able to write to the output files.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    else if (outcome == prediction::kExportInputsPending)
        Dialogs().Warn(this, "Export Data Error",
                       "One or more inputs to this field are pending calculation or deferred.");
}

void CFieldPage::StartCorrelationAnalysis(bool skipWizard)
{
    if (!m_edit || !m_edit->GetCurrentOutput())
        return;
    if (!skipWizard) {
        // Changes at this level or above make the stored values out of date, so the analysis is
        // refused until they are recalculated. Smaller changes may go on.
        if (m_edit->m_changeLevel >= kChangeReprocess) {
            Dialogs().Warn(this, "Save and Recalculate Field",
                           "The changes to this field require the data to be recalculated\nbefore any correlation "
                           "analysis can be performed.");
            return;
        }
        CCorrAnalysisSheet sheet(TradingOf(m_context), this, *m_edit);
        if (sheet.DoModal() == QDialog::Rejected)
            return;
        // Closing the sheet is not enough: the analysis runs only if the sheet left the
        // recalculate flag on the output.
        if (!(m_edit->GetCurrentOutput()->m_correlation.flags & CCorrAnalysisSheet::kRecalculate))
            return;
    }
    CFieldOutputEdit* output = m_edit->GetCurrentOutput();
    {
        database::PortfolioHold db(m_context.pool, m_context.given, kTagCorrelation);
        if (db) {
            // The order matters: the settings are saved so the analysis can find them, it runs on
            // the stored field, and its results are then loaded back into the output for the page
            // to show.
            output->SaveCorrelation(db.get());
            db.get()->RunCorrelationAnalysis(output->m_fieldId);
            output->LoadCorrelation(db.get());
        }
    }
    // The correlation page is shown even when the database could not be held, with whatever the
    // output already contains.
    if (m_sheet)
        m_sheet->ShowCorrelationPage();
}

void CFieldPage::ShowDefinitionMore()
{
    const CFieldOutputEdit* output = m_edit ? m_edit->GetCurrentOutput() : nullptr;
    // Checked again because a click can only be answered for an output that has a definition.
    if (!output || output->m_functionDefId == 0)
        return;
    const DefinitionContext definitions = DefinitionsOf(m_context);
    CFunctionDefMoreDialog dialog(static_cast<std::int32_t>(output->m_functionDefId), definitions, this);
    definitions.RunModal(dialog);
}

std::optional<bool> CFieldPage::ListTradingStyles(QComboBox& styles, const char* ownerTag, bool readOnly,
                                                  bool withChildStyles)
{
    // The style to preselect: a custom style is represented by the style it is based on, any other
    // by itself. A custom style 50 based on style 7 selects 7, and without a style the id stays 0.
    const CUDBTradingStyleData* style = m_edit->GetTradingStyle();
    long select = 0;
    if (style)
        select = m_edit->HasCustomTradingStyle() ? style->m_baseTradingStyleId : style->m_tradingStyleId;
    database::PortfolioHold db(m_context.pool, m_context.given, ownerTag);
    // An empty result tells the caller that the database was out of reach, as distinct from the
    // true or false that comes from filling the list.
    if (!db)
        return std::nullopt;
    StyleComboList list(&styles);
    return foundation::GuardedAllOr(false, [&] {
        return db.get()->FillTradingStyleList(list, m_edit->GetMarketType(false), select, readOnly, withChildStyles);
    });
}

} // namespace dialogs

namespace dialogs {

// Returns true only after the user has been told of a deleted input, so a caller can stop and let
// another be chosen.
bool CFieldPage::TellDeletedInputField()
{
    if (!Edit())
        return false;
    // Stays 0 when no input was deleted and also when the database cannot be held; both cases
    // return false without a message.
    long gone = 0;
    {
        // The inner block ends the hold before the warning, so the database is not held while the
        // message waits for the user.
        database::PortfolioHold db(Context().pool, Context().given, "FP:DIF");
        if (db)
            gone = foundation::GuardedAllOr(0L, [&] { return Edit()->FindDeletedInputField(*db.get()); });
    }
    if (gone == 0)
        return false;
    Dialogs().Warn(this, database::kFieldDeletedTitle,
                   "A field chosen as an input was deleted (in another window or by an automation client). Please "
                   "choose another input.");
    return true;
}

} // namespace dialogs
