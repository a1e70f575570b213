/*
 * Lets the user pick an item from a selection tree, and in the derived dialog also a part of a
 * field's optimization range. The host sets source and field first; the first showing then loads
 * the tree through Initialise. The general dialog copies the tree's selection on OK, while the
 * range dialog first has the portfolio work out the dates and stays open with a warning if that
 * fails. The chooser at the end wraps this sequence for the date-range handler.
 */
#include "dialogs/common/selection/SelectionDialogs.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace dialogs {

namespace {

struct RangeEntry {
    const char* text;
    short part; // the range part passed on; -1 for the separator
};
// The array order is the list order, and the part number travels as item data because the two
// differ: index 1 carries part 0, index 9 carries part 8. The separator at index 5 can still be
// the current entry, so accept refuses its -1.
constexpr std::array<RangeEntry, 10> kRangeEntries = {{
    {"Data Before All Training Sets", 6},
    {"Training Set Only", 0},
    {"Cross Validation Set Only", 1},
    {"Accuracy Testing Set Only", 2},
    {"Data After All Training Sets (Production Data)", 7},
    {"----------------------------------------------", -1},
    {"Training and Cross Validation Sets", 3},
    {"Cross Validation and Accuracy Testing Sets", 4},
    {"Training, Cross Validation, and Accuracy Testing Sets", 5},
    {"Accuracy Testing and Production Data", 8},
}};
const std::string kCheckTag = "DRSD:OK";

} // namespace

CSelectionDialog::CSelectionDialog(const QString& title, const QString& prompt, CDatabaseManager* pool,
                                   CUDBDatabase* given, QWidget* parent)
    : QDialog(parent), m_title(title), m_prompt(prompt)
{
    // These texts stay only if the title or prompt is empty and a derived class sets none;
    // OnInitialise replaces them otherwise.
    setWindowTitle("<title>");
    m_layout = new QVBoxLayout(this);
    m_promptBox = new QGroupBox("<caption>", this);
    auto* boxLayout = new QVBoxLayout(m_promptBox);
    m_tree = new CSelectionTreeCtrl(pool, given, m_promptBox);
    boxLayout->addWidget(m_tree);
    m_layout->addWidget(m_promptBox);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_layout->addWidget(m_buttons);
    // The lambda calls the virtual accept, so a derived dialog's own checks run for the button and
    // for a double click alike.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click bypasses the OK button and its disabled state, so the selection is tested
        // here as well.
        if (m_tree->HasValidSelection())
            accept();
    });
}

QPushButton* CSelectionDialog::OkButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

void CSelectionDialog::SetSource(long seriesId, long groupId)
{
    m_tree->SetSource(seriesId, groupId);
}

void CSelectionDialog::Initialise()
{
    if (m_initialised)
        return;
    // Set before the call, so that a nested Initialise returns at once. The work waits for the
    // first showing because a virtual call from the constructor would not reach a derived
    // OnInitialise, and the host's settings would not be there yet.
    m_initialised = true;
    OnInitialise();
}

void CSelectionDialog::OnInitialise()
{
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    if (!m_prompt.isEmpty())
        m_promptBox->setTitle(m_prompt);
    m_tree->Reload(true);
    UpdateOk();
}

void CSelectionDialog::showEvent(QShowEvent* event)
{
    Initialise();
    QDialog::showEvent(event);
}

void CSelectionDialog::UpdateOk()
{
    OkButton()->setEnabled(m_tree->HasValidSelection());
}

// Runs only on OK, so after Cancel the selection keeps its earlier or default values. Returns the
// stored item kind.
long CSelectionDialog::StoreSelection()
{
    m_selection.seriesId = m_tree->GetSelectedSeriesId();
    m_selection.fieldId = m_tree->GetSelectedFieldId();
    m_selection.fieldName = m_tree->GetSelectedFieldName();
    m_selection.groupId = m_tree->GetSelectedGroupId();
    m_selection.sourceName = m_tree->GetSelectedSourceName();
    m_selection.itemKind = m_tree->GetSelectedItemKind();
    return m_selection.itemKind;
}

void CSelectionDialog::accept()
{
    StoreSelection();
    QDialog::accept();
}

