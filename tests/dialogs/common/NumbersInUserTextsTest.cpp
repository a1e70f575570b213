// The texts the dialogs build with a decimal number for the user, under German (a decimal comma,
// "." between thousands), where no window of the program leads to them: the windows' own texts
// (the data ratio, the fitness grid's target) are read from the windows in the app tests.

#include "dialogs/common/daterange/DateRangeModel.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>

namespace {

class InGerman : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// A saved range of 500 days is named by its length where no preset fits it and no data bounds it.
// The Modify Default Range dialogs (training and signal), the only windows without data, store
// only their presets, whose years are whole: no command of the user leads to this text.
TEST_F(InGerman, ASavedRangeThatFitsNoPresetIsNamedByItsLengthInTheUsersForm)
{
    dialogs::DateRangeModel range(dialogs::kDateRangePresetMode);
    range.SetSelectedRange(foundation::DateTime(2004, 1, 1), foundation::DateTime(2004, 1, 1) + 500.0);
    int current = -1;
    const std::string preset = range.BuildPresets(current).front().text;

    struct Row {
        const char* text;
        std::string built;
        std::string expected;
    };
    const Row rows[] = {
        {"date range preset", preset, "Last 1,4 Years of Data"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.built, row.expected) << row.text;
}

} // namespace
