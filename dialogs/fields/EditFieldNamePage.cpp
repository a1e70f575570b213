/*
 * Builds and runs the tab that shows a field's name, format and generated description beside a row
 * of quick actions. Each activation reads the shared CFieldEdit into the widgets and works out
 * from its flags what is enabled or shown; deactivation checks the typed name and writes it back
 * to the current output. The chart, spreadsheet and definition buttons first go through
 * SaveBefore, which offers to store pending changes and stops the action if they are not stored.
 * The analysis and training buttons mostly switch the sheet to another of its pages.
 */
#include "dialogs/fields/EditFieldNamePage.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldHost.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ProgressService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kTagPortfolioDisplay = "EFNP:OAP";
constexpr const char* kTagDefinition = "EFNP:OAD";

} // namespace

// Only creates and connects the widgets. Their contents and enabled states come from OnSetActive,
// so nothing here needs a loaded field, and each handler asks for the edit again when it runs.
CEditFieldNamePage::CEditFieldNamePage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::EditName, tr("Overview"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* info = new QGroupBox(tr("Field Information"));
    auto* grid = new QGridLayout(info);
    grid->addWidget(new QLabel(tr("Field Name:")), 0, 0);
    m_name = new QComboBox;
    m_name->setEditable(true);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Description:")), 1, 0, Qt::AlignTop);
    m_description = new QLabel;
    m_description->setWordWrap(true);
    // Without a fixed format QLabel guesses whether a text is rich text; plain text shows
    // characters such as < as they are.
    m_description->setTextFormat(Qt::PlainText);
    grid->addWidget(m_description, 1, 1, 1, 2);
    // Stays hidden until OnSetActive finds a case for it. The caption is set there too, since the
    // same button either opens a definition or moves it.
    m_definition = new QPushButton;
    m_definition->setObjectName("definition");
    m_definition->hide();
    grid->addWidget(m_definition, 2, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Format:")), 3, 0);
    m_formats = new QComboBox;
    m_newFormat = new QPushButton(tr("New..."));
    grid->addWidget(m_formats, 3, 1);
    grid->addWidget(m_newFormat, 3, 2, Qt::AlignLeft);
    m_originalTrading = new QCheckBox(tr("Use original data trading settings for calculation."));
    m_originalTrading->hide();
    grid->addWidget(m_originalTrading, 4, 0, 1, 3);
    m_lock = new QCheckBox(tr("BW: Lock"));
    m_lock->hide();
    grid->addWidget(m_lock, 5, 0, 1, 3);
    layout->addWidget(info);

    auto* actions = new QGroupBox(tr("Quick Actions"));
    auto* row = new QHBoxLayout(actions);
    // Adds a titled box to the row and returns the layout inside it, through which the buttons of
    // that column are added.
    auto column = [&](const QString& title) {
        auto* box = new QGroupBox(title);
        auto* inner = new QVBoxLayout(box);
        row->addWidget(box);
        return inner;
    };
    QVBoxLayout* display = column(tr("Display Field Data"));
    display->addWidget(m_chart = AddButton(tr("Display in Chart"), "chart"));
    display->addWidget(m_spreadsheet = AddButton(tr("Display in Spreadsheet"), "spreadsheet"));
    display->addWidget(m_portfolio = AddButton(tr("Display in Portfolio View"), "portfolio"));
    QVBoxLayout* analyze = column(tr("Analyze Field Data"));
    analyze->addWidget(m_correlation = AddButton(tr("Correlation Analysis"), "correlation"));
    analyze->addWidget(m_training = AddButton(tr("Training Analysis"), "training"));
    analyze->addWidget(m_signal = AddButton(tr("Signal Profit Analysis"), "signal"));
    QVBoxLayout* train = column(tr("Train Predictions"));
    train->addWidget(m_retrain = AddButton(tr("Retrain Prediction"), "retrain"));
    train->addWidget(m_resume = AddButton(tr("Resume Training"), "resume"));
    train->addWidget(m_export = AddButton(tr("Export Training Data"), "export"));
    layout->addWidget(actions);
    layout->addStretch();

    connect(m_newFormat, &QPushButton::clicked, this, [this] { ManageFormats(*m_formats); });
    // The activated signal comes only from a choice by the user, so filling the list in
    // OnSetActive does not apply a format to the field.
    connect(m_formats, &QComboBox::activated, this,
            [this] { ApplyFormatSelection(m_formats->currentText().toStdString()); });
    connect(m_chart, &QPushButton::clicked, this, [this] { DisplayInView(false); });
    connect(m_spreadsheet, &QPushButton::clicked, this, [this] { DisplayInView(true); });
    connect(m_portfolio, &QPushButton::clicked, this, &CEditFieldNamePage::DisplayInPortfolioView);
    connect(m_definition, &QPushButton::clicked, this, &CEditFieldNamePage::ModifyOrMoveDefinition);
    connect(m_export, &QPushButton::clicked, this, [this] { ExportTrainingData(); });
    connect(m_correlation, &QPushButton::clicked, this, [this] {
        CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
        if (!output)
            return;
        // With no correlation fields yet, the analysis is started first. The list is then tested
        // again, so the page is shown only if that start left fields in it.
        if (output->m_correlationFields.empty())
            StartCorrelationAnalysis(false);
        if (!output->m_correlationFields.empty() && FieldSheet())
            FieldSheet()->ShowPage(3);
    });
    connect(m_training, &QPushButton::clicked, this, [this] {
        if (FieldSheet())
            FieldSheet()->ShowPage(4);
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (ConfirmResumeTraining() && FieldSheet())
            FieldSheet()->ShowPage(4);
    });
    connect(m_retrain, &QPushButton::clicked, this, [this] {
        const CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
        // The confirmation stands first in the condition, so it is asked for a placeholder too.
        // For a placeholder no page follows, because the sheet adds no training analysis for one.
        if (ConfirmRetrain() && output && !(output->m_originFlags & kOriginPlaceholder) && FieldSheet())
            FieldSheet()->ShowPage(4);
    });
    connect(m_signal, &QPushButton::clicked, this, [this] {
        if (!Edit())
            return;
        // From kChangeReprocess upwards the stored data no longer fits the edited settings, so the
        // user gets a warning in place of the analysis page.
        if (Edit()->m_changeLevel < kChangeReprocess) {
            if (FieldSheet())
                FieldSheet()->ShowPage(5);
        } else {
            Dialogs().Warn(this, "Save and Recalculate Field",
                           "The changes to this field will require the data to be\nrecalculated, which may effect the "
                           "signal analysis.");
        }
    });
    connect(m_originalTrading, &QCheckBox::clicked, this, [this](bool checked) {
        CFieldEdit* edit = Edit();
        // The box shows the inverse of m_hasOwnTradingSettings. Checked while the flag is already
        // false means that nothing changes, and the early return keeps the settings from being
        // marked as changed. The clicked signal is not sent by setChecked, so OnSetActive does not
        // end up here.
        if (!edit || checked == !edit->m_hasOwnTradingSettings)
            return;
        edit->m_hasOwnTradingSettings = !checked;
        edit->MarkTradingSettingsChanged();
    });
    connect(m_lock, &QCheckBox::clicked, this, [this](bool checked) {
        // The widgets that depend on this flag follow at the next OnSetActive.
        if (Edit())
            Edit()->m_inUseBySolutionService = checked;
    });
}

QPushButton* CEditFieldNamePage::AddButton(const QString& text, const char* objectName)
{
    // Created without a parent; the layout it is added to gives it one, which is what lets
    // findChild in Button reach it.
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    return button;
}

QPushButton* CEditFieldNamePage::Button(const char* objectName) const
{
    // Searches all descendants of the page by object name and returns null if none matches. The
    // "New..." button has no object name and cannot be found this way.
    return findChild<QPushButton*>(objectName);
}

CEditFieldSheet* CEditFieldNamePage::EditSheet() const
{
    // Null when the page is in no sheet or in one of another class, so callers must test the
    // result.
    return qobject_cast<CEditFieldSheet*>(FieldSheet());
}

// Joins up to three parts: what the field holds, whether its inputs can be optimized for each
// series, and what restricts changes to it. nameLocked is purely a result: it is reset first and
// then set in the cases where the name must stay, and OnSetActive disables the name box from it. A
// missing output or a field id of 0 is described as raw data still to be entered.
std::string CEditFieldNamePage::BuildDescription(bool& nameLocked) const
{
    const CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    nameLocked = false;
    std::string text;
    if (!output || output->m_fieldId == 0 || (output->m_originFlags & kOriginRawData)) {
        if (!output || output->m_fieldId == 0) {
            text = "This field will contain raw data that will be entered manually.";
        } else if (output->m_originFlags & kOriginPlaceholder) {
            text = "This field is a placeholder for underlying data in this group.";
            nameLocked = true;
        } else {
            text = "This field contains raw data that was imported or entered manually.";
        }
    } else {
        // The first matching kind wins and "a calculation" remains if none does. The article
        // belongs to the phrase because most of the sentences below need it.
        const char* phrase = "a calculation";
        if (output->IsPrediction())
            phrase = "a prediction";
        else if (output->IsCommittee())
            phrase = "a committee";
        else if (output->IsOptimalSignal())
            phrase = "a generated signal";
        else if (output->IsEntryExit())
            phrase = "an entry/exit system signal";
        else if (output->IsSignalAnalysis())
            phrase = "a signal analysis";
        else if (output->IsAlert())
            phrase = "an alert";
        const std::string kind = phrase;
        // Two facts give four sentences: whether the output is a placeholder and whether it has
        // inputs of its own. Without inputs the definition is kept elsewhere, in the underlying
        // data or in the group, so both of those cases lock the name.
        const bool placeholder = (output->m_originFlags & kOriginPlaceholder) != 0;
        if (placeholder && !output->HasInputs()) {
            // Cuts the article off: in "an alert" the first space is at index 2, so the text from
            // index 3 is "alert" and the sentence reads "a placeholder for an underlying alert in
            // this group."
            text =
                "This field is a placeholder for an underlying " + kind.substr(kind.find(' ') + 1) + " in this group.";
            nameLocked = true;
        } else if (placeholder) {
            text = "This field contains " + kind + " for all data series in this group.";
        } else if (!output->HasInputs()) {
            text = "This field contains " + kind +
                   " for this data series. It is performed for all data series in this group.";
            nameLocked = true;
        } else {
            text = "This field contains " + kind + " for this data series.";
        }
    }
    if (output && (output->m_originFlags & kOriginOwnInputs))
        text += " The inputs and settings for this field can be optimized for each underlying data series.";
    // This case hides the note about a containing group. It leaves nameLocked alone, because
    // OnSetActive disables the name box from the same flag by itself.
    if (edit && edit->m_inUseBySolutionService) {
        text += " This field cannot be modified since it is being used by the Solution Service.";
    } else if (output && output->m_usedInContainingGroup) {
        text += " It is used as an input to one or more fields in a containing group.";
        if (output->m_renameAllowed) {
            text += " If it is renamed, the data in these fields will be lost.";
        } else {
            text += " This field cannot be renamed since one or more of those fields are used as inputs to other "
                    "fields.";
            nameLocked = true;
        }
    }
    return text;
}

bool CEditFieldNamePage::OnSetActive()
{
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    m_name->setCurrentText(QString::fromStdString(edit->GetOutputName(false)));
    // The lock sets the enabled states first. The later steps for the name and the format list
    // only disable, so they cannot open a locked field again.
    const bool locked = edit->m_inUseBySolutionService;
    m_name->setEnabled(!locked);
    m_formats->setEnabled(!locked);
    m_newFormat->setEnabled(!locked);
    if (!locked && output && output->HasInputs())
        FillNameList(*m_name);
    if (!edit->IsOutputFormatSelectable()) {
        m_formats->setEnabled(false);
        m_newFormat->setEnabled(false);
    }
    FillFormatList(*m_formats);
    bool nameLocked = false;
    m_description->setText(QString::fromStdString(BuildDescription(nameLocked)));
    if (nameLocked)
        m_name->setEnabled(false);
    // Hidden first, so that a caption from an earlier activation does not stay when neither case
    // applies. Without inputs the definition lies elsewhere and can be opened; with inputs at
    // group level, where m_dataID is 0, it can be moved down to the series. Raw data and a series
    // field with its own inputs get no button.
    m_definition->hide();
    if (output && !(output->m_originFlags & kOriginRawData)) {
        if (!output->HasInputs()) {
            m_definition->setText(tr("Modify Definition for This Field"));
            m_definition->show();
        } else if (edit->m_dataID == 0) {
            m_definition->setText(tr("Move This Definition to Underlying Data"));
            m_definition->show();
        }
    }
    const bool placeholder = output && (output->m_originFlags & kOriginPlaceholder);
    const bool prediction = output && output->IsPrediction();
    // A view the program does not have yet is not offered.
    m_chart->setVisible(Context().Host().CanOpenFieldView(false));
    m_spreadsheet->setVisible(Context().Host().CanOpenFieldView(true));
    m_chart->setEnabled(!placeholder);
    m_spreadsheet->setEnabled(!placeholder);
    // The portfolio display fields belong to a group, so the action is open only to a group field.
    m_portfolio->setEnabled(edit->m_dataID == 0);
    m_training->setEnabled(output && !placeholder && prediction);
    m_export->setEnabled(output && !placeholder && prediction);
    m_signal->setEnabled(output && !placeholder && output->IsSignal());
    // The one training action that a placeholder can have, provided that it holds the inputs. The
    // output cannot be null in the last test, since prediction is true only with an output.
    m_retrain->setEnabled(!locked && prediction && (!placeholder || output->HasInputs()));
    // Resuming goes on from earlier training: it needs at least one completed epoch, and training
    // settings that have not changed since.
    m_resume->setEnabled(!locked && prediction && !placeholder && !edit->NeedsTraining() &&
                         !edit->m_trainingSettingsChanged && edit->m_epochsCompleted != 0);
    m_correlation->setEnabled(true);
    // The choice arises only for a series field that is calculated from a definition kept
    // elsewhere and whose trading settings differ.
    const bool ownSettings = edit->m_dataID != 0 && output && !output->HasInputs() && edit->HasChangedTradingSettings();
    m_originalTrading->setVisible(ownSettings);
    if (ownSettings) {
        m_originalTrading->setText(QString::fromStdString(edit->GetUseOriginalTradingSettingsText()));
        m_originalTrading->setChecked(!edit->m_hasOwnTradingSettings);
        m_originalTrading->setEnabled(!locked);
    }
    m_lock->setVisible(Context().diagnosticMode);
    m_lock->setChecked(locked);
    return CFieldPage::OnSetActive();
}

bool CEditFieldNamePage::OnKillActive()
{
    CFieldEdit* edit = Edit();
    // The trimmed text also goes back into the box, so spaces around an unchanged name do not
    // count as a renaming.
    const QString trimmed = m_name->currentText().trimmed();
    m_name->setCurrentText(trimmed);
    const std::string name = trimmed.toStdString();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    // An unchanged name skips the check and leaves the change level alone, so merely visiting the
    // page makes nothing to save. A name that CheckFieldName refuses ends the call before anything
    // is written.
    if (output && name != output->m_name) {
        if (!CheckFieldName(name, output->m_fieldId, edit->m_dataID, edit->m_groupID))
            return false;
        output->m_name = name;
        // ApplyChanges in the sheet reads this flag: a renamed raw field needs a confirmation, and
        // a field renamed by hand is not offered its default name.
        output->m_nameChanged = true;
        edit->SetChangeLevel(kChangeDisplay);
        edit->m_settingsChanged = true;
    }
    if (CFieldSheet* sheet = FieldSheet())
        sheet->SetFieldTitle(name);
    return CFieldPage::OnKillActive();
}

// True means that the caller may go on: nothing was pending, or the user agreed and the save
// succeeded. A refusal or a failed save gives false. The action completes the sentence after
// "before", as in "displaying the chart".
bool CEditFieldNamePage::SaveBefore(const std::string& action)
{
    CFieldEdit* edit = Edit();
    if (!edit || edit->m_changeLevel <= kChangeNone)
        return true;
    if (!Dialogs().AskYesNo(this, "Save Changes",
                            "The changes to this field must be saved\nbefore " + action +
                                ".\n\nDo you want to save your changes?"))
        return false;
    edit->m_saveRequested = true;
    if (!edit->Save(0, kSaveNoOwnTask | kSaveAnnounceNew, Context().given)) {
        if (FieldSheet())
            FieldSheet()->ShowSaveFailed();
        return false;
    }
    return true;
}

void CEditFieldNamePage::DisplayInView(bool spreadsheet)
{
    CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output || !SaveBefore(spreadsheet ? "displaying the spreadsheet" : "displaying the chart"))
        return;
    // The sheet closes only if the view did open; otherwise the user stays where they were.
    if (Context().Host().OpenFieldView(output->m_fieldId, edit->m_dataID, edit->m_groupID, spreadsheet) && FieldSheet())
        FieldSheet()->CloseWithCancel(true);
}

