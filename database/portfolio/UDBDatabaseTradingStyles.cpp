// Trading styles of the portfolio: loading and saving a style with its trading-field and fitness
// rows, the built-in default styles, the users of a style, the style name check and the genetic
// settings lookup.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <optional>
#include <vector>

using foundation::DbValue;

namespace {

// Name that LoadTradingStyle gives a style when no stored row answers to its id or name.
constexpr const char* kInternalDefaults = "Internal Defaults";
// The names of these two styles act as their keys: CreateDefaultTradingStyles makes each one only
// while its name is unused and never compares a stored one with the current defaults.
constexpr const char* kStyleV30 = "Default Trading Style for v3.0";
constexpr const char* kStyleV21 = "Default Trading Style for v2.1";

using Styles = CUDBTradingStylesSet;

// Appends in first-seen order with a linear search. One field can turn up both through its usage
// row and as the owner of a derived style, and must be listed once.
void addOnce(std::vector<long>& ids, long id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

} // namespace

// Settings come from three levels: the field's own row, then the shared row for the type, then the
// built-in defaults. For field 57, type 2 and quick set, the row (57, 2) is tried first, then (-1,
// 2). Without quick the second try is (0, 2).
void CUDBDatabase::LoadGeneticSettings(CUDBFieldGeneticData& settings, long fieldId, short type, bool quick)
{
    // Filled in before any query, so the caller has complete settings even when neither row exists
    // or the database access fails.
    settings.SetDefaultsFor(type, quick, false);
    foundation::Guarded([&] {
        CUDBFieldGeneticSet set(this);
        // Ids 0 and -1 are the keys of the shared rows, not of fields, so for them the first
        // lookup is skipped and quick alone picks the shared row.
        if (fieldId != 0 && fieldId != -1) {
            set.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            if (!set.IsEOF()) {
                settings.LoadFromSet(set);
                // Leaves only the lambda. It keeps the shared row below from overwriting the
                // field's own settings.
                return;
            }
            // The same set is opened again with another filter, so the first result has to be
            // closed.
            set.Close();
        }
        set.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, quick ? -1 : 0, CUDBFieldGeneticTable::kType, type);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        if (!set.IsEOF())
            settings.LoadFromSet(set);
    });
}

bool CUDBDatabase::IsTradingStyleNameFree(const std::string& name)
{
    // Stays true if the guarded query ends before the assignment, so the answer is false only when
    // a row with the name was really seen.
    bool free = true;
    foundation::Guarded([&] {
        CUDBTradingStylesSet set(this);
        set.SetFilterEquals(CUDBTradingStylesSet::kName, DbValue(name));
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        free = set.IsEOF() != 0;
    });
    return free;
}

// Returns 0 both for an empty name and for a name that is not stored, so 0 can be used directly as
// "no style".
long CUDBDatabase::FindTradingStyleId(const std::string& name)
{
    long id = 0;
    if (name.empty())
        return 0;
    foundation::Guarded([&] {
        Styles set(this);
        set.SetFilterEquals(Styles::kName, DbValue(name));
        // Several styles may share a name. Ascending ids make the lowest, and so the same, one the
        // answer each time.
        set.SetSortOrder(Styles::kTradingStyleId);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        if (!set.IsEOF())
            id = set.m_tradingStyleId;
    });
    return id;
}

