#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

// The symbol database's "SymbolSourceGroupDefns" table: one row per member symbol source of a
// symbol source group.
class CTDBSymbolSourceGroupDefinitionsSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "SymbolSourceGroupDefns";
    static constexpr const char* kSymbolSourceGroupId = "[SymbolSourceGroupID]";
    static constexpr const char* kSymbolSourceId = "[SymbolSourceID]";

    explicit CTDBSymbolSourceGroupDefinitionsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_symbolSourceGroupId;
    std::int32_t m_symbolSourceId;
};
