/*
 * Draws text menus on a frameless dialog and turns mouse and keyboard input into result codes for
 * SelectResult, which a derived class overrides. Menus added with AddMenu and AddMenuEntry are
 * laid out by LayoutMenus, and the rectangles it stores serve both painting and hit testing. Mouse
 * and keys share one hot mark kept in the entries themselves; SelectHot reads it to pick the
 * result. Open, DisableOwner and Close imitate modality by switching the owner's enabled state,
 * with m_created telling whether the window counts as open.
 */
#include "app/welcome/FancyDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// A QPointer turns null when the frame is destroyed, so MainFrame never hands out a dangling
// pointer.
QPointer<QWidget> g_mainFrame;

constexpr int kTenthsPerPoint = 10;
const QColor kTextColor(0, 128, 0);  // dark green
const QColor kHotColor(255, 127, 0); // orange
const QColor kHaloColor(Qt::white);
} // namespace

CFancyDialog::CFancyDialog(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setModal(false);
}

CFancyDialog::~CFancyDialog()
{
    // Destroying an open window must still go through Close, or the owner would stay disabled.
    if (m_created)
        Close();
}

void CFancyDialog::SetMainFrame(QWidget* frame)
{
    g_mainFrame = frame;
}
QWidget* CFancyDialog::MainFrame()
{
    return g_mainFrame.data();
}

// The fallback is looked up on each call, so a frame registered after this window was constructed
// is still found. Callers check for null, since there may be neither owner nor frame.
QWidget* CFancyDialog::Owner() const
{
    return m_owner != nullptr ? m_owner : MainFrame();
}

QFont CFancyDialog::MenuFont(int fontSize)
{
    // The font list is searched once per run; a font installed later is not noticed.
    static const bool hasCalisto = QFontDatabase::families().contains(QStringLiteral("Calisto MT"));
    QFont font(hasCalisto ? QStringLiteral("Calisto MT") : QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    // Sizes come in tenths of a point to allow fractions: 90 gives 9.0 points, 105 gives 10.5.
    font.setPointSizeF(static_cast<double>(fontSize) / kTenthsPerPoint);
    return font;
}

// A menu's index is its position in m_menus, which AddMenuEntry takes as its first argument.
// ClearMenus starts the numbering at 0 again.
void CFancyDialog::AddMenu(const QRect& rect, int fontSize, int columns, int rows, bool leftAligned)
{
    auto menu = std::make_unique<CFancyDialogMenu>();
    menu->rect = rect;
    menu->fontSize = fontSize;
    menu->columns = columns;
    menu->rows = rows;
    menu->leftAligned = leftAligned;
    m_menus.push_back(std::move(menu));
}

void CFancyDialog::AddMenuEntry(int menu, const QString& text, int resultCode, int column, int row)
{
    if (menu < 0 || menu >= static_cast<int>(m_menus.size()))
        return;
    // The entry's rectangle stays empty until LayoutMenus runs, so the mouse cannot hit it before
    // that. The cell is stored as given, without a check against the menu's columns and rows.
    CFancyDialogMenuEntry entry;
    entry.text = text;
    entry.resultCode = resultCode;
    entry.column = column;
    entry.row = row;
    m_menus[menu]->entries.push_back(entry);
}

// Calling it on an open window does not show it again, but does repeat the disabling of the owner
// and the claim on the keyboard.
void CFancyDialog::Open()
{
    if (!m_created) {
        m_created = true;
        show();
    }
    DisableOwner();
    // An owner shown later (the frame at the start) maps above this window under a window
    // manager: whoever shows it calls TakeInput then.
    if (const QWidget* owner = Owner(); owner && owner->isVisible())
        TakeInput();
}

void CFancyDialog::TakeInput()
{
    // The one window of the program that takes input while it is open: on top, with the keyboard
    // (a window manager gives the focus to the frame; a bare X server gives it to nobody).
    if (!m_created || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    raise();
    if (!isActiveWindow())
        activateWindow();
}

void CFancyDialog::DisableOwner()
{
    // Once Close has run, a late call must do nothing, or the owner would be disabled with no
    // window left to enable it again.
    if (!m_created)
        return;
    if (QWidget* owner = Owner())
        owner->setEnabled(false);
    // In Qt, disabling a widget also disables its children, and this window may be a child of the
    // owner. As a window of its own it can be enabled again under a disabled parent, so this has
    // to come second.
    setEnabled(true);
}

void CFancyDialog::Close()
{
    // Cleared first so that DisableOwner and TakeInput do nothing from here on and a later Open
    // shows the window again. The owner is enabled before the hide so that it can already accept
    // the focus when this window goes.
    m_created = false;
    if (QWidget* owner = Owner())
        owner->setEnabled(true);
    hide();
}

std::pair<int, int> CFancyDialog::HotEntry() const
{
    for (int m = 0; m < static_cast<int>(m_menus.size()); ++m)
        for (int e = 0; e < static_cast<int>(m_menus[m]->entries.size()); ++e)
            if (m_menus[m]->entries[e].hot)
                return {m, e};
    return {-1, -1};
}

// Changes the marks without repainting; callers ask for the update themselves.
void CFancyDialog::SetHotEntry(int menu, int entry)
{
    for (int m = 0; m < static_cast<int>(m_menus.size()); ++m)
        for (int e = 0; e < static_cast<int>(m_menus[m]->entries.size()); ++e)
            m_menus[m]->entries[e].hot = (m == menu && e == entry);
}

void CFancyDialog::LayoutMenus()
{
    for (auto& menu : m_menus) {
        // Zero rows or columns would make the divisions below fail; PaintMenus skips the same
        // menus.
        if (menu->entries.empty() || menu->rows <= 0 || menu->columns <= 0)
            continue;
        const QFontMetrics metrics(MenuFont(menu->fontSize));
        const int cellWidth = menu->rect.width() / menu->columns;
        const int cellHeight = menu->rect.height() / menu->rows;
        for (auto& entry : menu->entries) {
            if (entry.text.isEmpty())
                continue;
            const int textHeight = metrics.height();
            const int left = menu->rect.left() + entry.column * cellWidth;
            // Centres the text line vertically in its cell. A menu 300 pixels high with 6 rows has
            // cells of 50; a text 20 high in row 2 starts 2 * 50 + (50 - 20) / 2 = 115 below the
            // menu's top.
            const int top = menu->rect.top() + entry.row * cellHeight + (cellHeight - textHeight) / 2;
            // The rectangle is as wide as the cell but as high as the text, so the mouse hits an
            // entry beside its text too, while the gaps between rows stay cold.
            entry.rect = QRect(left, top, cellWidth, textHeight);
        }
    }
}

void CFancyDialog::PaintMenus(QPainter& painter, bool full)
{
    LayoutMenus();
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const auto& menu : m_menus) {
        if (menu->entries.empty() || menu->rows <= 0 || menu->columns <= 0)
            continue;
        painter.setFont(MenuFont(menu->fontSize));
        const int flags = (menu->leftAligned ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop | Qt::TextSingleLine;
        for (const auto& entry : menu->entries) {
            if (entry.text.isEmpty())
                continue;
            if (full) {
                // A white halo keeps the text readable over the faded emblem.
                painter.setPen(kHaloColor);
                for (const QPoint offset : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)})
                    painter.drawText(entry.rect.translated(offset), flags, entry.text);
            }
            painter.setPen(entry.hot ? kHotColor : kTextColor);
            painter.drawText(entry.rect, flags, entry.text);
        }
    }
}

