#include "dialogs/sheet/PropertySheet.h"

#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/sheet/PropertyPage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {
constexpr int kForward = 1;
constexpr int kBackward = -1;
} // namespace

PropertySheet::PropertySheet(Mode mode, const QString& caption, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setWindowTitle(caption);
    if (mode == Mode::Embedded)
        setWindowFlags(Qt::Widget);

    auto* layout = new QVBoxLayout(this);
    if (mode == Mode::Wizard) {
        m_wizardTitle = new QLabel(this);
        QFont bold = m_wizardTitle->font();
        bold.setBold(true);
        m_wizardTitle->setFont(bold);
        layout->addWidget(m_wizardTitle);
    } else {
        m_tabs = new QTabBar(this);
        // Embedded sheets show one row of tabs, scrolled rather than stacked.
        m_tabs->setUsesScrollButtons(true);
        m_tabs->setExpanding(false);
        layout->addWidget(m_tabs);
        connect(m_tabs, &QTabBar::currentChanged, this, &PropertySheet::OnTabChanged);
    }
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    if (mode == Mode::Embedded) {
        layout->setContentsMargins(0, 0, 0, 0);
        return;
    }

    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton(tr("Help"), this);
    m_help->setAutoDefault(false);
    m_help->hide();
    connect(m_help, &QPushButton::clicked, this, &PropertySheet::HelpRequested);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    auto makeButton = [this, buttons](const QString& text, bool (PropertySheet::*press)()) {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, press] { (this->*press)(); });
        buttons->addWidget(button);
        return button;
    };
    if (mode == Mode::Wizard) {
        m_back = makeButton(tr("< &Back"), &PropertySheet::PressBack);
        m_next = makeButton(tr("&Next >"), &PropertySheet::PressNext);
        m_finish = makeButton(tr("Finish"), &PropertySheet::PressFinish);
        m_cancel = makeButton(tr("Cancel"), &PropertySheet::PressCancel);
        m_next->setDefault(true);
    } else {
        m_ok = makeButton(tr("OK"), &PropertySheet::PressOk);
        m_cancel = makeButton(tr("Cancel"), &PropertySheet::PressCancel);
        m_apply = makeButton(tr("&Apply"), &PropertySheet::PressApply);
        m_ok->setDefault(true);
    }
    layout->addLayout(buttons);
    UpdateButtons();
}

PropertySheet::~PropertySheet()
{
    // The pages belong to whoever made them: never delete them with the sheet.
    for (const Entry& entry : m_pages) {
        disconnect(entry.page, nullptr, this, nullptr);
        entry.page->m_sheet = nullptr;
        entry.page->hide();
        entry.page->setParent(nullptr);
    }
}

void PropertySheet::AddPage(PropertyPage* page)
{
    InsertPage(PageCount(), page);
}

void PropertySheet::InsertPage(int index, PropertyPage* page)
{
    if (page == nullptr || PageIndex(page) >= 0)
        return;
    if (page->m_sheet != nullptr)
        page->m_sheet->RemovePage(page);
    index = std::clamp(index, 0, PageCount());
    page->m_sheet = this;
    m_pages.insert(m_pages.begin() + index, Entry{page, false});
    if (m_active >= index)
        ++m_active;
    connect(page, &QObject::destroyed, this, &PropertySheet::OnPageDestroyed);
    connect(page, &PropertyPage::ModifiedChanged, this, &PropertySheet::UpdateButtons);
    connect(page, &PropertyPage::TitleChanged, this, [this](PropertyPage* renamed) {
        const int at = PageIndex(renamed);
        if (m_tabs != nullptr && at >= 0)
            m_tabs->setTabText(at, renamed->Title());
        if (m_wizardTitle != nullptr && at == m_active)
            m_wizardTitle->setText(renamed->Title());
    });
    m_stack->insertWidget(index, page);
    if (m_tabs != nullptr) {
        m_syncingTabs = true;
        m_tabs->insertTab(index, page->Title());
        m_syncingTabs = false;
    }
    if (m_active < 0) {
        // The first page (or the first after all were removed) becomes active at once, so that a
        // sheet is never without an active page while it has pages.
        if (!Enter(index)) {
            m_active = index;
            m_pages[index].visited = true;
        }
    }
    ShowActive();
}

void PropertySheet::RemovePage(PropertyPage* page)
{
    RemovePage(PageIndex(page));
}

void PropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    PropertyPage* page = m_pages[index].page;
    m_pages.erase(m_pages.begin() + index);
    Detach(page);
    if (m_tabs != nullptr) {
        m_syncingTabs = true;
        m_tabs->removeTab(index);
        m_syncingTabs = false;
    }
    if (index < m_active) {
        --m_active;
    } else if (index == m_active) {
        // The neighbour that follows (or the last page) becomes active; a page that refuses to be
        // entered is passed over, and when all refuse the neighbour is shown regardless.
        m_active = -1;
        if (!m_pages.empty()) {
            const int first = std::min(index, PageCount() - 1);
            bool entered = false;
            for (int at = first; at < PageCount() && !entered; ++at)
                entered = Enter(at);
            for (int at = first - 1; at >= 0 && !entered; --at)
                entered = Enter(at);
            if (!entered) {
                m_active = first;
                m_pages[first].visited = true;
            }
        }
    }
    ShowActive();
}

PropertyPage* PropertySheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[index].page : nullptr;
}

int PropertySheet::PageIndex(const PropertyPage* page) const
{
    const auto found =
        std::find_if(m_pages.begin(), m_pages.end(), [page](const Entry& entry) { return entry.page == page; });
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

PropertyPage* PropertySheet::ActivePage() const
{
    return Page(m_active);
}

bool PropertySheet::SetActivePage(PropertyPage* page)
{
    return SetActivePage(PageIndex(page));
}

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    if (index == m_active)
        return true;
    if (!LeaveActive())
        return false;
    const bool entered = Enter(index);
    ShowActive();
    return entered;
}

bool PropertySheet::WasVisited(const PropertyPage* page) const
{
    const int at = PageIndex(page);
    return at >= 0 && m_pages[at].visited;
}

void PropertySheet::SetWizardButtons(unsigned buttons)
{
    m_wizardButtons = buttons;
    UpdateButtons();
}

void PropertySheet::SetFinishText(const QString& text)
{
    if (m_finish != nullptr)
        m_finish->setText(text);
}

void PropertySheet::SetApplyButtonShown(bool shown)
{
    m_applyShown = shown;
    if (m_apply != nullptr)
        m_apply->setVisible(shown);
}

void PropertySheet::SetHelpButtonShown(bool shown)
{
    if (m_help != nullptr)
        m_help->setVisible(shown);
}

void PropertySheet::CancelToClose()
{
    if (m_cancel != nullptr)
        m_cancel->setText(tr("Close"));
}

bool PropertySheet::PressOk()
{
    if (m_mode == Mode::Wizard)
        return PressFinish();
    if (!LeaveActive() || !CommitPages())
        return false;
    QDialog::accept();
    return true;
}

bool PropertySheet::PressApply()
{
    if (m_mode == Mode::Wizard || !m_applyShown)
        return false;
    return LeaveActive() && CommitPages();
}

bool PropertySheet::PressCancel()
{
    PropertyPage* active = ActivePage();
    if (active != nullptr && !active->OnQueryCancel())
        return false;
    for (const Entry& entry : std::vector<Entry>(m_pages))
        if (entry.visited)
            entry.page->OnCancel();
    QDialog::reject();
    return true;
}

bool PropertySheet::PressBack()
{
    if (m_mode != Mode::Wizard || (m_wizardButtons & WizardBack) == 0)
        return false;
    return WizardMove(kBackward);
}

bool PropertySheet::PressNext()
{
    if (m_mode != Mode::Wizard || (m_wizardButtons & WizardNext) == 0 ||
        (m_wizardButtons & (WizardFinish | WizardDisabledFinish)) != 0)
        return false;
    return WizardMove(kForward);
}

bool PropertySheet::PressFinish()
{
    if (m_mode != Mode::Wizard || (m_wizardButtons & WizardFinish) == 0)
        return false;
    PropertyPage* active = ActivePage();
    if (active != nullptr && (!EntriesAccepted(active) || !active->OnKillActive() || !active->OnWizardFinish()))
        return false;
    QDialog::accept();
    return true;
}

