/*
 * Opens the two trading-style dialogs modally, each with a fresh context whose callbacks keep a
 * reference to the program and the bare parent pointer, so both have to stay alive until the
 * dialog closes.
 */
#include "app/services/TradingStyleDialogs.h"

#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "dialogs/trading/TradingContext.h"

namespace app {

namespace {

constexpr int kModeCanOptimise = 0x1;

dialogs::TradingContext MakeContext(COrvantaApp& app, QWidget* parent)
{
    dialogs::TradingContext context;
    context.pool = app.Pool();
    context.dialogs = &app.Dialogs();
    // The frame is looked up at each call, so a help request made while there is none does
    // nothing.
    context.showHelp = [&app, parent](const std::string& topic) {
        if (CMainFrame* frame = app.Frame())
            frame->ShowHelpContext(parent, topic);
    };
    context.hasHelp = [&app](const std::string& topic) { return app.Frame() && app.Frame()->HasVideoHelp(topic); };
    return context;
}

} // namespace

void RunTradingStyleList(COrvantaApp& app, QWidget* parent, short marketType, long styleId)
{
    if (!app.Pool() || !app.IsWorkDirectoryOpen())
        return;
    dialogs::CTradeSelectionDialog dialog(MakeContext(app, parent), parent, marketType, styleId);
    dialog.DoModal();
}

bool RunTradingStyleSheet(COrvantaApp& app, QWidget* parent, CUDBTradingStyleData& style, int mode)
{
    // Other bits are masked off: mode 3 gives true, mode 2 false.
    dialogs::CTradePropertiesDialog sheet(MakeContext(app, parent), parent, &style, (mode & kModeCanOptimise) != 0);
    return sheet.DoModal() == QDialog::Accepted && sheet.Changed();
}

} // namespace app
