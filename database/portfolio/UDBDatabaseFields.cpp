// The portfolio object's look-ups of fields by id and by name, the built-in pseudo-fields of the bar
// columns, the instances of group fields, and the display formats. None of them changes the
// database; a failure is reported and the look-up answers with what it had found.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

using foundation::DbValue;

namespace {

// Indexed by the negated id; the entries without a name keep their place.
constexpr std::array<std::string_view, 23> kBuiltInFieldNames = {
    "Error",
    "Display Date",
    "Start Date",
    "End Date",
    "Total Samples",
    "",
    "",
    "",
    "",
    "",
    "Primary Signal",
    "Secondary Signal",
    "Service Signal",
    "",
    "",
    "Tick Price",
    "Tick Volume",
    "Tick Time",
    "Bid Price",
    "Bid Size",
    "Ask Price",
    "Ask Size",
    "Bid/Ask Time",
};

// Entries written by DescribeFieldList before the rest is summed up.
constexpr int kDescribedFields = 10;

} // namespace

// ---- fields and formats ----

std::string CUDBDatabase::GetBuiltInFieldName(long fieldId)
{
    // The range check comes before the negation, because the negated id is used directly as a
    // table index. Id -15 reads entry 15, "Tick Price", and id 0 reads "Error". An id with no name
    // of its own, such as -5, gives an empty text, the same answer as an id out of range.
    if (fieldId > 0 || fieldId < kLowestBuiltInField)
        return {};
    return std::string(kBuiltInFieldNames[static_cast<size_t>(-fieldId)]);
}

// The same look-up as GetFieldNameAndTypeInfo with the type information dropped, so the rules for
// the output ids, brackets and deleted fields are the ones kept there.
std::string CUDBDatabase::GetFieldName(long fieldId, long* dataId, long* groupId, bool plainName, bool includeDeleted)
{
    CUDBFieldTypeInfo info;
    return GetFieldNameAndTypeInfo(fieldId, info, dataId, groupId, plainName, includeDeleted);
}

std::string CUDBDatabase::GetFieldNameAndTypeInfo(long fieldId, CUDBFieldTypeInfo& info, long* dataId, long* groupId,
                                                  bool plainName, bool includeDeleted)
{
    // The outputs are reset before any return, so a caller that gets an empty name finds default
    // type information and zero ids rather than values left from an earlier call.
    info = CUDBFieldTypeInfo();
    if (dataId)
        *dataId = 0;
    if (groupId)
        *groupId = 0;
    // Ids of zero and below never reach the table. Their owner ids stay 0, which is how callers
    // tell a built-in field from one that belongs to a series or group.
    if (fieldId <= 0) {
        if (fieldId < kLowestBuiltInField)
            return {};
        const std::string name = GetBuiltInFieldName(fieldId);
        // The brackets mark a built-in name, so that the look-ups by name can tell it from a
        // stored field of the same name. plainName only matters here; a stored name is returned as
        // it is.
        return plainName ? name : foundation::WrapInAngleBrackets(name);
    }
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        // Unless includeDeleted is set, a field pending deletion is answered like a missing one:
        // empty name, zero ids, default type information.
        if (set.IsEOF() || (!includeDeleted && set.m_pendingUpdateType == kPendingDelete))
            return {};
        if (dataId)
            *dataId = set.m_dataID;
        if (groupId)
            *groupId = set.m_groupID;
        set.GetTypeInfo(info);
        return set.m_name;
    });
}

std::string CUDBDatabase::GetQualifiedFieldName(long fieldId, bool plainName, bool qualify)
{
    // Id 0 means no field here, so the "Error" text that GetFieldName would give for it is kept
    // out.
    if (fieldId == 0)
        return {};
    long dataId = 0;
    long groupId = 0;
    const std::string name = GetFieldName(fieldId, &dataId, &groupId, plainName, false);
    // The series wins when both owners are set, and the group id is then passed as 0. Built-in
    // fields have neither owner and so never get a prefix.
    if (qualify && (dataId != 0 || groupId != 0))
        return GetSeriesOrGroupName(dataId, dataId != 0 ? 0 : groupId, true, false) + ":" + name;
    return name;
}

