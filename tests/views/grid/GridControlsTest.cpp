// The grid cell controls: formatted numbers and signals, typed numbers, icon and tree cells, and
// the note cell's keys, driven through a table view as a grid uses them.

#include "BuildDir.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "support/LocaleText.h"
#include "support/ModelContract.h"
#include "views/grid/FormattedEditControl.h"
#include "views/grid/FormattedStaticControl.h"
#include "views/grid/GridControlDispatcher.h"
#include "views/grid/GridIconControl.h"
#include "views/grid/GridTableModel.h"
#include "views/grid/GridTreeControl.h"
#include "views/grid/NoteEditControl.h"

#include <QLocale>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using namespace views;

// The digit count 4 is or-ed into the flags, so a value of "1.75" is shown as "1.7500".
constexpr std::uint32_t kFourDecimals = dialogs::kFormatDecimal | dialogs::kFormatFixed | 4;

// A grid of one column of cells over the dispatcher with every control registered.
struct Grid {
    // Members are built in the order of their declaration, so the model and the controls exist
    // before this body wires them together. The dispatcher is the view's one delegate, and all
    // five controls are registered before the view is shown and first draws.
    explicit Grid(int rows, int columns = 1) : model(rows, columns)
    {
        dispatcher.RegisterControl(kFormattedStaticControl, &staticControl);
        dispatcher.RegisterControl(kFormattedEditControl, &editControl);
        dispatcher.RegisterControl(kIconControl, &iconControl);
        dispatcher.RegisterControl(kTreeControl, &treeControl);
        dispatcher.RegisterControl(kNoteEditControl, &noteControl);
        testsupport::HoldToModelContract(model);
        view.setModel(&model);
        view.setItemDelegate(&dispatcher);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.horizontalHeader()->setDefaultSectionSize(200);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view.resize(400, 300);
        view.show();
    }
    QModelIndex At(int row, int column = 0) { return model.index(row, column); }
    // Replaces the whole cell in column 0, so icon and tree data set earlier go back to their
    // defaults. Only the two edit controls get a writable cell.
    void Set(int row, const QString& value, std::uint32_t flags, int control)
    {
        GridCell cell;
        cell.value = value;
        cell.flags = flags;
        cell.control = control;
        cell.readOnly = control != kFormattedEditControl && control != kNoteEditControl;
        model.SetCell(row, 0, cell);
    }

    CGridTableModel model;
    CGridControlDispatcher dispatcher;
    CFormattedStaticControl staticControl;
    CFormattedEditControl editControl;
    CGridIconControl iconControl;
    CGridTreeControl treeControl;
    CNoteEditControl noteControl;
    // Last member, so destroyed first: it holds plain pointers to the model and the dispatcher,
    // which must outlive it.
    QTableView view;
};

TEST(GridControls, SignalCellsNameTheirSignalAndPickTheirIcon)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    Grid grid(1);
    struct Case {
        const char* value;
        std::uint32_t flags;
        int icon;
        const char* text;
    };
    const std::uint32_t iconOnly = dialogs::kFormatSignalIconOnly | kFourDecimals;
    // The brackets hold the value without its sign: 0.2 and -0.2 both give 0.2000, and only the
    // wording and the icon tell them apart. Without the icon-only flag the text is just the
    // number. Pending takes precedence over the value and removes the icon, and -1 stands for no
    // icon.
    const Case cases[] = {
        {"0.2", iconOnly, 1, "Exit Short Signal (0.2000)"},
        {"-0.2", iconOnly, 5, "Exit Long Signal (0.2000)"},
        {"0", iconOnly, 3, "Hold Signal (0.0000)"},
        {"0.7", dialogs::kFormatSignal | kFourDecimals, 0, "0.7000"},
        {"0.2", iconOnly | dialogs::kFormatPending, -1, "<pending>"},
        {"", iconOnly, -1, ""},
        {"2.2250738585072014e-308", iconOnly, -1, "Hold Signal ()"},
        {"-3", kFourDecimals, -1, "3.0000"},
    };
    for (const Case& c : cases) {
        grid.Set(0, c.value, c.flags, kFormattedStaticControl);
        EXPECT_EQ(CFormattedStaticControl::SignalIcon(grid.At(0)), c.icon) << c.value;
        EXPECT_EQ(CFormattedStaticControl::GetControlText(grid.At(0)).toStdString(), c.text) << c.value;
    }
    // Every signal icon with its text, for a look by eye.
    Grid signalGrid(7);
    const char* values[] = {"0.7", "0.3", "0.1", "0", "-0.1", "-0.3", "-0.7"};
    for (int row = 0; row < 7; ++row)
        signalGrid.Set(row, values[row], dialogs::kFormatSignal | kFourDecimals, kFormattedStaticControl);
    // QPixmap::save makes no folders, so this one has to exist before the picture is written.
    std::filesystem::create_directories(testsupport::BuildDir() / "test-artifacts");
    EXPECT_TRUE(signalGrid.view.grab().save(
        QString::fromStdString((testsupport::BuildDir() / "test-artifacts/signal-cells.png").string())));

    // The icon sits 3 pixels in, or in the middle of an icon-only cell, centred vertically.
    const QRect cell(100, 40, 80, 21);
    EXPECT_EQ(CFormattedStaticControl::SignalIconPosition(cell, dialogs::kFormatSignal), QPoint(103, 43));
    // The figures agree with an icon 14 pixels square: 100 + (80 - 14) / 2 = 133 across and 40 +
    // (21 - 14) / 2 = 43 down, in whole numbers.
    EXPECT_EQ(CFormattedStaticControl::SignalIconPosition(cell, iconOnly), QPoint(133, 43));
    // This cell is narrower than the icon. Centring would give (10 - 14) / 2 = -2, outside the
    // cell, so the offset stays at 3.
    EXPECT_EQ(CFormattedStaticControl::SignalIconPosition(QRect(0, 0, 10, 21), iconOnly), QPoint(3, 3));
}

