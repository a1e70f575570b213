// The field definition text a quantiset keeps: written by the portfolio for a field and what it
// needs, and read back by the field model's quantiset application onto another series.

#include "fieldmodel/FieldModelFixture.h"

#include "fieldmodel/edit/SolutionEdit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;
using foundation::DbValue;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class QuantisetText : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
        m_series = AddSeries("TGT");
        AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
    }

    // A saved average of a field of the series.
    long SaveAverage(const std::string& name, long input, const std::string& inputName, double periods)
    {
        CFieldEdit edit;
        edit.SetDataIDAndGroupID(m_series, 0, &m_db);
        edit.SetFunctionDefID(m_average, true);
        edit.GetInputs()[0]->SetSourceFieldID(&m_db, input, m_series, 0, inputName);
        edit.GetInputs()[1]->SetConstantValue(periods);
        edit.GetCurrentOutput()->m_name = name;
        EXPECT_TRUE(edit.Save(0, kSaveAlways, nullptr));
        return edit.GetPrimaryOutputFieldID(false);
    }

    long m_average = 0;
    long m_series = 0;
};

TEST_F(QuantisetText, AFieldIsWrittenAfterWhatItNeedsAndAppliesToAnotherSeries)
{
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    const long fast = SaveAverage("Fast", close, "Close", 5);
    const long slow = SaveAverage("Slow of Fast", fast, "Fast", 20);
    const fs::path path = m_dir / "Q1.vqx";
    EXPECT_EQ(m_db.ExportQuantiset(slow, path.string(), true), CUDBDatabase::kQuantisetWritten);
    const std::string text = readFile(path);
    const fs::path golden = fs::path(ORVANTA_TEST_SOURCE_DIR) / "tests/files/golden/slow-of-fast.vqx";
    if (std::getenv("ORVANTA_UPDATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << text;
    std::ifstream goldenFile(golden, std::ios::binary);
    std::ostringstream expected;
    expected << goldenFile.rdbuf();
    EXPECT_EQ(text, expected.str());

    // The field model reads the text and binds it to a series of the same layout.
    const long target = AddSeries("OTHER");
    AddField("Close", kOriginRawData | kOriginPrimaryOutput, target);
    CSolutionEdit solution;
    std::istringstream in(text);
    ASSERT_TRUE(solution.ReadQuantisetText(&m_db, &m_functions, in, path.string())) << solution.m_errorText;
    ASSERT_EQ(solution.m_fields.size(), 2u);

    // Bad arguments write nothing.
    EXPECT_EQ(m_db.ExportQuantiset(0, path.string(), false), CUDBDatabase::kQuantisetIncomplete);
    EXPECT_EQ(m_db.ExportQuantiset(slow, "", false), CUDBDatabase::kQuantisetIncomplete);
    EXPECT_EQ(m_db.ExportQuantiset(slow, (m_dir / "no/such/folder/x.vqx").string(), false),
              CUDBDatabase::kQuantisetFileFailed);
    foundation::App().ClearMessages();
}

TEST_F(QuantisetText, AMissingInputFieldFailsItsBlockButTheTextIsComplete)
{
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    const long fast = SaveAverage("Fast", close, "Close", 5);
    // The input's field is about to be deleted: the block still ends, the export says 2.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(close)});
    const fs::path path = m_dir / "Q2.vqx";
    EXPECT_EQ(m_db.ExportQuantiset(fast, path.string(), false), CUDBDatabase::kQuantisetIncomplete);
    const std::string text = readFile(path);
    EXPECT_NE(text.find(" END OF FIELD\r\n\r\nEND OF SOLUTION\r\n"), std::string::npos) << text;
    foundation::App().ClearMessages();
}

} // namespace
