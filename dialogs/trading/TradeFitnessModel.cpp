/*
 * Presents the style's sparse fitness list as a full table in which the row number is the
 * criterion type. A criterion without a list entry reads as importance "None" and target 0.
 * Setting an importance adds, changes or removes the entry, and a target can be stored only while
 * the entry exists. Nothing is cached, so each read searches the record's list through EntryOf.
 */
#include "dialogs/trading/TradeFitnessModel.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/NumberEntry.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/trading/TradingFitness.h"
#include "foundation/text/StringHelpers.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <optional>

namespace dialogs {

namespace {
// The type is used directly as an index into kFitnessCriteria, so it must be from 0 to
// kFitnessCriterionCount - 1.
bool IsPercent(int type)
{
    return (engine::kFitnessCriteria[static_cast<size_t>(type)].flags & engine::kCriterionPercent) != 0;
}
// Percent targets are shown to ten decimals: a fraction times 100 carries binary noise beyond them.
constexpr int kShownDecimals = 10;
} // namespace

TradeFitnessModel::TradeFitnessModel(CUDBTradingStyleData& style, std::function<void(const std::string&)> warn,
                                     QObject* parent)
    : QAbstractTableModel(parent), m_style(style), m_warn(std::move(warn))
{
}

int TradeFitnessModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell through a valid parent; a flat table has none.
    return parent.isValid() ? 0 : engine::kFitnessCriterionCount;
}

int TradeFitnessModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QStringList TradeFitnessModel::ImportanceNames()
{
    // The position in this list is the stored weight, so the order must not change. WeightOfText
    // also relies on the first letters being different.
    return {"None", "Low", "Medium", "High"};
}

short TradeFitnessModel::WeightOfText(const QString& text)
{
    std::string word = text.trimmed().toStdString();
    // Capitalizing first makes the comparison below independent of case: "med" becomes "Med",
    // matches "Medium" and gives 2.
    foundation::CapitalizeWords(word);
    if (word.empty())
        return 0;
    const QStringList names = ImportanceNames();
    // The loop starts at 1 because "None" and unknown words both end in the 0 returned below.
    for (short weight = 1; weight < names.size(); ++weight)
        if (names[weight].front() == QChar(word.front()))
            return weight;
    return 0;
}

QString TradeFitnessModel::TargetText(int type, double threshold)
{
    // The record keeps percent targets as fractions: 0.25 is shown as "25%", and CheckTarget turns
    // that back into 0.25.
    const bool percent = IsPercent(type);
    // In the user's locale, as the cell's editor reads it back.
    const QString number = QString::fromStdString(
        InUserLocale(foundation::FormatDouble(threshold * (percent ? 100.0 : 1.0), kShownDecimals, true)));
    return percent ? number + "%" : number;
}

std::string TradeFitnessModel::CheckTarget(int type, const QString& typed, double& threshold)
{
    const std::uint16_t bits = engine::kFitnessCriteria[static_cast<size_t>(type)].flags;
    QString text = typed.trimmed();
    // The percent sign is optional, so "25%" and "25" mean the same. A lone "%" is not shortened
    // to an empty text.
    if ((bits & engine::kCriterionPercent) && text.size() >= 2 && text.endsWith('%'))
        text.chop(1);
    // The wording follows the same flags as the tests below; with both limits it reads "positive
    // number of 100 or less".
    std::string description = "number";
    if (!(bits & engine::kCriterionNegativeAllowed))
        description = "positive " + description;
    if (bits & engine::kCriterionAtMost100)
        description += " of 100 or less";
    const std::optional<double> typedValue = ReadTypedNumber(text.trimmed());
    bool accepted = typedValue.has_value();
    const double value = typedValue.value_or(0.0);
    // Zero passes this test, which fits the target of 0 that a new entry starts with.
    if (accepted && value < 0.0 && !(bits & engine::kCriterionNegativeAllowed))
        accepted = false;
    // The limit applies to the number as typed, before the division: for a percent criterion 100
    // passes and is stored as 1.0.
    if (accepted && value > 100.0 && (bits & engine::kCriterionAtMost100))
        accepted = false;
    if (!accepted)
        return "The target value must be a " + description + ".";
    // The caller's threshold is written only on acceptance; a refusal returns earlier and leaves
    // it as it was.
    threshold = value / ((bits & engine::kCriterionPercent) ? 100.0 : 1.0);
    return {};
}

