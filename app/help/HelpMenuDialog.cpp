/*
 * Shows help topics in a tree, either those of one context or all of them, and hands the chosen
 * topic to a callback. Each item carries the address of its entry, and zero marks an item that
 * switches between the two views. The Play button follows the selection, and OnPlay reads the same
 * selection to decide between playing and switching. The entries are not copied, so the context
 * and the tree must outlive the dialog.
 */
#include "app/help/HelpMenuDialog.h"

#include "app/help/HelpContextManager.h"
#include "app/help/HelpIcons.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kEntryRole = Qt::UserRole;
constexpr int kDialogWidth = 380;
constexpr int kDialogHeight = 350;
constexpr const char* kNoParentTitle = "<error>";

void MakeBold(QTreeWidgetItem* item)
{
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

// Depth first, with recursion only into children, so a long list of siblings uses no extra stack.
const CHelpEntry* FindTopic(const CHelpEntry* node, const std::string& name)
{
    for (; node != nullptr; node = node->nextSibling.get()) {
        if (node->name == name)
            return node;
        if (const CHelpEntry* found = FindTopic(node->firstChild.get(), name))
            return found;
    }
    return nullptr;
}

} // namespace

CHelpMenuDialog::CHelpMenuDialog(QWidget* owner, const CHelpContext* context, const CHelpEntry* root, bool welcome,
                                 std::function<void(const CHelpEntry&)> play)
    : QDialog(owner), m_context(context), m_root(root), m_welcome(welcome), m_playTopic(std::move(play))
{
    setWindowTitle(QStringLiteral("Orvanta Video Help Menu"));
    resize(kDialogWidth, kDialogHeight);
    auto* layout = new QVBoxLayout(this);
    m_heading = new QGroupBox(this);
    auto* headingLayout = new QVBoxLayout(m_heading);
    m_tree = new QTreeWidget(m_heading);
    m_tree->setHeaderHidden(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    headingLayout->addWidget(m_tree);
    layout->addWidget(m_heading);

    auto* buttons = new QHBoxLayout;
    m_play = new QPushButton(QStringLiteral("Play"), this);
    m_play->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // The framework's standard help command; the dialog leaves it to the frame.
    auto* helpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(m_play);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);

    connect(m_play, &QPushButton::clicked, this, &CHelpMenuDialog::OnPlay);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CHelpMenuDialog::UpdatePlayButton);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        // The queued call lets the tree finish its mouse event first: OnPlay may clear the tree
        // and delete the very item that was clicked.
        UpdatePlayButton();
        QMetaObject::invokeMethod(this, &CHelpMenuDialog::OnPlay, Qt::QueuedConnection);
    });

    if (m_context != nullptr)
        BuildContextView();
    else
        BuildAllTopicsView();
    // Nothing is selected after building, so this starts the button as a disabled "Play".
    UpdatePlayButton();

    if (m_welcome) {
        // The topic plays while the constructor still runs. Closing is queued because a reject at
        // this point would come before the dialog is shown and have no lasting effect. Without a
        // welcome topic the dialog stays open as a normal menu.
        if (const CHelpEntry* topic = FindTopic(m_root, CHelpContextManager::kWelcomeTopic)) {
            if (m_playTopic)
                m_playTopic(*topic);
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
    }
}

const CHelpEntry* CHelpMenuDialog::EntryOf(const QTreeWidgetItem* item)
{
    if (item == nullptr)
        return nullptr;
    // The address is stored as an integer, and an item without data also reads as zero, hence
    // null.
    return reinterpret_cast<const CHelpEntry*>(item->data(0, kEntryRole).value<quintptr>());
}

QTreeWidgetItem* CHelpMenuDialog::AddSwitchItem(const char* text)
{
    auto* item = new QTreeWidgetItem(m_tree, {QString::fromLatin1(text)});
    item->setIcon(0, help::HelpTreeIcon(kHelpIconArrow));
    item->setData(0, kEntryRole, quintptr(0));
    return item;
}

