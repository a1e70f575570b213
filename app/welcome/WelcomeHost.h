#pragma once

// What the welcome screen's results need of the main frame; the frame implements it.
class WelcomeHost {
public:
    // The web sites behind the about page's entries (their addresses are settings).
    enum class Site { Maker, Product };

    virtual ~WelcomeHost() = default;

    virtual bool IsWelcomeOpen() const = 0;
    // Closes and deletes the welcome screen, shows the processing details deferred while it was
    // open, and redraws the frame.
    virtual void CloseWelcome() = 0;
    // Runs the frame's command that visits the site, which does nothing where the command stands
    // disabled (no address set, or the frame not ready).
    virtual void VisitSite(Site site) = 0;
    virtual void OpenWorkDirectoryFromWelcome() = 0;
    // The options sheet, where the start-up behaviour is chosen.
    virtual void ShowOptionsSheet() = 0;
    // Lays the frame out beside the help panel and opens the help topic.
    virtual void ResizeForHelpPanel(int helpId) = 0;
};

namespace welcome {

// The help topic of a tutorial or "What's New" result (7 to 13), 0 for any other item.
int HelpIdForResult(int item);

// Carries out a result the welcome screen posted: items 3 to 999 other than 7 close the screen
// first; the web sites and "What's New" leave it open.
void HandleWelcomeResult(WelcomeHost& host, int item);

} // namespace welcome