void PropertySheet::reject()
{
    if (m_mode == Mode::Embedded) {
        // Hiding itself would leave its window open without tabs or pages.
        if (auto* holder = qobject_cast<QDialog*>(window()); holder != nullptr && holder != this)
            holder->reject();
        return;
    }
    // With the page's say, as the Cancel button.
    PressCancel();
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (m_mode == Mode::Embedded && event->matches(QKeySequence::Cancel)) {
        // On to the window that holds the sheet, through the widgets between.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PropertySheet::Enter(int index)
{
    PropertyPage* page = Page(index);
    if (page == nullptr || !page->OnSetActive())
        return false;
    // The page may have changed the sheet while it was asked (removed itself or others).
    const int now = PageIndex(page);
    if (now < 0)
        return false;
    m_active = now;
    m_pages[now].visited = true;
    return true;
}

bool PropertySheet::LeaveActive()
{
    PropertyPage* active = ActivePage();
    return active == nullptr || (EntriesAccepted(active) && active->OnKillActive());
}

bool PropertySheet::EntriesAccepted(PropertyPage* page)
{
    // A date or time still typed counts as an entry: a refused one keeps the page, as Return does.
    return CheckNumberEntries(page, m_dialogs, windowTitle().toStdString()) && CommitTypedPickers(page);
}

bool PropertySheet::CommitPages()
{
    // A copy: a page may add or remove pages while it applies.
    for (const Entry& entry : std::vector<Entry>(m_pages)) {
        if (!entry.visited || PageIndex(entry.page) < 0)
            continue;
        if (!entry.page->OnApply()) {
            m_active = PageIndex(entry.page);
            ShowActive();
            return false;
        }
    }
    for (const Entry& entry : m_pages)
        entry.page->SetModified(false);
    emit Applied();
    return true;
}

bool PropertySheet::WizardMove(int direction)
{
    PropertyPage* from = ActivePage();
    if (from == nullptr || !EntriesAccepted(from))
        return false;
    const PropertyPage::WizardMove move = direction == kForward ? from->OnWizardNext() : from->OnWizardBack();
    if (move.kind == PropertyPage::WizardMove::Kind::Stay || !from->OnKillActive())
        return false;
    int target = m_active + direction;
    if (move.kind == PropertyPage::WizardMove::Kind::Jump) {
        target = PageIndex(move.target);
        if (target < 0)
            return false;
    }
    // Pages that refuse to be entered are skipped in the direction of travel; when none is left
    // the wizard stays where it was and the page sets up its buttons again.
    for (int at = target; at >= 0 && at < PageCount(); at += direction) {
        if (Page(at) != from && Enter(at)) {
            ShowActive();
            return true;
        }
    }
    Enter(PageIndex(from));
    ShowActive();
    return false;
}

void PropertySheet::Detach(PropertyPage* page)
{
    disconnect(page, nullptr, this, nullptr);
    page->m_sheet = nullptr;
    m_stack->removeWidget(page);
    page->hide();
    page->setParent(nullptr);
}

void PropertySheet::OnTabChanged(int index)
{
    if (m_syncingTabs)
        return;
    SetActivePage(index);
    // A refused change puts the tab back on the page that stays active.
    ShowActive();
}

void PropertySheet::OnPageDestroyed(QObject* object)
{
    // Only the address is compared: the page is already half destroyed.
    const auto found = std::find_if(m_pages.begin(), m_pages.end(), [object](const Entry& entry) {
        return static_cast<QObject*>(entry.page) == object;
    });
    if (found == m_pages.end())
        return;
    const int index = static_cast<int>(found - m_pages.begin());
    m_pages.erase(found);
    if (m_tabs != nullptr) {
        m_syncingTabs = true;
        m_tabs->removeTab(index);
        m_syncingTabs = false;
    }
    if (index < m_active) {
        --m_active;
    } else if (index == m_active) {
        m_active = -1;
        if (!m_pages.empty() && !Enter(std::min(index, PageCount() - 1))) {
            m_active = std::min(index, PageCount() - 1);
            m_pages[m_active].visited = true;
        }
    }
    ShowActive();
}

void PropertySheet::ShowActive()
{
    PropertyPage* active = ActivePage();
    if (active != nullptr) {
        m_stack->setCurrentWidget(active);
        if (m_wizardTitle != nullptr)
            m_wizardTitle->setText(active->Title());
    }
    if (m_tabs != nullptr && m_tabs->currentIndex() != m_active) {
        m_syncingTabs = true;
        m_tabs->setCurrentIndex(m_active);
        m_syncingTabs = false;
    }
    if (active != nullptr && active != m_stack->currentWidget())
        m_stack->setCurrentWidget(active);
    UpdateButtons();
    emit ActivePageChanged(m_active);
}

void PropertySheet::UpdateButtons()
{
    if (m_apply != nullptr) {
        const bool anyModified =
            std::any_of(m_pages.begin(), m_pages.end(), [](const Entry& entry) { return entry.page->IsModified(); });
        m_apply->setEnabled(anyModified);
    }
    if (m_mode != Mode::Wizard)
        return;
    const bool finishing = (m_wizardButtons & (WizardFinish | WizardDisabledFinish)) != 0;
    m_back->setEnabled((m_wizardButtons & WizardBack) != 0);
    m_next->setVisible(!finishing);
    m_next->setEnabled((m_wizardButtons & WizardNext) != 0);
    m_finish->setVisible(finishing);
    m_finish->setEnabled((m_wizardButtons & WizardFinish) != 0);
}

} // namespace dialogs