// With ignorePendingDeletion set, a field pending deletion counts as absent; without it the row
// alone is enough. A failed read also answers false, so false does not prove that the field is
// gone.
bool CUDBDatabase::FieldExists(long fieldId, bool ignorePendingDeletion)
{
    if (fieldId <= 0)
        return false;
    return foundation::GuardedOr(false, [&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF() && (!ignorePendingDeletion || set.m_pendingUpdateType != kPendingDelete);
    });
}

// The answer 0 also covers a built-in id, a missing row and a failed read, so it cannot be used to
// test whether the field exists.
short CUDBDatabase::GetFieldPendingUpdateType(long fieldId)
{
    if (fieldId < 1)
        return 0;
    return foundation::GuardedOr<short>(0, [&]() -> short {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kFirstRowReadOnly);
        if (!set.IsEOF())
            return set.m_pendingUpdateType;
        return 0;
    });
}

long CUDBDatabase::GetBuiltInFieldId(const std::string& name)
{
    // An empty text names no field (only "<>" stands for the first unnamed entry).
    if (name.empty())
        return 0;
    std::string bare = name;
    foundation::UnwrapAngleBrackets(bare);
    // The search starts at -1, so "Error" is not found as a name and 0 can mean "no built-in
    // field". Where entries share a text, the one nearest zero wins: "<>" gives -5, the first of
    // the unnamed ones. The comparison is exact, including case.
    for (long id = -1; id >= kLowestBuiltInField; --id)
        if (kBuiltInFieldNames[static_cast<size_t>(-id)] == bare)
            return id;
    return 0;
}

// Turns one of the three signal pseudo-fields into the real field that the series row names for
// that role. Other built-in ids have no stored counterpart and give 0.
long CUDBDatabase::ResolveBuiltInFieldId(long dataId, long builtInId)
{
    if (dataId <= 0 || builtInId == 0)
        return 0;
    // Either sign is accepted, since the constants are positive while the built-in field ids are
    // negative.
    const long which = std::labs(builtInId);
    if (which != kBuiltInPrimarySignal && which != kBuiltInSecondarySignal && which != kBuiltInServiceSignal)
        return 0;
    long fieldId = 0;
    const bool read = foundation::GuardedOr(false, [&] {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open(kFirstRowReadOnly);
        if (set.IsEOF())
            return false;
        fieldId = which == kBuiltInPrimarySignal     ? set.m_signalPrimary
                  : which == kBuiltInSecondarySignal ? set.m_signalSecondary
                                                     : set.m_signalService;
        return true;
    });
    if (!read)
        return 0;
    // The series row may still name a field that is missing or pending deletion, so the id is
    // checked before it is handed out. An unset signal, stored as 0, fails the same check.
    return FieldExists(fieldId, true) ? fieldId : 0;
}

long CUDBDatabase::FindSeriesFieldId(long dataId, const std::string& name, bool ignorePendingDeletion)
{
    if (dataId <= 0 || name.empty())
        return 0;
    if (foundation::IsInAngleBrackets(name)) {
        const long builtIn = GetBuiltInFieldId(name);
        // A recognised built-in name ends the search here, even when it resolves to 0: "<Start
        // Date>" is no signal and so gives 0 without a look at the table. A bracketed text that is
        // no built-in name goes on to be searched as an ordinary field name.
        if (builtIn < 0)
            return ResolveBuiltInFieldId(dataId, builtIn);
    }
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBFieldsSet set(this);
        set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kDataID, dataId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        // A field pending deletion may still share its name with the field that replaced it.
        for (; !set.IsEOF(); set.MoveNext())
            if (!ignorePendingDeletion || set.m_pendingUpdateType != kPendingDelete)
                return set.m_fieldID;
        return 0;
    });
}