TEST(GridControls, NegativeValuesTakeTheirFormatsColour)
{
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, Qt::black);
    CFormattedCellBase::ApplyValueTextColor(option, "3", dialogs::kFormatRed);
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(Qt::black));
    CFormattedCellBase::ApplyValueTextColor(option, "-3", dialogs::kFormatRed);
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(255, 0, 0));
    CFormattedCellBase::ApplyValueTextColor(option, "-3", dialogs::kFormatRed | dialogs::kFormatLightRed);
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(255, 191, 191));
    // Dimming applies to a positive value too. The result is a neutral grey although the shared
    // option still holds the light red of the call before.
    CFormattedCellBase::ApplyValueTextColor(option, "3", dialogs::kFormatDimmed);
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(127, 127, 127));
}

TEST(GridControls, TypedNumbersAreStoredAndBadOnesKeepTheOldValue)
{
    // Typed as a user of a "." locale types them (the comma locale's own cases are in DisplayFormat).
    struct UsLocale {
        // A default-constructed QLocale copies the current default. As a member it is built before
        // the constructor body runs, so it holds the old locale for the destructor to put back.
        QLocale previous;
        UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        ~UsLocale() { QLocale::setDefault(previous); }
    } locale;
    Grid grid(1);
    grid.Set(0, "5", kFourDecimals, kFormattedEditControl);
    int rejected = 0;
    QObject::connect(&grid.editControl, &CFormattedEditControl::EditRejected, [&rejected] { ++rejected; });
    // Opens the editor of the cell; the one closed before is gone by then.
    auto open = [&grid]() {
        // Qt removes a closed editor with deleteLater, so it can stay a child of the viewport for
        // a while. Without this line findChild could return the old editor instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.view.setCurrentIndex(grid.At(0));
        grid.view.edit(grid.At(0));
        return grid.view.viewport()->findChild<QLineEdit*>();
    };
    auto type = [&open](const QString& text) {
        QLineEdit* editor = open();
        if (!editor)
            return false;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on a queued call
        return true;
    };
    // Parentheses mean a negative number, a percent sign divides by 100 (12.5 / 100 = 0.125) and a
    // mixed fraction is summed (1 + 3 / 4 = 1.75). The model receives the plain number, not the
    // typed text.
    ASSERT_TRUE(type("(1234.5)"));
    EXPECT_EQ(grid.model.Cell(0, 0).value, "-1234.5");
    ASSERT_TRUE(type("12.5%"));
    EXPECT_EQ(grid.model.Cell(0, 0).value, "0.125");
    ASSERT_TRUE(type("1 3/4"));
    EXPECT_EQ(grid.model.Cell(0, 0).value, "1.75");
    // The editor shows the formatted value to start with.
    QLineEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1.7500");
    // A denominator of zero makes no number, so Enter neither stores the text nor closes the
    // editor.
    editor->setText("3/0");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid.model.Cell(0, 0).value, "1.75");
    // Enter does not leave a text that is not a number; storing it anyway is refused.
    grid.dispatcher.setModelData(editor, &grid.model, grid.At(0));
    EXPECT_EQ(grid.model.Cell(0, 0).value, "1.75");
    // The count is one although "3/0" was put forward twice, by the Enter key and by the direct
    // call.
    EXPECT_EQ(rejected, 1);
}

