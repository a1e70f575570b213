#pragma once

#include "database/common/FieldTypes.h"
#include "database/common/UserSettingKeys.h"

#include <cstdint>
#include <string>

// Names of the numbers a chart or spreadsheet view keeps per field and per view: the display
// modes and styles of a field's flags word, the units of a view's date ranges and the reserved
// name of the layout saved when a window closes.
namespace viewmodel {

// A colour as the stored views keep it: 0x00BBGGRR.
using Color = std::uint32_t;
constexpr Color MakeColor(int r, int g, int b)
{
    return static_cast<Color>(r & 0xFF) | (static_cast<Color>(g & 0xFF) << 8) | (static_cast<Color>(b & 0xFF) << 16);
}
constexpr int ColorRed(Color c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int ColorGreen(Color c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int ColorBlue(Color c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
inline constexpr Color kWhite = 0xFFFFFF;

// The [Flags] word of a view field.
using ViewFieldFlags = std::uint32_t;
inline constexpr ViewFieldFlags kModeMask = 0xFF; // the low byte: mode or price-bar style
inline constexpr ViewFieldFlags kModeValue = 0;
inline constexpr ViewFieldFlags kModeChange = 1;
inline constexpr ViewFieldFlags kModePercentChange = 2;
inline constexpr ViewFieldFlags kChangeModeBits = 0x03; // non-zero: a change over change-offset bars
inline constexpr ViewFieldFlags kPairedBit = 0x08;      // paired with its analysis' desired output
inline constexpr ViewFieldFlags kModeRawPrediction = 9;
inline constexpr ViewFieldFlags kModePredictionError = 10;
inline constexpr ViewFieldFlags kModeRawPredictionError = 11;
inline constexpr ViewFieldFlags kStyleOhlc = 0x10;
inline constexpr ViewFieldFlags kStyleCandlestick = 0x20;
inline constexpr ViewFieldFlags kStyleHlcArea = 0x40;
inline constexpr ViewFieldFlags kStyleHlcBars = 0x80;
inline constexpr ViewFieldFlags kPriceStyleBits = 0xF0;
inline constexpr ViewFieldFlags kFourValueStyles = 0x30;  // high, low, open, close
inline constexpr ViewFieldFlags kThreeValueStyles = 0xC0; // high, low, close
inline constexpr ViewFieldFlags kAbsoluteValue = 0x100;
inline constexpr ViewFieldFlags kIndexOffsetSet = 0x1000;
inline constexpr ViewFieldFlags kChangeOffsetSet = 0x2000;
inline constexpr ViewFieldFlags kLineKindMask = 0xF0000;
inline constexpr ViewFieldFlags kLineSolid = 0;
inline constexpr ViewFieldFlags kLineDash = 0x10000;
inline constexpr ViewFieldFlags kLineDot = 0x20000;
inline constexpr ViewFieldFlags kLineBars = 0x30000;
inline constexpr ViewFieldFlags kSignalDisplayMask = 0xF00000;
inline constexpr ViewFieldFlags kSignalsFromDataStart = 0x100000;
inline constexpr ViewFieldFlags kSignalsFromWindowStart = 0x200000;
inline constexpr ViewFieldFlags kSignalsRedundant = 0x300000;
// The user chose the value line: kept apart from 0, which a loaded signal field turns into markers.
inline constexpr ViewFieldFlags kSignalsAsValueLine = 0x400000;
inline constexpr ViewFieldFlags kSmoothedCopyClearedBits = 0x01F00000;
inline constexpr ViewFieldFlags kStartsSubchart = 0x1000000; // the field opens a new sub-chart

// The signal-marker mode of a flags word: 1 new signals from the start of data, 2 new signals from
// the start of the window, 3 every signal; 0 when the field is drawn as a value line.
constexpr int SignalMarkerMode(ViewFieldFlags flags)
{
    const auto mode = static_cast<int>((flags & kSignalDisplayMask) >> 20);
    return mode >= 1 && mode <= 3 ? mode : 0;
}

// Values a field contributes to each row (4 price bars with open, 3 without, 2 paired, else 1).
constexpr int ValuesPerRow(ViewFieldFlags flags)
{
    return (flags & kFourValueStyles) ? 4 : (flags & kThreeValueStyles) ? 3 : (flags & kPairedBit) ? 2 : 1;
}

// Units of a view's load and display ranges: the units of the view-size settings (stored as short).
using RangeSizeUnit = short;
using enum UserSettingKeys::ViewUnit;

// View kinds, stored as the views' [Source].
inline constexpr short kKindSpreadsheet = 0;
inline constexpr short kKindChart = 1;

// Pseudo field ids of a series' designated signals.
inline constexpr long kPrimarySignalId = kBuiltInFieldPrimarySignal;
inline constexpr long kSecondarySignalId = kBuiltInFieldSecondarySignal;
inline constexpr long kServiceSignalId = kBuiltInFieldServiceSignal;

// The view id that stands for the built-in default view.
inline constexpr long kDefaultViewId = -1000000;

// The layout saved when a window closes, and how view lists show it.
inline const std::string LastViewName = "' LAST '";
inline const std::string kMostRecentViewLabel = "* Most Recent View";

// Built-in format flags used without a database.
inline constexpr std::int32_t kPriceFormat = 0xD34;
inline constexpr std::int32_t kPercentageFormat = 0xDB2;

// A palette colour: channel mix 0-6 (red, green, blue, red+green, red+blue, green+blue, grey) at
// an intensity 0-255.
Color ChannelMix(int mix, int intensity);
// The default colour i of new chart fields: seven channel mixes at four intensities.
Color DefaultChartColor(int i);

} // namespace viewmodel
