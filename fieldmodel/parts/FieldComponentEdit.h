#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDBComponentsSet;
class CUDBDatabase;

// The editable copy of one network component of a prediction field: the fixed description the
// topology gives it (name, type code, diagram place and wiring) and the four settings the user or
// the sizing rules change (PEs, memory taps, step size, momentum).
class CFieldComponentEdit {
public:
    // Codes and groups of the component type word (family 0xF000, kind 0x0F00, variant 0x00F0).
    static constexpr std::uint16_t kFamilyMask = 0xF000;
    static constexpr std::uint16_t kKindMask = 0x0F00;
    static constexpr std::uint16_t kVariantMask = 0x00F0;
    static constexpr std::uint16_t kFamilyAxon = 0x1000;
    static constexpr std::uint16_t kFamilySynapse = 0x2000;
    static constexpr std::uint16_t kKindHiddenLayer = 0x100;
    static constexpr std::uint16_t kKindMemory = 0x200;
    static constexpr std::uint16_t kKindCriterion = 0x300;
    static constexpr std::uint16_t kKindLearning = 0x600;
    static constexpr std::uint16_t kVariantDelayLine = 0x10;
    static constexpr std::uint16_t kVariantGamma = 0x20;
    static constexpr std::uint16_t kVariantLaguerre = 0x30;
    static constexpr int kInputCount = 5;
    static constexpr double kDefaultMomentum = 0.7;
    static constexpr short kDefaultHiddenPEs = 2;

    CFieldComponentEdit() = default;
    // From the function database's "Components" row the set stands on.
    explicit CFieldComponentEdit(const CMDBComponentsSet& row);

    void SetDefaultLearningRates();
    // PEs, memory taps, step size and momentum.
    void CopySettings(const CFieldComponentEdit& other);
    bool IsSameSize(const CFieldComponentEdit& other) const;
    bool IsValid() const;
    // Reads (appends) the field's "Field Components" row of this component; failures are reported.
    void Load(CUDBDatabase& database, long fieldId);
    void Save(CUDBDatabase& database, long fieldId) const;
    // Taps derived from the network's memory depth; true when they changed.
    bool SetMemoryTaps(short depth);

    // Kind tests of the type code.
    bool IsHiddenLayerKind() const;
    bool IsMemoryKind() const;
    bool IsGammaOrLaguerre() const;
    bool IsLearningKind() const;
    bool IsCriterion() const { return (m_typeCode & (kFamilyMask | kKindMask)) == (kFamilyAxon | kKindCriterion); }
    bool IsSynapse() const { return (m_typeCode & kFamilyMask) == kFamilySynapse; }
    // The second hexadecimal digit is 4 or 5: takes the size of what feeds it.
    bool TakesFeederSize() const;
    // The picture of the network diagram; -1 when not drawn.
    static short PictureIndexFor(std::uint16_t typeCode);

    short m_pes = 0;
    short m_memoryTaps = 0;
    double m_stepSize = 0.0;
    double m_momentum = 0.0;
    double m_defaultStepSize = 0.0;
    short m_displayOrder = 0;
    short m_parameterOrder = 0;
    std::string m_name;
    std::uint16_t m_typeCode = 0;
    short m_hiddenLayer = 0;
    short m_inputs[kInputCount] = {0, 0, 0, 0, 0}; // 1-based positions of the feeding components
    short m_positionX = 0;
    short m_positionY = 0;
    short m_pictureIndex = -1;
    // Work counters of the weight count (inputs and outputs of a synapse).
    long m_inputCounter = 0;
    long m_outputCounter = 0;
};

using CFieldComponentEditPtrList = std::vector<std::unique_ptr<CFieldComponentEdit>>;
