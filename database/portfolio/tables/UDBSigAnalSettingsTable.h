#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The ordered list of signal-analysis statistics the signal-analysis pages show, each with its
// display flags ("SigAnal Settings"); a statistic appears once.
class CUDBSigAnalSettingsTable : public CUDBTable {
public:
    explicit CUDBSigAnalSettingsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "SigAnal Settings".
class CUDBSigAnalSettingsSet : public CUDBRecordSet {
public:
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBSigAnalSettingsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Adds a row to the open set; failures reach the caller.
    void AddSetting(short order, const std::string& name, std::int32_t flags);

    short m_order = 0;
    std::string m_name;
    std::int32_t m_flags = 0;
};
