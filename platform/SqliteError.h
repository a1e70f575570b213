#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The extended result code of a write refused because the program's own writers kept their turn
// past the write patience (SQLITE_BUSY with a code of our own beyond the library's): the file was
// not held by another program.
inline constexpr int kSqliteBusyOwnWriters = 5 | (0x7F << 8);

// A failure reported by the SQLite library: the primary and extended result codes and the
// library's own message. The database classes above turn it into their own exception, so this
// type never travels further than the layer that called SQLite.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, int extendedCode, const std::string& message)
        : std::runtime_error(message), m_code(code), m_extendedCode(extendedCode)
    {
    }

    int Code() const { return m_code; }
    int ExtendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

} // namespace platform
