#pragma once

#include <optional>
#include <string>

namespace database {

// What the definition lines need of the portfolio database: the display formats by id and by
// name. Definitions carry their default display format as the format's name in function files.
//
// The connection pool installs an implementation that acquires the portfolio database under the
// owner tag it is given, with the pool's close-on-release option (0x20), asks it
// (CUDBDatabase::GetFormatName / FindFormatId) and releases it. Without one installed, or when
// no portfolio database can be acquired, the answers are empty: the writer then writes no format
// line and the reader leaves the format column as it is.
class MDBFormatNames {
public:
    // Owner tags under which the writer and the reader acquire the portfolio database.
    static constexpr const char* kWriteTag = "MDBFDS:X";
    static constexpr const char* kReadTag = "MDBFDS:I";

    virtual ~MDBFormatNames() = default;

    // The format's name (empty when the id names no format); nullopt without a portfolio database.
    virtual std::optional<std::string> GetFormatName(long formatId, const char* ownerTag) = 0;
    // The id of the format of that name (0 when there is none); nullopt without a portfolio database.
    virtual std::optional<long> FindFormatId(const std::string& name, const char* ownerTag) = 0;
};

// Installs the look-up (not owned; nullptr removes it). Returns the previous one.
MDBFormatNames* InstallMDBFormatNames(MDBFormatNames* lookup);
// The installed look-up, or nullptr.
MDBFormatNames* GetMDBFormatNames();

} // namespace database
