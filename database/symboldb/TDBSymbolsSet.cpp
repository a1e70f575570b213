/*
 * Binds the symbol rows and builds parameterised filters for browsing them by kind, first letter
 * and source. Each "?" takes the next entry of m_filterParams, so text and values must be added in
 * the same order.
 */
#include "database/symboldb/TDBSymbolsSet.h"

using foundation::DbValue;

CTDBSymbolsSet::CTDBSymbolsSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolsSet::SetDefaults()
{
    m_symbol.clear();
    m_name.clear();
    m_type = 0;
    m_symbolSourceId = 0;
    m_fields = 4;
}

void CTDBSymbolsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_symbol);
    ExchangeText(fx, kName, m_name);
    ExchangeShort(fx, kType, m_type);
    ExchangeLong(fx, kSymbolSourceId, m_symbolSourceId);
}

// Replaces any earlier filter and its parameters, so it has to run before further conditions are
// appended.
void CTDBSymbolsSet::SetTypeLetterFilter(short kind, char letter)
{
    m_filter = std::string(kType) + " = ?";
    m_filterParams = {DbValue(static_cast<long>(kind))};
    if (letter == 0)
        return;
    // Text columns compare without regard to case, so the bounds are taken in upper case.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == '#') {
        // Catches names sorting before "A", such as those starting with a digit, or after the run
        // of Zs.
        m_filter += std::string(" AND (") + kName + " < ? OR " + kName + " > ?)";
        m_filterParams.emplace_back(std::string("A"));
        m_filterParams.emplace_back(std::string("ZZZZZZZZZ"));
    } else if (letter == 'Z') {
        // No letter follows Z, so there is no upper bound.
        m_filter += std::string(" AND ") + kName + " >= ?";
        m_filterParams.emplace_back(std::string("Z"));
    } else {
        // 'm' becomes at least "M" and below "N".
        m_filter += std::string(" AND ") + kName + " >= ? AND " + kName + " < ?";
        m_filterParams.emplace_back(std::string(1, letter));
        m_filterParams.emplace_back(std::string(1, static_cast<char>(letter + 1)));
    }
}

void CTDBSymbolsSet::SetBrowseFilter(short kind, char letter, const std::vector<long>& sourceIds)
{
    SetTypeLetterFilter(kind, letter);
    if (sourceIds.empty())
        return;
    // The brackets are needed because AND binds tighter than OR; without them, later sources would
    // escape the kind and letter conditions.
    m_filter += " AND (";
    for (size_t i = 0; i < sourceIds.size(); ++i) {
        if (i > 0)
            m_filter += " OR ";
        m_filter += std::string(kSymbolSourceId) + " = ?";
        m_filterParams.emplace_back(sourceIds[i]);
    }
    m_filter += ")";
}
