/*
 * Maps an index to a palette colour, the channel mix changing fastest and the intensity every
 * seven steps.
 */
#include "views/viewmodel/ViewModelTypes.h"

namespace viewmodel {

Color DefaultChartColor(int i)
{
    static constexpr int kIntensity[4] = {191, 127, 255, 63};
    // A negative index could otherwise reach before the start of kIntensity.
    if (i < 0)
        i = 0;
    // Index 9 gives mix 2 at 127; index 20 is white; 28 repeats index 0.
    return ChannelMix(i % 7, kIntensity[(i / 7) % 4]);
}

Color ChannelMix(int mix, int v)
{
    switch (mix) {
    case 0:
        return MakeColor(v, 0, 0);
    case 1:
        return MakeColor(0, v, 0);
    case 2:
        return MakeColor(0, 0, v);
    case 3:
        return MakeColor(v, v, 0);
    case 4:
        return MakeColor(v, 0, v);
    case 5:
        return MakeColor(0, v, v);
    // Mix 6, and also any value outside 0-6, gives grey.
    default:
        return MakeColor(v, v, v);
    }
}

} // namespace viewmodel
