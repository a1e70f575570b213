#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The symbol database's "Futures" table: futures contracts by root symbol, with the exchange,
// the name, indicative margins and the tick size and value.
class CTDBFuturesSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "Futures";
    static constexpr const char* kSymbol = "[Symbol]";
    static constexpr const char* kExchange = "[Exchange]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kInitialMargin = "[InitialMargin]";
    static constexpr const char* kMaintenanceMargin = "[MaintenanceMargin]";
    static constexpr const char* kTickMinimum = "[TickMinimum]";
    static constexpr const char* kTickEquivalent = "[TickEquivalent]";

    explicit CTDBFuturesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::string m_symbol;
    std::string m_exchange;
    std::string m_name;
    std::int32_t m_initialMargin;
    std::int32_t m_maintenanceMargin;
    double m_tickMinimum;
    double m_tickEquivalent;
};
