/*
 * Finds which inputs of a stored function definition serve as counts, and the range each may take.
 * It follows the definition's steps down to the primitives, whose rules give the ranges, and
 * carries them back up to the inputs that feed them.
 */
#include "engine/formula/CountInputRanges.h"

#include "engine/formula/FunctionDefinitionSource.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <map>

namespace engine {
namespace {

using Ranges = std::vector<std::optional<CountRange>>;

// Keeps the overlap, so an input used in two places satisfies both: minimums of 5 and 20 leave 20.
void Narrow(std::optional<CountRange>& range, const CountRange& by)
{
    if (!range)
        range = by;
    else
        range = CountRange{std::max(range->minimum, by.minimum), std::min(range->maximum, by.maximum)};
}

// Each definition once; a formula that performs itself, directly or not, adds nothing more.
Ranges Walk(FunctionDefinitionSource& source, std::int32_t id, std::map<std::int32_t, Ranges>& known)
{
    if (const auto found = known.find(id); found != known.end())
        return found->second;
    // The empty entry must be in place before the steps are walked; a formula that reaches itself
    // finds it and stops instead of recursing forever.
    known[id] = {};
    FunctionDefRow row;
    if (!source.ReadDefinition(id, row) || row.inputCount <= 0 || (row.flags & kDefinitionExternalDll))
        return {};
    Ranges ranges(static_cast<std::size_t>(row.inputCount));
    if (id <= kLastPrimitiveDefinitionId) {
        const PrimitiveExtentRule rule = GetPrimitiveExtentRule(id);
        // Rule positions count from 1, and a position outside the inputs leaves them all without a
        // range.
        if (rule.position > 0 && rule.position <= row.inputCount)
            ranges[static_cast<std::size_t>(rule.position - 1)] = CountRange{rule.minimum, kMaxExtentParameter};
    } else {
        for (const FunctionStepRow& step : source.ReadSteps(id)) {
            const Ranges performed = Walk(source, step.performId, known);
            for (const FunctionStepInputRow& input : source.ReadStepInputs(step.stepId)) {
                // The order names the input of the performed function, and inputColumn the input
                // of this definition passed to it. If input 2 feeds order 1, the range at
                // performed[0] narrows ranges[1].
                const int position = input.order - 1;
                if (input.inputColumn > 0 && input.inputColumn <= row.inputCount && position >= 0 &&
                    position < static_cast<int>(performed.size()) && performed[static_cast<std::size_t>(position)])
                    Narrow(ranges[static_cast<std::size_t>(input.inputColumn - 1)],
                           *performed[static_cast<std::size_t>(position)]);
            }
        }
    }
    known[id] = ranges;
    return ranges;
}

} // namespace

std::vector<std::optional<CountRange>> CountInputRanges(FunctionDefinitionSource& source, std::int32_t definitionId)
{
    // A failure while reading gives an empty list, which callers see as no known ranges.
    return foundation::GuardedAllOr(Ranges{}, [&] {
        std::map<std::int32_t, Ranges> known;
        return Walk(source, definitionId, known);
    });
}

// Walks the whole definition on each call; for several inputs, get the list once and use the other
// overload.
std::optional<CountRange> InputCountRange(FunctionDefinitionSource& source, std::int32_t definitionId, int order)
{
    return InputCountRange(CountInputRanges(source, definitionId), order);
}

std::optional<CountRange> InputCountRange(const std::vector<std::optional<CountRange>>& ranges, int order)
{
    // Orders count from 1; one outside the list answers the same as an input without a range.
    if (order < 1 || order > static_cast<int>(ranges.size()))
        return std::nullopt;
    return ranges[static_cast<std::size_t>(order - 1)];
}

} // namespace engine
