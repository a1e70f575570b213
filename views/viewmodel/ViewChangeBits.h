#pragma once

// The bits of the frame's series and field notices that the chart and spreadsheet documents
// react to.
namespace viewmodel {
inline constexpr unsigned kNoticeData = 0x2;           // the series' or field's data were replaced
inline constexpr unsigned kNoticeDefinition = 0x4;     // the field's definition changed
inline constexpr unsigned kNoticeRecalculated = 0x100; // the field was computed again
inline constexpr unsigned kNoticeValues = 0x200;       // values changed from the notice's date on
inline constexpr unsigned kNoticeFormat = 0x1000;      // the field's display format changed
inline constexpr unsigned kNoticeDates = 0x20000;      // the series' bars or their dates changed
inline constexpr unsigned kNoticeRemoved = 0x40000;    // the series or field was deleted
} // namespace viewmodel