// Gives the position in the fitness list, or -1 when the criterion has no entry. The position is
// valid only until the list is next changed.
int TradeFitnessModel::EntryOf(int type) const
{
    const auto& list = m_style.m_fitnessList;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_type == type)
            return static_cast<int>(i);
    return -1;
}

QVariant TradeFitnessModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int type = index.row();
    const int entry = EntryOf(type);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case kCriterion:
            return QString(engine::kFitnessCriteria[static_cast<size_t>(type)].name);
        case kImportance:
            // A stored weight outside 0 to 3 is clamped, so it cannot index past the four names.
            return ImportanceNames()[entry < 0 ? 0 : std::clamp<int>(m_style.m_fitnessList[entry].m_weight, 0, 3)];
        case kTarget:
            return TargetText(type, entry < 0 ? 0.0 : m_style.m_fitnessList[entry].m_threshold);
        default:
            break;
        }
    }
    // The button colour marks cells that cannot be edited: the criterion names, and targets whose
    // criterion has no entry.
    if (role == Qt::BackgroundRole && (index.column() == kCriterion || (index.column() == kTarget && entry < 0)))
        return QApplication::palette().button();
    return {};
}

QVariant TradeFitnessModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* kHeaders[] = {"Evaluation Value", "Importance", "Target"};
    return section >= 0 && section < kColumns ? QString(kHeaders[section]) : QVariant();
}

Qt::ItemFlags TradeFitnessModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A target has no place to be stored without an entry, so it becomes editable once an
    // importance other than "None" is chosen.
    if (index.column() == kImportance || (index.column() == kTarget && EntryOf(index.row()) >= 0))
        result |= Qt::ItemIsEditable;
    return result;
}

void TradeFitnessModel::SetWeight(int type, short weight)
{
    auto& list = m_style.m_fitnessList;
    const int entry = EntryOf(type);
    // Weight 0 is expressed by having no entry. Erasing it also drops the target, so choosing an
    // importance again starts from 0.
    if (weight == 0) {
        if (entry >= 0)
            list.erase(list.begin() + entry);
        return;
    }
    if (entry >= 0) {
        list[static_cast<size_t>(entry)].m_weight = weight;
        return;
    }
    // The list stays in ascending order of type.
    CUDBTradingFitnessData added;
    added.m_type = static_cast<short>(type);
    added.m_threshold = 0.0;
    added.m_weight = weight;
    // The new entry goes before the first larger type, or at the end if there is none: adding 3 to
    // types 2 and 5 gives 2, 3, 5.
    const auto at =
        std::find_if(list.begin(), list.end(), [type](const CUDBTradingFitnessData& e) { return e.m_type > type; });
    list.insert(at, added);
}

bool TradeFitnessModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int type = index.row();
    if (index.column() == kImportance) {
        SetWeight(type, WeightOfText(value.toString()));
        // The target cell is announced too, because its shade and its editability depend on the
        // entry just added or removed.
        emit dataChanged(this->index(type, kImportance), this->index(type, kTarget));
        return true;
    }
    if (index.column() != kTarget)
        return false;
    const int entry = EntryOf(type);
    if (entry < 0)
        return false;
    double threshold = 0.0;
    const std::string refusal = CheckTarget(type, value.toString(), threshold);
    // On a refusal the record keeps its old target, and returning false tells the view that
    // nothing was stored.
    if (!refusal.empty()) {
        if (m_warn)
            m_warn(refusal);
        return false;
    }
    m_style.m_fitnessList[static_cast<size_t>(entry)].m_threshold = threshold;
    emit dataChanged(index, index);
    return true;
}

} // namespace dialogs