// The caller puts the key into the style itself: a non-zero id is used, otherwise the name. The
// result tells whether a stored row was found, but the style is filled in either way, with
// internal defaults when there was none. dataId or fieldId additionally ties the style to a
// series, whose trading data and market type are then added.
bool CUDBDatabase::LoadTradingStyle(CUDBTradingStyleData& style, long dataId, long fieldId, bool fieldDataTrading)
{
    // The id and name are read right after this call as the search key, so Reset(false) must leave
    // them alone.
    style.Reset(false);
    bool found = false;
    if (style.m_tradingStyleId != 0 || !style.m_name.empty()) {
        foundation::Guarded([&] {
            Styles set(this);
            if (style.m_tradingStyleId != 0)
                set.SetFilterId(Styles::kTradingStyleId, style.m_tradingStyleId);
            else
                set.SetFilterEquals(Styles::kName, DbValue(style.m_name));
            set.SetSortOrder(Styles::kTradingStyleId);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            if (!set.IsEOF()) {
                style.FromRecordSet(set);
                found = true;
            }
        });
    }
    // From here on the id comes from the row, which matters when the search was by name: the child
    // rows are keyed by id only.
    if (found) {
        style.m_inherited = false;
        const long id = style.m_tradingStyleId;
        foundation::Guarded([&] {
            CUDBTradingFieldsSet set(this);
            set.SetFilterId(CUDBTradingFieldsSet::kTradingStyleId, id);
            // Rows of different kinds may arrive interleaved, but each goes to the list of its
            // kind, so sorting by order alone restores the saved sequence within each list.
            set.SetSortOrder(CUDBTradingFieldsSet::kOrder);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            for (; !set.IsEOF(); set.MoveNext()) {
                // The stored type is used as an index into m_tradingFields on the next line, so
                // values outside 0 to kTradingFieldKindCount - 1 have to be skipped first.
                if (set.m_type < 0 || set.m_type >= kTradingFieldKindCount)
                    continue;
                auto& list = style.m_tradingFields[set.m_type];
                // AddTradingField may leave the list unchanged. Comparing sizes shows whether it
                // did, since list.back() would otherwise be an earlier entry, or nothing at all in
                // an empty list.
                const std::size_t before = list.size();
                style.AddTradingField(set.m_type, set.m_fieldId, set.m_fieldName, set.m_offset);
                if (list.size() == before)
                    continue;
                // The stored name may be outdated: the field's present name wins, and an entry whose
                // field is gone keeps its name to be found again.
                CUDBTradingFieldData& entry = list.back();
                if (entry.m_fieldId != 0) {
                    const std::string name = GetQualifiedFieldName(entry.m_fieldId, false, false);
                    if (name.empty())
                        entry.m_fieldId = 0;
                    else
                        entry.m_fieldName = name;
                }
                // Applies to entries whose id was cleared just above and also to rows that were
                // stored with id 0. The name is looked up from the top group down.
                if (entry.m_fieldId == 0 && !entry.m_fieldName.empty())
                    entry.m_fieldId = FindGroupFieldId(CUDBGroupsSet::kTopGroupId, entry.m_fieldName);
            }
        });
        // Guarded apart from the trading fields, so a failure while reading one kind of child row
        // does not keep the other from loading.
        foundation::Guarded([&] {
            CUDBTradingFitnessSet set(this);
            set.SetFilterId(CUDBTradingFitnessSet::kTradingStyleId, id);
            set.SetSortOrder(CUDBTradingFitnessSet::kType);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            for (; !set.IsEOF(); set.MoveNext())
                style.AddFitnessEntry(set.m_type, set.m_threshold, set.m_weight);
        });
    } else {
        // The id is cleared because callers such as loadDefaultTradingStyle test it after the call
        // to learn that the style they asked for is gone.
        style.m_tradingStyleId = 0;
        style.m_name = kInternalDefaults;
        style.SetDefaults();
    }

    // Callers that know only the field pass dataId 0, and the field's own series is looked up
    // here.
    if (fieldId > 0 && dataId == 0)
        GetFieldName(fieldId, &dataId);
    // This value stands when the method returns on the next line for want of a series. Otherwise
    // ResolveMarketType at the end has the last word.
    style.m_marketType = style.m_storedMarketType;
    if (dataId <= 0)
        return found;

    CUDBDataTradingData data;
    // Trading data stored for the field itself goes before that of its series. Bit 1 of
    // m_usageFlags records which one was taken. SetFieldTradingStyle passes these flags on to the
    // usage row, and GetFieldTradingStyle reads the bit back to ask for the same source.
    if (fieldDataTrading && fieldId > 0 && GetDataTrading(data, 0, fieldId)) {
        style.m_usageFlags |= 1;
    } else {
        (void)GetDataTrading(data, dataId, 0);
        style.m_usageFlags &= ~1;
    }
    style.m_dataTrading = data;
    // Only a forex spot series needs a base conversion series, so the extra query on the data
    // table is made for that market type alone.
    if (data.m_marketType == kMarketForexSpot)
        foundation::Guarded([&] {
            CUDBDataSet set(this);
            set.SetFilterId(CUDBDataSet::kDataId, dataId);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            if (!set.IsEOF())
                style.SetBaseConversionSeries(set.m_baseConversionDataId);
        });
    // Called last, when the trading data and any conversion series are already in the style.
    style.ResolveMarketType();
    return found;
}

// Returns false when the savepoint cannot be opened, when a named field is gone, or when writing
// the rows fails. Only the second case writes to deletedField, so a caller that wants to tell them
// apart should set it to 0 beforehand.
bool CUDBDatabase::SaveTradingStyle(CUDBTradingStyleData& style, bool exceptParent, long* deletedField)
{
    // The scope holds the write lock from the check to the write: no field named by the style can
    // go in between. A style naming a field deleted since it was chosen is not written at all.
    std::optional<CDaoSavepoint> whole;
    // The savepoint is built inside the guard, where a failure can be caught, but lives in the
    // optional outside it and so stays open after the lambda ends.
    if (!foundation::Guarded([&] { whole.emplace(*this, "save_trading_style"); }))
        return false;
    // Collects the ids over the lists of all kinds. Entries known only by name contribute 0.
    std::vector<long> named;
    for (const auto& kind : style.m_tradingFields)
        for (const CUDBTradingFieldData& entry : kind)
            named.push_back(entry.m_fieldId);
    if (const long gone = foundation::GuardedOr(0L, [&] { return database::FirstDeletedField(*this, named); })) {
        if (deletedField)
            *deletedField = gone;
        return false;
    }
    const bool saved = SaveTradingStyleRows(style, exceptParent);
    whole->Finish(true);
    return saved;
}

