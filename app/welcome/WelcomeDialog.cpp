/*
 * Shows the splash, welcome, tutorials, about and authors pages in one fixed-size window, built on
 * the menus of CFancyDialog. Show places and opens the window, then ShowPage rebuilds the menus
 * for the page and PaintPage draws pictures and text beneath them. A chosen entry comes back
 * through SelectResult, which either changes the page or reports the code through the queued
 * resultPosted signal. While the splash timer runs, a request for another page waits in
 * m_pageAfterSplash until FinishSplash. m_currentPage selects what is painted, and together with
 * m_openingPage it decides where Return leads.
 */
#include "app/welcome/WelcomeDialog.h"

#include "app/welcome/WelcomePictures.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Layout of the window around its pictures (pixels).
constexpr int kMargin = 10;
// Includes the margin at the left and top, so 28 - 10 = 18 pixels remain to the right of the body
// and below it.
constexpr int kFrameExtra = 28;

// Menus of each page: font size (tenths of a point) and rows.
constexpr int kSmallMenuFont = 90;
constexpr int kMenuFont = 100;
constexpr int kLargeMenuFont = 140;
constexpr int kAboutRows = 15;
constexpr int kWelcomeRows = 6;
constexpr int kTutorialRows = 7;

// Page fonts (points).
constexpr int kLargePoints = 12;
constexpr int kMediumPoints = 10;
constexpr int kSmallPoints = 9;

// Places on the about and authors pages, relative to the body.
constexpr int kAboutTop = 25;
constexpr int kAboutEmblemX = 40;
constexpr int kAboutTextLeft = 150;
constexpr int kAboutTextRight = 325;
constexpr int kAboutLogoX = 25;
constexpr int kAboutLogoTop = 125;
constexpr int kLogoTextGap = 10;

const QColor kPageTextColor(0, 128, 0);
// Pages above this one show the faded emblem behind their menu.
constexpr int kLastPageWithoutEmblem = 1004;