void CEditFieldNamePage::DisplayInPortfolioView()
{
    CFieldEdit* edit = Edit();
    const CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    database::PortfolioHold db(Context().pool, Context().given, kTagPortfolioDisplay);
    if (!db)
        return;
    using database::DisplayFieldAdd;
    // A missing edit or output is treated as a failure, so the click still gets an answer.
    const DisplayFieldAdd outcome =
        edit && output ? db.get()->AddGroupDisplayField(edit->m_groupID, output->m_fieldId) : DisplayFieldAdd::kFailed;
    if (outcome == DisplayFieldAdd::kAdded) {
        Dialogs().Tell(this, "Display Field Added",
                       "The field has been added to the portfolio display fields for this group.");
        // Needed only after a real addition; a field that was already shown changes nothing.
        db.get()->QueueUpdatesForChangedData(0, edit->m_groupID, 0, nullptr, 0);
    } else if (outcome == DisplayFieldAdd::kAlreadyShown) {
        Dialogs().Tell(this, "Display Field Already Added",
                       "This field has already been added to the portfolio display fields for this group.");
    } else {
        Dialogs().Ask(this, "Display Field Error",
                      "An error occurred while adding this field to the portfolio display fields for this group.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    }
}

// Handles the two cases for which OnSetActive shows the button: a group definition with inputs is
// moved down to the series, and a field without inputs is opened where its definition is kept.
void CEditFieldNamePage::ModifyOrMoveDefinition()
{
    CFieldEdit* edit = Edit();
    CFieldOutputEdit* output = edit ? edit->GetCurrentOutput() : nullptr;
    if (!output || !SaveBefore("this action is performed"))
        return;
    // Carries the field to load out of the inner block; 0 means no reload. The block ends the
    // portfolio hold before ReloadField runs.
    long reloadOn = 0;
    {
        database::PortfolioHold db(Context().pool, Context().given, kTagDefinition);
        if (!db)
            return;
        CUDBDatabase& database = *db.get();
        if (output->HasInputs() && edit->m_dataID == 0) {
            const std::string text =
                std::string("Moving this definition to the underlying data will allow\nthis ") +
                (output->IsPrediction() ? "prediction to be genetically optimized and\n" : "field to be ") +
                "modified individually for each data series." + "\nHowever, the definition will no longer be applied" +
                "\nautomatically when new data is added to this group." +
                "\n\nAre you sure that you want to move this definition?";
            if (!Dialogs().AskYesNo(this, "Move this Definition?", text))
                return;
            CIDList series;
            database.GetGroupSeriesIds(edit->m_groupID, series, true);
            // With no series to receive a copy, the group's field must keep its definition, so the
            // move stops before anything is changed.
            if (series.empty())
                return;
            foundation::ProgressService* progress = Context().progress;
            if (progress)
                progress->BeginProgress("Processing:", static_cast<unsigned>(series.size()) + 1);
            const std::string name = output->m_name;
            for (long dataId : series) {
                // Each series has its own guard, so an error there does not keep the others from
                // their copies. The current output's name decides whether a series has the field;
                // all outputs of the edit are then copied, because they share one definition.
                foundation::GuardedAll([&] {
                    if (database.FindSeriesFieldId(dataId, name, true) != 0)
                        // A definition not copied leaves that series' field as it was.
                        for (const auto& each : edit->GetOutputs())
                            (void)database.CopyFieldDefinition(each->m_fieldId, dataId, 0);
                });
                if (progress)
                    progress->StepProgress();
            }
            // Child groups are handled after the series. A group that lacks the current output's
            // name is left alone; in the others each output is looked up by its own name and
            // detached.
            CIDList groups;
            database.GetChildGroupIds(edit->m_groupID, groups, true);
            for (long groupId : groups) {
                foundation::GuardedAll([&] {
                    if (database.FindGroupFieldId(groupId, name) == 0)
                        return;
                    for (const auto& each : edit->GetOutputs()) {
                        const long sub = database.FindGroupFieldId(groupId, each->m_name);
                        // A failed write ends the group's work, as a failed read does.
                        if (sub != 0 && !database.DetachFieldDefinition(sub, each->m_fieldId))
                            return;
                    }
                });
                if (progress)
                    progress->StepProgress();
            }
            // Comes last because the copies above are made from these fields: as placeholders they
            // would have no definition left to give.
            for (const auto& each : edit->GetOutputs())
                // Reported where it fails; the definition then stays with the group's field.
                foundation::GuardedAll([&] { (void)database.MakeGroupFieldPlaceholder(each->m_fieldId); });
            if (progress) {
                progress->StepProgress();
                progress->EndProgress();
            }
            Dialogs().Tell(this, "Move Completed", "The definition has been moved.");
            // The field keeps its id, but the sheet still shows it with its definition and must
            // load it again.
            reloadOn = output->m_fieldId;
        } else if (!output->HasInputs()) {
            // With exactly one holder the sheet moves to that field: for field 40 and the holder
            // 17, reloadOn becomes 17, while the holder 40 is the field already shown and leaves
            // it 0. Several holders are only listed, as there is no single definition to open.
            CIDList holders;
            database.CollectDefinitionFieldIds(output->m_fieldId, holders, true);
            if (holders.empty()) {
                Dialogs().Warn(this, "Definition Not Found",
                               "No definition could be found for this field.\n\nThis can happen when data is shared "
                               "between multiple groups and\nthe field is defined in a different parent group of the "
                               "shared data.");
            } else if (holders.size() == 1) {
                if (holders.front() != output->m_fieldId)
                    reloadOn = holders.front();
            } else {
                Dialogs().Tell(this, "Modify Definitions Directly",
                               "This group field is an overlay for multiple definitions:" +
                                   database.DescribeFieldList(holders, true, false) +
                                   "\n\nTo modify the definitions, select the fields from the underlying data series.");
            }
        }
    }
    if (reloadOn != 0)
        if (CEditFieldSheet* sheet = EditSheet())
            sheet->ReloadField(reloadOn);
}

} // namespace dialogs
