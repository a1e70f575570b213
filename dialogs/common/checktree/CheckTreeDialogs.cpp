/*
 * Puts a check tree into modal dialogs and gives each kind of export, import or topology choice
 * its own rules for renaming and for OK. The base dialog builds its widgets at construction but
 * fills the tree no later than its first show or OK. OK keeps a fixed order: the tree is read into
 * the caller's nodes, duplicate names are refused, then ValidateSelection judges the nodes just
 * written. The data export dialog adds a date range and can watch for deleted fields; a notice
 * sets a flag, and the dialog's own thread changes the tree later.
 */
#include "dialogs/common/checktree/CheckTreeDialogs.h"

#include "database/portfolio/UDBDatabaseEnums.h"
#include "dialogs/common/ChangeNotices.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/checktree/CheckTreeNode.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <vector>

namespace dialogs {

namespace {

// The pictures of items whose names an export may change: series, the date field, fields.
constexpr std::array<int, 5> kRenamableIcons = {6, 7, 9, 10, 11};

// Searches this node, its later siblings and all that hangs below them, so the root as argument
// covers the whole tree. A hit must be both selected and marked as existing; a null chain answers
// false.
bool IsSelectedFunction(const CCheckTreeNode* node)
{
    for (; node; node = node->m_next) {
        if (const auto* function = dynamic_cast<const CImportFunctionTreeNode*>(node);
            function && function->IsSelected() && function->m_exists)
            return true;
        if (IsSelectedFunction(node->m_firstChild))
            return true;
    }
    return false;
}

} // namespace

// The root is only stored here and the tree stays empty, so the caller can still prepare the nodes
// and the public fields until Initialise runs.
CCheckTreeDialog::CCheckTreeDialog(const QString& caption, const QString& prompt, CCheckTreeNode* root,
                                   CheckTreeMenu menu, DialogServices& dialogs, QWidget* parent)
    : QDialog(parent), CCheckTreeHandler(dialogs, menu), m_dialogRoot(root)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QGroupBox(prompt, this);
    auto* promptLayout = new QVBoxLayout(m_prompt);
    promptLayout->addWidget(CreateTree(m_prompt));
    layout->addWidget(m_prompt);
    m_buttonRow = new QHBoxLayout;
    m_selectAll = new QPushButton("Select All Items", this);
    m_clearAll = new QPushButton("Clear All Selections", this);
    m_buttonRow->addWidget(m_selectAll);
    m_buttonRow->addWidget(m_clearAll);
    m_buttonRow->addStretch();
    layout->addLayout(m_buttonRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { OnCheckAll(); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { OnUncheckAll(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CCheckTreeDialog::Initialise()
{
    if (m_initialised)
        return;
    // Set before the fill, so a call that arrives while InitTree is running returns at once
    // instead of filling a second time.
    m_initialised = true;
    // The dialog is passed as the owner, which makes it the parent of the boxes the handler shows.
    // The tree made in the constructor is reused.
    InitTree(this, m_dialogRoot);
}

void CCheckTreeDialog::showEvent(QShowEvent* event)
{
    Initialise();
    QDialog::showEvent(event);
}

void CCheckTreeDialog::accept()
{
    // accept can be called on a dialog that was never shown; without the fill there would be no
    // items to read.
    Initialise();
    // The read covers the whole tree even when a duplicate turns up early. A refusal leaves the
    // dialog open with its ticks, and the next OK reads them again.
    if (ReadTreeAndFindDuplicates(m_dialogRoot)) {
        Dialogs().Warn(this, "Duplicate Names",
                       "There are items with duplicate names.\nPlease rename the items with duplicate names before "
                       "proceeding.");
        return;
    }
    // Comes after the read because the overrides look at the nodes, not at the items. False keeps
    // the dialog open, and the override itself has to tell the user why.
    if (ValidateSelection())
        QDialog::accept();
}

CExportDataTreeDialog::CExportDataTreeDialog(CCheckTreeNode* root, Mode mode, DialogServices& dialogs, QWidget* parent)
    : CCheckTreeDialog(mode == Mode::Data ? "Export Data Selection" : "Export Field Selection",
                       mode == Mode::Data ? "Select the data you would like to export."
                                          : "Select the fields you would like to export.",
                       root, CheckTreeMenu::Export, dialogs, parent),
      m_runRange([](CExportDateRangeDialog& dialog) { return dialog.exec() == QDialog::Accepted; })
{
    m_restrict = new QPushButton("Restrict Date Range...", this);
    ButtonRow()->addWidget(m_restrict);
    connect(m_restrict, &QPushButton::clicked, this, [this] { OnRestrictDateRange(); });
}

// Hears field deletions on any thread; the tree is changed on the main thread.
class CExportDataTreeDialog::FieldWatch : public DataChangeListener {
public:
    // Holds both objects by reference, so they must outlive the watch. The dialog owns it through
    // its last declared member, which is destroyed before the exists function it leads to.
    FieldWatch(CExportDataTreeDialog& dialog, ChangeNotices& notices) : m_dialog(dialog), m_notices(notices)
    {
        m_notices.AddChangeListener(this);
    }
    ~FieldWatch() override { m_notices.RemoveChangeListener(this); }
    FieldWatch(const FieldWatch&) = delete;
    FieldWatch& operator=(const FieldWatch&) = delete;
    void OnFieldChanged(const foundation::FieldNotice& notice) override
    {
        // Several deletions before the next update leave just one flag set; a single pass over the
        // tree then deals with them together.
        if (notice.flags & database::kChangeFieldDeleted)
            m_heard = true;
    }
    void ApplyPendingUpdates() override
    {
        // The thread is tested first: on another thread the exchange is not reached and the flag
        // stays set for the dialog's thread. Clearing the flag before the pass means that a
        // deletion heard during the pass asks for a further one.
        if (QThread::currentThread() == m_dialog.thread() && m_heard.exchange(false))
            m_dialog.DropGoneFields();
    }

private:
    CExportDataTreeDialog& m_dialog;
    ChangeNotices& m_notices;
    std::atomic<bool> m_heard{false};
};

// Defaulted here and not in the header because the unique_ptr can delete a FieldWatch only where
// that class is complete.
CExportDataTreeDialog::~CExportDataTreeDialog() = default;

void CExportDataTreeDialog::WatchFields(ChangeNotices& notices,
                                        std::function<bool(const CExportDataTreeNode& field)> exists)
{
    // Stored before the watch registers, so the first update that reaches the dialog already finds
    // the test.
    m_fieldExists = std::move(exists);
    m_fieldWatch = std::make_unique<FieldWatch>(*this, notices);
}

void CExportDataTreeDialog::DropGoneFields()
{
    // Once OK has taken the choice the caller checks it itself: the nodes it reads stay whole.
    if (!m_fieldExists || !Root() || !isVisible() || result() == QDialog::Accepted)
        return;
    // Collected first: a node is deleted only after the walk has passed it.
    std::vector<CCheckTreeNode*> gone;
    // Follows the siblings and recurses into the children. IsExportDataNode is asked before the
    // cast, which depends on it.
    const std::function<void(CCheckTreeNode*)> walk = [&](CCheckTreeNode* node) {
        for (; node; node = node->GetNextSibling()) {
            if (node->m_typeCode == CExportDataTreeNode::kField && node->IsExportDataNode() &&
                !m_fieldExists(static_cast<const CExportDataTreeNode&>(*node)))
                gone.push_back(node);
            walk(node->GetFirstChild());
        }
    };
    walk(Root()->GetFirstChild());
    // The item has to go first: its address is read from the node, which does not survive
    // UnlinkAndDelete.
    const auto drop = [](CCheckTreeNode* node) {
        delete ItemOf(node); // its item, and the items below it
        node->UnlinkAndDelete();
    };
    for (CCheckTreeNode* field : gone) {
        // Read before the drop, since the field can no longer be asked for its parent afterwards.
        CCheckTreeNode* section = field->m_parent;
        drop(field);
        // With two gone fields in a section of two, the first drop leaves one child and the
        // section stays; the second empties it and the section goes too.
        if (section && section->m_typeCode == CExportDataTreeNode::kSection && !section->GetFirstChild())
            drop(section);
    }
}

void CExportDataTreeDialog::showEvent(QShowEvent* event)
{
    // Decided at show time because the caller sets the available range after construction. A first
    // date of 0.0 hides the button.
    m_restrict->setVisible(m_firstAvailable.Value() != 0.0);
    CCheckTreeDialog::showEvent(event);
}

// The range dialog starts from the earlier choice, so opening it again continues from there.
// Unless it ends with OK, the stored range stays as it was.
void CExportDataTreeDialog::OnRestrictDateRange()
{
    CExportDateRangeDialog range(this, DateRangeServices{&Dialogs()});
    range.SetAvailableRange(m_firstAvailable, m_lastAvailable);
    range.SetSelectedRange(m_selectedStart, m_selectedEnd);
    range.m_dataPeriodicity = m_periodicity;
    if (!m_runRange(range))
        return;
    // A bound that is switched off is stored as 0.0, whatever date its field still shows. A chosen
    // start without an end thus gives that start and an end of 0.0.
    m_selectedStart = range.m_startFromDate ? range.m_selectedStart : foundation::DateTime(0.0);
    m_selectedEnd = range.m_endAtDate ? range.m_selectedEnd : foundation::DateTime(0.0);
}

bool CExportDataTreeDialog::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    const int icon = Icon(item);
    const int image = StateImage(item);
    // The list repeats by number the icons of an enum private to CheckTreeHandler.cpp, so the two
    // must change together. A folder has icon 5, which is not in the list, and is refused.
    const bool renamable = std::find(kRenamableIcons.begin(), kRenamableIcons.end(), icon) != kRenamableIcons.end();
    // This is a range test on the image numbers, so it depends on the order in which those
    // constants are numbered.
    if (renamable && image >= kImageUnchecked && image <= kImagePartly)
        return true;
    RefuseLabelEdit();
    return false;
}

CExportFunctionTreeDialog::CExportFunctionTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent)
    : CCheckTreeDialog("Export Function Selection", "Select the functions you would like to export.", root,
                       CheckTreeMenu::Export, dialogs, parent)
{
}

// Replaces the handler's default, which permits the edit. False makes CheckTreeWidget::edit stop
// before an editor opens, and the box has told the user by then.
bool CExportFunctionTreeDialog::OnBeginLabelEdit(QTreeWidgetItem*)
{
    RefuseLabelEdit();
    return false;
}

CImportFunctionTreeDialog::CImportFunctionTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent)
    : CCheckTreeDialog("Import Function Selection", "Select the functions you would like to import.", root,
                       CheckTreeMenu::Import, dialogs, parent)
{
}

bool CImportFunctionTreeDialog::OnBeginLabelEdit(QTreeWidgetItem*)
{
    RefuseLabelEdit();
    return false;
}

// No question is asked unless a ticked function already exists. Otherwise the answer is the
// result: Yes lets OK go on, No returns the user to the tree.
bool CImportFunctionTreeDialog::ValidateSelection()
{
    if (!IsSelectedFunction(Root()))
        return true;
    return Dialogs().AskYesNo(this, "Overwrite Existing Functions",
                              "You have selected to overwrite one or more existing functions.\n\nAre you sure that "
                              "you want to do this?");
}

CTopologyTreeDialog::CTopologyTreeDialog(CCheckTreeNode* root, DialogServices& dialogs, QWidget* parent)
    : CCheckTreeDialog("Topology Optimization Selection", "Select the topologies to try during optimization.", root,
                       CheckTreeMenu::Import, dialogs, parent)
{
}

bool CTopologyTreeDialog::OnBeginLabelEdit(QTreeWidgetItem*)
{
    RefuseLabelEdit();
    return false;
}

bool CTopologyTreeDialog::ValidateSelection()
{
    // A null root is refused in the same way as a tree with no ticked topology.
    if (Root() && Root()->CountCheckedById(CTopologyTreeNode::kTopology) != 0)
        return true;
    Dialogs().Warn(this, "No Topologies Selected",
                   "No topologies are currently selected.\n\nAt least one topology must be selected for "
                   "optimization.");
    return false;
}

} // namespace dialogs
