#pragma once

#include <functional>
#include <string>

class CDatabaseManager;
class CFieldEdit;
class CMDBDatabase;
class CUDBDatabase;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace foundation {
class HelpService;
}

namespace dialogs {

class DialogServices;

// Where the optimisation and training dialogs get their portfolio database and boxes (borrowed).
// A dialog holds a database object from the pool under its own owner tag for its lifetime, or
// uses the given one.
struct OptimisationContext {
    CDatabaseManager* pool = nullptr;
    CUDBDatabase* given = nullptr;     // used instead of the pool when set
    CMDBDatabase* functions = nullptr; // the function database, instead of the pool's
    DialogServices* dialogs = nullptr;
    foundation::HelpService* help = nullptr; // none: the help buttons show nothing
};

// The closing row of the genetic optimisation dialogs: OK, Cancel, Help, "Genetic Algorithm
// Settings..." and "Restore Defaults". OK and Cancel close the dialog; the other two call back.
// Help opens the help topic where it is installed (disabled without it or without a help service).
QDialogButtonBox* MakeGeneticButtonRow(QDialog& dialog, QPushButton*& genetic, QPushButton*& restore,
                                       std::function<void()> onGenetic, std::function<void()> onRestore,
                                       foundation::HelpService* help, long helpTopic);

// The question every settings dialog asks when Cancel would drop what the user changed; true to
// close.
bool ConfirmDiscardChanges(DialogServices& dialogs, QWidget* parent);

// The question of "Restore Defaults" in the dialogs that lead to genetic settings: Cancel gives
// nothing, else whether the genetic defaults are restored too.
enum class RestoreGeneticAnswer { Cancel, PageOnly, WithGenetic };
RestoreGeneticAnswer AskRestoreGeneticDefaults(DialogServices& dialogs, QWidget* parent);

// Ticking "optimise the trading style" on a field whose style has nothing to optimise: tells the
// user that the position types will be optimised and returns true; OptimisePositionTypes then
// turns that on when the dialog's OK stores (Cancel leaves the style alone).
bool StyleNeedsPositionOptimisation(CFieldEdit& edit, DialogServices& dialogs, QWidget* parent);
void OptimisePositionTypes(CFieldEdit& edit);

// The texts and low-bit codes of the fitness-range choices shared by the signal, postprocessing
// and training optimisation dialogs. The choices that put the testing set into the fitness carry a
// trailing " *" in every dialog: optimising on the testing set leaves no out-of-sample check.
inline constexpr int kFitnessRangeItems = 7;
// The low bits of a settings word that FitnessRangeBits gives: which data subsets the fitness reads.
inline constexpr unsigned kFitnessRangeBits = 0xF;
const char* FitnessRangeText(int item);
unsigned FitnessRangeBits(int item);
// The item that shows the low four bits of a flags word.
int FitnessRangeItem(unsigned flags);

} // namespace dialogs
