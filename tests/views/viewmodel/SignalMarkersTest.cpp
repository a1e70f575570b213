/*
 * Pins down which bars get a signal marker, how strong and in which colours, and when a display
 * draws markers at all. FindSignalMarkers takes the signal, a window of bars and a mode, and
 * returns pairs of bar index and level, where the level is the one that SignalLevel gives. The
 * last test builds two displays and makes one the reference of the other, since the flags of both
 * decide between markers and a line.
 */
#include "views/viewmodel/SignalMarkers.h"
#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace viewmodel;

namespace {

TEST(SignalMarkers, EachModeMarksTheBarsWhereItsSignalsChange)
{
    const double missing = foundation::kMissingValue;
    // Modes 1 and 2 differ in the state they begin with. For {1, 0, 1, 0} and the window 2 to 3,
    // mode 1 already holds the long from bar 0 and draws nothing, while mode 2 starts empty and
    // marks bar 2. Mode 3 marks each signal and mode 0 none. Indexes in the result count from the
    // start of the data, not of the window.
    struct Case {
        std::string what;
        std::vector<double> signal;
        long first, last;
        int mode;
        std::vector<SignalMarker> markers;
    } cases[] = {
        {"from the start of data: repeats and weak signals on the held side draw nothing",
         {0, 1, 1, 0.3, -0.3, -1},
         0,
         5,
         1,
         {{1, 1}, {4, -0.3}, {5, -1}}},
        {"every signal", {0, 1, 1, 0.3, -0.3, -1}, 0, 5, 3, {{1, 1}, {2, 1}, {3, 0.3}, {4, -0.3}, {5, -1}}},
        {"a long held from before the window", {1, 0, 1, 0}, 2, 3, 1, {}},
        {"the window starts without a state", {1, 0, 1, 0}, 2, 3, 2, {{2, 1}}},
        {"a weak short after the last long leaves no state", {1, -0.3, 1}, 2, 2, 1, {{2, 1}}},
        {"a short held from before the window", {-1, -0.3, -1, 1}, 2, 3, 1, {{3, 1}}},
        {"missing and non-finite values are no signal", {missing, 1, NAN, INFINITY, -1}, 0, 4, 1, {{1, 1}, {4, -1}}},
        {"a window past the data is clamped", {0, 1, -1}, -3, 10, 1, {{1, 1}, {2, -1}}},
        {"the value line draws no markers", {0, 1, -1}, 0, 2, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSignalMarkers(c.signal, c.first, c.last, c.mode), c.markers) << c.what;
}

TEST(SignalMarkers, LevelsAndMarkerColoursFollowTheirThresholds)
{
    // The bounds 0.5 and 0.2 belong to the stronger level, with either sign: 0.5 gives 1, 0.49
    // gives 0.3 and 0.19 gives 0.
    const std::pair<double, double> levels[] = {{0.5, 1},   {0.49, 0.3},  {0.2, 0.3},    {0.19, 0},
                                                {-0.19, 0}, {-0.2, -0.3}, {-0.49, -0.3}, {-0.5, -1}};
    for (const auto& [signal, level] : levels)
        EXPECT_EQ(SignalLevel(signal), level) << signal;

    // An outline has half the intensity of its fill, so 255 becomes 128 and 128 becomes 64. Index
    // 6 gives the same colours as index 0.
    struct Colours {
        int index;
        Color longFill, longOutline, shortFill, shortOutline;
    } colours[] = {
        {0, MakeColor(0, 255, 0), MakeColor(0, 128, 0), MakeColor(255, 0, 0), MakeColor(128, 0, 0)},
        {1, MakeColor(0, 0, 255), MakeColor(0, 0, 128), MakeColor(255, 255, 0), MakeColor(128, 128, 0)},
        {5, MakeColor(0, 128, 128), MakeColor(0, 64, 64), MakeColor(128, 0, 128), MakeColor(64, 0, 64)},
        {6, MakeColor(0, 255, 0), MakeColor(0, 128, 0), MakeColor(255, 0, 0), MakeColor(128, 0, 0)},
    };
    for (const auto& c : colours) {
        CSeriesChartDisplay display;
        display.SetSignalNumbers(c.index, 0);
        const auto got = display.GetMarkerColours();
        EXPECT_EQ(got.longFill, c.longFill) << c.index;
        EXPECT_EQ(got.longOutline, c.longOutline) << c.index;
        EXPECT_EQ(got.shortFill, c.shortFill) << c.index;
        EXPECT_EQ(got.shortOutline, c.shortOutline) << c.index;
    }
}

TEST(SignalMarkers, OnlyAnOverlayWithAMarkerModeOverAPlainMainDisplayDrawsMarkers)
{
    auto price = std::make_shared<CSeriesChartDisplay>();
    auto signal = std::make_shared<CSeriesChartDisplay>();
    signal->SetFlags(kSignalsFromDataStart);
    EXPECT_FALSE(signal->DrawsSignalMarkers()) << "a main display draws its signal as a line";
    // Having a reference display is what turns the signal into an overlay.
    signal->SetReferenceDisplay(price);
    EXPECT_TRUE(signal->DrawsSignalMarkers());
    price->SetFlags(kSignalsRedundant);
    EXPECT_FALSE(signal->DrawsSignalMarkers()) << "over another signal's markers it is a line";
    price->SetFlags(0);
    signal->SetFlags(kSignalsAsValueLine);
    EXPECT_FALSE(signal->DrawsSignalMarkers());
    signal->SetFlags(kSignalsFromWindowStart);
    // The request replaces the reference to price with none, instead of being ignored.
    signal->SetReferenceDisplay(signal);
    EXPECT_EQ(signal->GetReferenceDisplay(), nullptr) << "a display never refers to itself";
}

} // namespace
