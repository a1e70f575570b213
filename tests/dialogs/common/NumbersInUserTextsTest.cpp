// The texts the dialogs build with a decimal number for the user, under German (a decimal comma,
// "." between thousands): each one is in the user's form, as the windows show their numbers, and
// what a cell shows its editor reads back.

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/daterange/DateRangeModel.h"
#include "dialogs/fields/prediction/PredictionTopology.h"
#include "dialogs/trading/TradeFitnessModel.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class InGerman : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST_F(InGerman, EveryTextBuiltWithADecimalNumberIsInTheUsersForm)
{
    // The preset that names a saved range of 500 days by its length.
    dialogs::DateRangeModel range(dialogs::kDateRangePresetMode);
    range.SetSelectedRange(foundation::DateTime(2004, 1, 1), foundation::DateTime(2004, 1, 1) + 500.0);
    int current = -1;
    const std::string preset = range.BuildPresets(current).front().text;

    // The fitness grid's target of a percent criterion, typed in the user's form and shown back.
    CUDBTradingStyleData style;
    std::vector<std::string> refusals;
    dialogs::TradeFitnessModel fitness(style, [&](const std::string& refusal) { refusals.push_back(refusal); });
    const QModelIndex importance = fitness.index(5, dialogs::TradeFitnessModel::kImportance);
    const QModelIndex target = fitness.index(5, dialogs::TradeFitnessModel::kTarget);
    EXPECT_TRUE(fitness.setData(importance, "High", Qt::EditRole));
    const bool commaTaken = fitness.setData(target, "12,5", Qt::EditRole);
    const std::string shown = fitness.data(target, Qt::DisplayRole).toString().toStdString();
    const std::string editorStart = fitness.data(target, Qt::EditRole).toString().toStdString();
    const bool pointTaken = fitness.setData(target, "7.5", Qt::EditRole);

    struct Row {
        const char* text;
        std::string built;
        std::string expected;
    };
    const Row rows[] = {
        {"date range preset", preset, "Last 1,4 Years of Data"},
        {"samples to weights ratio", dialogs::RatioText(1000, 300, false), "3,3 to 1"},
        {"weights to samples ratio", dialogs::RatioText(300, 1000, false), "1 to 3,3"},
        {"fitness target shown", shown, "12,5%"},
        {"fitness target's editor", editorStart, "12,5%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.built, row.expected) << row.text;
    EXPECT_TRUE(commaTaken);
    EXPECT_DOUBLE_EQ(style.m_fitnessList.front().m_threshold, 0.125);
    // The other mark is no decimal point here: refused with the grid's word, the target kept.
    EXPECT_FALSE(pointTaken);
    EXPECT_EQ(refusals, std::vector<std::string>{"The target value must be a positive number of 100 or less."});
}

} // namespace