// Writes the style row first, because the child rows need its id, then replaces the trading-field
// and fitness rows, and finally marks the users of a style that already existed. SaveTradingStyle
// calls it with the savepoint open. It also changes the caller's style: a new id and missing field
// names or ids are filled in.
bool CUDBDatabase::SaveTradingStyleRows(CUDBTradingStyleData& style, bool exceptParent)
{
    // Both start as true, so a stored style that cannot be loaded for comparison counts as
    // changed.
    bool settingsChanged = true;
    bool fitnessChanged = true;
    if (style.m_tradingStyleId != 0) {
        CUDBTradingStyleData stored;
        stored.m_tradingStyleId = style.m_tradingStyleId;
        // The stored state has to be read before anything is written. Afterwards it would equal
        // the new one and no user would be marked.
        if (LoadTradingStyle(stored, 0, 0, true)) {
            settingsChanged = !stored.IsSameAs(style);
            fitnessChanged = !stored.IsSameFitness(style);
        }
    } else if (style.m_name.empty()) {
        // A style without an id must carry a name, even one that is private to a field.
        return false;
    }

    bool ok = true;
    bool existed = false;
    bool isNew = false;
    ok = foundation::Guarded([&] {
        Styles set(this);
        set.SetFilterId(Styles::kTradingStyleId, style.m_tradingStyleId);
        set.Open();
        // An id whose row has disappeared is treated like a new style: a row is added and the id
        // is read back below, replacing the old one.
        if (set.IsEOF() || style.m_tradingStyleId == 0) {
            set.AddNew();
            isNew = true;
        } else {
            set.Edit();
            existed = true;
        }
        set.FromRecord(style);
        set.Update();
    });
    if (!ok)
        return false;

    if (isNew) {
        // The newest matching row is the one just added: an older style may share the name (or,
        // for a private style, the field and flags).
        long id = 0;
        foundation::Guarded([&] {
            Styles set(this);
            // A private style is found by its parent field and flags, the flags keeping a field's
            // trading and analysis styles apart. Any other style is found by name.
            if (style.m_parentFieldId != 0)
                set.SetFilterTwoIds(Styles::kParentFieldId, style.m_parentFieldId, Styles::kFlags, style.m_flags);
            else
                set.SetFilterEquals(Styles::kName, DbValue(style.m_name));
            set.SetSortOrder(Styles::kTradingStyleId, true);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            if (!set.IsEOF())
                id = set.m_tradingStyleId;
        });
        if (id == 0)
            return false;
        // Handed back through the style, since callers such as SetFieldTradingStyle store this id
        // in the usage row right after the save.
        style.m_tradingStyleId = id;
    }
    const long id = style.m_tradingStyleId;

    // The rows are deleted and written anew instead of being matched one by one. The delete comes
    // before Open, so the set starts without the old rows.
    ok = foundation::Guarded([&] {
             DeleteWhere(tables::kTradingFields, CUDBTradingFieldsSet::kTradingStyleId, DbValue(id));
             CUDBTradingFieldsSet set(this);
             set.SetFilterId(CUDBTradingFieldsSet::kTradingStyleId, id);
             set.Open();
             for (short kind = 0; kind < kTradingFieldKindCount; ++kind) {
                 // Numbering starts again at 1 for each kind, and a skipped entry uses up no
                 // number: field A, an empty entry and field B are stored as A = 1 and B = 2.
                 short order = 1;
                 for (CUDBTradingFieldData& entry : style.m_tradingFields[kind]) {
                     if (entry.m_fieldId == 0 && entry.m_fieldName.empty()) {
                         // An entry with neither id nor name is left out while the rest are still
                         // written. The flag survives because the Guarded call is the left operand
                         // of && and ok is read only after it has run.
                         ok = false;
                         continue;
                     }
                     // Stores both halves of the reference where possible. LoadTradingStyle
                     // follows the id to the present name and needs the name to find the field
                     // again once the id is dead.
                     if (entry.m_fieldId == 0)
                         entry.m_fieldId = FindGroupFieldId(CUDBGroupsSet::kTopGroupId, entry.m_fieldName);
                     else if (entry.m_fieldName.empty())
                         entry.m_fieldName = GetQualifiedFieldName(entry.m_fieldId, false, false);
                     set.AddNew();
                     set.m_tradingStyleId = id;
                     set.m_type = kind;
                     set.m_order = order++;
                     set.StoreData(entry);
                     set.Update();
                 }
             }
         }) &&
         ok;

    // Runs even if the trading fields failed. The trailing && ok carries that earlier failure into
    // the result.
    ok = foundation::Guarded([&] {
             DeleteWhere(tables::kTradingFitness, CUDBTradingFitnessSet::kTradingStyleId, DbValue(id));
             CUDBTradingFitnessSet set(this);
             set.SetFilterId(CUDBTradingFitnessSet::kTradingStyleId, id);
             set.Open();
             for (const CUDBTradingFitnessData& entry : style.m_fitnessList) {
                 set.AddNew();
                 set.m_tradingStyleId = id;
                 set.StoreData(entry);
                 set.Update();
             }
         }) &&
         ok;

    // A new style has no users yet, so only an existing one is followed up. If just the fitness
    // rows differ, settingsChanged is false and the users are marked for postprocessing only. With
    // exceptParent the style's parent field is left out of the marking.
    if (existed && ok && (settingsChanged || fitnessChanged))
        MarkFieldsUsingTradingStyle(id, !settingsChanged, false, exceptParent ? style.m_parentFieldId : 0);
    return ok;
}

