/*
 * Shows the stored correlations of a field's current output in a nine-column grid and acts on the
 * rows chosen there. FillGrid reads the rows from the portfolio and hands them to
 * CorrelationGridModel, and SortGrid then orders them; a reset of the model leads back to
 * SetColumnWidths. The kStale flag of the output's correlation settings steers the page: while it
 * is set the grid holds a message instead of results, nothing is sorted or created, and the delete
 * button reruns the analysis. From a selection the page either builds a prediction in the
 * new-field wizard or, for a group's field, opens the sheet of one series' field.
 */
#include "dialogs/fields/signal/FieldCorrelationAnalysisPage.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

constexpr std::uint32_t kCorrelationFormat = 0x0C34;
constexpr int kShowCode = 0;
// A prediction of a signal predicts its position.
constexpr std::uint32_t kPredictSignalProcessing = 0x1100;
// Input processing of the single input of an "as input" analysis and of the correlated inputs.
constexpr std::uint32_t kSingleInputFlags = 0x1000;
constexpr std::uint32_t kCorrelatedInputFlags = 0x2000000;
// Confidence rows have an empty lag text, which counts as 0 here instead of being parsed.
int LagOf(const CorrelationGridModel::Row& row)
{
    return row.lag.empty() ? 0 : foundation::StringToInt(row.lag);
}

// Save without asking, as the sheet's own apply does.
constexpr int kSaveOptions = 3;

} // namespace

// ---- the grid's model ----

void CorrelationGridModel::SetHeaders(const std::vector<std::string>& headers)
{
    // The page passes kColumns texts, the first three blank because those columns stay hidden.
    // With fewer texts headerData would return nothing for the columns left over.
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

// Replaces the whole content by a model reset. The view drops its selection with it, and the
// page's modelReset connection sets the column widths again.
void CorrelationGridModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Confidence rows take part in the sort with their own value, so they end up as dividers: a needed
// value of 0.20 lands below a correlation of -0.35 and above one of 0.10. The stable sort keeps
// the stored order of rows with equal absolute values. Row numbers taken before the sort no longer
// fit afterwards, hence the full reset.
void CorrelationGridModel::SortByAbsoluteValue()
{
    beginResetModel();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row& a, const Row& b) { return std::fabs(a.correlation) > std::fabs(b.correlation); });
    endResetModel();
}

// A row number outside the stored rows throws, because the row is fetched with at(). Message rows
// give text in column 3 alone, so their zero ids and counts do not show as results.
std::string CorrelationGridModel::Text(int row, int column) const
{
    const Row& r = m_rows.at(static_cast<std::size_t>(row));
    if (r.message)
        return column == 3 ? r.name : std::string();
    switch (column) {
    case 0:
        return std::to_string(r.fieldId);
    case 1:
        return std::to_string(r.comparedId);
    case 2:
        return std::to_string(r.flags);
    case 3:
        return r.name;
    case 4:
        return r.compared;
    case 5:
        return r.lag;
    case 6:
        return FormatNumber(static_cast<double>(r.samples), kIntegerFormat);
    case 7:
        return FormatNumber(r.correlation, kCorrelationFormat);
    case 8:
        return FormatNumber(std::fabs(r.correlation), kCorrelationFormat);
    default:
        return {};
    }
}

int CorrelationGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CorrelationGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CorrelationGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(Text(index.row(), index.column()));
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // Bold covers the texts and the two correlation columns of a confidence row, that is columns
    // 3, 4, 7 and 8. Lag and samples keep the normal font.
    if (role == Qt::FontRole && row.confidence && (index.column() == 3 || index.column() == 4 || index.column() >= 7)) {
        QFont bold;
        bold.setWeight(QFont::Bold);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() >= 5)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CorrelationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_headers.size()))
        return {};
    return QString::fromStdString(m_headers[static_cast<std::size_t>(section)]);
}

// ---- the page ----