void CFancyDialog::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintPage(painter);
    const bool full = !m_quickPaint;
    // The quick request holds for one paint; the next one draws the halos again unless another
    // mouse move asks otherwise.
    m_quickPaint = false;
    PaintMenus(painter, full);
    // After a change of page the pointer may rest on a new entry without any move event. The entry
    // is marked here and painted by a second pass, which finds a hot entry and so does not
    // schedule a third.
    if (HotEntry().first < 0 && underMouse()) {
        const auto [menu, entry] = EntryAt(mapFromGlobal(QCursor::pos()));
        if (menu >= 0) {
            SetHotEntry(menu, entry);
            update();
        }
    }
}

std::pair<int, int> CFancyDialog::EntryAt(const QPoint& point) const
{
    for (int m = 0; m < static_cast<int>(m_menus.size()); ++m)
        for (int e = 0; e < static_cast<int>(m_menus[m]->entries.size()); ++e) {
            const auto& entry = m_menus[m]->entries[e];
            if (!entry.text.isEmpty() && entry.rect.contains(point))
                return {m, e};
        }
    return {-1, -1};
}

void CFancyDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        return;
    // The menus may have changed since the last paint, so the rectangles are refreshed before the
    // hit test.
    LayoutMenus();
    const auto before = HotEntry();
    const auto [menu, entry] = EntryAt(event->position().toPoint());
    // Moves within one entry, or across empty space with nothing hot, cost no repaint.
    if (before == std::make_pair(menu, entry))
        return;
    SetHotEntry(menu, entry);
    m_quickPaint = true;
    update();
    setFocus();
}

void CFancyDialog::mousePressEvent(QMouseEvent* event)
{
    // A press at height 39 starts a drag and one at 40 does not. A hot entry inside the band takes
    // precedence, so it can still be clicked.
    if (event->button() == Qt::LeftButton && event->position().y() < kDragBandHeight && HotEntry().first < 0) {
        m_dragging = true;
        m_dragStart = event->position().toPoint();
    }
}

void CFancyDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging) {
        m_dragging = false;
        // The window stays put during the drag and jumps on release. Pressed at (100, 20) and
        // released at (130, 50), it moves by (30, 30).
        move(pos() + (event->position().toPoint() - m_dragStart));
        return;
    }
    SelectHot();
}

void CFancyDialog::SelectHot()
{
    const auto [menu, entry] = HotEntry();
    if (menu < 0)
        return;
    // The code is copied out first because SelectResult may clear the menus and with them this
    // entry.
    const int code = m_menus[menu]->entries[entry].resultCode;
    if (code != 0)
        SelectResult(code);
}

// Changes the mark and leaves the repaint to keyPressEvent. It returns true for a handled key even
// when the mark stays where it was, so that the key does not travel on to QDialog.
bool CFancyDialog::MoveHot(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab)
        return false;
    const auto [menuIndex, entryIndex] = HotEntry();
    const int menuCount = static_cast<int>(m_menus.size());
    if (menuIndex < 0) {
        // No mark yet: forward keys start at the first entry, backward keys at the last.
        if (key == Qt::Key_Tab || key == Qt::Key_Right || key == Qt::Key_Down) {
            for (int m = 0; m < menuCount; ++m)
                if (!m_menus[m]->entries.empty()) {
                    SetHotEntry(m, 0);
                    break;
                }
        } else {
            for (int m = menuCount - 1; m >= 0; --m)
                if (!m_menus[m]->entries.empty()) {
                    SetHotEntry(m, static_cast<int>(m_menus[m]->entries.size()) - 1);
                    break;
                }
        }
        return true;
    }
    if (key == Qt::Key_Tab) {
        if (menuCount > 1) {
            // The last step comes back to the current menu, so when the others are empty Tab goes
            // to this menu's own first entry. With two menus, Tab in menu 1 tries (1 + 1) % 2 = 0
            // first.
            for (int step = 1; step <= menuCount; ++step) {
                const int m = (menuIndex + step) % menuCount;
                if (!m_menus[m]->entries.empty()) {
                    SetHotEntry(m, 0);
                    break;
                }
            }
        }
        return true;
    }
    // Within the menu, entries are ordered by row, then column. Up goes to the last entry of the
    // nearest earlier row, Down to the first entry of the nearest later row.
    const auto& entries = m_menus[menuIndex]->entries;
    const auto& hot = entries[entryIndex];
    auto before = [](const CFancyDialogMenuEntry& a, const CFancyDialogMenuEntry& b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    };
    // One pass finds the nearest entry whatever order the entries were added in: eligible keeps
    // those on the key's side of the hot one, better prefers the closer. With cells (row, column)
    // (0,0), (0,1), (1,0) and (1,1) and (1,1) hot, Left gives (1,0) and Up gives (0,1).
    int target = -1;
    for (int e = 0; e < static_cast<int>(entries.size()); ++e) {
        if (e == entryIndex)
            continue;
        const auto& candidate = entries[e];
        const bool better = [&] {
            if (target < 0)
                return true;
            const auto& current = entries[target];
            switch (key) {
            case Qt::Key_Left:
                return before(current, candidate);
            case Qt::Key_Right:
                return before(candidate, current);
            case Qt::Key_Up:
                return candidate.row > current.row ||
                       (candidate.row == current.row && candidate.column > current.column);
            default: // Down
                return candidate.row < current.row ||
                       (candidate.row == current.row && candidate.column < current.column);
            }
        }();
        bool eligible = false;
        switch (key) {
        case Qt::Key_Left:
            eligible = before(candidate, hot);
            break;
        case Qt::Key_Right:
            eligible = before(hot, candidate);
            break;
        case Qt::Key_Up:
            eligible = candidate.row < hot.row;
            break;
        default:
            eligible = candidate.row > hot.row;
            break;
        }
        if (eligible && better)
            target = e;
    }
    // At the edge nothing is eligible and the mark stays; arrows do not wrap round or leave the
    // menu.
    if (target >= 0)
        SetHotEntry(menuIndex, target);
    return true;
}

void CFancyDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Esc and Enter are taken before QDialog sees them. Its own Esc handling would hide the dialog
    // without Close, leaving the owner disabled.
    if (key == Qt::Key_Escape) {
        SelectResult(kResultReturn);
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        SelectHot();
        return;
    }
    if (MoveHot(key)) {
        update();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CFancyDialog::event(QEvent* event)
{
    // Tab belongs to the menus, not to focus navigation.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

// Returning false tells Qt that no focus change took place, which keeps the keyboard with this
// window.
bool CFancyDialog::focusNextPrevChild(bool next)
{
    (void)next;
    return false;
}

void CFancyDialog::closeEvent(QCloseEvent* event)
{
    // The window goes only when its owner says so; closing it asks to return.
    event->ignore();
    // After Close the window no longer counts as open, so a late close request reports nothing.
    if (m_created)
        SelectResult(kResultReturn);
}
