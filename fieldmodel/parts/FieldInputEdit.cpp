/*
 * Manages one input of a field, whose source is a constant (source id 0), a built-in series
 * (negative id), a stored field (positive id) or a nested field that the input owns. The source
 * id, nested field, texts and valid flag form one state, which ClearSource empties before a new
 * source is put in. The static creators fill a fresh input from a definition, a stored row or
 * another input. SetSourceFieldID and SetConstantValue report a real change to the owner, which
 * may be null. Save stores the nested field before the input's own row, because that row refers to
 * it by id.
 */
#include "fieldmodel/parts/FieldInputEdit.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kTagSetSource = "FIE:SFID";
constexpr double kValueScale = 1e12;
constexpr double kConstantTolerance = 1e-8;
// The short form of a constant: two decimals above 0.1, four above 0.001.
constexpr double kTwoDecimalsAbove = 0.1;
constexpr double kFourDecimalsAbove = 0.001;
constexpr std::uint32_t kTrainingSelectsInputs = 0x2000000;

// The price columns' short labels.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kShortLabels = {{
    {"Open", "O"},
    {"Close", "C"},
    {"High", "H"},
    {"Low", "L"},
    {"Volume", "V"},
    {"Open Interest", "OI"},
}};

long long scaled(double value)
{
    // The cast cuts toward zero, so digits beyond the twelfth decimal drop out: 2.0 and 2.0 +
    // 1e-13 both become 2000000000000 and compare equal.
    return static_cast<long long>(value * kValueScale);
}

bool acceptsConstant(short type)
{
    return type != kInputTypeSeriesOnly;
}

} // namespace

CFieldInputEdit::CFieldInputEdit(CFieldEdit* owner) : m_owner(owner) {}

CFieldInputEdit::CFieldInputEdit(CFieldEdit* owner, short order, long sourceFieldId, const std::string& sourceText,
                                 std::uint32_t processingFlags, short processingSize, short samples, short lead)
    : m_owner(owner), m_order(order), m_sourceFieldId(sourceFieldId), m_lead(lead), m_sourceText(sourceText),
      m_processingFlags(processingFlags), m_processingSize(processingSize), m_samples(samples)
{
}

CFieldInputEdit::~CFieldInputEdit()
{
    ClearSource();
}

std::string CFieldInputEdit::ValueText(double value)
{
    return foundation::FormatDoubleFull(value);
}

std::string CFieldInputEdit::BuiltInSourceName(long id)
{
    // Built-in ids count down from -1 to kLastBuiltInSource inclusive; anything outside that range
    // gives an empty name.
    if (id >= 0 || id < kLastBuiltInSource)
        return {};
    return CUDBDatabase::GetBuiltInFieldName(id);
}

void CFieldInputEdit::SetNestedField(std::unique_ptr<CFieldEdit> nested)
{
    // Replacing the pointer destroys the former nested field. The new one needs its link back to
    // this input, and null is accepted to remove it.
    m_nestedField = std::move(nested);
    if (m_nestedField)
        m_nestedField->m_ownerInput = this;
}

std::unique_ptr<CFieldInputEdit>
CFieldInputEdit::CreateFromDefinition(CFieldEdit* owner, const CMDBFunctionDefInputsSet& row, bool optimizable)
{
    std::unique_ptr<CFieldInputEdit> input(new CFieldInputEdit(owner));
    input->m_order = row.m_order;
    input->m_value = row.m_defaultValue;
    input->m_optimizationMinimum = row.m_defaultOptMin;
    input->m_optimizationMaximum = row.m_defaultOptMax;
    input->m_parameterName = row.m_defaultName;
    input->m_inputType = row.m_type;
    // Optimisation starts switched on only when the caller allows it and bit 0 of the definition's
    // flags is set.
    input->m_processingFlags = optimizable && (row.m_flags & 1) ? static_cast<std::uint32_t>(kInputFlagOptimize) : 0u;
    // An input that may be a constant is usable at once through its default value; a series-only
    // input stays invalid until a source is chosen.
    if (acceptsConstant(input->m_inputType)) {
        const CFieldOutputEdit* output = owner ? owner->GetCurrentOutput() : nullptr;
        input->m_valid = true;
        // For a quantiset output the text reads as not set, although m_value already holds the
        // default and the input counts as valid.
        input->m_sourceText = output && output->IsQuantiset() ? kNotSet : ValueText(input->m_value);
    } else {
        input->m_valid = false;
        input->m_sourceText = kNotSet;
    }
    return input;
}

