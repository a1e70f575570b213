// Which fields a field needs and which need it: the "Field Dependency" rows and the queries over
// them, the linked outputs of one definition, and the inputs of a definition in another place.

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/KStringPtrList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using foundation::DbValue;
using foundation::TaskHandle;

namespace {

// A walk deeper than this follows a loop in stored rows.
constexpr std::size_t kMaxDepth = 512;

struct FieldRow {
    std::string name; // plain name; empty when the row is missing
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
};

// Place and type information come from the same call as the name, so callers test name for empty
// before they use the rest.
FieldRow readField(CUDBDatabase& db, long fieldId, bool includeDeleted = false)
{
    FieldRow row;
    row.name = db.GetFieldNameAndTypeInfo(fieldId, row.info, &row.dataId, &row.groupId, true, includeDeleted);
    return row;
}

// The class of a dependency row, by which old and new rows are compared (0 to 16).
int rowClass(short type, short reference, long requiredData)
{
    // Rows with bit 0x10 share class 16 whatever their other columns hold. Otherwise four yes/no
    // properties add up: type 0x2 with reference 256 and a required series gives 4 + 1 + 2 = 7,
    // while type 0x20 with reference 1 and no required series gives 8.
    if (type & 0x10)
        return 16;
    return ((reference & 0x100) ? 1 : 0) + (requiredData != 0 ? 2 : 0) + ((type & 0x2) ? 4 : 0) +
           ((type & 0x20) ? 8 : 0);
}

using ClassCounts = std::array<int, 17>;

// Adds to counts without resetting it, so one array can sum the rows of several linked fields.
// Only numbers per class are kept, not ids: exchanging one required field for another of the same
// class leaves the counts equal.
void countRows(CUDBDatabase& db, long fieldId, ClassCounts& counts)
{
    foundation::Guarded([&] {
        CUDBFieldDependencySet set(&db);
        set.SetFilterId(CUDBFieldDependencyTable::kFieldID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            ++counts[rowClass(set.m_type, set.m_reference, set.m_requiredDataID)];
    });
}

struct InputRow {
    long inputId;
    short order;
    std::int32_t processing;
};

// Has no guard of its own, so a database failure reaches the caller, and both callers wrap it. The
// rows are copied out so that the recordset is gone before the caller starts its own lookups for
// each input.
std::vector<InputRow> readInputs(CUDBDatabase& db, long ownerId)
{
    std::vector<InputRow> rows;
    CUDBFieldInputsSet set(&db);
    set.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, ownerId);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_inputFieldID, set.m_order, set.m_processing});
    return rows;
}

// The trading style that applies to a field for a usage type: its own usage row, else that of
// the field holding its definition, else (withDefaults) the style of its series or group. 0 when
// none applies. The styles that follow a trading input ("<CHILD ...>", ids -1 and -2) count as
// none here.
long tradingStyleIdOf(CUDBDatabase& db, long fieldId, short usageType, bool withDefaults)
{
    // Reads the first usage row of exactly this field and type. A missing row and a failed read
    // both give 0, which lets the search go on to the next source.
    auto ownRow = [&](long id) {
        long style = 0;
        foundation::Guarded([&] {
            CUDBTradingUsageSet set(&db);
            set.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, id, CUDBTradingUsageSet::kType, usageType);
            set.Open(kScan);
            if (!set.IsEOF())
                style = set.m_tradingStyleId;
        });
        return style;
    };
    long style = ownRow(fieldId);
    // Only 0 moves the search on. An own row with style -1 therefore skips the definition and the
    // defaults too, and the last line turns it into 0: the field's own choice is not replaced by
    // an inherited style.
    if (style == 0) {
        const long definition = db.GetDefinitionFieldId(fieldId, true, true);
        if (definition > 0 && definition != fieldId)
            style = ownRow(definition);
    }
    if (style == 0 && withDefaults) {
        long dataId = 0;
        long groupId = 0;
        db.GetFieldName(fieldId, &dataId, &groupId, true);
        if (dataId != 0 || groupId != 0)
            style = db.GetSeriesOrGroupTradingStyleId(dataId, groupId);
    }
    return style > 0 ? style : 0;
}

