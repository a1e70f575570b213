#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// One price field of a trading style: which field (by id and by its qualified name) and the bar
// offset of the price. A trading style keeps seven ordered lists of them ("Trading Fields" rows).
class CUDBTradingFieldData {
public:
    // " VQF_NAME: " and, for a non-zero offset, " VQF_OFFSET: ", then an empty line. The
    // " VQF_TYPE: " line before them belongs to the trading-style text.
    void WriteText(std::ostream& out) const;
    // Lines up to an empty line or the end; false when a keyword was not its own (the others are
    // still read).
    bool ReadText(std::istream& in);

    bool operator==(const CUDBTradingFieldData&) const = default;

    std::int32_t m_fieldId = 0;
    std::string m_fieldName;
    short m_offset = 0;
};

// One of a trading style's seven ordered lists of price fields.
class CUDBTradingFieldsList : public std::vector<CUDBTradingFieldData> {
public:
    using std::vector<CUDBTradingFieldData>::vector;
    // Replaces the entries by copies of the other list's, in order.
    void CopyFrom(const CUDBTradingFieldsList& other);
};
