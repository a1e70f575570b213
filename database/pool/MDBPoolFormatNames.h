#pragma once

#include "database/functiondb/MDBFormatNames.h"

class CDatabaseManager;

namespace database {

// The display-format look-up of the definition lines over the connection pool: each question
// acquires a portfolio database of its own under the owner tag it is given (close-on-release),
// asks it and releases it. The application installs one with InstallMDBFormatNames.
class MDBPoolFormatNames : public MDBFormatNames {
public:
    explicit MDBPoolFormatNames(CDatabaseManager& pool) : m_pool(pool) {}

    std::optional<std::string> GetFormatName(long formatId, const char* ownerTag) override;
    std::optional<long> FindFormatId(const std::string& name, const char* ownerTag) override;

private:
    CDatabaseManager& m_pool;
};

} // namespace database