// For each market type the expected style is built in memory and compared with the stored one of
// the same name. An equal one is kept. A different one is deleted if unused or renamed if in use,
// and the expected style is then saved under the freed name.
void CUDBDatabase::CreateDefaultTradingStyles()
{
    for (const short marketType : {kMarketStockEtf, kMarketMutualFund, kMarketForexSpot, kMarketFutures}) {
        // Each market type has its own guard, so a failure in one still lets the others be
        // created.
        foundation::Guarded([&] {
            CUDBTradingStyleData style;
            style.SetDefaultsForMarketType(marketType);
            style.m_name = std::string("Default ") + MarketTypeName(marketType) + " Trading Style";
            style.m_flags |= kBuiltInDefaultStyle;
            // The default mark is claimed only while no style holds it for this market type, so a
            // choice made earlier is not overridden.
            if (GetDefaultTradingStyleId(marketType, false, false) == 0)
                style.m_flags |= kMarketDefaultStyle;

            const long storedId = IsTradingStyleNameFree(style.m_name) ? 0 : FindTradingStyleId(style.m_name);
            if (storedId != 0) {
                CUDBTradingStyleData stored;
                stored.m_tradingStyleId = storedId;
                // A style not found leaves the internal defaults, which serve here.
                (void)LoadTradingStyle(stored, 0, 0, false);
                // Nothing to renew. The return ends this market type only and the loop goes on.
                if (stored.IsSameAs(style))
                    return;
                // The old style held the mark when the check above ran, so the new one did not get
                // it there. It is handed over here, because the old style is about to be deleted
                // or stripped of it.
                if (stored.m_flags & kMarketDefaultStyle)
                    style.m_flags |= kMarketDefaultStyle;
                std::vector<long> users;
                // Fields that own a style derived from this one count as users too, so a base
                // style in use is renamed and not deleted.
                CollectFieldsUsingTradingStyle(storedId, users, true);
                if (users.empty()) {
                    DeleteTradingStyle(storedId, false);
                } else {
                    std::string oldName = style.m_name + " Old";
                    // Tries "X Old", then "X Old #2", "X Old #3" and so on until a name is unused.
                    for (int n = 2; !IsTradingStyleNameFree(oldName); ++n)
                        oldName = style.m_name + " Old #" + std::to_string(n);
                    Styles set(this);
                    set.SetFilterId(Styles::kTradingStyleId, storedId);
                    set.Open();
                    if (!set.IsEOF()) {
                        set.Edit();
                        set.m_name = oldName;
                        // The mark moves to the replacement, so the renamed style must not keep
                        // it.
                        set.m_flags &= ~kMarketDefaultStyle;
                        set.Update();
                    }
                }
            }
            // A failed built-in style is reported where it happens and made again at the next open.
            (void)SaveTradingStyle(style, false);
        });
    }
    if (IsTradingStyleNameFree(kStyleV30))
        foundation::Guarded([&] {
            CUDBTradingStyleData style;
            style.SetDefaults();
            style.m_name = kStyleV30;
            style.m_flags |= kBuiltInDefaultStyle;
            (void)SaveTradingStyle(style, false);
        });
    if (IsTradingStyleNameFree(kStyleV21))
        foundation::Guarded([&] {
            CUDBTradingStyleData style;
            style.SetDefaultsWithFitness();
            style.m_name = kStyleV21;
            style.m_flags |= kBuiltInDefaultStyle;
            (void)SaveTradingStyle(style, false);
        });
}