CFieldCorrelationAnalysisPage::CFieldCorrelationAnalysisPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::Correlation, "Correlation Analysis", context, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_frame = new QGroupBox("View the current correlation analysis or modify it.", this);
    auto* inner = new QVBoxLayout(m_frame);
    m_description = new QLabel(m_frame);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setTextFormat(Qt::PlainText);
    m_grid = new QTableView(m_frame);
    m_grid->setModel(&m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_create = new QPushButton("Create a New Prediction from the Selected Fields...", m_frame);
    m_change = new QPushButton("Change Analysis...", m_frame);
    m_delete = new QPushButton("Delete Analysis", m_frame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_create);
    buttons->addWidget(m_change);
    buttons->addWidget(m_delete);
    inner->addWidget(m_description);
    inner->addWidget(m_grid);
    inner->addLayout(buttons);
    layout->addWidget(m_frame);
    // The button texts change with the analysis, but the connections stay: each handler looks at
    // the current state when it is clicked and picks the action that fits.
    connect(m_create, &QPushButton::clicked, this, [this] { OnCreatePrediction(); });
    connect(m_change, &QPushButton::clicked, this, [this] { OnChangeAnalysis(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteOrRerun(); });
    // A reset of the model gives the header back its default sections: the widths and the hidden
    // columns are set again after every fill and sort, and whenever the grid changes size.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { SetColumnWidths(); });
    m_grid->installEventFilter(this);
}

// Reads the portfolio on the first visit. The test must come before the base class call, which
// handles the activation itself. Later changes reach the grid through RefreshIfVisited.
bool CFieldCorrelationAnalysisPage::OnSetActive()
{
    if (!IsVisited() && Edit()) {
        FillGrid();
        SortGrid();
    }
    return CFieldPage::OnSetActive();
}

// A page not yet visited is left alone, since OnSetActive fills it when it is first shown.
void CFieldCorrelationAnalysisPage::RefreshIfVisited()
{
    if (IsVisited() && Edit()) {
        FillGrid();
        SortGrid();
    }
}

// Needs an edit with a current output; FillGrid checks for the output before it calls this. With
// processing 2, a series' field, 1 sample in advance and 50 percent of the range, the text reads
// "Correlation to %change in this field 1 sample in advance over 50% of", followed by the two
// dates.
std::string CFieldCorrelationAnalysisPage::BuildDescription()
{
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    const FieldCorrelationSettings& s = output->m_correlation;
    const int processing = s.flags & kProcessingMask;
    const bool asInput = (s.flags & kAsInput) != 0;
    std::string text = std::string("Correlation ") + (asInput ? "of " : "to ");
    if (processing == 1 || processing == 2)
        text += std::string(processing == 2 ? "%" : "") + "change in ";
    text += Edit()->m_dataID != 0 ? "this field " : "underlying fields ";
    if (asInput)
        text += "as an input ";
    text += std::to_string(s.samplesInAdvance) + " sample" + (s.samplesInAdvance != 1 ? "s" : "") + " in advance over ";
    if (s.percentOfRange < 100)
        text += std::to_string(s.percentOfRange) + "% of ";
    auto& app = foundation::App();
    text += app.FormatDate(s.startDate, 0) + " to " + app.FormatDate(s.endDate, 0) + ".";
    return text;
}

// Watches the grid for size changes and passes the event on, so the view still does its own
// layout. Setting column widths does not resize the grid widget, so this does not call itself
// again.
bool CFieldCorrelationAnalysisPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        SetColumnWidths();
    return CFieldPage::eventFilter(watched, event);
}

void CFieldCorrelationAnalysisPage::SetColumnWidths()
{
    // Resizes and resets can arrive while there is no edit, and the layout depends on whether the
    // field belongs to a group.
    if (!Edit())
        return;
    const bool group = Edit()->m_dataID == 0;
    // The widths share out the grid window, room for the vertical scroll bar kept.
    const int w = m_grid->width() - 18;
    // The unit a is the width of one number column. For a group and a grid 818 wide, w is 800 and
    // a is 100: the two names get 200 and 250, the lag 50 and the three numbers 100 each, 800
    // together. For a series and a grid 918 wide, w is 900 and a is 150: the compared name gets
    // 375, the lag 75 and the numbers 150 each, again 900.
    const int a = group ? (w / 2) / 4 : (w / 3 * 2) / 4;
    const int widths[CorrelationGridModel::kColumns] = {
        0, 0, 0, group ? (w - 4 * a) / 2 : 0, group ? (w - 4 * a) / 2 + a / 2 : w - 4 * a + a / 2, a / 2, a, a, a};
    // A width of 0 hides the column. The three id and flag columns are hidden in both layouts, and
    // the name in column 3 is hidden for a series, where it would repeat the same field.
    for (int column = 0; column < CorrelationGridModel::kColumns; ++column) {
        m_grid->setColumnHidden(column, widths[column] <= 0);
        if (widths[column] > 0)
            m_grid->setColumnWidth(column, widths[column]);
    }
}

