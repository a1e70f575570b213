#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

class CUDBDatabase;

// The table "Formats": the named display formats of the portfolio, one row per format, which a
// field names by "[Format ID]".
class CUDBFormatsTable : public CUDBTable {
public:
    static constexpr const char* kFormatID = "[Format ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBFormatsTable(CUDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Formats".
class CUDBFormatsSet : public CUDBRecordSet {
public:
    // The flags word of the built-in "Price" format; its low four bits are the decimal digits.
    static constexpr std::int32_t kPriceFlags = 3380;

    explicit CUDBFormatsSet(CUDBDatabase* database);
    ~CUDBFormatsSet() override;

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_formatID = 0;
    std::string m_name;
    std::int32_t m_flags; // DisplayFormatFlags; the default is kPriceFlags
};
