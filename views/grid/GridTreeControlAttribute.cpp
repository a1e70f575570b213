/*
 * Chooses the images a tree cell shows for a periodicity kind and remembers that kind, using a
 * table searched on each call.
 */
#include "views/grid/GridTreeControlAttribute.h"

#include "foundation/time/Period.h"

#include <utility>

namespace {

// Node images of the periodicity kinds: intraday minutes, then daily, weekly and monthly.
constexpr std::pair<std::int32_t, std::int32_t> kKindImages[] = {
    {0x10001, 17}, {0x10002, 18}, {0x10003, 19}, {0x10004, 20}, {0x10005, 21}, {0x10006, 22}, {0x1000A, 23},
    {0x1000C, 24}, {0x1000F, 25}, {0x10014, 26}, {0x1001E, 27}, {0x1003C, 28}, {0x1005A, 29}, {0x10078, 30},
    {0x100B4, 31}, {0x100F0, 32}, {0x10168, 33}, {0x20001, 14}, {0x20007, 15}, {0x2001E, 16},
};

} // namespace

std::int32_t CGridTreeControlAttribute::SetNodeKind(std::int32_t kind)
{
    if (kind == 0)
        kind = m_nodeKind;
    m_nodeKind = kind;
    m_nodeImage = kOtherNodeImage;
    for (const auto& [k, image] : kKindImages)
        if (k == kind)
            m_nodeImage = image;
    // m_hasChildren must be set before the call, since it decides here: a childless 0x10005 node
    // with the intraday bit gets image 21 and alternate 21 + 18 = 39.
    m_alternateImage =
        (!m_hasChildren && (kind & foundation::kPeriodIntradayBit)) ? m_nodeImage + kStreamingImageOffset : 0;
    return m_nodeImage;
}
