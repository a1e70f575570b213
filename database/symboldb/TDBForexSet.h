#pragma once

#include "database/common/DatabaseBases.h"

#include <string>

// The symbol database's "Forex" table: the currencies by three-letter code, and whether each is
// conventionally quoted against the US dollar as currency/USD.
class CTDBForexSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "Forex";
    static constexpr const char* kSymbol = "[Symbol]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kAsUsd = "[AsUSD]";

    explicit CTDBForexSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::string m_symbol;
    std::string m_name;
    int m_asUsd; // true: quoted as currency/USD
};
