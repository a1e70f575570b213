// Copies of saved views, messages, notes and the rows the windows list (fields, exchanges,
// formats, trading styles), so that the windows open no record set themselves.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBMessagesTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"

#include <string>

namespace {

using Views = CUDBDataViewsSet;

// Copies the current record, so the set must stand on a row; the callers test IsEOF first. The
// copy no longer depends on the set, which may move on or close.
database::SavedViewRow SavedViewRowOf(const Views& set)
{
    database::SavedViewRow row;
    row.dataViewId = set.m_dataViewId;
    row.dataId = set.m_dataId;
    row.name = set.m_name;
    row.source = set.m_source;
    row.startDate = set.m_startDate;
    row.endDate = set.m_endDate;
    row.dataLoadSize = set.m_dataLoadSize;
    row.dataLoadUnits = set.m_dataLoadUnits;
    row.chartDisplaySize = set.m_chartDisplaySize;
    row.chartDisplayUnits = set.m_chartDisplayUnits;
    row.sheetSortInfo = set.m_sheetSortInfo;
    row.sheetLeftColumn = set.m_sheetLeftColumn;
    row.restoreOrder = set.m_restoreOrder;
    // From here the separate window columns are gathered into one placement, with the stored
    // restore state as its show command.
    row.placement.showCommand = set.m_restoreState;
    row.placement.minimizedX = set.m_restoreMinimizedX;
    row.placement.minimizedY = set.m_restoreMinimizedY;
    row.placement.left = set.m_restorePositionLeft;
    row.placement.top = set.m_restorePositionTop;
    row.placement.right = set.m_restorePositionRight;
    row.placement.bottom = set.m_restorePositionBottom;
    return row;
}

// Opens the set itself, so the caller has to put its filter and sort order in place beforehand.
std::vector<database::SavedViewRow> ReadViews(Views& set)
{
    std::vector<database::SavedViewRow> rows;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(SavedViewRowOf(set));
    return rows;
}

// The column must be a member of the very set that is passed. It is taken by reference because
// MoveNext changes the member under it, and each push_back then reads the current row's value. A
// member of another type, such as a short, would bind to a temporary copy and repeat one value for
// every row.
std::vector<long> ReadIds(CUDBRecordSet& set, const std::int32_t& column)
{
    std::vector<long> ids;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        ids.push_back(column);
    return ids;
}

} // namespace

