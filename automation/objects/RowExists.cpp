/*
 * Checks ids and texts given by clients before they reach the portfolio, turning a bad one into
 * false or a refusal that names the argument.
 */
#include "automation/objects/RowExists.h"

#include "automation/AutomationHost.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

bool RowExists(AutomationHost& host, RowKind kind, long id)
{
    if (id <= 0)
        return false;
    database::PortfolioHold db(host.Databases(), "VQ:RE");
    if (!db)
        return false;
    // A lookup that throws counts as a missing row.
    return foundation::GuardedOr(false, [&] {
        switch (kind) {
        case RowKind::kSeries:
            return db->SeriesExists(id);
        case RowKind::kGroup:
            return db->GroupExists(id);
        case RowKind::kExchange:
            return db->ExchangeExists(id);
        case RowKind::kDataSource:
            return db->DataSourceExists(id);
        }
        return false;
    });
}

std::string FirstParagraph(const std::string& text)
{
    // Without a blank line find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find("\n\n"));
}

bool FitsColumn(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return true;
    // UTF-8 continuation bytes have the top bits 10 and are not counted: "é" is two bytes but one
    // character, so it fits a limit of 1. The byte test above spares short texts this count.
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > limit)
            return false;
    return true;
}

HRESULT CheckRowName(long id, const std::string& name, std::size_t limit, std::string_view argument)
{
    if (id <= 0)
        return E_NOTIMPL;
    if (name.empty())
        return RefuseArgument(argument, "is empty");
    if (!FitsColumn(name, limit))
        return RefuseArgument(argument, "is longer than " + std::to_string(limit) + " characters");
    return S_OK;
}

} // namespace automation
