#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <ostream>
#include <string_view>

// The adjustable components of prediction fields' networks ("Field Components"): per component
// its display and parameter positions, processing elements, memory taps, step size and momentum.
class CUDBFieldComponentsTable : public CUDBTable {
public:
    explicit CUDBFieldComponentsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Field Components", with the component line of the field definition text.
class CUDBFieldComponentsSet : public CUDBRecordSet {
public:
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kDisplayOrder = "[Display Order]";
    static constexpr const char* kParameterOrder = "[Parameter Order]";
    static constexpr const char* kPEs = "[PEs]";
    static constexpr const char* kMemoryTaps = "[Memory Taps]";
    static constexpr const char* kStepSize = "[Step Size]";
    static constexpr const char* kMomentumRate = "[Momentum Rate]";

    static constexpr const char* kComponentKeyword = " COMPONENT: ";

    // The values a component line carries; the display order finds the component.
    struct TextValues {
        short displayOrder = 0;
        short pes = 0;
        short memoryTaps = 0;
        double stepSize = 0.0;
        double momentumRate = 0.0;
    };

    explicit CUDBFieldComponentsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // All seven members from the other set's current row.
    void CopyValues(const CUDBFieldComponentsSet& other);
    // " COMPONENT: " and display order, PEs, memory taps, step size and momentum joined by ",".
    void WriteText(std::ostream& out) const;
    // Reads such a line (its line end optional); false, values unchanged, when the keyword is
    // another or the line does not hold five values.
    static bool ReadTextLine(std::string_view line, TextValues& values);

    std::int32_t m_fieldId = 0;
    short m_displayOrder = 0;
    short m_parameterOrder = 0;
    short m_pes = 0;
    short m_memoryTaps = 0;
    double m_stepSize = 0.0;
    double m_momentumRate = 0.0;
};