// Appends the price fields the style reads, found in the place; false when one is missing.
bool resolveStyleFields(CUDBDatabase& db, long styleId, long fieldId, CIDList* ids, long dataId, long groupId)
{
    CUDBTradingStyleData style;
    style.m_tradingStyleId = styleId;
    // A style that cannot be loaded counts as one that reads no prices, so the answer is true and
    // nothing is appended.
    if (!db.LoadTradingStyle(style, 0, fieldId, false) || style.m_tradingStyleId < 1)
        return true;
    for (const CUDBTradingFieldsList& list : style.m_tradingFields) {
        for (const CUDBTradingFieldData& entry : list) {
            // An entry that names a field by id is turned into a name first, because the lookup
            // below has to find its counterpart in the target place, not the field the style was
            // set up with.
            const std::string name =
                entry.m_fieldId != 0 ? db.GetQualifiedFieldName(entry.m_fieldId, true, false) : entry.m_fieldName;
            if (name.empty())
                return false;
            long found = db.FindFieldId(name, dataId, groupId);
            // The simulator reads the close for a missing high or low, and for a missing open
            // where there is no high either.
            if (found == 0 && (name == "High" || name == "Low"))
                found = db.FindFieldId("Close", dataId, groupId);
            else if (found == 0 && name == "Open" && db.FindFieldId("High", dataId, groupId) == 0)
                found = db.FindFieldId("Close", dataId, groupId);
            // Ids appended before the missing one stay in the list. RebuildFieldDependencies
            // ignores the result and stores the prices found up to that point.
            if (found == 0)
                return false;
            // A null list makes the function a pure test of whether the place has all the prices.
            if (ids)
                AddUniqueId(*ids, found);
        }
    }
    return true;
}

} // namespace

// ---- dependency rows ----

void CUDBDatabase::DeleteFieldDependencies(long fieldId)
{
    if (fieldId < 1)
        return;
    // Removes the rows in which the field is the dependant. Rows in which other fields require it
    // stay; they belong to those fields and change when those are rebuilt.
    foundation::Guarded([&] {
        DeleteWhere(tables::kFieldDependency, CUDBFieldDependencyTable::kFieldID,
                    DbValue(static_cast<std::int32_t>(fieldId)));
    });
}