// Rebuilds description, headers, button texts and rows from the current output. The rows come in
// the order in which they are read, so callers follow up with SortGrid.
void CFieldCorrelationAnalysisPage::FillGrid()
{
    CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output)
        return;
    const short flags = output->m_correlation.flags;
    const bool asInput = (flags & kAsInput) != 0;
    const bool group = Edit()->m_dataID == 0;
    m_description->setText(QString::fromStdString(BuildDescription()));
    // The old rows go first, so a return further down, for instance when the portfolio cannot be
    // held, leaves an empty grid and not the results of an earlier state.
    m_model.SetRows({});
    m_model.SetHeaders({"", "", "", asInput ? "Input Field" : "Output Field", asInput ? "Output Field" : "Input Field",
                        "Lag", "Samples", "Correlation", "Abs. Value"});
    if (group)
        m_create->setText("Display Correlation for Selected Data Field Only...");
    else
        m_create->setText(asInput ? "Create a New Prediction for the Selected Field..."
                                  : "Create a New Prediction from the Selected Fields...");
    // One row at a time where the action uses just the first selected row: a group's field opens
    // one series, and an "as input" analysis predicts one field. Otherwise several rows may be
    // chosen, as they become the inputs of one prediction.
    m_grid->setSelectionMode(group || asInput ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
    if (flags & kStale) {
        // Four rows are made, and the texts sit in the second and third so that they stand a
        // little below the header. Their spans start at column 3 and take in the six columns up to
        // 8. The message flag keeps these rows out of SelectedRows.
        std::vector<CorrelationGridModel::Row> rows(4);
        for (auto& row : rows)
            row.message = true;
        rows[1].name = "One or more of the correlation fields have changed or the previous analysis was cancelled.";
        rows[2].name = "Please rerun the analysis or change the analysis settings.";
        m_model.SetRows(std::move(rows));
        m_grid->setSpan(1, 3, 1, 6);
        m_grid->setSpan(2, 3, 1, 6);
        m_frame->setTitle("Analyze correlations between this field and other fields.");
        m_delete->setText("Rerun Analysis");
        return;
    }
    // Spans from an earlier stale display would otherwise cover the cells of the second and third
    // result.
    m_grid->clearSpans();
    database::PortfolioHold db(Context().pool, Context().given, "FCAP:AD");
    if (!db)
        return;
    m_delete->setText("Delete Analysis");
    std::vector<CorrelationGridModel::Row> rows;
    foundation::GuardedAll([&] {
        long previousField = -1, previousCompared = -1;
        std::string fieldName, comparedName;
        for (const database::CorrelationRow& result : db.get()->ReadCorrelationRows(output->m_fieldId)) {
            CorrelationGridModel::Row row;
            row.fieldId = result.fieldId;
            row.comparedId = result.comparedFieldId;
            // The stored lead has two meanings: the lag of a correlation, or the percentage of a
            // confidence row.
            const int lead = result.lead;
            row.samples = result.count;
            row.correlation = result.correlation;
            row.flags = result.flags;
            // A zero in either id marks a confidence row, and both ids are then cleared so that
            // later checks may test either one. With a lead of 95, a group shows "Value needed for
            // " and "95% confidence" in two columns; a series has column 3 hidden, so the whole
            // sentence goes into column 4.
            if (row.fieldId == 0 || row.comparedId == 0) {
                row.confidence = true;
                row.fieldId = row.comparedId = 0;
                row.name = group ? "Value needed for " : "";
                row.compared = group ? std::to_string(lead) + "% confidence"
                                     : "Value needed for " + std::to_string(lead) + "% confidence";
            } else {
                // A name is looked up again only when the id differs from that of the last
                // correlation row, which saves a query in runs of the same field. Confidence rows
                // leave the remembered ids and names as they are.
                if (row.fieldId != previousField)
                    fieldName = db.get()->GetQualifiedFieldName(row.fieldId, false, true);
                if (row.comparedId != previousCompared)
                    comparedName = db.get()->GetQualifiedFieldName(row.comparedId, false, true);
                previousField = row.fieldId;
                previousCompared = row.comparedId;
                const int processing = row.flags & kProcessingMask;
                row.name = fieldName;
                row.compared = (processing == 1 ? "Change in " : processing == 2 ? "%Change in " : "") + comparedName;
                row.lag = std::to_string(lead);
            }
            rows.push_back(std::move(row));
        }
    });
    // The note about highest and lowest appears from 200 rows on, confidence rows included in the
    // count; 199 rows get the plain title.
    if (!rows.empty()) {
        std::string title = "Analyze correlations between this field and other fields.";
        if (static_cast<int>(rows.size()) >= 2 * kShownEachSide)
            title += "  (Display of highest " + std::to_string(kShownEachSide) + " and lowest " +
                     std::to_string(kShownEachSide) + " correlations.)";
        m_frame->setTitle(QString::fromStdString(title));
    }
    m_model.SetRows(std::move(rows));
}

