#pragma once

#include <QDialog>

class CUDBTradingStyleData;

namespace dialogs {

struct TradingContext;

class CTradeFitnessGrid;
class DialogServices;

// "Modify Legacy Fitness Settings": the criteria grid over the working record. The grid changes
// the record as the user edits; only cancelling the whole sheet discards it.
class CTradeFitnessGridDialog : public QDialog {
public:
    // help: the trading dialogs' context, whose help the Help button offers (none: disabled).
    CTradeFitnessGridDialog(CUDBTradingStyleData& style, DialogServices& dialogs, QWidget* parent,
                            const TradingContext* help = nullptr);

    CTradeFitnessGrid* Grid() const { return m_grid; }

private:
    CTradeFitnessGrid* m_grid = nullptr;
};

} // namespace dialogs
