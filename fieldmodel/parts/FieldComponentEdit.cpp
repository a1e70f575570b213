/*
 * Describes one network component from its definition row, sorts it into kinds by masks on the
 * type code, and keeps the four settings that may change. The type code and hidden layer number
 * set at construction steer everything after: the kind tests decide the defaults, what IsValid
 * demands and how SetMemoryTaps scales the depth. Load and Save exchange only the settings and
 * ordering numbers with the database, so the fixed description has to come from the constructor.
 */
#include "fieldmodel/parts/FieldComponentEdit.h"

#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"

#include <array>
#include <utility>

namespace {

// The diagram's pictures by the whole type code.
constexpr std::array<std::pair<std::uint16_t, short>, 11> kPictures = {{
    {0x1000, 0},
    {0x1100, 1},
    {0x1210, 7},
    {0x1220, 5},
    {0x1230, 6},
    {0x1300, 4},
    {0x1400, 2},
    {0x1500, 3},
    {0x1600, 10},
    {0x2000, 8},
    {0x2100, 9},
}};

constexpr std::uint16_t kFamilyEnd = 0x1FFF;

} // namespace

CFieldComponentEdit::CFieldComponentEdit(const CMDBComponentsSet& row)
    : m_defaultStepSize(row.m_defaultStepSize), m_displayOrder(row.m_displayOrder),
      m_parameterOrder(row.m_parameterOrder), m_name(row.m_name), m_typeCode(static_cast<std::uint16_t>(row.m_type)),
      m_hiddenLayer(row.m_hiddenLayer), m_positionX(row.m_positionX), m_positionY(row.m_positionY)
{
    // The kind tests and the default rates below read m_typeCode, m_hiddenLayer and
    // m_defaultStepSize, so these must be set first.
    for (int i = 0; i < kInputCount; ++i)
        m_inputs[i] = row.m_inputs[i];
    m_pictureIndex = PictureIndexFor(m_typeCode);
    // A component of the hidden layer kind with layer number 0 gets no PEs of its own, and IsValid
    // does not ask for any.
    m_pes = IsHiddenLayerKind() && m_hiddenLayer != 0 ? kDefaultHiddenPEs : 0;
    m_memoryTaps = 0;
    SetDefaultLearningRates();
}

short CFieldComponentEdit::PictureIndexFor(std::uint16_t typeCode)
{
    for (const auto& [code, picture] : kPictures)
        if (code == typeCode)
            return picture;
    return -1;
}

bool CFieldComponentEdit::IsHiddenLayerKind() const
{
    return m_typeCode >= kFamilyAxon && m_typeCode <= kFamilyEnd && (m_typeCode & kKindMask) == kKindHiddenLayer;
}

bool CFieldComponentEdit::IsMemoryKind() const
{
    return m_typeCode >= kFamilyAxon && m_typeCode <= kFamilyEnd && (m_typeCode & kKindMask) == kKindMemory;
}

bool CFieldComponentEdit::IsGammaOrLaguerre() const
{
    const auto variant = m_typeCode & kVariantMask;
    return IsMemoryKind() && (variant == kVariantGamma || variant == kVariantLaguerre);
}

bool CFieldComponentEdit::IsLearningKind() const
{
    // Synapses learn whatever their kind digit is; in the axon family only hidden layers, Gamma or
    // Laguerre memories and kind 0x600 do.
    if ((m_typeCode & kFamilyMask) == kFamilySynapse)
        return true;
    if (m_typeCode < kFamilyAxon || m_typeCode > kFamilyEnd)
        return false;
    return IsHiddenLayerKind() || IsGammaOrLaguerre() || (m_typeCode & kKindMask) == kKindLearning;
}

bool CFieldComponentEdit::TakesFeederSize() const
{
    const auto kind = m_typeCode & kKindMask;
    return kind == 0x400 || kind == 0x500;
}

void CFieldComponentEdit::SetDefaultLearningRates()
{
    // The rates are zeroed for components that do not learn, and IsValid checks the 0 to 1 range
    // only for those that do.
    if (IsLearningKind()) {
        m_stepSize = m_defaultStepSize;
        m_momentum = kDefaultMomentum;
    } else {
        m_stepSize = 0.0;
        m_momentum = 0.0;
    }
}

void CFieldComponentEdit::CopySettings(const CFieldComponentEdit& other)
{
    m_pes = other.m_pes;
    m_memoryTaps = other.m_memoryTaps;
    m_stepSize = other.m_stepSize;
    m_momentum = other.m_momentum;
}

bool CFieldComponentEdit::IsSameSize(const CFieldComponentEdit& other) const
{
    return m_pes == other.m_pes && m_memoryTaps == other.m_memoryTaps;
}

bool CFieldComponentEdit::IsValid() const
{
    if (IsMemoryKind() && m_memoryTaps < 1)
        return false;
    if (IsLearningKind() && (m_stepSize < 0.0 || m_stepSize > 1.0 || m_momentum < 0.0 || m_momentum > 1.0))
        return false;
    if (IsHiddenLayerKind() && m_hiddenLayer != 0 && m_pes < 1)
        return false;
    return true;
}

bool CFieldComponentEdit::SetMemoryTaps(short depth)
{
    // Integer steps that each round down: depth 20 on a Gamma memory gives 13, and in hidden layer
    // 2 a further division by 4 gives 3. The floor of 1 is what IsValid requires of a memory.
    int taps = depth;
    if (IsGammaOrLaguerre())
        taps = taps * 2 / 3;
    if (m_hiddenLayer > 0)
        taps /= 2 * m_hiddenLayer;
    if (taps <= 0)
        taps = 1;
    const bool changed = taps != m_memoryTaps;
    m_memoryTaps = static_cast<short>(taps);
    return changed;
}

void CFieldComponentEdit::Load(CUDBDatabase& database, long fieldId)
{
    foundation::Guarded([&] {
        CUDBFieldComponentsSet set(&database);
        set.SetFilterTwoIds(CUDBFieldComponentsSet::kFieldId, fieldId, CUDBFieldComponentsSet::kDisplayOrder,
                            m_displayOrder);
        set.Open(kDaoReadOnly | kDaoFirstRowOnly);
        // Without a stored row the settings keep their present values, and the caller is not told.
        if (!set.IsEOF()) {
            m_pes = set.m_pes;
            m_memoryTaps = set.m_memoryTaps;
            m_stepSize = set.m_stepSize;
            m_momentum = set.m_momentumRate;
        }
    });
}

void CFieldComponentEdit::Save(CUDBDatabase& database, long fieldId) const
{
    foundation::Guarded([&] {
        CUDBFieldComponentsSet set(&database);
        set.SetFilterId(CUDBFieldComponentsSet::kFieldId, fieldId);
        set.Open();
        // Each call adds a row and never edits an existing one, so a second save for the same
        // field adds a second row.
        set.AddNew();
        set.m_fieldId = static_cast<std::int32_t>(fieldId);
        set.m_displayOrder = m_displayOrder;
        set.m_parameterOrder = m_parameterOrder;
        set.m_pes = m_pes;
        set.m_memoryTaps = m_memoryTaps;
        set.m_stepSize = m_stepSize;
        set.m_momentumRate = m_momentum;
        set.Update();
    });
}
