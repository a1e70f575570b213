/*
 * Answers the format dialogs' reads and writes from a portfolio database held for as long as the
 * object lives. Each call tests the hold first and gives its neutral value (nothing, an empty
 * list, 0 or false) when there is no database behind it. Reads that build a row or a list fill a
 * local declared outside the guarded lambda, and that local is what the caller gets.
 */
#include "dialogs/common/formats/FormatStore.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

using foundation::DbValue;

namespace dialogs {

PortfolioFormatStore::PortfolioFormatStore(CDatabaseManager* pool, CUDBDatabase* given, const std::string& tag)
    : m_hold(std::make_unique<database::PortfolioHold>(pool, given, tag))
{
}

// Defined here, where PortfolioHold is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
PortfolioFormatStore::~PortfolioFormatStore() = default;

std::optional<FormatRow> PortfolioFormatStore::ReadFormat(long id)
{
    std::optional<FormatRow> row;
    if (!*m_hold)
        return row;
    foundation::Guarded([&] {
        if (const auto stored = m_hold->get()->ReadFormatRow(id))
            row = FormatRow{stored->formatId, stored->name, stored->flags};
    });
    return row;
}

std::vector<FormatRow> PortfolioFormatStore::ListFormats()
{
    std::vector<FormatRow> rows;
    if (!*m_hold)
        return rows;
    foundation::Guarded([&] {
        for (const database::FormatRow& stored : m_hold->get()->ReadFormatRows(false))
            rows.push_back({stored.formatId, stored.name, stored.flags});
    });
    return rows;
}

std::optional<long> PortfolioFormatStore::FindFormatByName(const std::string& name)
{
    if (!*m_hold)
        return std::nullopt;
    // The database answers 0 for no match, which is turned into nothing here so that callers can't
    // take 0 for a row's id.
    const long id = m_hold->get()->FindFormatId(name);
    return id != 0 ? std::optional<long>(id) : std::nullopt;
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
        for (const database::FieldRow& field : m_hold->get()->ReadFieldRowsWithFormat(id))
            ids.push_back(field.fieldId);
    });
    return ids;
}

std::vector<long> PortfolioFormatStore::FieldsWithoutFormat(bool signalFields)
{
    std::vector<long> ids;
    if (!*m_hold)
        return ids;
    foundation::Guarded([&] {
        // Format id 0 selects the fields without a format of their own. The comparison then splits
        // them in two: true keeps just the signal fields, false just the others, so a field never
        // appears in both answers.
        for (const database::FieldRow& field : m_hold->get()->ReadFieldRowsWithFormat(0))
            if ((field.type == kFieldTypeSignal) == signalFields)
                ids.push_back(field.fieldId);
    });
    return ids;
}

} // namespace dialogs
