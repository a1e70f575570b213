#include "automation/objects/RowExists.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowQueries.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

const char* ExistsQuery(RowKind kind)
{
    switch (kind) {
    case RowKind::kSeries:
        return "SELECT [Data ID] FROM [Data] WHERE [Data ID] = ?";
    case RowKind::kGroup:
        return "SELECT [Group ID] FROM [Groups & Portfolios] WHERE [Group ID] = ?";
    case RowKind::kExchange:
        return "SELECT [Exchange ID] FROM [Exchanges] WHERE [Exchange ID] = ?";
    case RowKind::kDataSource:
        return "SELECT [Data Source ID] FROM [Data Sources] WHERE [Data Source ID] = ?";
    }
    return nullptr;
}

} // namespace

bool RowExists(AutomationHost& host, RowKind kind, long id)
{
    if (id <= 0)
        return false;
    database::PortfolioHold db(host.Databases(), "VQ:RE");
    if (!db)
        return false;
    return foundation::GuardedOr(false, [&] {
        bool found = false;
        ReadFirst(*db.get(), ExistsQuery(kind), {id}, &found);
        return found;
    });
}

bool FitsColumn(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return true;
    std::size_t characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > limit)
            return false;
    return true;
}

HRESULT CheckRowName(long id, const std::string& name, std::size_t limit)
{
    if (id <= 0)
        return E_NOTIMPL;
    return name.empty() || !FitsColumn(name, limit) ? E_INVALIDARG : S_OK;
}

} // namespace automation
