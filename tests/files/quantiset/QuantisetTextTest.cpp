// The field definition text a quantiset keeps: written by the portfolio for a field and what it
// needs, and read back by the field model's quantiset application onto another series.

#include "TestPaths.h"
#include "fieldmodel/FieldModelFixture.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;
using foundation::DbValue;
namespace fs = std::filesystem;

// Binary mode keeps each carriage return, which the byte comparison with a golden file depends on.
// A file that cannot be opened gives an empty string instead of an error, so a missing golden
// shows up as a difference from empty text.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture whose series m_series holds one raw field, Close, and whose function database knows one
// definition, Moving Average. The tests build fields on these two, export one of them, and read
// the text back through ReadBack.
class QuantisetText : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        // The order of the two inputs matters: the source field is input 0 and Periods is input 1,
        // and the tests index GetInputs() by these positions.
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
        m_series = AddSeries("TGT");
        AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
    }

    // A saved average of a field of the series.
    long SaveAverage(const std::string& name, long input, const std::string& inputName, double periods)
    {
        CFieldEdit edit;
        edit.SetDataIDAndGroupID(m_series, 0, &m_db);
        // The definition is chosen before the inputs are touched, since the next lines index
        // entries 0 and 1 without checking that they exist.
        edit.SetFunctionDefID(m_average, true);
        edit.GetInputs()[0]->SetSourceFieldID(&m_db, input, m_series, 0, inputName);
        edit.GetInputs()[1]->SetConstantValue(periods);
        edit.GetCurrentOutput()->m_name = name;
        // A failed save is recorded but does not stop the helper, so the id returned below is only
        // meaningful when this expectation held.
        EXPECT_TRUE(edit.Save(0, kSaveAlways, nullptr));
        return edit.GetPrimaryOutputFieldID(false);
    }

    // The export of the field, compared byte for byte with its golden file (taken again from the
    // export when ORVANTA_UPDATE_GOLDEN is set).
    std::string ExportMatchingGolden(long fieldId, const std::string& name, bool copyWeights)
    {
        // The name Q1.vqx is shared with ReadBack and with the weights check of the prediction
        // test, which looks for "Q1 Weights 1.pqw" beside it. Changing it here means changing it
        // there.
        const fs::path path = m_dir / "Q1.vqx";
        EXPECT_EQ(m_db.ExportQuantiset(fieldId, path.string(), copyWeights), CUDBDatabase::kQuantisetWritten);
        const std::string text = readFile(path);
        const fs::path golden = fs::path(testsupport::TestSourceDir()) / "tests/files/golden" / name;
        // The temporary stream is closed at the end of its statement, so the comparison below
        // already reads the golden file just written, and an update run compares the text with
        // itself.
        if (std::getenv("ORVANTA_UPDATE_GOLDEN"))
            std::ofstream(golden, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(text, readFile(golden)) << name;
        return text;
    }

    // The text read back by the field model, bound to a new series of the same layout.
    std::unique_ptr<CSolutionEdit> ReadBack(const std::string& text, std::size_t fields)
    {
        const long target = AddSeries("OTHER");
        AddField("Close", kOriginRawData | kOriginPrimaryOutput, target);
        auto solution = std::make_unique<CSolutionEdit>();
        std::istringstream in(text);
        // The path is not opened here, as the text comes from the stream. It tells the reader
        // where the text came from: the weights file of a prediction is expected in that same
        // folder.
        EXPECT_TRUE(solution->ReadQuantisetText(&m_db, &m_functions, in, (m_dir / "Q1.vqx").string()))
            << solution->m_errorText;
        // A wrong count does not stop the helper, which still returns the solution. Callers
        // therefore assert the size again before they index m_fields.
        EXPECT_EQ(solution->m_fields.size(), fields);
        return solution;
    }

    long m_average = 0;
    long m_series = 0;
};

