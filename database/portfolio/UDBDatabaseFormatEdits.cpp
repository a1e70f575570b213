// The format editors' writes of a "Formats" row.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBFormatsTable.h"

#include "foundation/Guarded.h"

namespace {

// No format has this id: a new format selects no row, so the edit adds one.
constexpr long kNoFormatId = -1;

} // namespace

long CUDBDatabase::StoreFormat(long formatId, const std::string& name, std::uint32_t flags)
{
    const bool stored = foundation::Guarded([&] {
        CUDBFormatsSet set(this);
        set.SetFilterId(CUDBFormatsTable::kFormatID, formatId > 0 ? formatId : kNoFormatId);
        set.Open();
        // An added row starts from the record set's defaults.
        set.EditOrAddNew();
        set.m_name = name;
        set.m_flags = static_cast<std::int32_t>(flags);
        set.Update();
        set.Close();
    });
    if (!stored)
        return 0;
    if (formatId > 0)
        return formatId;
    long added = 0;
    foundation::Guarded([&] {
        CUDBFormatsSet set(this);
        set.SetFilterEquals(CUDBFormatsTable::kName, foundation::DbValue(name));
        set.Open();
        if (!set.IsEOF())
            added = set.m_formatID;
        set.Close();
    });
    return added;
}

bool CUDBDatabase::DeleteFormat(long formatId)
{
    bool deleted = false;
    foundation::Guarded([&] {
        CUDBFormatsSet set(this);
        set.SetFilterId(CUDBFormatsTable::kFormatID, formatId);
        set.Open();
        if (!set.IsEOF()) {
            set.Delete();
            deleted = true;
        }
        set.Close();
    });
    return deleted;
}
