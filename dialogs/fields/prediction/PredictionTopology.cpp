/*
 * Packs a prediction's topology into a 16-bit code and back, and supplies the texts and lists that
 * show it. One static table of characteristics, indexed by the model digit, drives both the list
 * offered for a model and hidden-layer count and the repair of digits that the list does not
 * contain. Repair therefore settles on entries that are offered. The formatting functions at the
 * end turn sample and weight counts into display text and keep no state.
 */
#include "dialogs/fields/prediction/PredictionTopology.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cstdio>

namespace dialogs {

namespace {

// These values are at once the top hex digit of the code and the index into the row and text
// tables, so the order of those tables must match them.
constexpr int kModelPerceptron = 0;
constexpr int kModelModular = 1;
constexpr int kModelJordanElman = 2;
constexpr int kModelTimeLag = 3;
constexpr int kModelRecurrent = 4;

// An entry with the hidden-layer count it needs (0: any).
struct Row {
    CharacteristicsEntry entry;
    int needsHidden;
};

const std::vector<Row>& Rows(int model)
{
    // The two numbers in an entry are C1 and C0, and the number after it is the hidden-layer
    // count. Entry order matters: it is the order of the list, and the first entry is the fallback
    // of a repair.
    static const std::array<std::vector<Row>, kNeuralModelCount> rows = {{
        {{{"Basic MLP", 0, 0}, 0}, {{"Generalized Feedforward", 1, 0}, 0}},
        {{{"Basic Modular", 0, 0}, 0},
         {{"Input Feedforward", 1, 0}, 0},
         {{"Layer 1 Feedforward", 2, 0}, 2},
         {{"Input And Layer 1 FF", 3, 0}, 2}},
        {{{"Input -> Integral Axon", 0, 0}, 0},
         {{"Layer 1 -> Integral Axon", 0, 1}, 0},
         {{"Layer 2 -> Integral Axon", 0, 2}, 2},
         {{"Output -> Integral Axon", 0, 3}, 0},
         {{"Input -> Context Axon", 1, 0}, 0},
         {{"Layer 1 -> Context Axon", 1, 1}, 0},
         {{"Layer 2 -> Context Axon", 1, 2}, 2},
         {{"Output -> Context Axon", 1, 3}, 0}},
        {{{"Focused TDNN Memory", 1, 1}, 0},
         {{"Focused Gamma Memory", 1, 2}, 0},
         {{"Focused Laguarre Memory", 1, 3}, 0},
         {{"TDNN Memory", 0, 1}, 0},
         {{"Gamma Memory", 0, 2}, 0},
         {{"Laguarre Memory", 0, 3}, 0}},
        {{{"Partially Rec., Normal Input", 0, 0}, 0},
         {{"Partially Rec., TDNN Input", 0, 1}, 0},
         {{"Partially Rec., Gamma Input", 0, 2}, 0},
         {{"Partially Rec., Laguarre Input", 0, 3}, 0},
         {{"Fully Rec., Normal Input", 1, 0}, 0},
         {{"Fully Rec., TDNN Input", 1, 1}, 0},
         {{"Fully Rec., Gamma Input", 1, 2}, 0},
         {{"Fully Rec., Laguarre Input", 1, 3}, 0}},
    }};
    // A code's digit can be as high as 15 while only five models exist; the static empty list
    // gives such digits a reference that stays valid.
    static const std::vector<Row> none;
    return model >= 0 && model < kNeuralModelCount ? rows[static_cast<std::size_t>(model)] : none;
}

// A ratio with one decimal, trailing zeros dropped, as the user reads it ("3.3", "3,3", "1").
std::string OneDecimal(double value)
{
    return InUserLocale(foundation::FormatDouble(value, 1, true));
}

} // namespace

TopologyDigits TopologyDigits::FromCode(short code)
{
    // Going through unsigned keeps a code with its top bit set from being shifted as a negative
    // number.
    const auto bits = static_cast<unsigned short>(code);
    return {(bits >> 12) & 0xF, (bits >> 8) & 0xF, (bits >> 4) & 0xF, bits & 0xF};
}

short TopologyDigits::Code() const
{
    // Each digit is cut to four bits, so an oversized value cannot spill into its neighbour.
    return static_cast<short>(((model & 0xF) << 12) | ((hidden & 0xF) << 8) | ((c1 & 0xF) << 4) | (c0 & 0xF));
}

const char* NeuralModelText(int model)
{
    static const std::array<const char*, kNeuralModelCount> texts = {"Multilayer Perceptron (MLP)", "Modular Network",
                                                                     "Jordan/Elman Network",
                                                                     "Time-Lag Recurrent Network", "Recurrent Network"};
    return model >= 0 && model < kNeuralModelCount ? texts[static_cast<std::size_t>(model)] : "";
}

std::vector<CharacteristicsEntry> CharacteristicsEntries(int model, int hidden)
{
    std::vector<CharacteristicsEntry> entries;
    // The count must match exactly: a modular network lists four entries with two hidden layers,
    // but two entries with one or three.
    for (const Row& row : Rows(model))
        if (row.needsHidden == 0 || row.needsHidden == hidden)
            entries.push_back(row.entry);
    return entries;
}

int RepairCharacteristics(TopologyDigits& digits)
{
    // The list depends on the model and hidden digits alone, which the repair never changes, so it
    // stays valid while C1 and C0 are adjusted below.
    const std::vector<CharacteristicsEntry> entries = CharacteristicsEntries(digits.model, digits.hidden);
    if (entries.empty())
        return -1;
    if (digits.model == kModelPerceptron || digits.model == kModelModular) {
        // Every entry of these two models has C0 0, so another value would prevent any match.
        digits.c0 = 0;
        if (digits.model == kModelModular && digits.hidden != 2) {
            // The layer-1 feed-forwards need a second hidden layer: keep what the input does.
            if (digits.c1 == 2)
                digits.c1 = 0;
            else if (digits.c1 == 3)
                digits.c1 = 1;
        }
    } else if (digits.model == kModelJordanElman && digits.hidden != 2 && digits.c0 == 2) {
        digits.c0 = 1; // the "Layer 2" axon falls back to layer 1 of the same kind
    }
    // Example: 0x2112 asks for a layer 2 context axon with one hidden layer. C0 has become 1 by
    // now, which matches "Layer 1 -> Context Axon" at index 4, and the code becomes 0x2111.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].c1 == digits.c1 && entries[i].c0 == digits.c0)
            return static_cast<int>(i);
    // Nothing matched, so the first entry wins: 0x3100 becomes 0x3111, "Focused TDNN Memory".
    digits.c1 = entries.front().c1;
    digits.c0 = entries.front().c0;
    return 0;
}

bool HasInputMemory(const TopologyDigits& digits)
{
    // The model must be tested too, because in a Jordan/Elman network C0 names the layer that
    // feeds the axon, not a memory.
    return (digits.model == kModelTimeLag || digits.model == kModelRecurrent) && digits.c0 != 0;
}

std::string SamplesText(long samples)
{
    return samples == 0 ? "n/a" : std::to_string(samples);
}

std::string WeightsText(long weights, bool externalLibrary, bool modularWithinLimit)
{
    if (externalLibrary)
        return "n/a";
    return std::to_string(weights) + (modularWithinLimit ? "" : "*");
}

std::string RatioText(long samples, long weights, bool externalLibrary)
{
    // The zero tests also keep the divisions below from dividing by zero.
    if (externalLibrary || samples == 0 || weights == 0)
        return "n/a";
    // The larger count is divided by the smaller: 1000 samples to 300 weights give "3.3 to 1", the
    // reverse gives "1 to 3.3", and equal counts take the last line as "1 to 1".
    if (samples > weights)
        return OneDecimal(static_cast<double>(samples) / static_cast<double>(weights)) + " to 1";
    return "1 to " + OneDecimal(static_cast<double>(weights) / static_cast<double>(samples));
}

} // namespace dialogs
