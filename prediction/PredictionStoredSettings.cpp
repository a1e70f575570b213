// What a network optimisation found, written back into the prediction field's definition: its
// training row, its component rows, the optimised inputs and the post-processing.

#include "prediction/PredictionFunction.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/Guarded.h"

#include <filesystem>

namespace {

constexpr const char* kNoLibrary = "?";

// The row of an input of the field, by the field's id and the input's order.
void openInputRow(CUDBFieldInputsSet& rows, std::int32_t fieldId, short order)
{
    rows.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId, CUDBFieldInputsTable::kOrder, order);
    rows.Open();
}

} // namespace

bool CPredictionFunction::StoreOptimizedSettings()
{
    CUDBDatabase* database = GetDatabase();
    const std::int32_t fieldId = GetOutputFieldId();
    if (!database || fieldId <= 0)
        return false;
    bool ok = true;
    long dataId = 0;
    if (!foundation::Guarded([&] { database->GetFieldName(fieldId, &dataId); }) || dataId == 0)
        return false;
    const std::uint32_t flags = m_networkSettings.m_flags;

    ok = foundation::Guarded([&] {
        CUDBFieldTrainingSet training(database);
        training.SetFilterId(CUDBFieldTrainingTable::kFieldID, fieldId);
        training.Open();
        if (training.EditOrAddNew())
            training.m_fieldID = fieldId;
        training.m_topology = static_cast<short>(m_topologyCode);
        training.m_klvdllPathName = m_customLibrary ? m_libraryPath : kNoLibrary;
        training.m_criterionFlags = m_criterionFlags;
        training.m_improvementEpochs = m_improvementEpochs;
        training.m_epochs = m_epochs;
        training.m_passes = static_cast<short>(m_passes);
        training.m_seedTraining = m_seed;
        training.m_autosetComponents = (flags & kSizeForData) ? 1 : 0;
        training.m_weightUpdateSamples = static_cast<short>(m_weightUpdateSamplesInUse);
        training.Update();
        training.Close();
    });

    if (ok && !m_customLibrary)
        ok = foundation::Guarded([&] {
                 database->DeleteWhere(tables::kFieldComponents, CUDBFieldComponentsSet::kFieldId, fieldId);
                 CUDBFieldComponentsSet rows(database);
                 rows.SetFilterId(CUDBFieldComponentsSet::kFieldId, fieldId);
                 rows.SetSortOrder(CUDBFieldComponentsSet::kParameterOrder);
                 rows.Open();
                 if (rows.IsEOF()) {
                     short order = 1;
                     for (const auto& component : m_components) {
                         rows.AddNew();
                         rows.m_fieldId = fieldId;
                         rows.m_parameterOrder = order++;
                         component->StoreFieldSettings(rows);
                         rows.Update();
                     }
                 } else {
                     // Rows the deletion left behind are overwritten in order.
                     std::size_t next = 0;
                     for (; !rows.IsEOF() && next < m_components.size(); rows.MoveNext(), ++next) {
                         rows.Edit();
                         m_components[next]->StoreFieldSettings(rows);
                         rows.Update();
                     }
                     if (!rows.IsEOF() || next != m_components.size())
                         ok = false;
                 }
                 rows.Close();
             }) &&
             ok;

    if (ok && (flags & kOptimizeInputs) && m_inputList) {
        bool changed = false;
        ok = foundation::Guarded([&] {
                 if (m_optimizedForData)
                     database->DeleteWhere(tables::kFieldInputs, CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
                 for (const auto& entry : *m_inputList) {
                     if (!ok)
                         break;
                     CFunctionInput& input = *entry;
                     if (!m_optimizedForData &&
                         (!(input.m_processingFlags & kInputOptimize) || input.IsCondition() || input.m_order < 0))
                         continue;
                     if (input.HasInnerFunction()) {
                         if (input.IsDisabled())
                             continue;
                         input.WriteInnerConstants();
                         const std::int32_t innerField = input.StoreInnerOptimizedValues();
                         if (innerField == 0) {
                             ok = false;
                             break;
                         }
                         if (!m_optimizedForData) {
                             // Room for the new row: every later input moves up by one.
                             CUDBFieldInputsSet later(database);
                             later.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
                             later.SetSortOrder(CUDBFieldInputsTable::kOrder, true);
                             later.Open();
                             for (; !later.IsEOF(); later.MoveNext())
                                 if (later.m_order > input.m_order) {
                                     later.Edit();
                                     ++later.m_order;
                                     later.Update();
                                 }
                             later.Close();
                             const short order = input.m_order;
                             for (const auto& other : *m_inputList)
                                 if (other->m_order >= order)
                                     ++other->m_order;
                         }
                         CUDBFieldInputsSet row(database);
                         openInputRow(row, fieldId, input.m_order);
                         ok = row.IsEOF() && input.StoreToRecord(fieldId, innerField, row, false);
                         row.Close();
                         changed = true;
                         continue;
                     }
                     CUDBFieldInputsSet row(database);
                     openInputRow(row, fieldId, input.m_order);
                     if (m_optimizedForData) {
                         ok = row.IsEOF() && input.StoreToRecord(fieldId, 0, row, false);
                     } else if (row.IsEOF()) {
                         ok = false;
                     } else if (row.m_processing != input.m_processingFlags) {
                         row.Edit();
                         row.m_processing = input.m_processingFlags;
                         row.Update();
                         changed = changed || m_excludeDisabledInputs;
                     }
                     row.Close();
                 }
             }) &&
             ok;
        if (changed)
            foundation::Guarded([&] { (void)database->RebuildFieldDependencies(fieldId, false); });
    }

    if (ok && (flags & kOptimizePostprocessing)) {
        if (!m_outputList) {
            ok = false;
        } else {
            SavePostprocessing(*m_outputList);
            ok = foundation::Guarded([&] {
                     CUDBFieldsSet row(database);
                     row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
                     row.Open();
                     if (row.IsEOF() || row.m_dataID == 0) {
                         ok = false;
                     } else {
                         row.Edit();
                         row.m_originFlags |= kOriginSkipPostprocessing;
                         row.Update();
                     }
                     row.Close();
                 }) &&
                 ok;
        }
    }

    if (ok) {
        std::error_code error;
        ok = std::filesystem::exists(m_weightFilePath, error);
    }
    UpdateFieldRecord();
    return ok;
}