// The flag chooses Arial at whole points; otherwise the menu typeface is used, whose size is in
// tenths, so 12 points are passed as 120.
QFont PageFont(int points, bool arial)
{
    if (arial) {
        QFont font(QStringLiteral("Arial"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(points);
        return font;
    }
    constexpr int kTenths = 10;
    return CFancyDialog::MenuFont(points * kTenths);
}

// One sample word gives the height whatever the text, so lines in the same font are stacked at
// equal steps.
int LineHeight(const QFont& font)
{
    return QFontMetrics(font).boundingRect(QStringLiteral("Test")).height();
}

} // namespace

CWelcomeDialog::CWelcomeDialog(int page, QWidget* owner) : CFancyDialog(owner), m_currentPage(page), m_openingPage(page)
{
    setWindowTitle(QStringLiteral("Orvanta"));
    // The pictures must exist before the rectangles and the window size, which are computed from
    // their widths and heights.
    MakePictures();
    m_bannerRect = QRect(kMargin, kMargin, m_banner.Width(), m_banner.Height());
    // The body begins where the banner ends: a banner 100 high puts its top at 10 + 100 = 110.
    m_bodyRect = QRect(kMargin, kMargin + m_banner.Height(), m_emblem.Width(), m_emblem.Height());
    setFixedSize(m_emblem.Width() + kFrameExtra, m_banner.Height() + m_emblem.Height() + kFrameExtra);
    m_splashTimer = new QTimer(this);
    m_splashTimer->setSingleShot(true);
    m_splashTimer->setInterval(kSplashMilliseconds);
    connect(m_splashTimer, &QTimer::timeout, this, &CWelcomeDialog::FinishSplash);
}

CWelcomeDialog::~CWelcomeDialog() = default;

void CWelcomeDialog::MakePictures()
{
    m_banner.Attach(welcome::MakeBanner());
    m_emblem.Attach(welcome::MakeEmblem(false));
    m_emblemFaded.Attach(welcome::MakeEmblem(true));
    m_selectStrip.Attach(welcome::MakeSelectStrip());
    m_smallEmblem.Attach(welcome::MakeSmallEmblem());
    m_makerLogo.Attach(welcome::MakeMakerLogo());
}

// May be called again while the window is open; it then changes the page without moving the
// window.
void CWelcomeDialog::Show(int page)
{
    if (!IsCreated()) {
        const QWidget* owner = Owner();
        // Centres over the owner's frame if that is visible, else on the primary screen. Without
        // either, the rectangle is invalid and the position is left alone. The move comes before
        // Open so that the window first appears in its place.
        const QRect area =
            owner != nullptr && owner->isVisible()
                ? owner->frameGeometry()
                : (QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->availableGeometry()
                                                               : QRect());
        if (area.isValid())
            move(area.center() - rect().center());
        Open();
    }
    // Remembered even when the page has to wait for the splash, because SelectResult and the
    // tutorials page compare against it.
    m_openingPage = page;
    // The splash is not cut short: the page is stored and the timer runs on. If several pages are
    // asked for meanwhile, the last one wins.
    if (m_splashRunning && page != kPageSplash)
        m_pageAfterSplash = page;
    else
        ShowPage(page);
}

void CWelcomeDialog::ShowPage(int page)
{
    m_currentPage = page;
    // Clearing also drops the hot mark and restarts the menu numbering, so the first AddMenu below
    // is menu 0, the one Offer fills.
    ClearMenus();
    switch (page) {
    case kPageSplash:
        // Showing the splash again while it runs must not restart its timer.
        if (!m_splashRunning) {
            m_splashRunning = true;
            m_cameFromSplash = true;
            m_splashTimer->start();
        }
        break;
    case kPageAbout:
        AddMenu(m_bodyRect, kMenuFont, 1, kAboutRows, false);
        // A page number can serve as a result code: SelectResult sees that it lies in the page
        // range and shows that page. The rows here are fixed, so an entry that is not offered
        // leaves a gap.
        AddMenuEntry(0, QStringLiteral("View Authors"), kPageAuthors, 0, 11);
        Offer(QStringLiteral("Visit Orvanta Web Site"), kResultProductSite, 12);
        Offer(QStringLiteral("Visit Brelwick Web Site"), kResultMakerSite, 13);
        AddMenuEntry(0, QStringLiteral("Return to Program"), kResultReturn, 0, 14);
        break;
    case kPageAuthors:
        AddMenu(m_bodyRect, kMenuFont, 1, kAboutRows, false);
        AddMenuEntry(0, QStringLiteral("Return to About"), kResultReturn, 0, 14);
        break;
    case kPageWelcome: {
        AddMenu(m_bodyRect, kLargeMenuFont, 1, kWelcomeRows, false);
        // The entries that are offered stand one under the other from the top row.
        int row = 1;
        const auto next = [&](const QString& text, int code) {
            // The row advances only for an entry that was added. With all four offered they take
            // rows 1 to 4; without the video, the tutorials move up to row 1 and the rest follow.
            if (Offer(text, code, row))
                ++row;
        };
        next(QStringLiteral("Welcome Video"), kPageWelcomeVideo);
        next(QStringLiteral("Step-by-Step Tutorials"), kPageTutorials);
        next(QStringLiteral("What's New in v%1?").arg(QLatin1String(kVersion)), kResultWhatsNew);
        next(QStringLiteral("Start Working"), kStartWorkingEntry);
        if (m_cameFromSplash) {
            const int lineHeight = QFontMetrics(MenuFont(kSmallMenuFont)).height();
            // A second menu of one line, flush with the bottom of the body. QRect::bottom() is the
            // last pixel inside, hence the + 1: a body from 110 to 409 and a line of 15 give a top
            // of 395 and a last pixel of 409.
            AddMenu(QRect(m_bodyRect.left(), m_bodyRect.bottom() + 1 - lineHeight, m_bodyRect.width(), lineHeight),
                    kSmallMenuFont, 1, 1, false);
            AddMenuEntry(1, QStringLiteral("Change Startup Behavior"), kResultStartupOptions, 0, 0);
        }
        break;
    }
    case kPageWelcomeVideo:
        if (m_playWelcomeVideo)
            m_playWelcomeVideo(this);
        // The video is not a page that stays: the welcome page replaces it at once. The nested
        // call has already done the layout and the update, so this one returns without them.
        ShowPage(kPageWelcome);
        return;
    case kPageTutorials:
        AddMenu(m_bodyRect, kMenuFont, 1, kTutorialRows, false);
        Offer(QStringLiteral("Learning the Basics"), kResultTutorialBasics, 1);
        Offer(QStringLiteral("Using the Interface"), kResultTutorialInterface, 2);
        Offer(QStringLiteral("Creating Trading Signals"), kResultTutorialSignals, 3);
        Offer(QStringLiteral("Using Advanced Features"), kResultTutorialAdvanced, 4);
        AddMenuEntry(0,
                     m_openingPage == kPageTutorials ? QStringLiteral("Return to Program")
                                                     : QStringLiteral("Return to the Welcome Menu"),
                     kResultReturn, 0, 6);
        break;
    default:
        AddMenu(m_bodyRect, kLargeMenuFont, 1, 1, false);
        AddMenuEntry(0, QStringLiteral("Exit from This Menu"), kResultReturn, 0, 0);
        break;
    }
    // Laid out now rather than at the next paint, so the rectangles already belong to the new
    // entries.
    LayoutMenus();
    update();
}

// Adds to menu 0, so the page must have called AddMenu before. The result tells the caller whether
// the row was used.
bool CWelcomeDialog::Offer(const QString& text, int code, int row)
{
    if (!IsEntryOffered(code))
        return false;
    AddMenuEntry(0, text, code, 0, row);
    return true;
}

void CWelcomeDialog::FinishSplash()
{
    // Stopping the timer keeps the timeout from running this a second time should it be called
    // before the time is up.
    m_splashTimer->stop();
    // Cleared before the page is shown, so that later calls of Show change the page directly
    // again.
    m_splashRunning = false;
    if (m_pageAfterSplash == kPageNone)
        SelectResult(kResultStartWorking);
    else
        ShowPage(m_pageAfterSplash);
    setFocus();
}

// The order of the tests matters: Return and the start entry are dealt with before the range test,
// so neither can be taken for a page number.
void CWelcomeDialog::SelectResult(int resultCode)
{
    if (resultCode == kResultReturn) {
        // On the page the window was opened with, or on the welcome page, there is nothing to go
        // back to, so Return means start working. Tutorials opened directly end this way; reached
        // from the welcome page, they lead back to it.
        if (m_currentPage == m_openingPage || m_currentPage == kPageWelcome) {
            PostResult(kResultStartWorking);
            return;
        }
        if (m_currentPage > kPageWelcome)
            ShowPage(kPageWelcome);
        else if (m_currentPage == kPageAuthors)
            ShowPage(kPageAbout);
        // Posted in addition to the change of page, so a receiver of resultPosted also gets this
        // code when the window has merely stepped back, as from the authors to the about page.
        PostResult(kResultReturn);
        return;
    }
    if (resultCode == kStartWorkingEntry) {
        PostResult(kResultStartWorking);
        return;
    }
    // Codes from kPageNone upwards are pages and are handled inside the window without a signal;
    // the remaining ones go to the receiver.
    if (resultCode >= kPageNone) {
        ShowPage(resultCode);
        return;
    }
    PostResult(resultCode);
}

void CWelcomeDialog::PostResult(int resultCode)
{
    // Posted, not sent: the frame may close and delete this window when it handles the result.
    QMetaObject::invokeMethod(
        this, [this, resultCode] { emit resultPosted(resultCode); }, Qt::QueuedConnection);
}

// Called by paintEvent after the white fill and before the menus, so entries are drawn over
// whatever is painted here.
void CWelcomeDialog::PaintPage(QPainter& painter)
{
    m_banner.DrawTransparent(painter, &m_bannerRect, nullptr, nullptr, false);
    if (m_currentPage == kPageSplash)
        m_emblem.DrawTransparent(painter, &m_bodyRect, nullptr, nullptr, false);
    else if (m_currentPage > kLastPageWithoutEmblem)
        m_emblemFaded.DrawTransparent(painter, &m_bodyRect, nullptr, nullptr, false);

    // Affects the small font alone; headings and names in the larger sizes keep the menu typeface
    // on these pages too.
    const bool arial = m_currentPage == kPageAbout || m_currentPage == kPageAuthors;
    const QFont large = PageFont(kLargePoints, false);
    const QFont medium = PageFont(kMediumPoints, false);
    const QFont small = PageFont(kSmallPoints, arial);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(kPageTextColor);
    const QString version = QStringLiteral("Version ") + QLatin1String(kVersion);
    const int bodyTop = m_bodyRect.top();
    auto centredLine = [&](const QFont& font, int top, const QString& text) {
        painter.setFont(font);
        const int height = LineHeight(font);
        painter.drawText(QRect(m_bodyRect.left(), top, m_bodyRect.width(), height), Qt::AlignHCenter | Qt::AlignTop,
                         text);
        return top + height;
    };

    switch (m_currentPage) {
    case kPageSplash: {
        QString line = version;
        switch (m_startMode) {
        case StartMode::Diagnostic:
            line += QStringLiteral(" in BWMODE");
            break;
        case StartMode::Screenshot:
            line += QStringLiteral(" for SCREENSHOTS");
            break;
        case StartMode::Video:
            line += QStringLiteral(" for VIDEOS");
            break;
        case StartMode::Normal:
            break;
        }
        centredLine(small, bodyTop, line);
        break;
    }
    case kPageAbout: {
        const QRect emblemRect(kAboutEmblemX, bodyTop + kAboutTop, m_smallEmblem.Width(), m_smallEmblem.Height());
        m_smallEmblem.DrawTransparent(painter, &emblemRect, nullptr, nullptr, false);
        int top = bodyTop + kAboutTop;
        const int textWidth = kAboutTextRight - kAboutTextLeft;
        // The three lines stand under one another, each moving top by its own font's height. With
        // heights of 20, 15 and 15 they start 0, 20 and 35 pixels below the emblem's top.
        for (const auto& [font, text] :
             {std::pair{large, QStringLiteral("Orvanta")}, std::pair{small, version}, std::pair{small, m_buildText}}) {
            painter.setFont(font);
            const int height = LineHeight(font);
            painter.drawText(QRect(kAboutTextLeft, top, textWidth, height), Qt::AlignLeft | Qt::AlignTop, text);
            top += height;
        }
        const QRect logoRect(kAboutLogoX, bodyTop + kAboutLogoTop, m_makerLogo.Width(), m_makerLogo.Height());
        m_makerLogo.DrawTransparent(painter, &logoRect, nullptr, nullptr, false);
        const int textLeft = logoRect.right() + kLogoTextGap;
        const int textRight = m_bodyRect.right();
        painter.setFont(medium);
        painter.drawText(QRect(textLeft, logoRect.top(), textRight - textLeft, LineHeight(medium)),
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Brelwick, Inc."));
        painter.setFont(small);
        // Starts below the company line and is given the logo's full height, which leaves room for
        // the text to wrap.
        painter.drawText(QRect(textLeft, logoRect.top() + LineHeight(medium), textRight - textLeft, logoRect.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("For support, visit the Brelwick web site or write to the support team."));
        break;
    }
    case kPageAuthors: {
        // Splits the spare width evenly: a body of 400 and a logo of 100 leave 150 pixels on
        // either side.
        const QRect logoRect(m_bodyRect.left() + (m_bodyRect.width() - m_makerLogo.Width()) / 2, bodyTop,
                             m_makerLogo.Width(), m_makerLogo.Height());
        m_makerLogo.DrawTransparent(painter, &logoRect, nullptr, nullptr, false);
        int top = logoRect.bottom() + kMargin;
        top = centredLine(medium, top, QStringLiteral("Project Lead"));
        top = centredLine(small, top, QStringLiteral("The Orvanta product team"));
        const int half = m_bodyRect.width() / 2;
        // Both headings get the same layout: a margin, the centred heading, then one row with a
        // text centred in each half of the body. top carries over, so the second block starts
        // under the first.
        for (const QString& heading : {QStringLiteral("Implementation"), QStringLiteral("Quality Assurance")}) {
            top = centredLine(medium, top + kMargin, heading);
            painter.setFont(small);
            const int height = LineHeight(small);
            painter.drawText(QRect(m_bodyRect.left(), top, half, height), Qt::AlignHCenter | Qt::AlignTop,
                             QStringLiteral("Brelwick developers"));
            painter.drawText(QRect(m_bodyRect.left() + half, top, half, height), Qt::AlignHCenter | Qt::AlignTop,
                             QStringLiteral("Brelwick testers"));
            top += height;
        }
        break;
    }
    case kPageTutorials:
        centredLine(large, bodyTop, QStringLiteral("Step-by-Step Tutorials"));
        break;
    // Takes in the pages without a case of their own, the welcome page among them.
    default: {
        const QRect stripRect(m_bodyRect.left(), bodyTop, m_selectStrip.Width(), welcome::kStripHeight);
        m_selectStrip.DrawTransparent(painter, &stripRect, nullptr, nullptr, false);
        break;
    }
    }
}