// The base gets an empty title and prompt, so its OnInitialise leaves the texts set here alone.
CDateRangeSelectionDialog::CDateRangeSelectionDialog(CDatabaseManager* pool, CUDBDatabase* given,
                                                     DialogServices& dialogs, QWidget* parent)
    : CSelectionDialog({}, {}, pool, given, parent), m_pool(pool), m_given(given), m_dialogs(dialogs)
{
    setWindowTitle("Copy Optimization Range From Field");
    PromptBox()->setTitle("Select Optimized or Predicted Field");
    auto* rangeBox = new QGroupBox("Select Ranges to Include", this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    m_ranges = new QComboBox(rangeBox);
    rangeLayout->addWidget(m_ranges);
    // The base layout holds the prompt box at 0 and the buttons at 1; inserting at 1 puts the
    // range box between them.
    Layout()->insertWidget(1, rangeBox);
}

void CDateRangeSelectionDialog::SetSource(long seriesId, long groupId)
{
    CSelectionDialog::SetSource(seriesId, groupId);
    // Remembered for OnInitialise, which limits the tree to one source when there is a series and
    // offers the portfolio otherwise. It must therefore be set before the first showing.
    m_hasSeries = seriesId != 0;
}

void CDateRangeSelectionDialog::SetFieldToSelect(long fieldId)
{
    m_fieldToSelect = fieldId;
    Tree()->SetSelectedFieldId(fieldId);
}

void CDateRangeSelectionDialog::OnInitialise()
{
    CSelectionDialog::OnInitialise();
    Tree()->SetContentFlags(kSelectOptimized | (m_hasSeries ? kSelectOneSource : kSelectPortfolio),
                            m_fieldToSelect != 0);
    // The base step has already loaded the tree, but before these content flags were set, so it is
    // loaded again.
    Tree()->Reload(m_fieldToSelect != 0);
    m_ranges->clear();
    for (const RangeEntry& entry : kRangeEntries)
        m_ranges->addItem(entry.text, entry.part);
    // This is a list index, not a part number: the default 3 selects "Accuracy Testing Set Only",
    // which is part 2.
    m_ranges->setCurrentIndex(m_initialChoice);
    OkButton()->setEnabled(Tree()->HasValidSelection());
}

// Closes the dialog only when the range check succeeds. Each other branch just sets the text, and
// all of them end in the one warning at the bottom with the dialog still open.
void CDateRangeSelectionDialog::accept()
{
    // Cleared on every press, so a refusal before the range check cannot leave the dates of an
    // earlier attempt.
    m_start = foundation::DateTime::Null();
    m_end = foundation::DateTime::Null();
    const int choice = m_ranges->currentIndex();
    // No current entry (index -1) is mapped to the separator's -1, so one test below covers both.
    const short part = choice >= 0 ? static_cast<short>(m_ranges->itemData(choice).toInt()) : short{-1};
    const long field = Tree()->GetSelectedFieldId();
    std::string text;
    if (field == 0) {
        text = "A field must be selected for copying.";
    } else if (part < 0) {
        text = "A range must be selected for copying.";
    } else {
        database::PortfolioHold hold(m_pool, m_given, kCheckTag);
        if (!hold) {
            text = "Database could not be accessed.";
        } else {
            std::string message;
            if (hold.get()->CheckAnalysisRange(field, part, m_start, m_end, message)) {
                // The portfolio is given back before the dialog closes. On failure the hold goes
                // out of scope before the warning is shown.
                hold.Release();
                CSelectionDialog::accept();
                return;
            }
            text = message;
        }
    }
    m_dialogs.Warn(this, "Date Range Not Available", text);
}

CDateRangeHandler::CopyRangeChooser MakeCopyRangeChooser(CDatabaseManager* pool, CUDBDatabase* given,
                                                         DialogServices& dialogs,
                                                         std::function<bool(CDateRangeSelectionDialog&)> run)
{
    if (!run)
        run = [](CDateRangeSelectionDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // The returned function keeps the pool and database pointers and a reference to dialogs, so
    // these must outlive it; run is copied.
    return [pool, given, &dialogs, run](CDateRangeHandler& handler) -> std::optional<CDateRangeHandler::CopiedRange> {
        CDateRangeSelectionDialog dialog(pool, given, dialogs, handler.ParentWindow());
        // Source, field and initial choice must be set before run, since showing the dialog
        // initialises it from them, once. A field id of 0 means nothing to preselect.
        dialog.SetSource(handler.m_seriesId, handler.m_groupId);
        if (handler.m_fieldId != 0)
            dialog.SetFieldToSelect(handler.m_fieldId);
        dialog.SetInitialChoice(handler.m_copyRangePart);
        if (!run(dialog))
            return std::nullopt;
        // The dates are copied out before the local dialog is destroyed. Anything but OK has
        // already returned nullopt.
        return CDateRangeHandler::CopiedRange{dialog.Start(), dialog.End()};
    };
}

} // namespace dialogs
