#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// One entry of a fancy menu: a text in one cell of the menu's grid.
struct CFancyDialogMenuEntry {
    QString text;
    int resultCode = 0; // handed to SelectResult; 0: none
    int column = 0;     // zero-based cell of the menu's grid
    int row = 0;
    bool hot = false; // under the mouse or the keyboard focus
    QRect rect;       // where the text was last laid out (client pixels)
};

using CFancyDialogMenuEntryList = std::vector<CFancyDialogMenuEntry>;

// A grid of entries laid over a rectangle of the window.
struct CFancyDialogMenu {
    QRect rect;       // client pixels
    int fontSize = 0; // tenths of a point
    int columns = 1;
    int rows = 1;
    bool leftAligned = false; // centred when false
    CFancyDialogMenuEntryList entries;
};

using CFancyDialogMenuList = std::vector<std::unique_ptr<CFancyDialogMenu>>;

// A caption-less window that paints "menus" of text entries itself, follows the mouse over them,
// moves between them by keyboard, can be dragged by its top band and hands the chosen entry's
// result code to SelectResult. It is shown modeless and acts modal by disabling its owner.
class CFancyDialog : public QDialog {
    Q_OBJECT

public:
    // Presses this close to the top of the window drag it.
    static constexpr int kDragBandHeight = 40;
    // The result code of Esc and of closing the window.
    static constexpr int kResultReturn = -1;

    // owner null: the main frame (SetMainFrame) is disabled while this window is open.
    explicit CFancyDialog(QWidget* owner);
    ~CFancyDialog() override;

    // The window that stands in for a missing owner (set once by the main frame).
    static void SetMainFrame(QWidget* frame);
    static QWidget* MainFrame();

    void AddMenu(const QRect& rect, int fontSize, int columns, int rows, bool leftAligned);
    // Ignored when there is no menu with that index.
    void AddMenuEntry(int menu, const QString& text, int resultCode, int column, int row);
    void ClearMenus() { m_menus.clear(); }
    const CFancyDialogMenuList& Menus() const { return m_menus; }

    // Shows the window (made once), then disables the owner.
    void Open();
    // Disables the owner (or the main frame) and keeps this window usable; called again whenever
    // the program becomes active.
    virtual void DisableOwner();
    // Raises the window and gives it the keyboard, unless a modal window or a menu is up; done by
    // Open over a shown owner.
    void TakeInput();
    // Re-enables the owner and takes the window down.
    void Close();
    bool IsCreated() const { return m_created; }

    // Called with the chosen entry's result code, and with kResultReturn for Esc or closing.
    virtual void SelectResult(int resultCode) { (void)resultCode; }

    // The hot entry as (menu, entry), (-1, -1) when none is hot.
    std::pair<int, int> HotEntry() const;
    // Makes one entry hot (the others cold); (-1, -1) clears the mark.
    void SetHotEntry(int menu, int entry);
    // Lays the entries out for the current menus (done by every paint too).
    void LayoutMenus();

    // "Calisto MT" bold at the size (tenths of a point), else "Times New Roman" bold.
    static QFont MenuFont(int fontSize);

protected:
    // The page's own painting under the menus.
    virtual void PaintPage(QPainter& painter) { (void)painter; }
    QWidget* Owner() const;

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void PaintMenus(QPainter& painter, bool full);
    // The first entry whose rectangle holds the point, (-1, -1) when none.
    std::pair<int, int> EntryAt(const QPoint& point) const;
    void SelectHot();
    // Moves the hot mark for an arrow key or Tab; true when the key was one of them.
    bool MoveHot(int key);

    QWidget* m_owner = nullptr;
    CFancyDialogMenuList m_menus;
    bool m_created = false;
    bool m_dragging = false;
    bool m_quickPaint = false;
    QPoint m_dragStart;
};
