#include "database/symboldb/TDBSymbolsSet.h"

using foundation::DbValue;

CTDBSymbolsSet::CTDBSymbolsSet(CKDBDatabase* database) : CTDBRecordSet(database, kTableName)
{
    SetDefaults();
}

void CTDBSymbolsSet::SetDefaults()
{
    m_strSymbol.clear();
    m_strName.clear();
    m_nType = 0;
    m_lSymbolSourceId = 0;
    m_nFields = 4;
}

void CTDBSymbolsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kSymbol, m_strSymbol);
    ExchangeText(fx, kName, m_strName);
    ExchangeShort(fx, kType, m_nType);
    ExchangeLong(fx, kSymbolSourceId, m_lSymbolSourceId);
}

void CTDBSymbolsSet::SetTypeLetterFilter(short kind, char letter)
{
    m_strFilter = std::string(kType) + " = ?";
    m_filterParams = {DbValue(static_cast<long>(kind))};
    if (letter == 0)
        return;
    // Text columns compare without regard to case, so the bounds are taken in upper case.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == '#') {
        m_strFilter += std::string(" AND (") + kName + " < ? OR " + kName + " > ?)";
        m_filterParams.emplace_back(std::string("A"));
        m_filterParams.emplace_back(std::string("ZZZZZZZZZ"));
    } else if (letter == 'Z') {
        m_strFilter += std::string(" AND ") + kName + " >= ?";
        m_filterParams.emplace_back(std::string("Z"));
    } else {
        m_strFilter += std::string(" AND ") + kName + " >= ? AND " + kName + " < ?";
        m_filterParams.emplace_back(std::string(1, letter));
        m_filterParams.emplace_back(std::string(1, static_cast<char>(letter + 1)));
    }
}

void CTDBSymbolsSet::SetBrowseFilter(short kind, char letter, const std::vector<long>& sourceIds)
{
    SetTypeLetterFilter(kind, letter);
    if (sourceIds.empty())
        return;
    m_strFilter += " AND (";
    for (size_t i = 0; i < sourceIds.size(); ++i) {
        if (i > 0)
            m_strFilter += " OR ";
        m_strFilter += std::string(kSymbolSourceId) + " = ?";
        m_filterParams.emplace_back(sourceIds[i]);
    }
    m_strFilter += ")";
}