// Appends to fieldIds without clearing it, so the caller decides whether to start from an empty
// list. With includeDerived the owners of styles based on this one are added as well.
void CUDBDatabase::CollectFieldsUsingTradingStyle(long styleId, std::vector<long>& fieldIds, bool includeDerived)
{
    // Id 0 means the default and the negative ids are the child-style markers, so neither names a
    // stored style.
    if (styleId < 1)
        return;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(this);
        set.SetFilterTwoIds(CUDBTradingUsageSet::kTradingStyleId, styleId, CUDBTradingUsageSet::kType, 0);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        // A usage row can also belong to a series or a group. Such rows have field id 0 and name
        // no field.
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_fieldId != 0)
                addOnce(fieldIds, set.m_fieldId);
    });
    if (!includeDerived)
        return;
    foundation::Guarded([&] {
        Styles set(this);
        set.SetFilterId(Styles::kBaseTradingStyleId, styleId);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        std::vector<long> owners;
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_parentFieldId > 0)
                owners.push_back(set.m_parentFieldId);
        // The owners are gathered and the set closed first, so the name lookups below do not run
        // in the middle of the scan.
        set.Close();
        for (long owner : owners)
            if (!GetFieldName(owner).empty()) // the owner exists and is not pending deletion
                addOnce(fieldIds, owner);
    });
}

void CUDBDatabase::DeleteTradingStyle(long styleId, bool skipMarking)
{
    // Marking must come before the deletes. It finds series by loading their default style, and
    // once the style row is gone that load falls through to the market default and no longer
    // matches styleId. With skipMarking the usage rows are not touched, and the caller has to
    // repoint them, as SetFieldTradingStyle does with its own row.
    if (!skipMarking)
        MarkFieldsUsingTradingStyle(styleId, true, true, 0);
    DeleteWhere(tables::kTradingStyles, Styles::kTradingStyleId, DbValue(styleId));
    DeleteWhere(tables::kTradingFields, CUDBTradingFieldsSet::kTradingStyleId, DbValue(styleId));
    DeleteWhere(tables::kTradingFitness, CUDBTradingFitnessSet::kTradingStyleId, DbValue(styleId));
}

// Works in three steps: the fields that use the style, the usage rows naming it together with the
// fields that follow those, and the series that have it as their default. exceptFieldId is exempt
// from the first two kinds of marking, and 0 exempts nobody.
void CUDBDatabase::MarkFieldsUsingTradingStyle(long styleId, bool onlyPostprocessing, bool clearReferences,
                                               long exceptFieldId)
{
    std::vector<long> users;
    CollectFieldsUsingTradingStyle(styleId, users, false);
    for (long fieldId : users)
        if (fieldId != exceptFieldId)
            MarkFieldForTradingChange(fieldId, onlyPostprocessing);

    // The fields' usage rows that name the style: set back to the default when asked (also for a
    // deleted style, so that no row names a style that is gone), and their followers marked.
    struct UsageRow {
        // Remembered during the scan, because the marking happens after the set is done and after
        // clearing has overwritten the style id in the row.
        long fieldId;
        short type;
    };
    std::vector<UsageRow> rows;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(this);
        set.SetFilterId(CUDBTradingUsageSet::kTradingStyleId, styleId);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_fieldId == 0)
                continue;
            rows.push_back({set.m_fieldId, set.m_type});
            // Clearing also covers the row of exceptFieldId, which is exempt only from marking.
            if (clearReferences) {
                set.Edit();
                set.m_tradingStyleId = 0;
                set.Update();
            }
        }
    });
    if (!onlyPostprocessing)
        for (const UsageRow& row : rows) {
            if (row.fieldId == exceptFieldId)
                continue;
            // A field with an analysis row has its own analysis to redo besides that of its
            // followers. For a trading row only the followers are handled here.
            if (row.type == CUDBTradingUsageSet::kUsageAnalysis) {
                MarkChildStyleFollowers(row.fieldId, true);
                (void)MarkFieldForProcessing(row.fieldId, kProcessAnalyzeSignal, foundation::DateTime(0.0),
                                             foundation::DateTime(0.0), 0);
            } else {
                MarkChildStyleFollowers(row.fieldId, false);
            }
        }

    // The series whose default is the style (a portfolio being built may have no series table yet).
    std::vector<long> series;
    if (TableExists(tables::kData))
        foundation::Guarded([&] {
            CUDBDataSet set(this);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                series.push_back(set.m_dataId);
        });
    for (long dataId : series) {
        CUDBTradingStyleData style;
        // Resolving the default of each series, instead of reading usage rows, also catches a
        // series that has no row of its own and gets the style through its market type.
        GetDefaultTradingStyle(dataId, 0, style);
        if (style.m_tradingStyleId != styleId)
            continue;
        if (!onlyPostprocessing)
            MarkSeriesDefaultStyleUsers(dataId, false);
        if (clearReferences)
            foundation::Guarded([&] {
                CUDBTradingUsageSet set(this);
                set.SetFilterId(CUDBTradingUsageSet::kDataId, dataId);
                set.Open();
                // Only a series whose own row names the style has something to reset. One that
                // reached it through the market type is left as it is.
                if (!set.IsEOF() && set.m_tradingStyleId == styleId) {
                    set.Edit();
                    set.m_tradingStyleId = 0;
                    set.Update();
                }
            });
    }
}