// Deletes and rewrites the rows of the field and of all outputs linked to it, in three steps:
// inputs of the definition, prices of the definition's style, and prices a signal field trades
// with. True means that compare was set and the number of rows in some class changed; false also
// covers a missing field and a call without compare.
bool CUDBDatabase::RebuildFieldDependencies(long fieldId, bool compare)
{
    if (fieldId < 1)
        return false;
    // A group field has no series of its own to resolve inputs in, so it returns here with its
    // stored rows untouched.
    const FieldRow field = readField(*this, fieldId);
    if (field.name.empty() || field.dataId == 0)
        return false;

    // Outputs of one definition share its inputs and so get the same input rows. If the linked set
    // cannot be determined the list is empty, and the field is rebuilt alone.
    CIDList targets;
    (void)GetLinkedFieldIds(fieldId, targets);
    if (targets.empty())
        targets.push_back(fieldId);

    // The old rows must be counted before the deletion below, or there would be nothing to compare
    // the new ones with.
    ClassCounts before{};
    if (compare)
        for (long target : targets)
            countRows(*this, target, before);
    for (long target : targets)
        DeleteFieldDependencies(target);

    // A prediction that holds inputs of its own is read in two passes: first the inputs of its
    // definition, then those stored under the field itself.
    const std::uint32_t origin = field.info.originFlags;
    const bool prediction = (origin & kOriginPrediction) != 0;
    const bool twoPasses = prediction && (origin & kOriginOwnInputs);
    const bool leavesOutDisabled = (origin & kOriginNoDisabledInputs) != 0;

    // The definition may live in another series or in a group. Its place is kept as the context,
    // since an input counts as local or foreign relative to where the definition is, not to where
    // this field is.
    const long definition = field.info.definitionFieldID > 0 ? field.info.definitionFieldID : fieldId;
    long contextData = field.dataId;
    long contextGroup = field.groupId;
    if (definition != fieldId)
        GetFieldName(definition, &contextData, &contextGroup, true, true);
    // Input rows are stored under the primary output, so a definition reached through another
    // output has to be led back to it first.
    long inputOwner = GetDefinitionFieldId(definition, true, false);
    if (inputOwner < 1)
        inputOwner = definition;

    // The index is a sum of bits: 1 for a local input of a group's definition, 2 for an input from
    // another place, 4 for a prediction input, 8 for a fixed or left-out one. An id is unique only
    // within its class: with two passes it can land in class 5 through a group definition and in
    // class 0 through the field's own inputs.
    std::array<CIDList, 16> byClass;
    for (int pass = 1; pass <= (twoPasses ? 2 : 1); ++pass) {
        const long owner = pass == 1 ? inputOwner : fieldId;
        const long placeData = pass == 1 ? contextData : field.dataId;
        const long placeGroup = pass == 1 ? contextGroup : field.groupId;
        std::vector<InputRow> inputs;
        if (!foundation::Guarded([&] { inputs = readInputs(*this, owner); }))
            continue;
        for (const InputRow& input : inputs) {
            if (input.inputId == 0)
                continue;
            // Each input has its own guard, so a failure loses that input and not the ones after
            // it.
            foundation::Guarded([&] {
                long inputData = 0;
                long inputGroup = 0;
                // A pseudo-field keeps its angle brackets: a signal one names the series' field.
                const std::string name = GetFieldName(input.inputId, &inputData, &inputGroup, input.inputId > 0, true);
                if (name.empty())
                    return;
                long resolved = input.inputId;
                int cls = 0;
                // Local inputs and pseudo-fields are relative and are looked up by name in this
                // field's series; foreign ones are absolute and keep their id. For a definition in
                // series 12 applied to series 30, "Close" of series 12 becomes "Close" of series
                // 30 in class 0, while a field of series 7 stays as it is in class 2.
                if (input.inputId < 0 || (inputData == placeData && inputGroup == placeGroup)) {
                    if (field.dataId != inputData)
                        resolved = FindSeriesFieldId(field.dataId, name, true);
                    else if (field.groupId != inputGroup)
                        resolved = FindGroupFieldId(field.groupId, name);
                    if (placeData == 0)
                        cls |= 1;
                } else {
                    cls |= 2;
                }
                // An input without a counterpart in this series gets no row; the others are still
                // stored.
                if (resolved < 1)
                    return;
                const bool disabled = (input.processing & kInputDisabled) != 0;
                CUDBFieldTypeInfo required;
                GetFieldNameAndTypeInfo(resolved, required, nullptr, nullptr, true, true);
                // The fixed test comes first, so bits 8 and 4 are never set together. For a
                // prediction, bit 4 marks inputs with a negative order and no change
                // preprocessing, disabled inputs, and everything read in the first of two passes.
                if ((required.originFlags & kOriginFixed) || (disabled && leavesOutDisabled))
                    cls |= 8;
                else if (prediction &&
                         ((input.order < 0 && !(input.processing & (kInputChange | kInputPercentChange))) || disabled ||
                          (twoPasses && pass == 1)))
                    cls |= 4;
                AddUniqueId(byClass[cls], resolved);
            });
        }
    }

    // Writing starts only after all inputs are classified, so one open recordset serves every
    // class and target.
    foundation::Guarded([&] {
        CUDBFieldDependencySet rows(this);
        rows.Open();
        for (int cls = 0; cls < 16; ++cls)
            for (long id : byClass[cls]) {
                // Only foreign inputs record the series they come from; for local ones 0 is
                // stored, and rowClass reads this column as its weight 2.
                long requiredData = 0;
                if (cls & 2)
                    GetFieldName(id, &requiredData, nullptr, true, true);
                const short type = (cls & 8)   ? kDependencyFixedInput
                                   : (cls & 4) ? kDependencyPredictionInput
                                               : kDependencyInput;
                for (long target : targets)
                    rows.AddDependency(target, id, type, (cls & 1) ? 256 : 1, requiredData);
            }
    });

    // The price fields the definition's trading style reads in this field's place.
    foundation::Guarded([&] {
        CIDList prices;
        // The series' default style is left out here: only a style stored for the definition
        // counts. The style is taken from the definition, but its prices are searched in this
        // field's own place.
        const long style = tradingStyleIdOf(*this, definition, 0, false);
        if (style > 0)
            resolveStyleFields(*this, style, definition, &prices, field.dataId, field.groupId);
        if (prices.empty())
            return;
        CUDBFieldDependencySet rows(this);
        rows.Open();
        for (long id : prices)
            for (long target : targets)
                rows.AddDependency(target, id, prediction ? kDependencyPredictionInput : kDependencyInput, 16, 0);
    });

    // A signal field trades with its own style, the series' default when it names none.
    for (long target : targets)
        foundation::Guarded([&] {
            const FieldRow row = target == fieldId ? field : readField(*this, target);
            // Linked outputs can differ in type, so each target is tested by itself. Fixed signals
            // and those outside a series get no trading rows.
            if (row.info.type != kFieldTypeSignal || (row.info.originFlags & kOriginFixed) || row.dataId == 0)
                return;
            CIDList prices;
            const long style = tradingStyleIdOf(*this, target, 0, true);
            if (style > 0)
                resolveStyleFields(*this, style, target, &prices, row.dataId, 0);
            if (prices.empty())
                return;
            CUDBFieldDependencySet rows(this);
            rows.Open();
            for (long id : prices)
                rows.AddDependency(target, id, kDependencyTrading, 16, 0);
        });

    // Without compare the second count is skipped, and false says nothing about whether rows
    // changed.
    if (!compare)
        return false;
    ClassCounts after{};
    for (long target : targets)
        countRows(*this, target, after);
    return after != before;
}

