#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

class CUDBTradingFieldData;

// "Trading Fields": the price fields of the trading styles, one row per entry of a style's seven
// ordered lists, keyed by style, list and position.
class CUDBTradingFieldsTable : public CUDBTable {
public:
    explicit CUDBTradingFieldsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The rows of "Trading Fields".
class CUDBTradingFieldsSet : public CUDBRecordSet {
public:
    static constexpr const char* kTradingStyleId = "[Trading Style ID]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kFieldName = "[Field Name]";
    static constexpr const char* kOffset = "[Offset]";

    explicit CUDBTradingFieldsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Field id, name and offset of the current row from the entry; the caller sets the style,
    // the list and the position.
    void StoreData(const CUDBTradingFieldData& entry);

    std::int32_t m_tradingStyleId;
    short m_type; // the list, 0 to 6
    short m_order;
    std::int32_t m_fieldId;
    std::string m_fieldName;
    short m_offset;

protected:
    std::vector<long> ReferencedFieldIds() const override { return {m_fieldId}; }
};