// ---- the style a field uses (what the optimisation of a field needs of it) ----

namespace {

// The style a data series (or, with dataId 0, a group) uses by default: the style and dates of its
// first usage row, else the portfolio row's dates with the default style of its market type.
void loadDefaultTradingStyle(CUDBDatabase& db, long dataId, long groupId, CUDBTradingStyleData& style)
{
    style.Reset(true);
    style.m_tradingStyleId = 0;
    if (dataId <= 0 && groupId <= 0)
        return;
    CUDBTradingUsageDateInfo dates;
    long styleId = 0;
    bool found = false;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(&db);
        // A series goes before a group when both are given.
        if (dataId != 0)
            set.SetFilterId(CUDBTradingUsageSet::kDataId, dataId);
        else
            set.SetFilterId(CUDBTradingUsageSet::kGroupId, groupId);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        if (!set.IsEOF()) {
            // Kept apart from styleId because a row may carry dates while its style id is 0. Its
            // dates are then combined with the market type's default style.
            found = true;
            styleId = set.m_tradingStyleId;
            dates = set.GetDateInfo();
        }
    });
    if (!found)
        foundation::Guarded([&] {
            CUDBTradingUsageSet set(&db);
            set.SetFilterId(CUDBTradingUsageSet::kGroupId, CUDBGroupsSet::kTopGroupId);
            set.Open(kDaoReadOnly | kDaoForwardOnly);
            if (!set.IsEOF())
                dates = set.GetDateInfo();
        });
    // A group has no series, so 0 is passed and LoadTradingStyle returns before it looks up
    // trading data.
    const long series = dataId > 0 ? dataId : 0;
    if (styleId != 0) {
        style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
        (void)db.LoadTradingStyle(style, series, 0, false);
        style.m_inherited = false;
        // LoadTradingStyle sets the id to 0 when the style named by the row no longer exists. The
        // code then goes on to the market type's default.
        if (style.m_tradingStyleId != 0) {
            style.m_usageDates = dates;
            return;
        }
    }
    short marketType = db.GetMarketType(dataId, groupId);
    if (marketType == kMarketUnknown)
        marketType = kMarketStockEtf;
    if (const long id = db.GetDefaultTradingStyleId(marketType, true, true)) {
        style.m_tradingStyleId = static_cast<std::int32_t>(id);
        (void)db.LoadTradingStyle(style, series, 0, false);
        // Set after the load, which clears the flag for a style it finds. True here means that the
        // style came from the market type and was not named by a usage row.
        style.m_inherited = true;
    } else {
        style.m_inherited = false;
        style.m_marketType = style.m_storedMarketType = kMarketUnknown;
    }
    // Assigned last, since LoadTradingStyle begins by resetting the style.
    style.m_usageDates = dates;
}

// The field's own usage row of the type: its style id, dates and flags; false when there is none.
bool readFieldUsage(CUDBDatabase& db, long fieldId, short usageType, long& styleId, CUDBTradingUsageDateInfo& dates,
                    std::int32_t& flags)
{
    // When there is no row the output arguments are not touched, so callers can rely on the values
    // they set beforehand.
    bool found = false;
    foundation::Guarded([&] {
        CUDBTradingUsageSet set(&db);
        set.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, fieldId, CUDBTradingUsageSet::kType, usageType);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        if (!set.IsEOF()) {
            found = true;
            styleId = set.m_tradingStyleId;
            dates = set.GetDateInfo();
            flags = set.m_flags;
        }
    });
    return found;
}

} // namespace

