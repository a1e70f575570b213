#pragma once

class COrvantaApp;
class CUDBTradingStyleData;
class QWidget;

namespace app {

// The trading-style dialogs as the program opens them: over the pool of the open work directory,
// the program's boxes and its help.
// "Define Trading Styles" for the market type (0: the last one shown), the style selected first.
void RunTradingStyleList(COrvantaApp& app, QWidget* parent, short marketType, long styleId);
// The full trading-style sheet on the caller's record; mode bit 0 says the record's field can use
// optimisation settings. True when OK replaced the record.
bool RunTradingStyleSheet(COrvantaApp& app, QWidget* parent, CUDBTradingStyleData& style, int mode);

} // namespace app
