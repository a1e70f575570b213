// A typed date or time read whole in the order of each picker format the program uses: taken as
// typed or refused, never moved to another value.

#include "dialogs/common/widgets/TypedPicker.h"

#include <gtest/gtest.h>

namespace {

using dialogs::PickerKind;

struct PickerTextRow {
    const char* format;
    PickerKind kind;
    const char* typed;
    const char* read; // "yyyy-MM-dd HH:mm:ss" of the value, or "" when refused
};

TEST(PickerText, ATypedTextIsReadWholeInTheFormatsOrderOrRefused)
{
    // A time alone gets the date 2000-01-01 and a date alone gets midnight. Separators may be left
    // out, as 930 read as 09:30, and so may the minutes, as 7 read as 07:00, but a date needs all
    // three parts. AM and PM count only where the format has them: 12:05 am is 00:05, while 10:05
    // PM is refused under HH:mm:ss.
    const PickerTextRow rows[] = {
        {"MM/dd/yyyy", PickerKind::Date, "03/15/2023", "2023-03-15 00:00:00"},
        {"MM/dd/yyyy", PickerKind::Date, "15/03/2023", ""}, // no 15th month
        {"MM/dd/yyyy", PickerKind::Date, "3/5/2023", "2023-03-05 00:00:00"},
        {"yyyy-MM-dd", PickerKind::Date, "2023-02-28", "2023-02-28 00:00:00"},
        {"yyyy-MM-dd", PickerKind::Date, "20230229", ""}, // not a leap year
        {"dd.MM.yyyy", PickerKind::Date, "29.02.2024", "2024-02-29 00:00:00"},
        {"dd.MM.yyyy", PickerKind::Date, "1.2.2024 x", ""},
        {"dd.MM.yyyy", PickerKind::Date, "01.02", ""},
        {"dd.MM.yyyy", PickerKind::Date, "01.02.2024.05", ""},
        {"h:mm AP", PickerKind::Time, "2:30 PM", "2000-01-01 14:30:00"},
        {"h:mm AP", PickerKind::Time, "12:05 am", "2000-01-01 00:05:00"},
        {"h:mm AP", PickerKind::Time, "12:05 PM", "2000-01-01 12:05:00"},
        {"h:mm AP", PickerKind::Time, "14:30", "2000-01-01 14:30:00"},
        {"h:mm AP", PickerKind::Time, "13:30 PM", ""},
        {"h:mm AP", PickerKind::Time, "930", "2000-01-01 09:30:00"},
        {"HH:mm", PickerKind::Time, "10:05:07", ""}, // seconds the picker does not show
        {"HH:mm", PickerKind::Time, "7", "2000-01-01 07:00:00"},
        {"HH:mm:ss", PickerKind::Time, "23:59:60", ""},
        {"HH:mm:ss", PickerKind::Time, "10:05 PM", ""},
        {"dd/MM/yyyy HH:mm", PickerKind::DateTime, "15/03/2023 10:30", "2023-03-15 10:30:00"},
        {"dd/MM/yyyy HH:mm", PickerKind::DateTime, "15/03/2023", "2023-03-15 00:00:00"},
        {"dd/MM/yyyy HH:mm", PickerKind::DateTime, "10:30", ""},
    };
    for (const PickerTextRow& row : rows) {
        // All rows share the same checks, so the trace names the failing one.
        SCOPED_TRACE(std::string(row.format) + " " + row.typed);
        const dialogs::TypedPickerText read = dialogs::ReadPickerText(row.typed, row.format, row.kind);
        // A refused text becomes an empty string, so one comparison covers both outcomes.
        const std::string got = read.value ? read.value->toString("yyyy-MM-dd HH:mm:ss").toStdString() : std::string();
        EXPECT_EQ(got, row.read);
        // Exactly one of the two is present: a value, or a reason for refusing.
        EXPECT_EQ(read.refusal.isEmpty(), read.value.has_value());
    }
    // The refusal quotes the text as typed and shows the format in lower case, MM as mm.
    EXPECT_EQ(dialogs::ReadPickerText("31/02/2023", "dd/MM/yyyy", PickerKind::Date).refusal.toStdString(),
              "31/02/2023 is not a date. Type a date as dd/mm/yyyy.");
    // The form shows two hour digits even for h, although 2:30 PM is accepted above.
    EXPECT_EQ(dialogs::PickerFormText("h:mm AP").toStdString(), "hh:mm AM/PM");
}

} // namespace
