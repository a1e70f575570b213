#pragma once

#include <string>
#include <vector>

namespace dialogs {

// The four hexadecimal digits of a prediction's topology code: neural model, hidden layers and the
// two characteristics digits (0x3203: time-lag recurrent, two hidden layers, C1 0, C0 3).
struct TopologyDigits {
    int model = 0;
    int hidden = 1;
    int c1 = 0;
    int c0 = 0;

    static TopologyDigits FromCode(short code);
    short Code() const;
};

// One entry of the model page's "Characteristics:" list with the digits it stands for.
struct CharacteristicsEntry {
    const char* text;
    int c1;
    int c0;
};

// The neural models of the "Neural Model:" list, indexed by the model digit.
inline constexpr int kNeuralModelCount = 5;
const char* NeuralModelText(int model);

// The characteristics a model offers with that many hidden layers, in list order (empty for an
// unknown model).
std::vector<CharacteristicsEntry> CharacteristicsEntries(int model, int hidden);

// Settles digits that name no entry of their list onto one that does (the stored code is then
// repaired) and returns the entry's index; -1 for a model without a list.
int RepairCharacteristics(TopologyDigits& digits);

// Whether the model has an input memory, which shows the memory depth controls.
bool HasInputMemory(const TopologyDigits& digits);

// The statistic texts of the model page: samples and weights as counts ("n/a" for 0), the weights
// marked "*" when a modular hidden layer is too wide for its count to hold, and their ratio.
std::string SamplesText(long samples);
std::string WeightsText(long weights, bool externalLibrary, bool modularWithinLimit);
std::string RatioText(long samples, long weights, bool externalLibrary);

} // namespace dialogs