// An unknown id gives an empty optional. Nothing is guarded here, so an exception from the record
// set reaches the caller.
std::optional<database::SavedViewRow> CUDBDatabase::ReadSavedViewRow(long dataViewId)
{
    Views set(this);
    set.SetFilterId(Views::kDataViewId, dataViewId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return SavedViewRowOf(set);
}

std::vector<database::SavedViewRow> CUDBDatabase::ReadSeriesViews(long dataId, bool chartsFirst)
{
    // With chartsFirst false the sources come in ascending order instead; within one source the
    // views follow their name, then their restore order.
    Views set(this);
    set.SetFilterId(Views::kDataId, dataId);
    // Charts have the higher source code: a descending source puts them first.
    set.SetSortThreeColumns(Views::kSource, Views::kName, Views::kRestoreOrder, chartsFirst);
    return ReadViews(set);
}

std::vector<database::SavedViewRow> CUDBDatabase::ReadSeriesViewsOfSource(long dataId, short source)
{
    Views set(this);
    set.SetFilterTwoIds(Views::kDataId, dataId, Views::kSource, source);
    // The source is fixed by the filter, so only the name and the restore order are left to sort
    // by. The std::string is needed because two plain character pointers cannot be joined with a
    // plus sign.
    set.SetSortOrder(std::string(Views::kName) + ", " + Views::kRestoreOrder);
    return ReadViews(set);
}

std::vector<database::SavedViewRow> CUDBDatabase::ReadViewsToRestore()
{
    std::vector<database::SavedViewRow> rows;
    Views set(this);
    // Descending, so that the views to restore stand at the head and the scan can stop at the
    // first one without a restore order. Orders 3, 2, 1, 0, 0 give three rows, the highest order
    // first.
    set.SetSortOrder(Views::kRestoreOrder, true);
    set.Open(kScan);
    for (; !set.IsEOF() && set.m_restoreOrder > 0; set.MoveNext())
        rows.push_back(SavedViewRowOf(set));
    return rows;
}

// The order column is used for sorting but not copied: a field's place in the returned list is
// what tells its order, so callers must not rearrange the list if that matters to them.
std::vector<database::DataViewFieldRow> CUDBDatabase::ReadSavedViewFields(long dataViewId)
{
    std::vector<database::DataViewFieldRow> rows;
    CUDBDataViewFieldsSet set(this);
    set.SetFilterId(CUDBDataViewFieldsSet::kDataViewId, dataViewId);
    set.SetSortOrder(CUDBDataViewFieldsSet::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext()) {
        database::DataViewFieldRow row;
        row.fieldId = set.m_fieldId;
        row.flags = set.m_flags;
        row.indexOffset = set.m_indexOffset;
        row.changeOffset = set.m_changeOffset;
        row.smoothingSize = set.m_smoothingSize;
        row.chartColor = set.m_chartColor;
        row.chartColor2 = set.m_chartColor2;
        row.sheetColumnWidth = set.m_sheetColumnWidth;
        rows.push_back(row);
    }
    return rows;
}

std::vector<database::DataViewSubchartRow> CUDBDatabase::ReadSavedViewSubcharts(long dataViewId)
{
    std::vector<database::DataViewSubchartRow> rows;
    CUDBDataViewSubchartsSet set(this);
    set.SetFilterId(CUDBDataViewSubchartsSet::kDataViewId, dataViewId);
    // As with the fields, a subchart's position survives only as its place in the list.
    set.SetSortOrder(CUDBDataViewSubchartsSet::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({.flags = set.m_flags, .height = set.m_height});
    return rows;
}

// An empty optional means that no message has this id, which differs from a stored message whose
// text is empty.
std::optional<database::StoredMessageRow> CUDBDatabase::ReadMessageRow(long messageId)
{
    CUDBMessagesSet set(this);
    set.SetFilterId(CUDBMessagesSet::kMessageId, messageId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    database::StoredMessageRow row;
    row.messageId = set.m_messageId;
    row.text = set.m_text;
    row.dateTime = set.m_dateTime;
    row.type = set.m_type;
    row.fieldId = set.m_fieldId;
    row.dataId = set.m_dataId;
    row.groupId = set.m_groupId;
    row.flags = set.m_flags;
    return row;
}

std::optional<database::NoteRow> CUDBDatabase::ReadNewestNote(long dataId, long groupId)
{
    // The first note not flagged as deleted is taken, so the result rests on the order in which
    // ReadNoteRows delivers the rows.
    for (database::NoteRow& note : database::ReadNoteRows(*this, dataId, groupId, true))
        if ((note.flags & CUDBNotesSet::kFlagDeleted) == 0)
            return std::move(note);
    return std::nullopt;
}

// Either owner may be 0 and is then left out. With both given, the fields of the series come first
// and those of the group after them.
std::vector<long> CUDBDatabase::ReadFieldIdsByOwner(long dataId, long groupId)
{
    std::vector<long> ids;
    const auto collect = [&](const char* column, long id) {
        // Without this test a filter on 0 would collect the fields whose owner column holds 0,
        // which do not belong to the owner asked for.
        if (id == 0)
            return;
        CUDBFieldsSet set(this);
        set.SetFilterId(column, id);
        // The member is handed over together with its own set, as ReadIds requires.
        for (long found : ReadIds(set, set.m_fieldID))
            ids.push_back(found);
    };
    collect(CUDBFieldsTable::kDataID, dataId);
    collect(CUDBFieldsTable::kGroupID, groupId);
    return ids;
}

std::vector<database::FieldInputEntry> CUDBDatabase::ReadDefinitionInputs(long definitionFieldId)
{
    std::vector<database::FieldInputEntry> rows;
    CUDBFieldInputsSet set(this);
    // Inputs are stored under the field id of the primary output, so the id passed has to be that
    // one. GetDefinitionFieldId finds it when told to follow the primary output.
    set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, definitionFieldId);
    set.SetSortOrder(CUDBFieldInputsTable::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_order, set.m_inputFieldID, set.m_processing});
    return rows;
}

bool CUDBDatabase::HasFieldOptimization(long fieldId)
{
    CUDBFieldOptimizationSet set(this);
    set.SetFilterId(CUDBFieldOptimizationTable::kFieldID, fieldId);
    // Only the existence of a row counts, so reading the first one is enough.
    set.Open(kFirstRowReadOnly);
    return !set.IsEOF();
}

std::vector<long> CUDBDatabase::ReadGroupMemberIds(long groupId)
{
    CUDBDataGroupsSet set(this);
    set.SetFilterId(CUDBDataGroupsSet::kGroupId, groupId);
    // Follows the sort order that AddSeriesToGroup gives out, so earlier members come first.
    // Members that share the highest value, 32767, have no fixed order among themselves.
    set.SetSortOrder(CUDBDataGroupsSet::kLastSortOrder);
    return ReadIds(set, set.m_dataId);
}

// Each pair holds a field id and its column width, in the order of the columns from left to right
// as stored.
std::vector<std::pair<long, short>> CUDBDatabase::ReadGroupDisplayFields(long groupId)
{
    std::vector<std::pair<long, short>> columns;
    CUDBFieldDisplaySet set(this);
    // Field 0 is the row of the tree column's width.
    set.SetFilterIdAndNotId(CUDBFieldDisplayTable::kGroupID, groupId, CUDBFieldDisplayTable::kFieldID, 0);
    set.SetSortOrder(CUDBFieldDisplayTable::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        columns.emplace_back(set.m_fieldID, set.m_width);
    return columns;
}

std::vector<long> CUDBDatabase::ReadExchangeSeriesIds(long exchangeId)
{
    CUDBDataSet set(this);
    set.SetFilterId(CUDBDataSet::kExchangeId, exchangeId);
    // No sort order is set, so callers should not rely on the sequence of the ids.
    return ReadIds(set, set.m_dataId);
}

std::vector<database::FormatRow> CUDBDatabase::ReadFormatRows(bool byName)
{
    std::vector<database::FormatRow> rows;
    CUDBFormatsSet set(this);
    // Without byName the rows come in whatever order the database delivers them.
    if (byName)
        set.SetSortOrder(CUDBFormatsTable::kName);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_formatID, set.m_name, static_cast<std::uint32_t>(set.m_flags)});
    return rows;
}