std::unique_ptr<CFieldInputEdit> CFieldInputEdit::CreateFromStored(CFieldEdit* owner, const CUDBFieldInputsSet& row,
                                                                   CUDBDatabase* database, long dataId, long groupId,
                                                                   bool constantsAllowed)
{
    std::unique_ptr<CFieldInputEdit> input(new CFieldInputEdit(owner));
    input->m_order = row.m_order;
    input->m_value = row.m_numericValue;
    input->m_optimizationMinimum = row.m_optimizationMinimum;
    input->m_optimizationMaximum = row.m_optimizationMaximum;
    input->m_lead = row.m_leadSize;
    input->m_processingFlags = static_cast<std::uint32_t>(row.m_processing);
    input->m_processingSize = row.m_processingSize;
    input->m_samples = row.m_samples;
    if (row.m_inputFieldID != 0) {
        // Loading is no edit: the owner hears nothing of the source being set.
        CFieldEdit* keep = input->m_owner;
        // SetSourceFieldID ends by notifying the owner, and NotifyOwnerChanged does nothing while
        // the pointer is null. The owner must be put back straight after the call.
        input->m_owner = nullptr;
        input->SetSourceFieldID(database, row.m_inputFieldID, dataId, groupId, {});
        input->m_owner = keep;
        if (input->m_nestedField)
            input->m_nestedField->m_ownerInput = input.get();
        input->m_valid = true;
        input->m_inputType = constantsAllowed ? kInputTypeSeriesOrConstant : kInputTypeSeriesOnly;
    } else if (constantsAllowed) {
        input->m_valid = true;
        input->m_sourceText = ValueText(input->m_value);
        input->m_inputType = kInputTypeSeriesOrConstant;
    } else {
        // A stored id of 0 means a constant, which a series-only input cannot take, so the input
        // is kept but marked as an error.
        input->m_valid = false;
        input->m_sourceText = kErrorText;
        input->m_inputType = kInputTypeSeriesOnly;
    }
    return input;
}

std::unique_ptr<CFieldInputEdit> CFieldInputEdit::CreateFieldInput(CFieldEdit* owner, CUDBDatabase* database,
                                                                   short order, long functionDefId, long dataId,
                                                                   long groupId, std::uint32_t processingFlags,
                                                                   const CKStringPtrList& namesToAvoid)
{
    std::unique_ptr<CFieldInputEdit> input(new CFieldInputEdit(owner));
    input->m_order = order;
    input->m_processingFlags = processingFlags;
    input->m_samples = 1;
    input->m_inputType = kInputTypeSeriesOnly;
    input->m_valid = false;
    // Without a function the result is an empty, invalid series input, ready for a source to be
    // set later.
    if (functionDefId != 0) {
        auto nested = std::make_unique<CFieldEdit>();
        // The link is set before Load, so the nested field already knows its input while it loads.
        nested->m_ownerInput = input.get();
        nested->Load(database, 0, dataId, groupId, 0);
        // SetSourceFieldID tests this same flag to decide whether a stored source is opened as a
        // nested field or only referred to.
        if (nested->GetCurrentOutput())
            nested->GetCurrentOutput()->m_originFlags |= kOriginFixed;
        input->m_nestedField = std::move(nested);
        input->m_nestedField->SetFunctionDefID(functionDefId, true);
        // The input becomes valid only if the nested field could be given a name, which also
        // becomes the source text.
        input->m_valid = input->MakeNestedNameUnique(namesToAvoid);
    }
    return input;
}

std::unique_ptr<CFieldInputEdit> CFieldInputEdit::CreateEmpty(CFieldEdit* owner, short order, bool seriesOnly)
{
    std::unique_ptr<CFieldInputEdit> input(new CFieldInputEdit(owner));
    input->m_order = order;
    input->m_inputType = seriesOnly ? kInputTypeSeriesOnly : kInputTypeSeriesOrConstant;
    return input;
}

