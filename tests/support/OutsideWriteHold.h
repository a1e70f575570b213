#pragma once

#include "platform/SqliteConnection.h"
#include "platform/WriteGate.h"

#include <chrono>
#include <string>

namespace testsupport {

// Another program's hold of the database's write lock until its end: a connection of its own
// inside BEGIN IMMEDIATE. The program's writers wait their patience and are refused; while it is
// held the patience (every thread's) is the given one, not the default's seconds.
class OutsideWriteHold {
public:
    static constexpr std::chrono::milliseconds kRefusingPatience{500};

    explicit OutsideWriteHold(const std::string& file, std::chrono::milliseconds patience = kRefusingPatience)
        : m_connection(file, platform::SqliteConnection::Options{})
    {
        m_connection.Exec("BEGIN IMMEDIATE");
        m_patienceBefore = platform::SetWritePatience(patience);
    }
    ~OutsideWriteHold()
    {
        m_connection.Exec("ROLLBACK");
        platform::SetWritePatience(m_patienceBefore);
    }
    OutsideWriteHold(const OutsideWriteHold&) = delete;
    OutsideWriteHold& operator=(const OutsideWriteHold&) = delete;

private:
    platform::SqliteConnection m_connection;
    std::chrono::milliseconds m_patienceBefore{};
};

} // namespace testsupport
