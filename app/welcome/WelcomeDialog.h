#pragma once

#include "app/welcome/FancyDialog.h"
#include "app/widgets/Dib.h"

#include <functional>

class QTimer;

// The welcome screen: the splash at start-up, the welcome menu, the tutorials menu, the about
// page and the authors page, drawn over the program's banner and emblem. Chosen entries are
// posted to the main frame through resultPosted.
class CWelcomeDialog : public CFancyDialog {
    Q_OBJECT

public:
    // Pages; the numbers are also the result codes that switch to them.
    enum Page : int {
        kPageNone = 1000, // asking for it closes the welcome screen
        kPageSplash = 1001,
        kPageAbout = 1002,
        kPageAuthors = 1003,
        kPageWelcome = 1005,
        kPageWelcomeVideo = 1006, // plays the welcome video, then shows the welcome menu
        kPageTutorials = 1007,
    };
    // Result codes posted to the main frame.
    enum Result : int {
        kResultMakerSite = 1,
        kResultProductSite = 2,
        kResultStartWorking = 4,
        kResultStartupOptions = 6,
        kResultWhatsNew = 7,
        kResultTutorialBasics = 8,
        kResultTutorialInterface = 9,
        kResultTutorialSignals = 10,
        kResultTutorialAdvanced = 11,
        kStartWorkingEntry = 1012, // "Start Working": posted as kResultStartWorking
    };
    // The start mode named on the splash page.
    enum class StartMode { Normal, Diagnostic, Screenshot, Video };

    static constexpr int kSplashMilliseconds = 4000;
    static constexpr const char* kVersion = "4.0";

    CWelcomeDialog(int page, QWidget* owner);
    ~CWelcomeDialog() override;

    // Opens the window when needed and shows the page; during the splash, another page is kept
    // for when the splash ends.
    void Show(int page);
    // Rebuilds the menus for the page and repaints.
    void ShowPage(int page);
    void SelectResult(int resultCode) override;

    int CurrentPage() const { return m_currentPage; }
    int OpeningPage() const { return m_openingPage; }
    int PageAfterSplash() const { return m_pageAfterSplash; }
    bool IsSplashRunning() const { return m_splashRunning; }
    bool CameFromSplash() const { return m_cameFromSplash; }

    void SetStartMode(StartMode mode) { m_startMode = mode; }
    void SetBuildText(const QString& text) { m_buildText = text; }
    // Plays the welcome video with this window as owner (the help-context manager's).
    void SetWelcomeVideoPlayer(std::function<void(QWidget*)> player) { m_playWelcomeVideo = std::move(player); }
    // Whether the entry of a page or result code opens something here (a video, the help file, a
    // web address): an entry that would open nothing is left out. Unset: every entry is offered.
    void SetEntryOffered(std::function<bool(int code)> offered) { m_entryOffered = std::move(offered); }
    bool IsEntryOffered(int code) const { return !m_entryOffered || m_entryOffered(code); }
    // Ends the splash as its timer would.
    void FinishSplash();

    QRect BannerRect() const { return m_bannerRect; }
    QRect BodyRect() const { return m_bodyRect; }

signals:
    // A result for the main frame (posted: delivered after the current event).
    void resultPosted(int resultCode);

protected:
    void PaintPage(QPainter& painter) override;

private:
    void PostResult(int resultCode);
    void MakePictures();
    // Adds the entry to the first menu when it is offered; whether it was.
    bool Offer(const QString& text, int code, int row);

    CDib m_banner;
    CDib m_emblem;
    CDib m_emblemFaded;
    CDib m_selectStrip;
    CDib m_smallEmblem;
    CDib m_makerLogo;
    int m_currentPage;
    int m_openingPage;
    int m_pageAfterSplash = kPageNone;
    bool m_splashRunning = false;
    bool m_cameFromSplash = false;
    QRect m_bannerRect;
    QRect m_bodyRect;
    QTimer* m_splashTimer = nullptr;
    StartMode m_startMode = StartMode::Normal;
    QString m_buildText;
    std::function<void(QWidget*)> m_playWelcomeVideo;
    std::function<bool(int)> m_entryOffered;
};
