#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>
#include <vector>

// The symbol database's "Symbols" table: the name and kind of a security as one symbol source
// writes its symbol. Read by the symbol look-ups and by the import wizard's symbol search.
class CTDBSymbolsSet : public CTDBRecordSet {
public:
    static constexpr const char* kTableName = "Symbols";
    static constexpr const char* kSymbol = "[Symbol]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kSymbolSourceId = "[SymbolSourceID]";

    // Security kinds of "[Type]" (its low byte) that the lists offer.
    static constexpr short kTypeStock = 0;
    static constexpr short kTypeMutualFund = 2;
    static constexpr short kTypeIndex = 5;

    explicit CTDBSymbolsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The rows of one security kind whose name begins with letter (any case); 0 means any name,
    // '#' the names that do not begin with a letter.
    void SetTypeLetterFilter(short kind, char letter);
    // The same, restricted to the given symbol sources when the list is not empty.
    void SetBrowseFilter(short kind, char letter, const std::vector<long>& sourceIds);

    std::string m_symbol;
    std::string m_name;
    short m_type;
    std::int32_t m_symbolSourceId;
};