std::unique_ptr<CFieldInputEdit> CFieldInputEdit::CreateCopy(CFieldEdit* owner, const CFieldInputEdit& other,
                                                             CUDBDatabase* database, long newDataId, long newGroupId,
                                                             long oldDataId, long oldGroupId, bool keepTexts)
{
    // The nested field stays with the other input; only its id and texts are taken over here.
    std::unique_ptr<CFieldInputEdit> input(new CFieldInputEdit(owner));
    input->m_order = other.m_order;
    input->m_value = other.m_value;
    input->m_lead = other.m_lead;
    input->m_inputType = other.m_inputType;
    input->m_valid = other.m_valid;
    input->m_processingFlags = other.m_processingFlags;
    input->m_processingSize = other.m_processingSize;
    input->m_samples = other.m_samples;
    input->m_optimizationMinimum = other.m_optimizationMinimum;
    input->m_optimizationMaximum = other.m_optimizationMaximum;
    input->m_sourceFieldId = other.m_sourceFieldId;
    input->m_sourceText = other.m_sourceText;
    input->m_ownerText = other.m_ownerText;
    // A source on the old data is looked up again by name on the new data, while a source
    // elsewhere keeps its id. Copying from series 5 to series 8 turns "Close" of 5 into "Close" of
    // 8, but a field of series 9 is still that field and only its owner text is worked out anew.
    if (other.m_sourceFieldId > 0 && database) {
        long sourceData = 0;
        long sourceGroup = 0;
        database->GetFieldName(other.m_sourceFieldId, &sourceData, &sourceGroup, true);
        // A data id takes precedence over the group. Without one, the source must belong to the
        // old group itself and to no single series.
        const bool onOldData = oldDataId != 0 ? sourceData == oldDataId : sourceData == 0 && sourceGroup == oldGroupId;
        if (onOldData) {
            const std::string name = database->GetFieldName(other.m_sourceFieldId, nullptr, nullptr, true);
            input->m_sourceFieldId = database->FindFieldId(name, newDataId, newDataId != 0 ? 0 : newGroupId);
            // If the new data has no field of that name, the id is 0 and the copy is invalid, but
            // the text still shows the name that was sought.
            input->m_valid = input->m_sourceFieldId != 0;
            input->m_sourceText = name;
            input->m_ownerText.clear();
        } else {
            input->UpdateOwnerText(database, newDataId, newGroupId);
        }
    } else if (other.m_sourceFieldId == 0) {
        input->m_sourceText = ValueText(input->m_value);
    }
    // The original texts return even after a rebinding, so they may then differ from what the new
    // id refers to. The parameter name and field reference are copied only in this case.
    if (keepTexts) {
        input->m_sourceText = other.m_sourceText;
        input->m_parameterName = other.m_parameterName;
        input->m_ownerText = other.m_ownerText;
        input->m_fieldReference = other.m_fieldReference;
    }
    return input;
}

// Drops the source but leaves the constant value, lead, sampling and optimisation range alone. The
// input is invalid afterwards and the owner is not told, so each caller sets the new state and
// sends its own notice if one is due.
void CFieldInputEdit::ClearSource()
{
    m_nestedField.reset();
    m_sourceFieldId = 0;
    m_sourceText.clear();
    m_ownerText.clear();
    m_valid = false;
}

void CFieldInputEdit::CopySourceFrom(const CFieldInputEdit& other)
{
    // Clearing comes first, so the other input must not be this one. A nested field is not copied,
    // only its id and texts.
    ClearSource();
    m_sourceFieldId = other.m_sourceFieldId;
    m_sourceText = other.m_sourceText;
    m_ownerText = other.m_ownerText;
    m_valid = other.m_valid;
}

void CFieldInputEdit::SetSourceFromOutput(const CFieldOutputEdit& output)
{
    // The output must not belong to this input's own nested field, which is destroyed here before
    // the output is read.
    ClearSource();
    m_sourceFieldId = output.m_fieldId;
    m_sourceText = output.m_name;
    m_valid = true;
}