void CHelpMenuDialog::BuildContextView()
{
    m_tree->clear();
    QTreeWidgetItem* header = nullptr;
    int previousKind = 0;
    for (const CHelpEntry* entry : m_context->entries) {
        // A header is made for each run of neighbouring entries of one kind, not for each kind:
        // topic, topic, how-to, topic gives three headers. The title comes from the parent of the
        // first entry in the run.
        if (header == nullptr || entry->kind != previousKind) {
            const CHelpEntry* parent = entry->parent;
            header = new QTreeWidgetItem(m_tree,
                                         {parent != nullptr ? QString::fromStdString(parent->title) : kNoParentTitle});
            // The header shows the icon of the kind, while HelpItemIcon gives the topics below it
            // the common video icon.
            header->setIcon(0, help::HelpTreeIcon(HelpKindIcon(*entry)));
            header->setData(0, kEntryRole, quintptr(parent));
            MakeBold(header);
            header->setExpanded(true);
        }
        previousKind = entry->kind;
        auto* item = new QTreeWidgetItem(header, {QString::fromStdString(entry->title)});
        item->setIcon(0, help::HelpTreeIcon(HelpItemIcon(*entry)));
        item->setData(0, kEntryRole, quintptr(entry));
    }
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setExpanded(true);
    AddSwitchItem(kToAllItem);
    m_heading->setTitle(QString::fromLatin1(kContextHeading));
}

// A null parent puts the items at the top level of the tree widget. The recursion goes down
// through children only and ends at once on a null first node.
void CHelpMenuDialog::AddSubtree(QTreeWidgetItem* parent, const CHelpEntry* first)
{
    for (const CHelpEntry* node = first; node != nullptr; node = node->nextSibling.get()) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent, {QString::fromStdString(node->title)})
                                       : new QTreeWidgetItem(m_tree, {QString::fromStdString(node->title)});
        item->setIcon(0, help::HelpTreeIcon(HelpItemIcon(*node)));
        item->setData(0, kEntryRole, quintptr(node));
        // Groups and subgroups are bold and opened, after their children are in place. A topic
        // that has children gets them too, but stays closed.
        if (!node->IsTopic()) {
            MakeBold(item);
            AddSubtree(item, node->firstChild.get());
            item->setExpanded(true);
        } else if (node->firstChild) {
            AddSubtree(item, node->firstChild.get());
        }
    }
}

void CHelpMenuDialog::BuildAllTopicsView()
{
    m_tree->clear();
    // The way back is offered only when there is a context to return to. A dialog opened without
    // one leaves m_showingAll false and gets no switch item.
    if (m_showingAll && m_context != nullptr)
        AddSwitchItem(kToContextItem);
    AddSubtree(nullptr, m_root);
    m_heading->setTitle(QString::fromLatin1(kAllHeading));
}

void CHelpMenuDialog::UpdatePlayButton()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) {
        m_play->setText(QStringLiteral("Play"));
        m_play->setEnabled(false);
        return;
    }
    const CHelpEntry* entry = EntryOf(selected.front());
    // A null entry stands for a switch item, which can be chosen although it plays nothing.
    if (entry == nullptr) {
        m_play->setText(QStringLiteral("Select"));
        m_play->setEnabled(true);
        return;
    }
    m_play->setText(QStringLiteral("Play"));
    // Groups have an entry but no video, so they leave the button disabled.
    m_play->setEnabled(entry->IsTopic());
}

void CHelpMenuDialog::OnPlay()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    const CHelpEntry* entry = EntryOf(selected.front());
    if (entry != nullptr) {
        // A double click reaches this point without the button, so a group must be turned away
        // here as well.
        if (entry->IsTopic() && m_playTopic)
            m_playTopic(*entry);
        return;
    }
    if (m_context == nullptr)
        return;
    // The flag must change before the rebuild, because BuildAllTopicsView reads it to decide on
    // the switch item.
    m_showingAll = !m_showingAll;
    if (m_showingAll)
        BuildAllTopicsView();
    else
        BuildContextView();
    // The rebuild deletes the selected item, so the button must be set again for an empty
    // selection.
    UpdatePlayButton();
}
