/*
 * Holds what the optimisation dialogs share: message boxes that turn an answer into a plain
 * result, the two-step switch for optimising position types, the fitness-range table and the
 * common button row. The table links a combo item to its text and its bits, and FitnessRangeItem
 * leads back from a flags word to an item. The functions keep no state of their own and work on
 * the objects passed in.
 */
#include "dialogs/optimisation/OptimisationContext.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <array>

namespace dialogs {

namespace {

struct FitnessRange {
    const char* text;
    unsigned bits;
};
// The position in this table is the item number, and FitnessRangeItem returns these positions as
// literal numbers, so a reordering has to change both. Item 0 has the training and
// cross-validation bits of item 4 plus 0x8, which is what tells the two apart.
constexpr std::array<FitnessRange, kFitnessRangeItems> kFitnessRanges = {{
    {"Optimize Training Set, Checking Cross Val.", 0xB},
    {"Optimize Training Set", 0x1},
    {"Optimize Cross Validation Set", 0x2},
    {"Optimize Testing Set *", 0x4},
    {"Optimize Training and Cross Validation Sets", 0x3},
    {"Optimize Cross Validation and Testing Sets *", 0x6},
    {"Optimize Training, Cross Val., and Testing *", 0x7},
}};

constexpr unsigned kTraining = 0x1;
constexpr unsigned kCrossValidation = 0x2;
constexpr unsigned kTesting = 0x4;
constexpr unsigned kCheckingCrossValidation = 0xB;
constexpr std::int32_t kOptimisePositionTypes = 0x10000;

} // namespace

bool ConfirmDiscardChanges(DialogServices& dialogs, QWidget* parent)
{
    return dialogs.AskYesNo(parent, "Discard changes?", "Discard any changes made to this dialog?");
}

// Whatever is neither Yes nor No ends as Cancel, so an unexpected answer restores nothing.
RestoreGeneticAnswer AskRestoreGeneticDefaults(DialogServices& dialogs, QWidget* parent)
{
    const DialogServices::Answer answer =
        dialogs.Ask(parent, "Restore Genetic Defaults?",
                    "You are restoring the defaults on this page.\n\n"
                    "Would you like to restore the genetic algorithm defaults, as well?",
                    DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
    if (answer == DialogServices::Answer::Yes)
        return RestoreGeneticAnswer::WithGenetic;
    if (answer == DialogServices::Answer::No)
        return RestoreGeneticAnswer::PageOnly;
    return RestoreGeneticAnswer::Cancel;
}

// Leaves the style untouched and reports whether OptimisePositionTypes is to be called later. The
// flags tested are the effective ones for intraday or longer bars, as the field's periodicity
// decides. A field without a style gives false and shows no message.
bool StyleNeedsPositionOptimisation(CFieldEdit& edit, DialogServices& dialogs, QWidget* parent)
{
    const CUDBTradingStyleData* style = edit.GetTradingStyle();
    const bool intraday = (edit.GetDataPeriodicity() & foundation::kPeriodIntradayBit) != 0;
    if (!style || style->GetEffectiveOptimizationFlags(intraday) != 0)
        return false;
    dialogs.Tell(parent, "Optimization Settings Changed",
                 "The current trading style did not have any features selected for optimization.\n\n"
                 "By default, the types of positions (long or short) will now be set for optimization.\n\n"
                 "To optimize other settings such as limits and stops, press \"Access All Override Settings...\"\n"
                 "on the \"Trading Style\" page of this field and view the \"Strategy Optimization\" tab.");
    return true;
}

// Adds the one bit and keeps the other flags; without a style it does nothing.
void OptimisePositionTypes(CFieldEdit& edit)
{
    if (CUDBTradingStyleData* style = edit.GetTradingStyle())
        style->m_optimizationFlags |= kOptimisePositionTypes;
}

// Throws std::out_of_range for an item outside the table, a negative one included since the cast
// makes it huge. FitnessRangeBits answers 0 for the same items.
const char* FitnessRangeText(int item)
{
    return kFitnessRanges.at(static_cast<std::size_t>(item)).text;
}

unsigned FitnessRangeBits(int item)
{
    if (item < 0 || item >= kFitnessRangeItems)
        return 0;
    return kFitnessRanges[static_cast<std::size_t>(item)].bits;
}

int FitnessRangeItem(unsigned flags)
{
    // The full 0xB pattern is tested first, because its training and cross-validation bits would
    // otherwise select item 4. For example, 0x3 gives 4, 0x7 gives 6 and 0x6 gives 5. Training
    // with testing but no cross validation (0x5) shows as item 1, and low bits of 0 show as item
    // 3.
    const unsigned low = flags & kFitnessRangeBits;
    if (low == kCheckingCrossValidation)
        return 0;
    const bool crossValidation = (low & kCrossValidation) != 0;
    const bool testing = (low & kTesting) != 0;
    if (low & kTraining) {
        if (!crossValidation)
            return 1;
        return testing ? 6 : 4;
    }
    if (!crossValidation)
        return 3;
    return testing ? 5 : 2;
}

// Sets genetic and restore to the new buttons before it returns, so the caller can keep them. The
// dialog is the parent of the row and the context of each connection, so the callbacks are
// disconnected when the dialog goes away.
QDialogButtonBox* MakeGeneticButtonRow(QDialog& dialog, QPushButton*& genetic, QPushButton*& restore,
                                       std::function<void()> onGenetic, std::function<void()> onRestore,
                                       foundation::HelpService* help, long helpTopic)
{
    genetic = new QPushButton("Genetic Algorithm Settings...", &dialog);
    restore = new QPushButton("Restore Defaults", &dialog);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    buttons->addButton(genetic, QDialogButtonBox::ActionRole);
    buttons->addButton(restore, QDialogButtonBox::ResetRole);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), help, helpTopic);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(genetic, &QPushButton::clicked, &dialog, std::move(onGenetic));
    QObject::connect(restore, &QPushButton::clicked, &dialog, std::move(onRestore));
    return buttons;
}

} // namespace dialogs