// The search goes from the specific to the general: a child style asked for by the caller, the
// field's own usage row, then the field's trading style (for analysis) or its definition field's
// row (for trading), and last the default of the series or group. targetFieldId, when given,
// supplies the series in place of fieldId.
void CUDBDatabase::GetFieldTradingStyle(long fieldId, short usageType, CUDBTradingStyleData& style, long targetFieldId,
                                        bool useDefaults)
{
    // A caller may ask for the child styles of the target directly.
    const long preset = style.m_tradingStyleId == kChildDefaultStyle || style.m_tradingStyleId == kChildCurrentStyle
                            ? style.m_tradingStyleId
                            : 0;
    // The preset is copied before this call and written back after it, so it does not depend on
    // what the reset does to the id.
    style.Reset(true);
    style.m_tradingStyleId = static_cast<std::int32_t>(preset);
    if (fieldId <= 0)
        return;
    CUDBTradingUsageDateInfo dates;
    bool ownDataTrading = true;
    long styleId = preset;
    std::int32_t flags = 0;
    // With a preset the row is not read at all and the dates stay at their initial state. The flag
    // bit matters only for analysis, while a trading style is loaded with the field's own trading
    // data if it has any.
    if (styleId == 0 && readFieldUsage(*this, fieldId, usageType, styleId, dates, flags) &&
        usageType == CUDBTradingUsageSet::kUsageAnalysis)
        ownDataTrading = (flags & 1) != 0;
    if (styleId == 0 && useDefaults) {
        if (usageType == CUDBTradingUsageSet::kUsageAnalysis) {
            // An analysis style that is not set follows the trading style, found with the same
            // rules. The recursion goes one level here, since the trading case takes the other
            // branch.
            GetFieldTradingStyle(fieldId, CUDBTradingUsageSet::kUsageTrading, style, targetFieldId, true);
            styleId = style.m_tradingStyleId;
        } else {
            const long definitionField = GetDefinitionFieldId(fieldId, true, true);
            if (definitionField > 0 && definitionField != fieldId)
                readFieldUsage(*this, definitionField, usageType, styleId, dates, flags);
        }
    }
    // dataId is passed as 0, so LoadTradingStyle takes the series from the target field. A
    // definition's style is thus combined with the trading data of the field it is applied to.
    if (styleId > 0) {
        style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
        (void)LoadTradingStyle(style, 0, targetFieldId != 0 ? targetFieldId : fieldId, ownDataTrading);
        style.m_usageDates = dates;
        style.m_inherited = false;
        return;
    }
    // Without defaults the caller gets a reset style with id 0, meaning that the field has no
    // style of its own.
    if (styleId == 0 && !useDefaults)
        return;
    if (styleId < 0) {
        resolveChildStyle(fieldId, styleId, style, targetFieldId, dates);
        return;
    }
    long dataId = 0, groupId = 0;
    GetFieldName(targetFieldId > 0 ? targetFieldId : fieldId, &dataId, &groupId);
    if (dataId != 0 || groupId != 0)
        loadDefaultTradingStyle(*this, dataId, groupId, style);
    style.m_inherited = true;
}

// A field that follows its trading input: -1 takes the input's trading style, -2 its analysis
// style, found for the target's series; the input's row is the definition's input of order -1.
void CUDBDatabase::resolveChildStyle(long fieldId, long styleId, CUDBTradingStyleData& style, long targetFieldId,
                                     const CUDBTradingUsageDateInfo& dates)
{
    (void)fieldId;
    // Set before the checks, so an early return leaves the child marker and the dates in the
    // style, showing that it is still unresolved.
    style.m_tradingStyleId = static_cast<std::int32_t>(styleId);
    style.m_usageDates = dates;
    style.m_inherited = false;
    long dataId = 0, groupId = 0;
    // The input can be looked up only inside a series. A target that sits in a group without one
    // keeps the marker.
    if (targetFieldId <= 0 || GetFieldName(targetFieldId, &dataId, &groupId).empty() || dataId == 0)
        return;
    const long definition = GetDefinitionFieldId(targetFieldId, true, true);
    if (definition <= 0)
        return;
    long input = 0;
    foundation::Guarded([&] {
        CUDBFieldInputsSet set(this);
        set.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, definition, CUDBFieldInputsTable::kOrder,
                            kTradingInputOrder);
        set.Open(kScan);
        if (!set.IsEOF())
            input = set.m_inputFieldID;
    });
    if (input == 0)
        return;
    // Negative ids stand for built-in fields and become real ids only in combination with a
    // series.
    if (input < 0) {
        input = ResolveBuiltInFieldId(dataId, input);
    } else {
        long inputData = 0;
        GetFieldName(input, &inputData);
        // The definition's input may belong to another series. Its counterpart is then searched by
        // name in the target's series, so the style comes from the right data.
        if (inputData != dataId)
            input = FindSeriesFieldId(dataId, GetFieldName(input, nullptr, nullptr, true), true);
    }
    if (input > 0) {
        // The marker must be cleared first. GetFieldTradingStyle would take a remaining -1 or -2
        // as a preset and skip the input's own usage row. If that row names a child style too, the
        // search goes on to the input's input.
        style.m_tradingStyleId = 0;
        GetFieldTradingStyle(input,
                             styleId == kChildDefaultStyle ? CUDBTradingUsageSet::kUsageTrading
                                                           : CUDBTradingUsageSet::kUsageAnalysis,
                             style, input, true);
    } else {
        // The input has no counterpart in this series, so the series default is used.
        loadDefaultTradingStyle(*this, dataId, groupId, style);
    }
    // The nested calls leave the input's or the series' dates in the style. The dates of the field
    // that follows must win.
    style.m_usageDates = dates;
}