TEST_F(QuantisetText, AFieldIsWrittenAfterWhatItNeedsAndAppliesToAnotherSeries)
{
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    const long fast = SaveAverage("Fast", close, "Close", 5);
    // The chain is Close, then Fast over 5 periods, then Slow of Fast over 20. Only the last one
    // is exported, yet two fields come back, because Fast is needed to compute it while Close is
    // raw data expected on the other series.
    const long slow = SaveAverage("Slow of Fast", fast, "Fast", 20);
    const std::string text = ExportMatchingGolden(slow, "slow-of-fast.vqx", true);
    const auto solution = ReadBack(text, 2);
    ASSERT_EQ(solution->m_fields.size(), 2u);
    // Index 1 is the exported field and its input refers to Fast by name, so the needed field has
    // to come earlier in the text.
    EXPECT_EQ(solution->m_fields[1]->GetCurrentOutput()->m_dataReference, "Slow of Fast");
    EXPECT_EQ(solution->m_fields[1]->GetInputs()[0]->m_fieldReference, "Fast");

    // Bad arguments write nothing.
    const fs::path path = m_dir / "Q1.vqx";
    // Field id 0 and an empty path are reported as incomplete, whereas a path in a folder that
    // does not exist is a file failure. Callers can tell the two apart by the result.
    EXPECT_EQ(m_db.ExportQuantiset(0, path.string(), false), CUDBDatabase::kQuantisetIncomplete);
    EXPECT_EQ(m_db.ExportQuantiset(slow, "", false), CUDBDatabase::kQuantisetIncomplete);
    EXPECT_EQ(m_db.ExportQuantiset(slow, (m_dir / "no/such/folder/x.vqx").string(), false),
              CUDBDatabase::kQuantisetFileFailed);

    // A full disk keeps the file that was there.
    if (fs::exists("/dev/full")) {
        const std::string before = readFile(path);
        // Writes to /dev/full fail with "no space left". The link puts that device where the
        // export writes its temporary file, so the failure comes while writing, before Q1.vqx
        // could be replaced. Systems without the device skip this part.
        fs::create_symlink("/dev/full", path.string() + ".tmp");
        EXPECT_EQ(m_db.ExportQuantiset(slow, path.string(), false), CUDBDatabase::kQuantisetFileFailed);
        EXPECT_EQ(readFile(path), before);
        // symlink_status looks at the link itself and not at the device behind it, so this checks
        // that the export removed its temporary name after failing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".tmp")));
    }
    // Drops whatever the failing exports may have reported to the application, which outlives this
    // test body.
    foundation::App().ClearMessages();
}

