#include "dialogs/common/formats/FormatStore.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "foundation/Guarded.h"

using foundation::DbValue;

namespace dialogs {

PortfolioFormatStore::PortfolioFormatStore(CDatabaseManager* pool, CUDBDatabase* given, const std::string& tag)
    : m_hold(std::make_unique<database::PortfolioHold>(pool, given, tag))
{
}

PortfolioFormatStore::~PortfolioFormatStore() = default;

std::optional<FormatRow> PortfolioFormatStore::ReadFormat(long id)
{
    std::optional<FormatRow> row;
    if (!*m_hold)
        return row;
    foundation::Guarded([&] {
        CUDBFormatsSet set(m_hold->get());
        set.SetFilterId(CUDBFormatsTable::kFormatID, id);
        set.Open();
        if (!set.IsEOF())
            row = FormatRow{set.m_formatID, set.m_name, static_cast<std::uint32_t>(set.m_flags)};
        set.Close();
    });
    return row;
}

std::vector<FormatRow> PortfolioFormatStore::ListFormats()
{
    std::vector<FormatRow> rows;
    if (!*m_hold)
        return rows;
    foundation::Guarded([&] {
        CUDBFormatsSet set(m_hold->get());
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_formatID, set.m_name, static_cast<std::uint32_t>(set.m_flags)});
        set.Close();
    });
    return rows;
}

std::optional<long> PortfolioFormatStore::FindFormatByName(const std::string& name)
{
    std::optional<long> id;
    if (!*m_hold)
        return id;
    foundation::Guarded([&] {
        CUDBFormatsSet set(m_hold->get());
        set.SetFilterEquals(CUDBFormatsTable::kName, DbValue(name));
        set.Open();
        if (!set.IsEOF())
            id = set.m_formatID;
        set.Close();
    });
    return id;
}

long PortfolioFormatStore::StoreFormat(long id, const std::string& name, std::uint32_t flags)
{
    return *m_hold ? m_hold->get()->StoreFormat(id, name, flags) : 0;
}

bool PortfolioFormatStore::DeleteFormat(long id)
{
    return *m_hold && m_hold->get()->DeleteFormat(id);
}

std::vector<long> PortfolioFormatStore::FieldsUsingFormat(long id)
{
    std::vector<long> ids;
    if (!*m_hold)
        return ids;
    foundation::Guarded([&] {
        CUDBFieldsSet set(m_hold->get());
        set.SetFilterId(CUDBFieldsTable::kFormatID, id);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete)
                ids.push_back(set.m_fieldID);
        set.Close();
    });
    return ids;
}

std::vector<long> PortfolioFormatStore::FieldsWithoutFormat(bool signalFields)
{
    std::vector<long> ids;
    if (!*m_hold)
        return ids;
    foundation::Guarded([&] {
        CUDBFieldsSet set(m_hold->get());
        set.SetFilterId(CUDBFieldsTable::kFormatID, 0);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete && (set.m_type == kFieldTypeSignal) == signalFields)
                ids.push_back(set.m_fieldID);
        set.Close();
    });
    return ids;
}

} // namespace dialogs