// Compares the new style with the field's present one, saves or deletes a private style, writes
// the usage row and marks the followers if something changed. For both usages it does the trading
// row first and then calls itself for analysis.
bool CUDBDatabase::SetFieldTradingStyle(long fieldId, short usageType, CUDBTradingStyleData& style, bool storeDates,
                                        bool noUserMarks)
{
    if (fieldId <= 0)
        return false;
    const short type = usageType == CUDBTradingUsageSet::kUsageBoth ? CUDBTradingUsageSet::kUsageTrading : usageType;
    // A style is private when its parent is this field and its analysis flag fits the usage. A
    // field can therefore own two private styles, one for each usage.
    auto privateToField = [&](const CUDBTradingStyleData& s) {
        return s.m_parentFieldId == fieldId &&
               ((s.m_flags & kAnalysisStyle) != 0) == (type == CUDBTradingUsageSet::kUsageAnalysis);
    };
    long oldId = 0;
    CUDBTradingUsageDateInfo oldDates;
    std::int32_t oldFlags = 0;
    readFieldUsage(*this, fieldId, type, oldId, oldDates, oldFlags);
    bool oldPrivate = false;
    // Without a stored style before, including a child marker or the default, the assignment
    // counts as a change.
    bool changed = oldId <= 0;
    if (oldId > 0) {
        CUDBTradingStyleData old;
        old.m_tradingStyleId = static_cast<std::int32_t>(oldId);
        if (LoadTradingStyle(old, 0, 0, false) && privateToField(old)) {
            oldPrivate = true;
            // The private style is updated in place.
            if (privateToField(style)) {
                style.m_tradingStyleId = static_cast<std::int32_t>(oldId);
                // The id is the same, so the contents decide. The comparison must come before the
                // save overwrites the stored version.
                changed = !old.IsSameAs(style);
            } else {
                changed = true;
            }
        } else {
            changed = oldId != style.m_tradingStyleId;
        }
    }
    bool ok = true;
    // Comes before the usage row because a new private style gets its id only in the save. A
    // shared style is not written here, just referenced. When the field moves away from its
    // private style, that style is deleted.
    if (privateToField(style))
        ok = SaveTradingStyle(style, noUserMarks);
    else if (oldPrivate && oldId != style.m_tradingStyleId)
        DeleteTradingStyle(oldId, noUserMarks);
    // The row is written only if the save succeeded, so it cannot point to a style without an id.
    ok = ok && foundation::Guarded([&] {
             CUDBTradingUsageSet set(this);
             set.SetFilterTwoIds(CUDBTradingUsageSet::kFieldId, fieldId, CUDBTradingUsageSet::kType, type);
             set.Open();
             // True means a new row was started, and only then do its key fields have to be filled
             // in.
             if (set.EditOrAddNew()) {
                 set.m_fieldId = static_cast<std::int32_t>(fieldId);
                 set.m_dataId = 0;
                 set.m_groupId = 0;
                 set.m_type = type;
             }
             set.StoreFromTradingStyle(style.m_tradingStyleId, style.m_usageFlags,
                                       storeDates ? &style.m_usageDates : nullptr);
             // An inherited analysis style follows the defaults.
             if (type == CUDBTradingUsageSet::kUsageAnalysis && style.m_inherited)
                 set.m_tradingStyleId = 0;
             set.Update();
         });
    if (changed) {
        if (type == CUDBTradingUsageSet::kUsageTrading) {
            MarkChildStyleFollowers(fieldId, false);
        } else {
            MarkChildStyleFollowers(fieldId, true);
            (void)MarkFieldForProcessing(fieldId, kProcessAnalyzeSignal, foundation::DateTime(0.0),
                                         foundation::DateTime(0.0), 0);
        }
    }
    // A private trading style lacks the analysis flag, so this second call does not see it as
    // private to the analysis usage and stores the same id in that row. The call stands left of &&
    // and so runs even if the trading part failed.
    if (usageType == CUDBTradingUsageSet::kUsageBoth)
        ok = SetFieldTradingStyle(fieldId, CUDBTradingUsageSet::kUsageAnalysis, style, storeDates, noUserMarks) && ok;
    return ok;
}

// Gives other methods, such as MarkFieldsUsingTradingStyle, access to the file-local lookup. With
// neither a positive dataId nor a positive groupId the style comes back reset, with id 0.
void CUDBDatabase::GetDefaultTradingStyle(long dataId, long groupId, CUDBTradingStyleData& style)
{
    loadDefaultTradingStyle(*this, dataId, groupId, style);
}