// Covers direct dependants only; it does not follow their dependants in turn.
void CUDBDatabase::RebuildDependentFieldDependencies(long fieldId)
{
    if (fieldId < 1)
        return;
    // The ids are gathered first because each rebuild deletes and adds rows in the very table this
    // scan reads.
    CIDList dependants;
    foundation::Guarded([&] {
        CUDBFieldDependencySet set(this);
        set.SetFilterId(CUDBFieldDependencyTable::kRequiredID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_fieldID != 0)
                AddUniqueId(dependants, set.m_fieldID);
    });
    for (long dependant : dependants)
        // Without compare there is no answer to read.
        (void)RebuildFieldDependencies(dependant, false);
}

// ---- queries ----

namespace {

// The required-fields walk. path holds the fields being expanded, so that a loop in the stored
// rows ends instead of recursing for ever; a stop empties the list and ends every level.
struct RequiredWalk {
    // The caller's own list, which doubles as the record of finished fields: an id already in it
    // is neither expanded nor added again.
    CIDList& ids;
    long typeMask;
    bool recursive;
    CIDList path;
    bool stopped = false;
};

// Walks depth first and adds a field after its own requirements, so the list is in an order in
// which the fields can be computed. If A needs B and B needs C, the result for A is C, B. The
// starting field itself is not added.
void requiredFields(CUDBDatabase& db, long fieldId, RequiredWalk& walk, TaskHandle progress)
{
    auto& app = foundation::App();
    if (fieldId < 1)
        return;
    // Every output is led back to its primary output, so a definition with several outputs is
    // expanded and listed once.
    const long definition = db.GetDefinitionFieldId(fieldId, true, false);
    CIDList collected;
    // When any of these tests fails, nothing is collected and the field is treated as a leaf
    // below.
    if (definition >= 1 && !ContainsId(walk.ids, definition) && !ContainsId(walk.path, definition) &&
        walk.path.size() < kMaxDepth)
        foundation::Guarded([&] {
            CUDBFieldDependencySet set(&db);
            set.SetFilterId(CUDBFieldDependencyTable::kFieldID, definition);
            set.Open(kScan);
            // The type is a signed short, so a negative value widens with its high bits set; the
            // 0xFFFF keeps the test to the 16 stored bits. A mask with several bits accepts a row
            // that has at least one of them.
            for (; !set.IsEOF(); set.MoveNext())
                if ((static_cast<unsigned>(set.m_type) & static_cast<unsigned>(walk.typeMask) & 0xFFFF) != 0)
                    AddUniqueId(collected, set.m_requiredID);
        });
    if (collected.empty()) {
        if (progress)
            app.AdvanceTaskProgress(progress, 1);
        return;
    }
    // The child task has one step per collected id. A recursive call reports its own step, by
    // advancing the task or by opening a task beneath it; ids without such a call are advanced in
    // the loop.
    const foundation::TaskScope child(
        progress ? app.AddFieldTask(progress, kTaskFieldDependencies, definition, static_cast<int>(collected.size()))
                 : 0);
    walk.path.push_back(definition);
    for (long id : collected) {
        const long required = db.GetDefinitionFieldId(id, true, false);
        bool ran = false;
        if (required >= 1 && !ContainsId(walk.ids, required) && !ContainsId(walk.path, required)) {
            if (walk.recursive) {
                requiredFields(db, required, walk, child);
                ran = true;
            }
            // The stop is tested before the field is added, since the level below may have been
            // left half done.
            if (walk.stopped)
                break;
            AddUniqueId(walk.ids, required);
        }
        if (child) {
            if (!ran)
                app.AdvanceTaskProgress(child, 1);
            if (app.ShouldTaskStop(child, false)) {
                walk.stopped = true;
                break;
            }
        }
    }
    // Both ways out of the loop come through here, which keeps path matched to the levels still
    // open.
    walk.path.pop_back();
    // Ids that the caller had in the list before the call are removed as well.
    if (walk.stopped)
        walk.ids.clear();
}

} // namespace

