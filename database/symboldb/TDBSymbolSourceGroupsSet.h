#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The symbol database's "SymbolSourceGroups" table: named groups of symbol sources, which the
// exchanges of a portfolio refer to by id.
class CTDBSymbolSourceGroupsSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "SymbolSourceGroups";
    static constexpr const char* kSymbolSourceGroupId = "[SymbolSourceGroupID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kOrder = "[Order]";

    explicit CTDBSymbolSourceGroupsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_symbolSourceGroupId;
    std::string m_name;
    std::int32_t m_order;
};
