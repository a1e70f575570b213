#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The symbol database's "SymbolSources" table: the ways of writing symbols (a vendor's or an
// exchange's), each tied to the data source whose symbols it holds, or to none (0: every source).
class CTDBSymbolSourcesSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "SymbolSources";
    static constexpr const char* kSymbolSourceId = "[SymbolSourceID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kDataSource = "[DataSource]";

    explicit CTDBSymbolSourcesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_symbolSourceId;
    std::string m_name;
    std::int32_t m_dataSource;
};