// Adds to ids without clearing it. A caller can gather the requirements of several fields in one
// list, and what is already there is skipped.
void CUDBDatabase::GetRequiredFieldIds(long fieldId, CIDList& ids, long typeMask, bool recursive, TaskHandle progress)
{
    RequiredWalk walk{ids, typeMask, recursive, {}};
    requiredFields(*this, fieldId, walk, progress);
}

// The reverse of GetRequiredFieldIds. Here a dependant is listed before its own dependants, and
// ids is also the record of visited fields, so entries present at the call are not expanded.
void CUDBDatabase::GetDependentFieldIds(long fieldId, CIDList& ids, long typeMask, bool recursive)
{
    if (fieldId < 1)
        return;
    CIDList start;
    // The recursive form starts from all linked outputs, since a change to one concerns the
    // dependants of the others too. The plain form asks about this one field alone.
    if (recursive) {
        (void)GetLinkedFieldIds(fieldId, start);
        if (start.empty()) {
            if (!FieldExists(fieldId, true))
                return;
            start.push_back(fieldId);
        }
    } else {
        start.push_back(fieldId);
    }
    for (long from : start) {
        // The matches are copied first, so no recordset stays open while the recursion below runs.
        CIDList collected;
        foundation::Guarded([&] {
            CUDBFieldDependencySet set(this);
            set.SetFilterId(CUDBFieldDependencyTable::kRequiredID, from);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if ((static_cast<unsigned>(set.m_type) & static_cast<unsigned>(typeMask) & 0xFFFF) != 0)
                    AddUniqueId(collected, set.m_fieldID);
        });
        // An id already listed is never expanded again, so the walk ends on any set of rows.
        for (long id : collected)
            if (AddUniqueId(ids, id) && recursive)
                GetDependentFieldIds(id, ids, typeMask, true);
    }
}