// Does nothing while the analysis is stale, since sorting applies to results and the message rows
// must keep their places under the spans.
void CFieldCorrelationAnalysisPage::SortGrid()
{
    if (Edit() && Edit()->GetCurrentOutput() && !(Edit()->GetCurrentOutput()->m_correlation.flags & kStale))
        m_model.SortByAbsoluteValue();
}

// Gives row numbers of the model as it is now sorted. Confidence rows can be among them, so the
// callees check for ids of 0.
std::vector<int> CFieldCorrelationAnalysisPage::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        if (index.row() < static_cast<int>(m_model.Rows().size()) &&
            !m_model.Rows()[static_cast<std::size_t>(index.row())].message)
            rows.push_back(index.row());
    return rows;
}

void CFieldCorrelationAnalysisPage::OnCreatePrediction()
{
    CFieldOutputEdit* output = Edit() ? Edit()->GetCurrentOutput() : nullptr;
    const std::vector<int> selected = SelectedRows();
    if (!output || selected.empty() || (output->m_correlation.flags & kStale))
        return;
    // A group's field has no values of its own series here, so its rows lead to the sheet of the
    // selected series' field instead of a prediction.
    if (Edit()->m_dataID == 0)
        DisplaySeriesCorrelation(m_model.Rows()[static_cast<std::size_t>(selected.front())].fieldId);
    else
        CreatePrediction(selected);
}

// Turns the selected rows into a prediction in three steps: collect what is predicted and from
// what, resolve names and types in the portfolio, then fill and run the wizard. The selection must
// not be empty, which OnCreatePrediction checks.
void CFieldCorrelationAnalysisPage::CreatePrediction(const std::vector<int>& selected)
{
    const CFieldOutputEdit& analysis = *Edit()->GetCurrentOutput();
    const FieldCorrelationSettings& settings = analysis.m_correlation;
    const bool asInput = (settings.flags & kAsInput) != 0;
    const auto& rows = m_model.Rows();
    const CorrelationGridModel::Row& first = rows[static_cast<std::size_t>(selected.front())];
    // What is predicted and with which processing; the inputs as (field, processing, lag).
    long predicted = asInput ? first.comparedId : analysis.m_fieldId;
    // The two directions swap roles. In an "as input" analysis the row's compared field is
    // predicted 1 sample ahead, and the row's lag goes to the input. Otherwise the analysed field
    // is predicted with the samples in advance of the settings.
    const int processing = (asInput ? first.flags : settings.flags) & kProcessingMask;
    const short advance = asInput ? short(1) : settings.samplesInAdvance;
    struct Input {
        long fieldId;
        int processing;
        int lag;
    };
    std::vector<Input> inputs;
    if (asInput) {
        inputs.push_back({first.fieldId, settings.flags & kProcessingMask, LagOf(first)});
    } else {
        for (int row : selected) {
            const CorrelationGridModel::Row& r = rows[static_cast<std::size_t>(row)];
            if (r.comparedId != 0)
                inputs.push_back({r.comparedId, r.flags & kProcessingMask, LagOf(r)});
        }
    }
    // This is the case of a confidence row selected in an "as input" analysis.
    if (predicted == 0)
        return;

    long dataId = Edit()->m_dataID;
    long groupId = Edit()->m_groupID;
    short predictedType = 0;
    std::vector<std::pair<Input, std::string>> named;
    {
        // The hold ends with this block, so it is not kept while the user works in the wizard. The
        // wizard is opened for the series of the predicted field, which need not be the series of
        // this page; the page's group stands in when that field has none.
        database::PortfolioHold db(Context().pool, Context().given, "FCAP:CP");
        if (!db)
            return;
        foundation::GuardedAll([&] {
            CUDBFieldTypeInfo info;
            long seriesId = 0, ownGroupId = 0;
            db.get()->GetFieldNameAndTypeInfo(predicted, info, &seriesId, &ownGroupId);
            predictedType = info.type;
            dataId = seriesId;
            groupId = ownGroupId != 0 ? ownGroupId : Edit()->m_groupID;
            // Rows whose compared field is gone are skipped.
            for (const Input& input : inputs) {
                const std::string name = db.get()->GetQualifiedFieldName(input.fieldId, false, true);
                if (!name.empty())
                    named.emplace_back(input, name);
            }
        });
    }
    if (named.empty())
        return;

    long created = 0;
    std::string createdName;
    {
        CNewFieldSheet wizard(Context(), this, dataId, groupId, kWizardPrediction);
        CFieldEdit* edit = wizard.GetFieldEdit();
        if (!edit)
            return;
        edit->ConvertToPrediction();
        edit->SetOutputDefinitionFieldID(predicted);
        // Processing 1 (change) becomes 2 and processing 2 (percent change) becomes 4, both here
        // and in the input flags below. A signal adds kPredictSignalProcessing, so a percent
        // change of a signal gives 0x1104.
        std::uint32_t type = processing == 1 ? 2u : processing == 2 ? 4u : 0u;
        if (predictedType == kFieldTypeSignal)
            type |= kPredictSignalProcessing;
        edit->SetOutputProcessingType(type, true);
        edit->SetSamplesInAdvance(advance);
        edit->SetOptimizationStartDate(settings.startDate);
        edit->SetOptimizationEndDate(settings.endDate);
        edit->UpdateDefaultOutputName(nullptr, true, false);
        for (const auto& [input, name] : named) {
            // Lags are stored as positive counts and passed on negated: a row with lag "3" adds
            // its input at -3.
            const std::uint32_t base = asInput ? kSingleInputFlags : kCorrelatedInputFlags;
            const std::uint32_t flags = base | (input.processing == 1 ? 2u : input.processing == 2 ? 4u : 0u);
            edit->AddInput(input.fieldId, name, flags, input.processing != 0 ? 1 : 0, 1,
                           static_cast<short>(-input.lag));
        }
        edit->SetTrainingToDefaults();
        if (wizard.Run() == QDialog::Rejected)
            return;
        // Id and name are copied out before the block destroys the wizard, so that the message
        // appears after it has closed.
        created = wizard.GetCreatedFieldID();
        if (const CFieldOutputEdit* made = edit->GetCurrentOutput())
            createdName = made->m_name;
    }
    if (created != 0)
        Dialogs().Tell(this, "Prediction Created",
                       foundation::QuoteText(createdName) + " has been created\nand is currently being trained.");
}