TEST(GridControls, IconCellsPlaceTheirIconAndTextBesideIt)
{
    Grid grid(1);
    GridCell cell;
    cell.control = kIconControl;
    cell.value = "Note";
    grid.model.SetCell(0, 0, cell);
    const QRect rect(10, 20, 100, 20);
    QStyleOptionViewItem option;
    option.rect = rect;
    // Measured before the cell has an icon, so the 25 pixels checked later are the icon's share
    // alone, whatever the font makes of the text.
    const int plainWidth = grid.iconControl.sizeHint(option, grid.At(0)).width();
    EXPECT_TRUE(CGridIconControl::IconPosition(rect, grid.At(0)).isNull());
    EXPECT_EQ(CGridIconControl::GetCellRect(rect, grid.At(0)), rect);

    grid.model.ChangeCell(0, 0, [](GridCell& c) { c.icon.m_icon = 6; });
    // The icon starts at 10 + 3 = 13, and the text 16 pixels after that, at 29.
    EXPECT_EQ(CGridIconControl::IconPosition(rect, grid.At(0)), QPoint(13, 20));
    EXPECT_EQ(CGridIconControl::GetCellRect(rect, grid.At(0)).left(), 29);
    EXPECT_EQ(grid.iconControl.sizeHint(option, grid.At(0)).width(), plainWidth + 25);
    grid.model.ChangeCell(0, 0, [](GridCell& c) { c.icon.m_centred = true; });
    EXPECT_EQ(CGridIconControl::IconPosition(rect, grid.At(0)), QPoint(53, 20));
    // A cell 15 pixels wide has no room for the centred icon and gives the same null point as a
    // cell without one.
    EXPECT_TRUE(CGridIconControl::IconPosition(QRect(0, 0, 15, 20), grid.At(0)).isNull());
}

TEST(GridControls, NodeKindsChooseTheNodeImage)
{
    struct Case {
        std::int32_t kind;
        bool hasChildren;
        std::int32_t image;
        std::int32_t alternate;
    };
    // In the 0x1.... rows without children the alternate image is the image plus 18, as in 17 and
    // 35; the row with children has 0, and so do the 0x2.... rows. The kinds 0x12345 and 0x40000
    // both end at image 34, but only the first has an alternate.
    const Case cases[] = {
        {0x10001, false, 17, 35}, {0x10168, false, 33, 51}, {0x10005, true, 21, 0},  {0x20001, false, 14, 0},
        {0x2001E, false, 16, 0},  {0x12345, false, 34, 52}, {0x40000, false, 34, 0},
    };
    for (const Case& c : cases) {
        CGridTreeControlAttribute attribute;
        attribute.m_hasChildren = c.hasChildren;
        EXPECT_EQ(attribute.SetNodeKind(c.kind), c.image) << std::hex << c.kind;
        EXPECT_EQ(attribute.m_alternateImage, c.alternate) << std::hex << c.kind;
    }
    CGridTreeControlAttribute stored;
    stored.m_nodeKind = 0x20007;
    // Zero is not taken as a kind here: the image comes from the stored kind 0x20007.
    EXPECT_EQ(stored.SetNodeKind(0), 15);
}

class RecordingOwner : public CGridTreeOwner {
public:
    void OnNodeToggled(int row, int, bool expanded) override { toggled.emplace_back(row, expanded); }
    void OnNodeOpened(int row, int) override { opened.push_back(row); }
    std::vector<std::pair<int, bool>> toggled;
    std::vector<int> opened;
};