// Finds the fields that one definition produces together, as they exist in the place of the given
// field. Except for a group placeholder, the primary output comes first and the others follow in
// their stored order. An id below 1 returns before the list is touched; any later failure leaves
// it empty.
bool CUDBDatabase::GetLinkedFieldIds(long fieldId, CIDList& ids)
{
    if (fieldId < 1)
        return false;
    ids.clear();
    // An incomplete or inconsistent set is told by false alone; a database failure is reported.
    struct Incomplete {};
    const auto collect = [&] {
        const FieldRow field = readField(*this, fieldId);
        const std::uint32_t origin = field.info.originFlags;
        if (field.name.empty() || (field.dataId == 0 && field.groupId == 0))
            throw Incomplete{};
        auto fail = [] { throw Incomplete{}; };

        // A primary output that is neither a prediction nor a signal analysis stands alone, so no
        // table has to be searched.
        if ((origin & kOriginPrimaryOutput) && !(origin & (kOriginPrediction | kOriginSignalAnalysis))) {
            ids.push_back(fieldId);
            return;
        }
        // The outputs of definition D in their order.
        auto outputsOf = [&](long definition) {
            std::vector<std::pair<long, std::string>> rows;
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kPrimaryOutputFieldID, definition);
            set.SetSortOrder(CUDBFieldsTable::kOutputFieldOrder);
            set.Open(kScan);
            // An output pending deletion is kept as id 0 so that each caller can decide: the
            // definition's own place skips it, while a place that uses the definition from
            // elsewhere fails on it.
            for (; !set.IsEOF(); set.MoveNext())
                if (set.m_fieldID != definition)
                    rows.push_back({set.m_pendingUpdateType == kPendingDelete ? 0L : set.m_fieldID, set.m_name});
            return rows;
        };

        if (origin & kOriginHasInputs) {
            const long definition =
                (origin & kOriginPrimaryOutput) ? fieldId : GetDefinitionFieldId(fieldId, true, false);
            if (definition < 1)
                fail();
            ids.push_back(definition);
            for (const auto& [id, name] : outputsOf(definition))
                if (id != 0)
                    ids.push_back(id);
        } else if (const long definition = GetDefinitionFieldId(fieldId, true, true); definition >= 1) {
            // The definition is somewhere else, so its outputs are matched by name in this field's
            // place. All of them must be there: if only one of three is missing, the whole set is
            // refused.
            const long own = FindFieldId(GetFieldName(definition, nullptr, nullptr, true), field.dataId, field.groupId);
            if (own == 0)
                fail();
            ids.push_back(own);
            for (const auto& [id, name] : outputsOf(definition)) {
                const long mapped = id == 0 ? 0 : FindFieldId(name, field.dataId, field.groupId);
                if (mapped == 0)
                    fail();
                ids.push_back(mapped);
            }
        } else if (field.dataId != 0) {
            // A series field with neither inputs nor a definition belongs to no linked set.
            fail();
        } else {
            // A placeholder: its definitions live in the series and subgroups below it.
            CIDList series;
            GetGroupSeriesIds(field.groupId, series, false);
            CIDList children;
            GetChildGroupIds(field.groupId, children, false);
            auto memberField = [&](long member, bool isSeries) {
                return isSeries ? FindSeriesFieldId(member, field.name, true) : FindGroupFieldId(member, field.name);
            };
            auto take = [&](long member, bool isSeries) {
                const long instance = memberField(member, isSeries);
                // A member without the field has no say; the others decide.
                if (instance == 0)
                    return;
                CIDList set;
                // Each member is asked through the same method, so subgroups resolve their own
                // placeholders first. One linked field means the placeholder stands alone; with
                // more, each name must also exist in this group.
                if (!GetLinkedFieldIds(instance, set) || set.empty())
                    fail();
                if (set.size() == 1) {
                    AddUniqueId(ids, fieldId);
                    return;
                }
                for (long id : set) {
                    const long mapped = FindGroupFieldId(field.groupId, GetFieldName(id, nullptr, nullptr, true));
                    if (mapped == 0)
                        fail();
                    AddUniqueId(ids, mapped);
                }
            };
            for (long member : series)
                take(member, true);
            for (long member : children)
                take(member, false);
            // Every member that has one of the outputs must have them all, linked together.
            if (ids.size() > 1)
                for (long other : ids) {
                    if (other == fieldId)
                        continue;
                    const std::string otherName = GetFieldName(other, nullptr, nullptr, true);
                    auto check = [&](long member, bool isSeries) {
                        const long withOther =
                            isSeries ? FindSeriesFieldId(member, otherName, true) : FindGroupFieldId(member, otherName);
                        if (withOther == 0)
                            return;
                        const long withOwn = memberField(member, isSeries);
                        CIDList set;
                        if (withOwn == 0 || !GetLinkedFieldIds(withOther, set) || !ContainsId(set, withOwn))
                            fail();
                    };
                    for (long member : series)
                        check(member, true);
                    for (long member : children)
                        check(member, false);
                }
        }
        // The set must contain the field that was asked for. This also refuses a placeholder that
        // no series or subgroup has, because ids is still empty then.
        if (!ContainsId(ids, fieldId))
            fail();
    };
    bool ok = true;
    try {
        ok = foundation::Guarded(collect);
    } catch (const Incomplete&) {
        ok = false;
    }
    if (!ok)
        ids.clear();
    return ok;
}