void CFieldInputEdit::SetSourceFieldID(CUDBDatabase* database, long sourceFieldId, long dataId, long groupId,
                                       const std::string& text)
{
    // With an unchanged id nothing happens at all: a different text is ignored and the owner is
    // not notified.
    if (sourceFieldId == m_sourceFieldId)
        return;
    ClearSource();
    m_sourceFieldId = sourceFieldId;
    m_valid = true;
    if (sourceFieldId > 0) {
        fieldmodel::PortfolioScope db(database, kTagSetSource);
        if (db) {
            CUDBFieldTypeInfo info;
            const std::string name = db->GetFieldNameAndTypeInfo(sourceFieldId, info, nullptr, nullptr, true);
            if (!name.empty()) {
                m_sourceText = name;
                UpdateOwnerText(db.get(), dataId, groupId);
                // A source of fixed origin belongs to this input, so it is loaded as an editable
                // nested field instead of being referred to by id alone.
                if (info.originFlags & kOriginFixed) {
                    auto nested = std::make_unique<CFieldEdit>();
                    nested->m_ownerInput = this;
                    nested->Load(db.get(), sourceFieldId, dataId, groupId, 0);
                    m_nestedField = std::move(nested);
                }
            } else {
                // The id that could not be found is kept while the input is marked invalid.
                m_valid = false;
            }
        }
    } else if (sourceFieldId < 0) {
        m_sourceText = BuiltInSourceName(sourceFieldId);
    }
    // A text from the caller wins over the name found above, also for built-in sources and for id
    // 0.
    if (!text.empty())
        m_sourceText = text;
    NotifyOwnerChanged(true, false);
}

void CFieldInputEdit::UpdateOwnerText(CUDBDatabase* database, long dataId, long groupId)
{
    // An empty owner text means that the source needs no prefix: it lies on the field's own data,
    // is built in or is a constant.
    m_ownerText.clear();
    if (m_sourceFieldId <= 0)
        return;
    // Without a database or any data to compare with, the place of the source cannot be told, and
    // the text shows an error instead.
    if (!database || (dataId == 0 && groupId == 0)) {
        m_ownerText = kInternalError;
        return;
    }
    long sourceData = 0;
    long sourceGroup = 0;
    database->GetFieldName(m_sourceFieldId, &sourceData, &sourceGroup, true);
    // With data id 8, a source on series 8 needs no prefix, but a field of the whole group (source
    // data 0) does, even when the group is the same.
    if (dataId != 0 ? sourceData == dataId : (sourceData == 0 && sourceGroup == groupId))
        return;
    const bool differentPeriod =
        database->GetPeriodFlags(sourceData, sourceGroup) != database->GetPeriodFlags(dataId, groupId);
    m_ownerText = database->GetSeriesOrGroupName(sourceData, sourceGroup, differentPeriod, sourceData != 0);
}

void CFieldInputEdit::UpdateFromDefinition(const CMDBFunctionDefInputsSet& row)
{
    m_parameterName = row.m_defaultName;
    m_order = row.m_order;
    m_inputType = row.m_type;
    // These types take no series, so a source left from the former definition gives way to the
    // constant in m_value.
    if ((m_inputType == kInputTypeInteger || m_inputType == kInputTypeConstant) && m_sourceFieldId != 0) {
        m_nestedField.reset();
        m_sourceFieldId = 0;
        m_ownerText.clear();
        m_sourceText = ValueText(m_value);
        m_valid = true;
    }
    // Equal limits mean there is no range to search. The definition can only widen it: 10..10 with
    // defaults 5..20 becomes 5..20, with defaults 12..20 it becomes 10..20. Optimisation is
    // switched off either way and has to be chosen again.
    if (m_optimizationMinimum == m_optimizationMaximum) {
        if (row.m_defaultOptMin < m_optimizationMinimum)
            m_optimizationMinimum = row.m_defaultOptMin;
        if (row.m_defaultOptMax > m_optimizationMaximum)
            m_optimizationMaximum = row.m_defaultOptMax;
        m_processingFlags &= ~static_cast<std::uint32_t>(kInputFlagOptimize);
    }
}

// Returns true when the nested field has a usable name, even if that name did not change, and
// false when there is no nested field or no name was found.
bool CFieldInputEdit::MakeNestedNameUnique(const CKStringPtrList& namesToAvoid)
{
    if (!m_nestedField)
        return false;
    const std::string name = m_nestedField->GetDefaultName(true, &namesToAvoid);
    if (name.empty())
        return false;
    CFieldOutputEdit* output = m_nestedField->GetCurrentOutput();
    // The change marks are set only for a real renaming, so a name that already fits causes no
    // needless change.
    if (output && output->m_name != name) {
        output->m_name = name;
        output->m_nameChanged = true;
        m_nestedField->SetChangeLevel(kChangeDisplay);
        output->m_settingsChanged = true;
    }
    m_sourceText = name;
    return true;
}

