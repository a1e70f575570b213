#pragma once

// The table of network topologies that exist: one row per engine library. A row holds what the
// topology code's digits cannot tell: the order of the step sizes and momentums, with the step
// size each starts at. Everything else about a topology follows from its code (TopologyDefinition.h).
// The seed-database generator reads the same rows.

#include <cstdint>
#include <span>

namespace network {

struct StepSizeEntry {
    const char* component; // forward component whose gradient search the index addresses
    float stepSize;        // stored step size before division by the exemplars per update
};

struct TopologyRow {
    std::uint16_t code;                       // four decimal digits read as hexadecimal, e.g. 0x3203
    const char* description;                  // short human-readable name
    std::span<const StepSizeEntry> stepSizes; // index order, 1-based in the engine interface
};

// Every topology row, in ascending code order.
std::span<const TopologyRow> TopologyRows();

// The row of a code, or nullptr when no such topology exists.
const TopologyRow* FindTopologyRow(std::uint16_t code);

} // namespace network