// Lists a definition's inputs as they would be in the target place. Flag 1 takes local inputs
// mapped to another place, 2 takes inputs from other places, 4 takes fixed local ones, 8 adds the
// inputs that group instances hold themselves, and 0x100 adds the trading style's prices. Local
// inputs that need no mapping are taken without a flag, unless fixed. False means a wanted input
// has no counterpart or a read failed; ids may then be partly filled.
bool CUDBDatabase::GetFieldInputIds(long fieldId, CIDList* ids, long flags, long targetDataId, long targetGroupId)
{
    if (fieldId < 1)
        return false;
    const long output = GetDefinitionFieldId(fieldId, true, false);
    if (output < 1)
        return false;
    const FieldRow primary = readField(*this, output);
    if (primary.name.empty())
        return false;
    // Without a target the inputs are resolved where the primary output itself lives.
    if (targetDataId == 0 && targetGroupId == 0) {
        targetDataId = primary.dataId;
        targetGroupId = primary.groupId;
    }
    long definition = output;
    long sourceData = primary.dataId;
    long sourceGroup = primary.groupId;
    if (primary.info.definitionFieldID > 0 && primary.info.definitionFieldID != output) {
        definition = primary.info.definitionFieldID;
        GetFieldName(definition, &sourceData, &sourceGroup, true, true);
    }

    bool metFixed = false;
    bool ok = true;
    const bool read = foundation::Guarded([&] {
        for (const InputRow& input : readInputs(*this, definition)) {
            const long id = input.inputId;
            if (id == 0)
                continue;
            long resolved = 0;
            bool taken = false;
            if (id < 0) {
                // The signal pseudo-fields stand for the series' own signal fields; the other
                // built-in columns exist in every series as they are.
                const long which = std::labs(id);
                // With a group as target, signal pseudo-fields keep their negative id as well, so
                // the caller must expect ids below 0 in the list.
                const bool signal = which >= kBuiltInPrimarySignal && which <= kBuiltInServiceSignal;
                resolved = (targetDataId != 0 && signal) ? ResolveBuiltInFieldId(targetDataId, id) : id;
                taken = true;
            } else {
                long inputData = 0;
                long inputGroup = 0;
                CUDBFieldTypeInfo info;
                const std::string name = GetFieldNameAndTypeInfo(id, info, &inputData, &inputGroup, true, true);
                if (inputData == sourceData && inputGroup == sourceGroup) {
                    if (targetDataId != 0 && targetDataId != inputData) {
                        resolved = FindSeriesFieldId(targetDataId, name, true);
                        taken = (flags & 1) != 0;
                    } else if (targetDataId == 0 && targetGroupId != inputGroup) {
                        resolved = FindGroupFieldId(targetGroupId, name);
                        taken = (flags & 1) != 0;
                    } else {
                        resolved = id;
                        taken = true;
                    }
                    // For a fixed input flag 4 alone decides, overriding the choice made above:
                    // with flags 1 it is left out, with flags 4 it is taken even when it had to be
                    // mapped.
                    if (info.originFlags & kOriginFixed) {
                        taken = (flags & 4) != 0;
                        metFixed = true;
                    }
                } else {
                    resolved = id;
                    taken = (flags & 2) != 0;
                }
            }
            // Tested before the result of the lookup, so an input nobody asked for cannot fail the
            // call. With flags 0 and another series as target, a missing "High" is passed over;
            // with flags 1 it makes the answer false.
            if (!taken)
                continue;
            if (resolved == 0) {
                ok = false;
                break;
            }
            if (ids)
                AddUniqueId(*ids, resolved);
        }
    });
    if (!read)
        ok = false;
    if (!ok)
        return false;

    if ((flags & 8) && (primary.info.originFlags & kOriginOwnInputs) && metFixed && ids) {
        // Optimised per series: the inputs each instance holds of its own.
        CIDList instances;
        GetGroupFieldInstances(definition, instances, false);
        for (long instance : instances) {
            CIDList direct;
            // Mask 1 without recursion gives only direct requirements, and of these only fields
            // that have inputs themselves are added.
            GetRequiredFieldIds(instance, direct, 1, false);
            for (long id : direct) {
                CUDBFieldTypeInfo info;
                GetFieldNameAndTypeInfo(id, info, nullptr, nullptr, true);
                if (info.originFlags & kOriginHasInputs)
                    AddUniqueId(*ids, id);
            }
        }
    }
    if (flags & 0x100)
        return GetTradingInputFieldIds(definition, ids, 0, targetDataId, targetGroupId);
    return true;
}

