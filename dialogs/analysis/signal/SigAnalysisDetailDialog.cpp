/*
 * Shows the analysis by trade or by bar in a resizable window around an equity display. The grid,
 * title and placement are set up on the first show, so the mode and top row must be in place
 * before then. "Close Window" stores the placement and top row, stops the grid fill and accepts
 * the dialog; other ways of dismissing it only switch between maximized and normal size.
 */
#include "dialogs/analysis/signal/SigAnalysisDetailDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/analysis/signal/SigAnalysisEquityDisplay.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/options/OptionsServices.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kPlacementSetting = "SigAnal Last Display";

} // namespace

CSigAnalysisDetailDialog::CSigAnalysisDetailDialog(QWidget* parent, foundation::HelpService* help) : QDialog(parent)
{
    setWindowTitle(tr("Analysis Detail"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    m_equity = std::make_unique<CSigAnalysisEquityDisplay>(this, *this, nullptr);
    layout->addWidget(m_equity->Widget(), 1);
    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(tr("Copy To Clipboard"), this);
    m_toggle = new QPushButton(tr("Maximize Window"), this);
    m_close = new QPushButton(tr("Close Window"), this);
    m_help = new QPushButton(tr("Help"), this);
    OfferHelpTopic(m_help, help, DialogHelpTopic(721));
    m_close->setDefault(true);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(m_toggle);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    layout->addLayout(buttons);
    connect(m_copy, &QPushButton::clicked, this, &CSigAnalysisDetailDialog::OnCopyToClipboard);
    connect(m_toggle, &QPushButton::clicked, this, &CSigAnalysisDetailDialog::OnToggleMaximize);
    connect(m_close, &QPushButton::clicked, this, &CSigAnalysisDetailDialog::OnCloseWindow);
}

// Stops the fill while the dialog still exists, which matters when it is destroyed without going
// through OnCloseWindow.
CSigAnalysisDetailDialog::~CSigAnalysisDetailDialog()
{
    m_equity->StopFill();
}

// Set up just before the first display, so the window appears with its grid and placement ready.
// Later shows keep the existing content.
void CSigAnalysisDetailDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CSigAnalysisDetailDialog::Initialize()
{
    m_initialized = true;
    m_equity->SetDisplayMode(m_mode);
    if (m_mode == 0)
        m_equity->BuildTradeGrid();
    else
        m_equity->BuildBarGrid();
    QString title = m_mode == 1 ? tr("Analysis By Bar") : tr("Analysis By Trade");
    // Builds a title such as "Analysis By Trade: series: output". The series part is left out when
    // there is no tab sheet or the portfolio cannot be held, but the output name is still added.
    if (CFieldEdit* edit = FieldEdit()) {
        if (TabSheet()) {
            database::PortfolioHold hold(TabSheet()->Context().pool, TabSheet()->Context().given, "SADD:OID");
            if (hold)
                title += ": " + QString::fromStdString(
                                    hold.get()->GetSeriesOrGroupName(edit->m_dataID, edit->m_groupID, false, true));
        }
        title += ": " + QString::fromStdString(edit->GetFirstOutputName());
    }
    setWindowTitle(title);
    // Scrolling has to follow the grid build, as there are no rows to scroll to before it.
    m_equity->ScrollToRow(m_topRow);
    SetVisited(true);
    OptionsServices* settings = TabSheet() ? TabSheet()->Context().options : nullptr;
    // With no options service or no stored value, the dialog opens maximized.
    const std::string placement = settings ? settings->GetSetting(kPlacementSetting, "MAX") : "MAX";
    if (placement == "MAX") {
        OnToggleMaximize();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const auto rectangle = StoredRectangle(placement, screen ? screen->availableGeometry() : QRect()))
        setGeometry(*rectangle);
}

// Parses "left,top,right,bottom" and fits the result to the visible area. Returns nothing for an
// empty setting or "MAX". Parts that are absent or not numbers count as 0.
std::optional<QRect> CSigAnalysisDetailDialog::StoredRectangle(const std::string& setting, const QRect& visibleArea)
{
    if (setting.empty() || setting == "MAX")
        return std::nullopt;
    const QStringList tokens = QString::fromStdString(setting).split(',');
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < tokens.size(); ++i)
        values[i] = tokens[i].trimmed().toInt();
    // The stored right and bottom lie one past the edge, while QRect's corners are inclusive,
    // hence the -1. "100,50,920,570" gives a rectangle 820 wide and 520 high.
    QRect rectangle(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
    if (!visibleArea.isValid())
        return rectangle;
    // A rectangle stored on a screen that has gone comes back onto the visible one.
    rectangle.setWidth(std::min(std::max(rectangle.width(), 200), visibleArea.width()));
    // Size is limited before position: once the rectangle is no larger than the area, moving one
    // edge inside cannot push the opposite edge out. On an area of 1920 by 1080 at the origin,
    // "2000,100,2820,620" keeps its width of 820 and moves left to start at 1100.
    rectangle.setHeight(std::min(std::max(rectangle.height(), 150), visibleArea.height()));
    if (rectangle.right() > visibleArea.right())
        rectangle.moveRight(visibleArea.right());
    if (rectangle.bottom() > visibleArea.bottom())
        rectangle.moveBottom(visibleArea.bottom());
    if (rectangle.left() < visibleArea.left())
        rectangle.moveLeft(visibleArea.left());
    if (rectangle.top() < visibleArea.top())
        rectangle.moveTop(visibleArea.top());
    return rectangle;
}

void CSigAnalysisDetailDialog::OnToggleMaximize()
{
    if (isMaximized())
        showNormal();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
    m_toggle->setText(isMaximized() || windowState().testFlag(Qt::WindowMaximized) ? tr("Restore Window")
                                                                                   : tr("Maximize Window"));
}

// Keeps the button text right when the window state changes by other means, such as the caption's
// maximize button.
void CSigAnalysisDetailDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_toggle->setText(isMaximized() ? tr("Restore Window") : tr("Maximize Window"));
}

// QDialog sends both Escape and a close request here. Since the base method is not called, the
// dialog stays open, and OnCloseWindow remains the route that saves the placement.
void CSigAnalysisDetailDialog::reject()
{
    // Escape and the caption's close change the size; "Close Window" closes.
    OnToggleMaximize();
}

void CSigAnalysisDetailDialog::OnCopyToClipboard()
{
    m_equity->CopyToClipboard();
    // The copy is made in any case; only the message depends on a dialog service.
    if (TabSheet() && TabSheet()->Context().dialogs)
        TabSheet()->Context().dialogs->Tell(this, "Grid Copied To Clipboard",
                                            "The contents of this grid have been copied to your clipboard.\n\nYou "
                                            "can now paste these values into a program such as Microsoft Excel.");
}

void CSigAnalysisDetailDialog::OnCloseWindow()
{
    std::string placement = "MAX";
    if (!windowState().testFlag(Qt::WindowMaximized)) {
        // Uses the normal geometry, falling back to the current one if it is not valid. The +1 on
        // right and bottom matches the -1 in StoredRectangle, so a saved rectangle reads back with
        // the same size.
        const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
        placement = std::to_string(normal.left()) + "," + std::to_string(normal.top()) + "," +
                    std::to_string(normal.right() + 1) + "," + std::to_string(normal.bottom() + 1);
    }
    if (TabSheet() && TabSheet()->Context().options)
        TabSheet()->Context().options->SetSetting(kPlacementSetting, placement);
    // The top row is taken before the fill stops and the dialog closes, while the grid still shows
    // the user's position.
    m_topRow = m_equity->TopRow();
    m_equity->StopFill();
    accept();
}

} // namespace dialogs