bool CFieldInputEdit::SetConstantValue(double value)
{
    // A difference below 1e-8 counts as no change: the old value stays, the owner hears nothing
    // and the result is false.
    if (m_sourceFieldId == 0 && std::fabs(value - m_value) < kConstantTolerance)
        return false;
    m_value = value;
    m_nestedField.reset();
    m_sourceFieldId = 0;
    m_ownerText.clear();
    m_sourceText = ValueText(value);
    m_valid = true;
    NotifyOwnerChanged(true, false);
    return true;
}

std::string CFieldInputEdit::GetQualifiedSourceName() const
{
    // For example, owner text "XYZ" and source text "Close" give "XYZ:Close".
    return m_ownerText.empty() ? m_sourceText : m_ownerText + ":" + m_sourceText;
}

std::string CFieldInputEdit::GetDisplayText() const
{
    std::string name = GetQualifiedSourceName();
    std::string text;
    // One of three layouts is used: a named parameter with its value, a sampled input with its
    // counts, or a plain series with its lags. A parameter name takes precedence, so its sampling
    // and lag are not shown.
    if (!m_parameterName.empty()) {
        text = foundation::FormatTabbedReference(m_parameterName) + " = " + name;
        // The range appears only for a constant under optimisation whose limits really differ.
        if (IsOptimized() && IsConstant() && m_optimizationMinimum < m_optimizationMaximum)
            text += "  (Opt: " + ValueText(m_optimizationMinimum) + " .. " + ValueText(m_optimizationMaximum) + ")";
    } else if (m_processingFlags & kInputFlagSampling) {
        // With 5 samples and size 10 the prefix is "(5, @10%)", "(5, -10%)" or just "(5)",
        // depending on the flags.
        const std::string samples = std::to_string(m_samples);
        const std::string size = std::to_string(m_processingSize);
        if (m_processingFlags & kInputFlagSampleAt)
            text = "(" + samples + ", @" + size + "%) " + name;
        else if (m_processingFlags & kInputFlagSampleBelow)
            text = "(" + samples + ", -" + size + "%) " + name;
        else
            text = "(" + samples + ") " + name;
    } else {
        if (m_nestedField)
            name = foundation::StripNameNumber(name);
        // A lead is negative for past values. Lead -2 with 3 samples gives "(n-2..n-4)", as 3 + 2
        // - 1 = 4; lead 0 with 3 samples gives "(n..n-2)".
        if (m_lead < 0 || m_samples > 1) {
            name += " (n";
            if (m_lead < 0)
                name += "-" + std::to_string(-m_lead);
            if (m_samples > 1)
                name += "..n-" + std::to_string(m_samples - m_lead - 1);
            name += ")";
        }
        // The three flags are tested in this order and only the first one set shows in the text.
        if (m_processingFlags & kInputFlagChange)
            name = "Change in " + name;
        else if (m_processingFlags & kInputFlagPercentChange)
            name = "%Change in " + name;
        else if (m_processingFlags & kInputFlagCondition)
            name = "Only when " + name;
        // When genetic training selects among the inputs, one not marked for optimisation is
        // outside that choice and is labelled as kept.
        if (!IsOptimized() && m_owner && m_owner->m_geneticTrainingOn &&
            (m_owner->GetTrainingGeneticFlags(false) & kTrainingSelectsInputs))
            name = "Keep: " + name;
        text = name;
    }
    return m_valid ? text : "invalid: " + text;
}

