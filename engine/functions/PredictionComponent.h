#pragma once

// One component of a prediction field's network while a prediction function works with it: what
// kind of element it is (its code from the function database's Components table), which
// components feed it, its size and its learning parameters (the field's Field Components row).

#include <array>
#include <memory>
#include <vector>

class CMDBComponentsSet;
class CUDBFieldComponentsSet;

class CPredictionComponent {
public:
    static constexpr int kInputCount = 5;
    // Momentum a learning component starts from.
    static constexpr double kDefaultMomentum = 0.7;

    // Code ranges of the Components table's [Type].
    static constexpr int kElementFirst = 0x1000;
    static constexpr int kElementLast = 0x1FFF;
    static constexpr int kLearningFirst = 0x2000;
    static constexpr int kLearningLast = 0x2FFF;
    static constexpr int kHiddenLayerGroup = 0x1100;
    static constexpr int kMemoryGroup = 0x1200;
    static constexpr int kLearnableElementGroup = 0x1600;
    static constexpr int kTdnnMemory = 0x1210;
    static constexpr int kGammaMemory = 0x1220;
    static constexpr int kLaguarreMemory = 0x1230;
    // The digits that name a group (0x11xx) and a kind within it (0x122x).
    static constexpr int kGroupMask = 0xFF00;
    static constexpr int kKindMask = 0xFFF0;

    // Code, hidden layer, default step size, display order and inputs from the topology's row;
    // the field's settings and the working counts cleared.
    void LoadFromTopology(const CMDBComponentsSet& row);
    // Takes the field's settings; true when they suit the component (elements exactly for a
    // hidden layer whose size is a setting, taps exactly for a time-delay memory).
    bool LoadFieldSettings(const CUDBFieldComponentsSet& row);
    // Writes the field's settings into the current row (the caller edits and updates it).
    void StoreFieldSettings(CUDBFieldComponentsSet& row) const;
    // Default step size and momentum for a learning component, zeros for any other.
    void ResetLearningParameters();
    // Starting taps of a time-delay memory for a network with the given number of inputs.
    void SetDefaultTaps(int inputs);

    bool IsHiddenLayer() const { return (m_code & kGroupMask) == kHiddenLayerGroup; }
    bool IsMemory() const { return (m_code & kGroupMask) == kMemoryGroup; }
    // Gamma and Laguarre memories (a learnable memory parameter).
    bool IsLearnableMemory() const
    {
        return (m_code & kKindMask) == kGammaMemory || (m_code & kKindMask) == kLaguarreMemory;
    }
    bool IsLearning() const;

    int GetCode() const { return m_code; }
    int GetHiddenLayer() const { return m_hiddenLayer; }
    int GetPEs() const { return m_pes; }
    void SetPEs(int pes) { m_pes = static_cast<short>(pes); }
    int GetMemoryTaps() const { return m_memoryTaps; }
    void SetMemoryTaps(int taps) { m_memoryTaps = static_cast<short>(taps); }
    double GetStepSize() const { return m_stepSize; }
    void SetStepSize(double stepSize) { m_stepSize = stepSize; }
    double GetMomentum() const { return m_momentum; }
    void SetMomentum(double momentum) { m_momentum = momentum; }
    int GetDisplayOrder() const { return m_displayOrder; }
    double GetDefaultStepSize() const { return m_defaultStepSize; }
    int GetFanIn() const { return m_fanIn; }
    void SetFanIn(int fanIn) { m_fanIn = static_cast<short>(fanIn); }
    int GetFanOut() const { return m_fanOut; }
    void SetFanOut(int fanOut) { m_fanOut = static_cast<short>(fanOut); }
    // Display order of the component feeding input i (0 none).
    int GetInput(int i) const { return m_inputs[static_cast<std::size_t>(i)]; }

private:
    unsigned short m_code = 0;                 // [Type]: the kind of component
    short m_hiddenLayer = 0;                   // size is a setting (hidden layer) / tap divisor (memory)
    short m_pes = 0;                           // processing elements (0 when not a setting)
    short m_memoryTaps = 0;                    // memory taps (0 when not a setting)
    double m_stepSize = 0.0;                   // learning rate, 0 when it does not learn
    double m_momentum = 0.0;                   // momentum, 0 when it does not learn
    short m_displayOrder = 0;                  // how the other components refer to this one
    double m_defaultStepSize = 0.0;            // the topology's starting step size
    short m_fanIn = 0;                         // working count while the weights are counted
    short m_fanOut = 0;                        // working count while the weights are counted
    std::array<short, kInputCount> m_inputs{}; // display orders of the feeding components
};

// The prediction function's components in the topology's parameter order; owns its elements.
using CPredictionComponentPtrList = std::vector<std::unique_ptr<CPredictionComponent>>;