// Opens a second edit sheet for one series' field of the group and shows this analysis there.
void CFieldCorrelationAnalysisPage::DisplaySeriesCorrelation(long fieldId)
{
    if (fieldId == 0)
        return;
    CFieldEdit* edit = Edit();
    // Pending changes are saved first, so the new sheet does not open on an older stored state. If
    // the save fails, the user is told and no sheet opens.
    if (edit->m_changeLevel > kChangeNone) {
        edit->m_saveRequested = true;
        if (!edit->Save({}, kSaveOptions, nullptr)) {
            if (FieldSheet())
                FieldSheet()->ShowSaveFailed();
            return;
        }
    }
    long dataId = 0, groupId = 0;
    {
        database::PortfolioHold db(Context().pool, Context().given, "FCAP:DC");
        if (!db)
            return;
        CUDBFieldTypeInfo info;
        foundation::GuardedAll([&] { db.get()->GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId); });
    }
    CEditFieldSheet sheet(Context(), this, fieldId, dataId, groupId);
    if (CFieldEdit* shown = sheet.GetFieldEdit()) {
        // The same output is selected before the settings are copied, since the copy goes into
        // whichever output is current. The correlation page of the new sheet then describes the
        // analysis shown here.
        shown->SetCurrentOutput(edit->GetCurrentOutputIndex());
        if (CFieldOutputEdit* output = shown->GetCurrentOutput())
            output->CopyCorrelation(*edit->GetCurrentOutput());
    }
    sheet.ShowPage(kEditPageCorrelation);
    sheet.Run();
}

void CFieldCorrelationAnalysisPage::OnChangeAnalysis()
{
    StartCorrelationAnalysis(false);
    SortGrid();
}

// One button with two meanings, decided by the same kStale flag that FillGrid uses for its text.
void CFieldCorrelationAnalysisPage::OnDeleteOrRerun()
{
    CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output)
        return;
    if (output->m_correlation.flags & kStale) {
        StartCorrelationAnalysis(true);
        return;
    }
    if (!Dialogs().AskYesNo(this, "Delete Analysis", "Are you sure that you want to delete this correlation analysis?"))
        return;
    {
        database::PortfolioHold db(Context().pool, Context().given, "FCAP:DA");
        output->DeleteCorrelation(db.get());
    }
    if (FieldSheet()) {
        // The sheet turns to another page before this one is taken out, so that the page removed
        // is not the one on display.
        FieldSheet()->ShowPage(kShowCode);
        FieldSheet()->RemoveCorrelationPage();
    }
}

} // namespace dialogs