std::string CFieldInputEdit::GetNameLabel(bool sameData, bool shortForm, bool markOptimized) const
{
    std::string label = m_sourceText;
    if (shortForm)
        for (const auto& [name, abbreviation] : kShortLabels)
            if (label == name) {
                label = abbreviation;
                break;
            }
    // The value of an optimised constant is not fixed, so a star stands in for it.
    if (markOptimized && IsOptimized() &&
        (m_inputType == kInputTypeInteger || m_inputType == kInputTypeConstant ||
         (m_inputType == kInputTypeConstantOrSeries && m_sourceFieldId == 0)))
        return "*";
    if (m_ownerText.empty() || sameData) {
        // The label is shortened as a number only if it is exactly the text of m_value, which
        // leaves series names untouched. Values of 0.001 or less, negative ones included, keep
        // their full text.
        if (shortForm && !foundation::IsMissing(m_value) && ValueText(m_value) == label) {
            std::string shortened = label;
            if (m_value > kTwoDecimalsAbove)
                shortened = foundation::FormatDouble(m_value, 2, true);
            else if (m_value > kFourDecimalsAbove)
                shortened = foundation::FormatDouble(m_value, 4, true);
            // The underscore marks cut digits and is added only if the label still gets shorter:
            // "0.12" for "0.123456" becomes "0.12_", since 5 is less than 8, while "0.12" for
            // "0.125" stays bare.
            if (shortened.size() + 1 < label.size())
                shortened += "_";
            label = shortened;
        }
    } else {
        label = m_ownerText + ":" + label;
    }
    return label;
}

bool CFieldInputEdit::IsSameAs(const CFieldInputEdit& other, bool byName) const
{
    // Equality has three cases: two constants, two sources with ids, and an input without an id
    // against one with a nested field. The last compares lead and type but does not look into the
    // nested field.
    if (m_sourceFieldId != 0 || !other.m_nestedField) {
        // Constants are equal by value alone; lead, processing and sampling play no part for them.
        if (m_sourceFieldId == 0)
            return other.m_sourceFieldId == 0 && scaled(m_value) == scaled(other.m_value);
        // By name, inputs on different data can match, provided the other one's source lies on its
        // own field's data and so has no owner text.
        if (byName) {
            if (m_sourceText != other.m_sourceText || !other.m_ownerText.empty())
                return false;
        } else if (m_sourceFieldId != other.m_sourceFieldId) {
            return false;
        }
        if (m_lead != other.m_lead)
            return false;
    } else if (m_lead != other.m_lead || m_inputType != other.m_inputType) {
        return false;
    }
    return m_processingFlags == other.m_processingFlags && m_processingSize == other.m_processingSize &&
           m_samples == other.m_samples;
}

bool CFieldInputEdit::Save(CUDBDatabase& database, long primaryOutputFieldId)
{
    bool result = true;
    // The nested field may get its id only through this save, and the row written below needs it.
    if (m_nestedField) {
        m_nestedField->Save(0, kSaveAlways, &database);
        m_sourceFieldId = m_nestedField->GetPrimaryOutputFieldID(false);
        // Without an id the row is still written, but as a constant, and the result tells the
        // caller that it is incomplete.
        if (m_sourceFieldId == 0)
            result = false;
    }
    const bool written = foundation::Guarded([&] {
        CUDBFieldInputsSet set(&database);
        set.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, primaryOutputFieldId,
                            CUDBFieldInputsTable::kOrder, m_order);
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_primaryOutputFieldID = static_cast<std::int32_t>(primaryOutputFieldId);
            set.m_order = m_order;
        } else {
            set.Edit();
            // An existing row for this output and order is overwritten, yet the method returns
            // false; true means that a new row was added.
            result = false;
        }
        // With a source the numeric value is not written, so an existing row keeps the one it had.
        if (m_sourceFieldId != 0) {
            set.m_inputFieldID = static_cast<std::int32_t>(m_sourceFieldId);
        } else {
            set.m_numericValue = m_value;
            set.m_inputFieldID = 0;
        }
        set.m_leadSize = m_lead;
        set.m_optimizationMinimum = m_optimizationMinimum;
        set.m_optimizationMaximum = m_optimizationMaximum;
        set.m_processing = static_cast<std::int32_t>(m_processingFlags);
        set.m_processingSize = m_processingSize;
        set.m_samples = m_samples;
        set.Update();
    });
    // A failure inside the guarded block also gives false, whatever the nested field's save
    // achieved.
    return written && result;
}

void CFieldInputEdit::NotifyOwnerChanged(bool resultsAffected, bool resizeNetwork)
{
    // An input may have no owner, either for good or for a moment while CreateFromStored loads it.
    if (m_owner)
        m_owner->OnInputChanged(resultsAffected, resizeNetwork);
}
