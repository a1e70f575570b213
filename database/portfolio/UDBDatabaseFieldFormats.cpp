// Which display format applies to a field: its own, else that of the same-named field of a group
// above it, else a built-in one chosen from its kind and name.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kMarkerFailed = 0x2000000;
constexpr std::int32_t kMarkerPending = 0x1000000;

// What the format look-ups read of a field's row; a missing row (or one pending deletion) keeps
// these defaults.
struct FormatRow {
    long formatId = 0;
    std::string name;
    short type = kFieldTypeValue;
    long dataId = 0;
    long groupId = 0;
    bool processingPending = false;
    bool failed = false;
};

FormatRow ReadFormatRow(CUDBDatabase& database, long fieldId)
{
    FormatRow row;
    foundation::Guarded([&] {
        CUDBFieldsSet set(&database);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
            row.formatId = set.m_formatID;
            row.name = set.m_name;
            row.type = set.m_type;
            row.dataId = set.m_dataID;
            row.groupId = set.m_groupID;
            row.processingPending = set.m_processingType >= kProcessRecalculate;
            row.failed = (set.m_originFlags & kOriginNotProcessed) != 0;
        }
    });
    return row;
}

const char* DefaultFormatName(const FormatRow& row)
{
    if (row.type == kFieldTypeSignal)
        return "Signal";
    if (row.name == "Volume" || row.name == "Open Interest")
        return "Integer";
    return "Price";
}

// The same-named field of the group a field inherits from: the parent of a group-level field's
// group, or for a series field the fallback group (group 1 when none is given). Fields already on
// the path are refused, so a loop in the group tree ends.
long InheritedFieldId(CUDBDatabase& database, const FormatRow& row, long fallbackGroupId, std::vector<long>& path)
{
    if (row.name.empty())
        return 0;
    long groupId = 0;
    if (row.dataId == 0 && row.groupId > 0)
        groupId = database.GetParentGroupId(row.groupId);
    else
        groupId = fallbackGroupId > 0 ? fallbackGroupId : CUDBGroupsSet::kTopGroupId;
    if (groupId <= 0)
        return 0;
    const long fieldId = database.FindGroupFieldId(groupId, row.name);
    if (fieldId <= 0 || std::find(path.begin(), path.end(), fieldId) != path.end())
        return 0;
    return fieldId;
}

std::int32_t FieldFormatFlags(CUDBDatabase& database, long fieldId, long fallbackGroupId, bool markers,
                              std::vector<long>& path)
{
    path.push_back(fieldId);
    const FormatRow row = ReadFormatRow(database, fieldId);
    std::int32_t flags = 0;
    if (row.formatId != 0) {
        foundation::Guarded([&] {
            CUDBFormatsSet set(&database);
            set.SetFilterId(CUDBFormatsTable::kFormatID, row.formatId);
            set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
            if (!set.IsEOF())
                flags = set.m_flags;
        });
    }
    // A field waiting for work or in a failed state shows its own or the default format, so that
    // what is shown is not mistaken for its group's finished values.
    if (flags == 0 && !row.processingPending && !row.failed)
        if (const long inherited = InheritedFieldId(database, row, fallbackGroupId, path))
            flags = FieldFormatFlags(database, inherited, 0, markers, path);
    if (flags == 0)
        flags = database.GetFormatFlagsByName(DefaultFormatName(row));
    if (markers) {
        if (row.failed)
            flags |= kMarkerFailed;
        else if (row.processingPending)
            flags |= kMarkerPending;
    }
    return flags;
}

std::string FieldFormatName(CUDBDatabase& database, long fieldId, long fallbackGroupId, bool ignoreOwn,
                            std::vector<long>& path)
{
    path.push_back(fieldId);
    const FormatRow row = ReadFormatRow(database, fieldId);
    std::string name;
    if (!ignoreOwn && row.formatId != 0)
        name = database.GetFormatName(row.formatId);
    if (name.empty())
        if (const long inherited = InheritedFieldId(database, row, fallbackGroupId, path))
            name = FieldFormatName(database, inherited, 0, false, path);
    if (name.empty())
        name = DefaultFormatName(row);
    return name;
}

} // namespace

// ---- display formats ----

std::int32_t CUDBDatabase::GetBuiltInFormatFlags(const std::string& name)
{
    if (name == "Currency")
        return 3442;
    if (name == "Integer")
        return 3344;
    if (name == "Percentage")
        return 3506;
    if (name == "Signal")
        return 0x200000B1;
    return CUDBFormatsSet::kPriceFlags;
}

std::int32_t CUDBDatabase::GetFormatFlagsByName(const std::string& name)
{
    if (name.empty())
        return CUDBFormatsSet::kPriceFlags;
    return foundation::GuardedOr(GetBuiltInFormatFlags(name), [&]() -> std::int32_t {
        CUDBFormatsSet set(this);
        set.SetFilterEquals(CUDBFormatsTable::kName, foundation::DbValue(name));
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF() && set.m_flags != 0)
            return set.m_flags;
        return GetBuiltInFormatFlags(name);
    });
}

std::int32_t CUDBDatabase::GetFieldFormatFlags(long fieldId, long fallbackGroupId, bool addMarkers)
{
    if (fieldId <= 0)
        return 0;
    std::vector<long> path;
    return FieldFormatFlags(*this, fieldId, fallbackGroupId, addMarkers, path);
}

std::string CUDBDatabase::GetFieldFormatName(long fieldId, long fallbackGroupId, bool ignoreOwnFormat)
{
    if (fieldId <= 0)
        return "Price";
    std::vector<long> path;
    return FieldFormatName(*this, fieldId, fallbackGroupId, ignoreOwnFormat, path);
}
