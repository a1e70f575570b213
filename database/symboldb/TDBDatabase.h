#pragma once

#include "foundation/dao/KDBDatabase.h"

#include <string>
#include <vector>

class CUDBDataTradingData;

// The symbol database object ("BWVQSym.mdb" in the installation's data folder): reference data
// that comes with the program, opened shared and read-only. It turns a vendor's symbol into a
// security name and market type, and gives the default trading figures of FOREX pairs and
// futures contracts.
//
// The look-ups that need a table open the database themselves when it is closed, and close it
// again when they are done; the text rules work without it.
class CTDBDatabase : public CKDBDatabase {
public:
    // A group of symbol sources ("Symbol Source Groups") as the exchange editor offers them.
    struct SymbolSourceGroup {
        long id = 0;
        std::string name;
    };

    static constexpr const char* kFileName = "BWVQSym.mdb";
    // The symbol source group of "All United States Exchanges", used when a caller names none.
    static constexpr long kDefaultSymbolSourceGroup = 52;

    CTDBDatabase() = default;
    ~CTDBDatabase() override = default;

    int GetDatabaseKind() const override { return kSymbolDatabase; }

    using CDaoDatabase::Open;
    // Opens the installation's file read-only. Status 2 when open; 3 with the failure reason set
    // when the file could not be opened.
    void Open();

    // ---- look-ups (data source: a portfolio data source id, 0 for none) ----

    // The readable name of a symbol; on return marketType holds the kind found. Empty when
    // nothing is known. group 0 means the default group without insisting on it.
    std::string LookupSymbolName(const std::string& symbol, short& marketType, long symbolSourceGroupId,
                                 long dataSource);
    // Fills the default figures of a FOREX pair or futures contract; true only when a futures
    // contract was found. Members the market type does not concern are left as they are. Uses the
    // database as it is (no opening on demand).
    bool LookupTradingSettings(short marketType, const std::string& symbol, long dataSource,
                               CUDBDataTradingData& settings);
    // "EUR/USD" with an optional note in parentheses, or empty when the symbol is no FOREX pair
    // in that vendor's notation.
    std::string ConvertForexSymbol(const std::string& symbol, long dataSource);
    // Whether the symbol is a FOREX pair whose base is not the US dollar but which has it.
    bool IsUsdCounterPair(const std::string& symbol, long dataSource);
    // The base or counter currency code of the pair (or of the fallback pair text); "Base" or
    // "Counter" when it cannot be told.
    std::string GetForexCurrency(const std::string& symbol, const std::string& fallbackPair, long dataSource,
                                 bool base);
    // The root symbol of a futures contract symbol, possibly empty.
    std::string GetFuturesRoot(const std::string& symbol, long dataSource) const;
    // The contract's name with its month and year ("E-mini S&P 500, Mar 2025"), or empty.
    std::string GetFuturesContractName(const std::string& symbol, long dataSource);

    // ---- lists (of the open database; a database failure is thrown) ----

    // The symbol source groups by "[Order]", then name.
    std::vector<SymbolSourceGroup> ReadSymbolSourceGroups();

private:
    // Opens the database for one look-up when it is closed; closes it again at the end of the
    // look-up when it opened it.
    class OnDemand {
    public:
        explicit OnDemand(CTDBDatabase& database);
        ~OnDemand();
        OnDemand(const OnDemand&) = delete;
        OnDemand& operator=(const OnDemand&) = delete;
        bool IsOpen() const { return m_database.IsOpen(); }

    private:
        CTDBDatabase& m_database;
        bool m_opened = false;
    };

    // The [AsUSD] of a "Forex" row; false when there is none.
    bool IsQuotedAsUsd(const std::string& currency);
};