TEST(GridControls, TreeCellsToggleOnTheBoxAndOpenElsewhere)
{
    Grid grid(2);
    RecordingOwner owner;
    grid.treeControl.SetOwner(&owner);
    GridCell cell;
    cell.control = kTreeControl;
    cell.value = "Tech";
    // Levels count from 1. The box of level n starts at 3 + (n - 1) * 16 from the cell's left
    // edge, which is 35 for level 3, and the node image 16 pixels later, at 51.
    cell.tree.m_level = 3;
    cell.tree.m_hasChildren = 1;
    grid.model.SetCell(0, 0, cell);
    const int left = grid.view.visualRect(grid.At(0)).left();
    const int y = grid.view.visualRect(grid.At(0)).center().y();
    // The box of a level-3 row lies in the third 16-pixel column, its node image in the fourth.
    const QPoint box(left + 3 + 2 * 16 + 5, y);
    const QPoint image(left + 3 + 3 * 16 + 5, y);

    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(owner.toggled.size(), 1u);
    EXPECT_EQ(owner.toggled[0], std::make_pair(0, true));
    EXPECT_TRUE(grid.model.Cell(0, 0).tree.m_expanded);

    // A single click on the image toggles nothing. A double click there toggles once, as a click
    // on the box does, and does not count as opening the row.
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, image);
    EXPECT_EQ(owner.toggled.size(), 1u);
    QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, image);
    ASSERT_EQ(owner.toggled.size(), 2u);
    EXPECT_EQ(owner.toggled[1], std::make_pair(0, false));
    EXPECT_TRUE(owner.opened.empty());

    QTest::mouseDClick(grid.view.viewport(), Qt::LeftButton, {}, QPoint(left + 150, y));
    EXPECT_EQ(owner.opened, std::vector<int>{0});

    // Drawing every part of a tree row (lines, box, images) on a narrow and a wide cell.
    grid.model.ChangeCell(1, 0, [](GridCell& c) {
        c.control = kTreeControl;
        c.tree.m_level = 4;
        c.tree.SetNodeKind(0x10005);
    });
    EXPECT_FALSE(grid.view.grab().isNull());
    grid.view.grab().save(QString::fromStdString((testsupport::BuildDir() / "test-artifacts/tree-cells.png").string()));
    // At 30 pixels the cell ends before the level-4 box, which would start at 3 + 3 * 16 = 51, so
    // the drawing has to cope with parts that lie outside.
    grid.view.horizontalHeader()->resizeSection(0, 30);
    EXPECT_FALSE(grid.view.grab().isNull());

    // A row without children never toggles.
    grid.model.ChangeCell(0, 0, [](GridCell& c) { c.tree.m_hasChildren = 0; });
    QTest::mouseClick(grid.view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(owner.toggled.size(), 2u);
}

TEST(GridControls, TreeCellTipsStayOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    // The tip starts at the corner of its cell and is 12 pixels wider than its text: 100 + 12 =
    // 112.
    EXPECT_EQ(CGridTreeCellTip::TipRect(QSize(100, 14), QRect(50, 50, 60, 16), screen), QRect(50, 50, 112, 16));
    // From x 750 a tip of 112 pixels would end past 800, so it is pushed back onto the screen.
    // QRect counts its last pixel as inside, hence 799 and 599.
    EXPECT_EQ(CGridTreeCellTip::TipRect(QSize(100, 14), QRect(750, 590, 60, 16), screen).bottomRight(),
              QPoint(799, 599));

    // A name that looks like markup is shown as it is.
    QWidget view;
    view.resize(200, 50);
    view.show();
    EXPECT_FALSE(CGridTreeCellTip::ShowTip("AAA", QRect(0, 0, 150, 16), &view, view.font()));
    ASSERT_TRUE(
        CGridTreeCellTip::ShowTip("<b>A very long name of a group</b>", QRect(0, 0, 20, 16), &view, view.font()));
    // QToolTip draws text that looks like HTML as rich text; escaped, the tags stay readable.
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;")) << QToolTip::text().toStdString();
    // The application has one tooltip for all its widgets, so it is put away before the next test.
    QToolTip::hideText();
}

TEST(GridControls, NoteCellsEndOnEnterAndKeepEditingOnEscape)
{
    Grid grid(1);
    grid.Set(0, "old", 0, kNoteEditControl);
    int escapes = 0;
    // Escape reaches this handler and the editor stays open, whereas Qt's own delegate closes an
    // editor on that key.
    grid.noteControl.SetEscapeHandler([&escapes](const QModelIndex&) { ++escapes; });
    grid.view.setCurrentIndex(grid.At(0));
    grid.view.edit(grid.At(0));
    auto* editor = grid.view.viewport()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), "old");
    // The keys are typed without moving the cursor, so the stored "old line" shows that the editor
    // opens with the cursor at the end of the text.
    QTest::keyClicks(editor, " line");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, "two");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(grid.view.isPersistentEditorOpen(grid.At(0)) || editor->isVisible());
    EXPECT_EQ(grid.model.Cell(0, 0).value, "old");
    QTest::keyClick(editor, Qt::Key_Return);
    // No events are processed after the key, so the note is committed within the key press itself,
    // unlike the number editor, whose commit is queued.
    EXPECT_EQ(grid.model.Cell(0, 0).value, "old line\ntwo");
    EXPECT_FALSE(editor->isVisible());
}

} // namespace
