/*
 * Turns origin flags, kind codes and class ids into field objects. For a stored field,
 * MakeStoredFieldObject reads the type information, FieldClassForOrigin picks the class,
 * MakeFieldObject builds the unbound object and Initialize binds it. A new field's class comes
 * from its kind code through FieldClassForKind instead. MakeSourceFieldObject sorts out built-in
 * sources before it takes the stored route, and the id checks are there for callers that accept
 * ids from clients.
 */
#include "automation/objects/fields/AutoVQFieldFactory.h"

#include "automation/AutomationHost.h"
#include "automation/objects/analysis/AutoVQSignalAnalysis.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldPrediction.h"
#include "automation/objects/fields/AutoVQFieldSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldSystems.h"
#include "automation/objects/solutions/AutoVQSolutionApplier.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/Guarded.h"

namespace automation {

AutoClassId FieldClassForOrigin(std::uint32_t originFlags)
{
    // The first matching row wins, so the order decides when several bits are set: flags with both
    // kOriginPrediction and kOriginFunction give kPredictionField, because the function row stands
    // last.
    const std::pair<std::uint32_t, AutoClassId> order[] = {
        {kOriginRawData, AutoClassId::kRawDataField},
        {kOriginPrediction, AutoClassId::kPredictionField},
        {kOriginOptimalSignal, AutoClassId::kOptimalSignalField},
        {kOriginEntryExit, AutoClassId::kEntryExitSystemField},
        {kOriginCommittee, AutoClassId::kCommitteeField},
        {kOriginSignalAnalysis, AutoClassId::kSignalAnalysisField},
        {kOriginAlert, AutoClassId::kAlertField},
        {kOriginFunction, AutoClassId::kCalculationField},
    };
    for (const auto& [bit, classId] : order)
        if (originFlags & bit)
            return classId;
    // Reached when none of the listed bits is set, a flags word of 0 included.
    return AutoClassId::kField;
}

AutoClassId FieldClassForKind(long kindCode)
{
    switch (kindCode) {
    case CAutoVQField::kKindRawData:
        return AutoClassId::kRawDataField;
    case CAutoVQField::kKindCalculation:
        return AutoClassId::kCalculationField;
    case CAutoVQField::kKindPrediction:
        return AutoClassId::kPredictionField;
    case CAutoVQField::kKindOptimalSignal:
        return AutoClassId::kOptimalSignalField;
    case CAutoVQField::kKindEntryExit:
        return AutoClassId::kEntryExitSystemField;
    case CAutoVQField::kKindCommittee:
        return AutoClassId::kCommitteeField;
    case CAutoVQField::kKindSignalAnalysis:
        return AutoClassId::kSignalAnalysisField;
    case CAutoVQField::kKindAlert:
        return AutoClassId::kAlertField;
    // Only a kind code leads to this class. FieldClassForOrigin has no row for it, so the same
    // field opened from its stored flags gets a different class.
    case CAutoVQField::kKindQuantiset:
        return AutoClassId::kSolutionApplier;
    default:
        return AutoClassId::kField;
    }
}

// MakeFieldObject falls back on this list for classes its own switch does not name. A field class
// missing from both gets no object at all.
bool IsFieldClass(AutoClassId classId)
{
    switch (classId) {
    case AutoClassId::kField:
    case AutoClassId::kAlertField:
    case AutoClassId::kCalculationField:
    case AutoClassId::kCommitteeField:
    case AutoClassId::kEntryExitSystemField:
    case AutoClassId::kOptimalSignalField:
    case AutoClassId::kOptimizableField:
    case AutoClassId::kOptimizableFunction:
    case AutoClassId::kPredictionField:
    case AutoClassId::kRawDataField:
    case AutoClassId::kSignalAnalysisField:
    case AutoClassId::kSolutionApplier:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<CAutoVQField> MakeFieldObject(AutomationHost& host, AutoClassId classId)
{
    switch (classId) {
    // These three classes share one C++ type; the class id handed to the constructor tells them
    // apart.
    case AutoClassId::kCalculationField:
    case AutoClassId::kAlertField:
    case AutoClassId::kOptimizableFunction:
        return std::make_shared<CAutoVQCalculationField>(host, classId);
    case AutoClassId::kEntryExitSystemField:
        return std::make_shared<CAutoVQEntryExitSystemField>(host);
    case AutoClassId::kCommitteeField:
        return std::make_shared<CAutoVQCommitteeField>(host);
    case AutoClassId::kOptimizableField:
        return std::make_shared<CAutoVQOptimizableField>(host);
    case AutoClassId::kOptimalSignalField:
        return std::make_shared<CAutoVQOptimalSignalField>(host);
    case AutoClassId::kPredictionField:
        return std::make_shared<CAutoVQPredictionField>(host);
    case AutoClassId::kSolutionApplier:
        return std::make_shared<CAutoVQSolutionApplier>(host);
    case AutoClassId::kSignalAnalysisField:
        return std::make_shared<CAutoVQSignalAnalysisField>(host);
    default:
        break;
    }
    // Of the field classes only kField and kRawDataField get this far, and both are served by the
    // base type. Any other id left over is no field class.
    if (!IsFieldClass(classId))
        return nullptr;
    return std::make_shared<CAutoVQField>(host, classId);
}

std::shared_ptr<CAutoVQField> MakeStoredFieldObject(AutomationHost& host, CUDBDatabase& database, long fieldId)
{
    CUDBFieldTypeInfo info;
    long dataId = 0;
    long groupId = 0;
    database.GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId);
    // Both owner ids start at 0, so a read that leaves them untouched is treated as a missing row
    // and no object is built from the empty type information.
    if (dataId == 0 && groupId == 0)
        return nullptr;
    auto field = MakeFieldObject(host, FieldClassForOrigin(info.originFlags));
    // An object that fails to bind is released here; the caller never gets one that is half set
    // up.
    if (!field || Failed(field->Initialize(fieldId, 0, 0, 0)))
        return nullptr;
    return field;
}

std::shared_ptr<CAutoVQField> MakeSourceFieldObject(AutomationHost& host, CUDBDatabase& database, long fieldId)
{
    if (fieldId >= 0)
        return MakeStoredFieldObject(host, database, fieldId);
    // kField passes IsFieldClass, so an object does come back and only the binding can fail.
    auto pseudo = MakeFieldObject(host, AutoClassId::kField);
    return Succeeded(pseudo->Initialize(fieldId, 0, 0, 0)) ? pseudo : nullptr;
}

bool StoredFieldExists(AutomationHost& host, long fieldId)
{
    if (fieldId <= 0)
        return false;
    database::PortfolioHold db(host.Databases(), "VQF:FE");
    // A hold that gives no database and a query that throws both count as "does not exist", so the
    // caller refuses the id.
    return db && foundation::GuardedOr(false, [&] { return db->FieldExists(fieldId, true); });
}

bool IsOwnOutput(const CFieldEdit& edit, long fieldId)
{
    // Without this test, id 0 would match an output whose m_fieldId is 0.
    if (fieldId <= 0)
        return false;
    // An edit can have several outputs, each with its own id, so they are all compared and not
    // just the current one. Null entries are skipped.
    for (const auto& output : edit.GetOutputs())
        if (output && output->m_fieldId == fieldId)
            return true;
    return false;
}

std::shared_ptr<CAutoVQFieldAnalysis> MakeSignalAnalysisObject(AutomationHost& host)
{
    return std::make_shared<CAutoVQSignalAnalysis>(host);
}

} // namespace automation