TEST_F(QuantisetText, APredictionTravelsWithItsTrainingComponentsAndWeights)
{
    m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                 {DbValue(DateTime(2001, 1, 1).Value()), DbValue(DateTime(2009, 6, 30).Value()), DbValue(m_series)});
    // The topology is stored under 0x0100 before the edit below selects it by that number.
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.ConvertToPrediction();
    edit.SetTopology(0x0100);
    // Close plays both parts here: it defines the output of the prediction and is also its only
    // input.
    edit.SetOutputDefinitionFieldID(close);
    edit.SetSamplesInAdvance(5);
    edit.AddInput(close, "Close", 0, 1, 3, -1);
    // An unusual value, so that finding 321 again after reading the text shows the training
    // settings were carried over and not filled in by default.
    edit.m_epochs = 321;
    edit.GetCurrentOutput()->m_name = "Forecast";
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << edit.m_errorText;
    const long forecast = edit.GetPrimaryOutputFieldID(false);
    const std::string weights = "#PQWeightFileVersion 215\n";
    // The weights file is named after the field id, so it can only be written once the field is
    // saved. The temporary stream closes at once, and the export finds the complete file.
    std::ofstream(m_db.GetNetworkFileName(forecast, false), std::ios::binary) << weights;

    const std::string text = ExportMatchingGolden(forecast, "forecast.vqx", true);
    EXPECT_EQ(readFile(m_dir / "Q1 Weights 1.pqw"), weights) << "the weights travel beside it";
    const auto solution = ReadBack(text, 1);
    ASSERT_EQ(solution->m_fields.size(), 1u);
    EXPECT_EQ(solution->m_fields[0]->m_epochs, 321);
    // The reader gives the full path of the exported copy, built beside the path passed to
    // ReadBack, and not the file name the database uses for the original field.
    EXPECT_EQ(solution->m_fields[0]->m_weightFileToImport, (m_dir / "Q1 Weights 1.pqw").string());
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(QuantisetText, ASignalBringsItsPrivateTradingStyle)
{
    CUDBTradingStyleData shared;
    shared.m_name = "Swing";
    shared.m_investment = 10000;
    shared.m_positionSize = 2500;
    shared.m_lotSize = 1;
    shared.m_commissionMinimum = 7.5;
    shared.m_flags = kTradeLong;
    // The shared style is saved first because the field refers to it by id further down.
    ASSERT_TRUE(m_db.SaveTradingStyle(shared, true));
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.SetFunctionDefID(m_average, true);
    edit.GetInputs()[0]->SetSourceFieldID(&m_db, close, m_series, 0, "Close");
    edit.GetInputs()[1]->SetConstantValue(10);
    edit.GetCurrentOutput()->m_name = "Crossing";
    edit.GetCurrentOutput()->m_type = kFieldTypeSignal;
    edit.SetTradingStyleID(shared.m_tradingStyleId);
    // The base style is set before the field asks for a style of its own, and GetTradingStyle is
    // called after both. The changes below are then made to the private style, not to shared.
    edit.SetCustomTradingStyle(true);
    // The field's own copy trades with a stop loss, so its stop range is written too.
    CUDBTradingStyleData* own = edit.GetTradingStyle();
    ASSERT_NE(own, nullptr);
    own->m_flags |= kFixedStopLoss;
    own->m_stop = 2.5;
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << edit.m_errorText;
    const long crossing = edit.GetPrimaryOutputFieldID(false);

    const std::string text = ExportMatchingGolden(crossing, "crossing-own-style.vqx", false);
    // The private style is named after the field and its id: a field with id 12 would get "Trading
    // Style for Crossing (12)". The id is therefore part of the golden text, and adding fields
    // earlier in the setup can change it.
    const std::string ownName = "Trading Style for Crossing (" + std::to_string(crossing) + ")";
    EXPECT_LT(text.find("STYLE: Swing\r\n"), text.find("STYLE: " + ownName + "\r\n")) << "the base style first";
    EXPECT_NE(text.find(" TU_STYLE: " + ownName + "\r\n"), std::string::npos) << "the field trades with its own";
    const auto solution = ReadBack(text, 1);
    ASSERT_EQ(solution->m_fields.size(), 1u);
    EXPECT_EQ(solution->m_fields[0]->GetCurrentOutput()->m_type, kFieldTypeSignal) << "a signal stays a signal";
    CUDBTradingStyleData read;
    ASSERT_TRUE(solution->ResolveBaseTradingStyle(ownName, read));
    EXPECT_DOUBLE_EQ(read.m_stop, 2.5);
    // The mask leaves only the stop loss bits, so other flags, such as the trading direction, do
    // not affect the comparison.
    EXPECT_EQ(read.m_flags & kStopLossMask, kFixedStopLoss);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(QuantisetText, AMissingInputFieldFailsItsBlockButTheTextIsComplete)
{
    const long close = m_db.FindSeriesFieldId(m_series, "Close", true);
    // Fast is saved while Close is still intact. Marking Close first would test the save and not
    // the export.
    const long fast = SaveAverage("Fast", close, "Close", 5);
    // The input's field is about to be deleted: the block still ends, the export says 2.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(close)});
    const fs::path path = m_dir / "Q2.vqx";
    // The same result as for bad arguments, but here a file is written. The result alone does not
    // tell whether there is text to read.
    EXPECT_EQ(m_db.ExportQuantiset(fast, path.string(), false), CUDBDatabase::kQuantisetIncomplete);
    const std::string text = readFile(path);
    EXPECT_NE(text.find(" END OF FIELD\r\n\r\nEND OF SOLUTION\r\n"), std::string::npos) << text;
    foundation::App().ClearMessages();
}

} // namespace
namespace {

// The kind a block's " TYPE: " line names outlasts the default format that its " FUNCTION: " line
// gives, whatever " FORMAT: " line follows (or none).
TEST_F(QuantisetText, TheTypeLineDecidesSignalOrValue)
{
    // Each entry's lines go between the ORIGIN line and the inputs of one block. Type 40 has to
    // stay a signal with a matching, missing, different or unknown format, and type 30 has to stay
    // a value.
    struct Case {
        const char* lines;
        short type;
    } const cases[] = {
        {" TYPE: 40\n FUNCTION: Moving Average\n FORMAT: Signal\n", kFieldTypeSignal},
        {" TYPE: 40\n FUNCTION: Moving Average\n", kFieldTypeSignal},
        {" TYPE: 40\n FUNCTION: Moving Average\n FORMAT: Price\n", kFieldTypeSignal},
        {" TYPE: 40\n FUNCTION: Moving Average\n FORMAT: No Such Format\n", kFieldTypeSignal},
        {" TYPE: 30\n FUNCTION: Moving Average\n", kFieldTypeValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The lines end in a bare line feed, while exported text uses carriage return and line
        // feed. The reader has to take both.
        const std::string text = std::string("FIELD: Crossing\n ORIGIN: 50\n") + c.lines +
                                 "\n INPUT: 1\n I_FIELD: Close\n\n INPUT: 2\n I_VALUE: 10\n\n END OF FIELD\n\n"
                                 "END OF SOLUTION\n";
        CSolutionEdit solution;
        std::istringstream in(text);
        // The name on the FUNCTION line is looked up in m_functions, where SetUp defined it.
        ASSERT_TRUE(solution.ReadQuantisetText(&m_db, &m_functions, in, (m_dir / "Q1.vqx").string()))
            << solution.m_errorText;
        ASSERT_EQ(solution.m_fields.size(), 1u);
        EXPECT_EQ(solution.m_fields[0]->GetCurrentOutput()->m_type, c.type);
    }
}

} // namespace
