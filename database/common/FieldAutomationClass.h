#pragma once

#include <cstdint>

// The automation class that represents a field of a given kind: its ProgID and its class id, the
// same wherever automation registers or looks the class up.
struct FieldAutomationClass {
    const char* progId;
    const char* classId; // lower-case UUID text
};

// The class of a field with those origin flags: the kind bits are tested in a fixed order (raw data
// first), and a field of none of them is the generic field.
const FieldAutomationClass& FieldAutomationClassForOrigin(std::uint32_t originFlags);
