/*
 * Turns a result number from the welcome screen into calls on the frame: closing first where the
 * number asks for it, then one action, with the help topics looked up last.
 */
#include "app/welcome/WelcomeHost.h"

#include <array>

namespace welcome {
namespace {

constexpr int kMakerSiteItem = 1;
constexpr int kProductSiteItem = 2;
constexpr int kFirstClosingItem = 3;
constexpr int kLastClosingItem = 999;
constexpr int kStartWorkingItem = 4;
constexpr int kOptionsItem = 6;
constexpr int kWhatsNewItem = 7;
constexpr int kLastHelpItem = 13;
// Help ids of the items 7 ("Intro: Updates") to 13 ("Tutorial 5").
constexpr std::array<int, kLastHelpItem - kWhatsNewItem + 1> kHelpIds = {105, 107, 109, 110, 111, 112, 113};

} // namespace

int HelpIdForResult(int item)
{
    if (item < kWhatsNewItem || item > kLastHelpItem)
        return 0;
    // The table starts at item 7, so item 9 reads index 2 and gives 109; the range check above
    // keeps the index inside the array.
    return kHelpIds[static_cast<std::size_t>(item - kWhatsNewItem)];
}

void HandleWelcomeResult(WelcomeHost& host, int item)
{
    if (!host.IsWelcomeOpen())
        return;
    // Closing comes before the action: item 8 closes the screen and then opens topic 107, while
    // item 500 closes it and does nothing more.
    if (item >= kFirstClosingItem && item <= kLastClosingItem && item != kWhatsNewItem)
        host.CloseWelcome();
    switch (item) {
    case kMakerSiteItem:
        host.VisitSite(WelcomeHost::Site::Maker);
        return;
    case kProductSiteItem:
        host.VisitSite(WelcomeHost::Site::Product);
        return;
    case kStartWorkingItem:
        host.OpenWorkDirectoryFromWelcome();
        return;
    case kOptionsItem:
        host.ShowOptionsSheet();
        return;
    default:
        break;
    }
    if (const int helpId = HelpIdForResult(item); helpId != 0)
        host.ResizeForHelpPanel(helpId);
}

} // namespace welcome