std::optional<database::FormatRow> CUDBDatabase::ReadFormatRow(long formatId)
{
    CUDBFormatsSet set(this);
    set.SetFilterId(CUDBFormatsTable::kFormatID, formatId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return database::FormatRow{set.m_formatID, set.m_name, static_cast<std::uint32_t>(set.m_flags)};
}

std::vector<database::TradingStyleEntry> CUDBDatabase::ReadMarketTradingStyles(short marketType)
{
    std::vector<database::TradingStyleEntry> rows;
    CUDBTradingStylesSet set(this);
    // Styles with a parent field are left out. GetDefaultTradingStyleId uses the same condition,
    // so its choice for a market is among the rows listed here.
    set.SetFilterTwoIds(CUDBTradingStylesSet::kMarketType, marketType, CUDBTradingStylesSet::kParentFieldId, 0);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_tradingStyleId, set.m_name, set.m_flags});
    return rows;
}

// The filter on the type passes over the field's usage rows of other kinds. The result is 0 when
// there is no trading row.
long CUDBDatabase::ReadFieldTradingUsageStyleId(long fieldId)
{
    CUDBTradingUsageSet set(this);
    set.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, fieldId, CUDBTradingUsageSet::kType,
                        CUDBTradingUsageSet::kUsageTrading);
    set.Open(kFirstRowReadOnly);
    return set.IsEOF() ? 0 : set.m_tradingStyleId;
}

std::vector<long> CUDBDatabase::ReadSeriesIds()
{
    CUDBDataSet set(this);
    // No filter is set, so the ids of all stored series are returned.
    return ReadIds(set, set.m_dataId);
}

std::optional<CUDBFieldGeneticData> CUDBDatabase::ReadGeneticRow(long fieldId, short type)
{
    CUDBFieldGeneticSet set(this);
    set.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    CUDBFieldGeneticData data;
    // Has to run while the set is open and on its row, since the values are taken from the current
    // record.
    data.LoadFromSet(set);
    return data;
}

// Returns a list because the look-up is by name alone: styles of different markets, or those with
// a parent field, can carry the same one.
std::vector<long> CUDBDatabase::ReadTradingStyleIdsNamed(const std::string& name)
{
    CUDBTradingStylesSet set(this);
    set.SetFilterEquals(CUDBTradingStylesSet::kName, foundation::DbValue(name));
    return ReadIds(set, set.m_tradingStyleId);
}