// Having no style is a success with nothing added. Series and group defaults are not consulted, so
// only a style stored for the field or its definition counts.
bool CUDBDatabase::GetTradingInputFieldIds(long fieldId, CIDList* ids, short usageType, long targetDataId,
                                           long targetGroupId)
{
    if (fieldId < 1)
        return false;
    const long style = tradingStyleIdOf(*this, fieldId, usageType, false);
    if (style < 1)
        return true;
    if (targetDataId == 0 && targetGroupId == 0)
        GetFieldName(fieldId, &targetDataId, &targetGroupId, true, true);
    // Starts as false so that a failure inside the guard is answered as missing prices.
    bool ok = false;
    foundation::Guarded([&] { ok = resolveStyleFields(*this, style, fieldId, ids, targetDataId, targetGroupId); });
    return ok;
}

bool CUDBDatabase::CanApplyFieldTo(long fieldId, long dataId, long groupId)
{
    if (fieldId < 1 || dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return false;
    // With a definition this is a trial run: the null list stores nothing, and flag 1 requires
    // each local input that is not fixed to exist by name in the target. Inputs from other places
    // are not checked. Without a definition, a field of the same name must already be there.
    const long definition = GetDefinitionFieldId(fieldId, false, true);
    if (definition >= 1)
        return GetFieldInputIds(definition, nullptr, 1, dataId, groupId);
    return FindSameNamedField(fieldId, dataId, groupId) != 0;
}

// An empty list of names gives true for any valid place.
bool CUDBDatabase::AllFieldNamesExist(const CKStringPtrList& names, long dataId, long groupId)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return false;
    for (const std::string& name : names)
        if (FindFieldId(name, dataId, groupId) == 0)
            return false;
    return true;
}

void CUDBDatabase::GetFieldInputNames(long fieldId, CKStringPtrList& names)
{
    if (fieldId < 1)
        return;
    // Flag 1 alone leaves out fixed inputs and those from other places. The result is ignored, so
    // names found before a failure are still listed.
    CIDList inputs;
    (void)GetFieldInputIds(fieldId, &inputs, 1);
    for (long id : inputs)
        names.AddTailCopy(GetQualifiedFieldName(id, true, false));
}

void CUDBDatabase::RemoveFieldsOfSeriesOrGroup(long dataId, long groupId, CIDList& ids)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return;
    CIDList visited;
    // A list of places still to visit replaces recursion; an entry with series id 0 is a group.
    // The walk also ends as soon as ids is empty, since nothing is left to remove.
    std::vector<std::pair<long, long>> places{{dataId, groupId}};
    while (!places.empty() && !ids.empty()) {
        // Plain copies: clang 14 cannot capture structured bindings in the lambda below.
        const long data = places.back().first;
        const long group = places.back().second;
        places.pop_back();
        // A field is dropped only when both parts of its place match. An id whose name cannot be
        // read stays in the list.
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&](long id) {
                                     long fieldData = 0;
                                     long fieldGroup = 0;
                                     return !GetFieldName(id, &fieldData, &fieldGroup, true).empty() &&
                                            fieldData == data && fieldGroup == group;
                                 }),
                  ids.end());
        // A group also holds its series and subgroups; a loop in the tree is walked once.
        if (data == 0 && AddUniqueId(visited, group)) {
            CIDList series;
            GetGroupSeriesIds(group, series, false);
            for (long s : series)
                places.emplace_back(s, 0);
            CIDList children;
            GetChildGroupIds(group, children, false);
            for (long child : children)
                places.emplace_back(0, child);
        }
    }
}