long CUDBDatabase::FindGroupFieldId(long groupId, const std::string& name)
{
    if (groupId <= 0 || name.empty())
        return 0;
    if (foundation::IsInAngleBrackets(name)) {
        const long builtIn = GetBuiltInFieldId(name);
        // Unlike the series look-up, a group answers with the negative pseudo-id itself, because
        // only a series row says which field carries a signal. Callers that need a stored field
        // must test for an id above 0.
        if (builtIn < 0)
            return builtIn;
    }
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBFieldsSet set(this);
        set.SetFilterTextAndId(CUDBFieldsTable::kName, name, CUDBFieldsTable::kGroupID, groupId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete)
                return set.m_fieldID;
        return 0;
    });
}

long CUDBDatabase::FindFieldId(const std::string& name, long dataId, long groupId)
{
    if (name.empty() || dataId < 0 || groupId < 0)
        return 0;
    // A series id takes precedence over a group id, and a miss in the series is final: the group
    // is not tried afterwards.
    if (dataId > 0)
        return FindSeriesFieldId(dataId, name, true);
    if (groupId > 0)
        return FindGroupFieldId(groupId, name);
    return 0;
}

long CUDBDatabase::FindSameNamedField(long fieldId, long dataId, long groupId)
{
    if (fieldId == 0 || dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return 0;
    // The name is asked for with its brackets and without an owner prefix. Bare, a built-in name
    // would be searched as a stored field, and a prefix would match no stored name.
    const std::string name = GetQualifiedFieldName(fieldId, false, false);
    return name.empty() ? 0 : FindFieldId(name, dataId, groupId);
}

long CUDBDatabase::FindFieldByReference(const std::string& reference)
{
    if (reference.find('\t') == std::string::npos)
        return 0;
    std::string fieldName;
    std::string seriesKey;
    long periodFlags = 0;
    foundation::ParseTabbedReference(reference, fieldName, seriesKey, periodFlags);
    if (seriesKey.empty())
        return 0;
    // A series found by its key but lacking the field does not end the search; the look-up by
    // series name below still gets its turn.
    if (const long dataId = FindOrAddSeries(seriesKey, static_cast<std::int32_t>(periodFlags), false))
        if (const long fieldId = FindSeriesFieldId(dataId, fieldName, true))
            return fieldId;
    // Older references name the series rather than its ticker.
    std::vector<long> named;
    foundation::Guarded([&] {
        CUDBDataSet set(this);
        set.SetFilterEquals(CUDBDataSet::kName, DbValue(seriesKey));
        set.m_sort = "rowid";
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            named.push_back(set.m_dataId);
    });
    // Several series may share a name. They are tried in row order and the first that has the
    // field wins. The ids were gathered beforehand, so the field queries run after the series set
    // is closed.
    for (long dataId : named)
        if (const long fieldId = FindSeriesFieldId(dataId, fieldName, true))
            return fieldId;
    return 0;
}

// Appends to ids without clearing it. Fields of the group's own series come first, then those of
// its child groups, with a placeholder's subtree following in its place.
void CUDBDatabase::CollectGroupFieldInstances(long groupId, const std::string& name, CIDList& ids,
                                              bool includePlaceholders)
{
    // The groups descended into, so that a loop in a damaged group tree ends.
    std::set<long> visited;
    auto collect = [&](auto& self, long group, bool placeholders) -> void {
        if (group <= 0 || name.empty() || !visited.insert(group).second)
            return;
        CIDList series;
        GetGroupSeriesIds(group, series, false);
        for (long dataId : series)
            if (const long fieldId = FindSeriesFieldId(dataId, name, true))
                ids.push_back(fieldId);
        CIDList children;
        GetChildGroupIds(group, children, false);
        for (long child : children) {
            const long fieldId = FindGroupFieldId(child, name);
            // A built-in name comes back negative for a group, so such a child is passed over just
            // like one without the field, and its subtree is not entered.
            if (fieldId <= 0)
                continue;
            CUDBFieldTypeInfo info;
            GetFieldNameAndTypeInfo(fieldId, info);
            if (info.originFlags & kOriginPlaceholder) {
                if (placeholders)
                    ids.push_back(fieldId);
                // Only a placeholder leads further down; a child with a field of its own stands
                // for its whole subtree. The recursion passes true, so includePlaceholders decides
                // only for the direct children of the starting group.
                self(self, child, true);
            } else {
                ids.push_back(fieldId);
            }
        }
    };
    collect(collect, groupId, includePlaceholders);
}

void CUDBDatabase::GetGroupFieldInstances(long fieldId, CIDList& ids, bool includePlaceholders)
{
    long dataId = 0;
    long groupId = 0;
    const std::string name = GetFieldName(fieldId, &dataId, &groupId, false, false);
    // Only a group's field has instances. For a series field, a built-in one or one pending
    // deletion, ids is left as it was.
    if (dataId == 0 && groupId > 0)
        CollectGroupFieldInstances(groupId, name, ids, includePlaceholders);
}

std::string CUDBDatabase::DescribeFieldList(const CIDList& ids, bool qualify, bool withHeader)
{
    std::string text;
    if (withHeader)
        text = std::string(" the following field") + (ids.size() > 1 ? "s" : "") + ":";
    int written = 0;
    for (size_t i = 0; i < ids.size() && written < kDescribedFields; ++i) {
        CUDBFieldTypeInfo info;
        long dataId = 0;
        long groupId = 0;
        const std::string name = GetFieldNameAndTypeInfo(ids[i], info, &dataId, &groupId, true, false);
        if (info.originFlags & kOriginFixed)
            continue;
        std::string entry;
        // The tenth entry becomes the summary only if more ids follow it. Twelve ids, none of them
        // fixed, give nine names and "and 3 others..."; exactly ten give ten names.
        if (written == kDescribedFields - 1 && i + 1 < ids.size())
            entry = "and " + std::to_string(ids.size() - (kDescribedFields - 1)) + " others...";
        else if (qualify && (dataId != 0 || groupId != 0))
            entry = GetSeriesOrGroupName(dataId, dataId != 0 ? 0 : groupId, true, false) + ":" + name;
        else
            entry = name;
        if (written > 0)
            text += ",";
        text += "\n\t" + entry;
        ++written;
    }
    return text;
}

std::string CUDBDatabase::GetFormatName(long formatId)
{
    if (formatId <= 0)
        return {};
    return foundation::GuardedOr(std::string(), [&]() -> std::string {
        CUDBFormatsSet set(this);
        set.SetFilterId(CUDBFormatsTable::kFormatID, formatId);
        set.Open(kDaoReadOnly);
        if (!set.IsEOF())
            return set.m_name;
        return {};
    });
}

long CUDBDatabase::FindFormatId(const std::string& name)
{
    if (name.empty())
        return 0;
    return foundation::GuardedOr<long>(0, [&]() -> long {
        CUDBFormatsSet set(this);
        set.SetFilterEquals(CUDBFormatsTable::kName, DbValue(name));
        set.Open(kDaoReadOnly);
        if (!set.IsEOF())
            return set.m_formatID;
        return 0;
    });
}

std::string CUDBDatabase::GetFieldFormatName(long fieldId)
{
    // One rule for every caller: the field's own format, else the inherited one with the fallback
    // group, else the default by kind.
    return GetFieldFormatName(fieldId, 0, false);
}

bool CUDBDatabase::LookupFunctionDefName(long functionDefId, std::string& name)
{
    (void)functionDefId;
    name.clear();
    return false;
}

// ---- field settings tables ----

unsigned short CUDBDatabase::GetAnalysisStateFlags(long fieldId)
{
    if (fieldId < 1)
        return 0;
    return foundation::GuardedOr<unsigned short>(0, [&]() -> unsigned short {
        // A portfolio without the table answers 0 here, so its absence is not reported as a failed
        // query.
        if (!TableExists(tables::kFieldAnalysis))
            return 0;
        CDaoRecordset set(this);
        set.m_filter = "[Field ID] = ? AND [Subset] = 0";
        set.m_filterParams = {DbValue(fieldId)};
        set.Open(kDaoReadOnly, "SELECT [State Flags] FROM [Field Analysis]");
        unsigned short flags = 0;
        if (set.IsOpen() && !set.IsEOF()) {
            const DbValue value = set.GetFieldVariantByIndex(0);
            // A null in the column leaves the flags at 0, as does a missing row.
            if (value.HasValue())
                flags = static_cast<unsigned short>(value.AsInt());
        }
        set.Close();
        return flags;
    });
}
