#pragma once

// The installation's function library seed for the formula tests that read its definitions.

#include "database/functiondb/MDBDatabase.h"

#include <filesystem>

namespace formula_test {

// The installation's seed, opened read-only as it lies in the build tree.
class SeedFile : public CMDBDatabase {
public:
    explicit SeedFile(const std::filesystem::path& path)
    {
        Open(path.string(), false, true);
        m_status = kKDBOpen;
    }
};

} // namespace formula_test
