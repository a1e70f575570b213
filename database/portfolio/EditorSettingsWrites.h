#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace database {

// What adding a field to its group's display columns came to.
enum class DisplayFieldAdd {
    kFailed,       // no group or field given, or the write failed (reported)
    kAdded,        // the field is the group's last column now
    kAlreadyShown, // the group shows it already; nothing was written
};

// The flags of a stored genetic defaults row as the optimisation dialogs change them, with the
// network parts the training search may vary (low word first) when those change too.
struct GeneticRowFlags {
    std::uint32_t flags = 0;
    std::optional<std::array<std::uint32_t, 2>> topologies{};
};

} // namespace database
