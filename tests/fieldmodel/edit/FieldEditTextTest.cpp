// The per-field reader of the field-definition text: what each line does, what it refuses, and a
// round trip over the lines the portfolio's own writers produce.

#include "FieldModelFixture.h"

#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <fstream>
#include <sstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;
using foundation::DbValue;
namespace fs = std::filesystem;

// Answers the reader's questions without a user. Both kinds of question get the same answer,
// m_allow, which starts as a refusal, so a test that wants a yes has to set it. Each path put to
// ConfirmForeignLibrary is kept, which lets a test prove that a question was asked or was not.
class RecordedLibraryQuestions : public fieldmodel::FieldModelQuestions {
public:
    bool AskYesNo(const std::string&, const std::string&) override { return m_allow; }
    bool ConfirmForeignLibrary(const std::string& path) override
    {
        // The path is recorded before the answer is given, so a refused request counts as well.
        m_asked.push_back(path);
        return m_allow;
    }
    std::vector<std::string> m_asked;
    bool m_allow = false;
};

// Feeds blocks of text to CFieldEdit::ReadDefinitionText from memory. m_textPath goes along only
// as the text's own location: its folder and its stem, Q12, are what the weight file names in the
// library test are built on.
class TextTest : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_textPath = (m_dir / "Q12.vqx").string();
        // FUNCTION lines find this definition by its name, "Moving Average". Its two inputs are
        // what an edit holds after such a line, and the id is kept to compare with what the round
        // trip reads.
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
    }

    // Reads the block (the lines after its FIELD line) into the edit; the rest of the text is left
    // in m_rest.
    bool Read(CFieldEdit& edit, const std::string& block, int subfield = 0, bool olderStyle = false)
    {
        std::istringstream in(block);
        // Several reads in one test share m_error, so it is emptied first. Otherwise a message
        // from an earlier refusal could pass for the result of this one.
        m_error.clear();
        // The caller has already taken off the FIELD line, so the name that line would have
        // carried is passed separately, as "Field".
        const bool read = edit.ReadDefinitionText(&m_db, &m_functions, &m_solution, "Field", in, m_textPath, subfield,
                                                  m_error, olderStyle);
        std::ostringstream rest;
        // Copies everything from the stream's current position, which shows exactly where the
        // reader stopped. With nothing left to copy, the insertion sets the fail bit on rest, but
        // its string is simply empty.
        rest << in.rdbuf();
        m_rest = rest.str();
        return read;
    }

    CSolutionEdit m_solution;
    std::string m_textPath;
    std::string m_error;
    std::string m_rest;
    long m_average = 0;
};

TEST_F(TextTest, ABlockEndsWithItsEndLineAndTheLineAfterIt)
{
    CFieldEdit edit;
    // The end line and the empty line are both consumed, so a caller reading several blocks in a
    // row finds the next FIELD line first.
    EXPECT_TRUE(Read(edit, " ORIGIN: 50\n TYPE: 30\n END OF FIELD\n\nFIELD: Next\n"));
    EXPECT_EQ(m_rest, "FIELD: Next\n") << "the empty line after the end belongs to the block";
    EXPECT_TRUE(edit.m_readFromText);
    EXPECT_EQ(edit.GetCurrentOutput()->m_dataReference, "Field");

    // Running out of text before the end line is a failure, even though the ORIGIN line itself was
    // acceptable.
    CFieldEdit unended;
    EXPECT_FALSE(Read(unended, " ORIGIN: 50\n"));
    // A FIELD line inside an unfinished block is refused too. The end line further down does not
    // rescue the block.
    CFieldEdit interrupted;
    EXPECT_FALSE(Read(interrupted, " ORIGIN: 50\nFIELD: Other\n TYPE: 30\n END OF FIELD\n"));
    // An unknown function fails the block and names the function in the message, while the text
    // around it is complete.
    CFieldEdit unknown;
    EXPECT_FALSE(Read(unknown, " FUNCTION: Nothing Like It\n END OF FIELD\n\n"));
    EXPECT_EQ(m_error, "The function definition \"Nothing Like It\" could not be found.");
}

TEST_F(TextTest, InputLinesAddressInputsAndOutputs)
{
    CFieldEdit edit;
    // This read only prepares the edit: the definition creates two inputs, and the next read goes
    // on with the same object.
    ASSERT_TRUE(Read(edit, " FUNCTION: Moving Average\n END OF FIELD\n\n"));
    ASSERT_EQ(edit.GetInputs().size(), 2u) << "the definition's inputs, unbound";
    // Numbers in the text start at 1 and indexes at 0. With two inputs present, 5 becomes input 3,
    // which is stored at index 2, so a gap in the numbering can't leave holes in the list.
    EXPECT_TRUE(Read(edit, " INPUT: 5\n I_FIELD: IBM\tClose\n END OF FIELD\n\n", 0));
    ASSERT_EQ(edit.GetInputs().size(), 3u) << "5 is cut to the next free number";
    EXPECT_EQ(edit.GetCurrentInputIndex(), 2);
    // The tab between the series name and the field name is part of the reference and has to
    // survive reading.
    EXPECT_EQ(edit.GetInputs()[2]->m_fieldReference, "IBM\tClose");

    CFieldEdit outputs;
    // A negative number addresses an output: -2 is the second output, index 1, which is created on
    // demand. The I_ lines that follow then fill the output's target field and its samples in
    // advance instead of an input.
    EXPECT_TRUE(Read(outputs, " INPUT: -2\n I_FIELD: Close\n I_PROCSIZE: 5\n END OF FIELD\n\n"));
    EXPECT_EQ(outputs.GetOutputs().size(), 2u);
    EXPECT_EQ(outputs.GetCurrentOutputIndex(), 1);
    EXPECT_EQ(outputs.GetCurrentOutput()->m_definitionFieldReference, "Close");
    EXPECT_EQ(outputs.GetCurrentOutput()->m_samplesInAdvance, 5);

    // Zero belongs to neither the positive input numbers nor the negative output numbers, so it is
    // refused.
    CFieldEdit zero;
    EXPECT_FALSE(Read(zero, " INPUT: 0\n END OF FIELD\n\n"));
}

TEST_F(TextTest, TrainingAndGeneticLines)
{
    CFieldEdit edit;
    EXPECT_TRUE(Read(edit, " T_OPTFLAGS: 48\n T_TSETORDER: CTX\n T_DATES: 01/02/2003 - 12/31/2004\n"
                           " T_EPOCHS: 300\n END OF FIELD\n\n"));
    // The flags are not a plain copy of the line. The expected 50 is 48 with the bit of value 2
    // added.
    EXPECT_EQ(edit.m_optimizationFlags, 50);
    // Dates are read as month/day/year: 01/02/2003 is 2 January, not 1 February. The end date,
    // 12/31, could not reveal a swapped order.
    EXPECT_EQ(edit.m_optimizationStart.Value(), DateTime(2003, 1, 2).Value());
    EXPECT_EQ(edit.m_textOptimizationEnd.Value(), DateTime(2004, 12, 31).Value());
    EXPECT_TRUE(edit.m_hasOptimizationSettings);
    EXPECT_EQ(edit.m_epochs, 300);

    // Two different failures are kept apart. A text that lacks the "date - date" shape can't be
    // parsed, while a well-shaped one with month 13 is parsed and then found invalid.
    CFieldEdit unparsed;
    EXPECT_FALSE(Read(unparsed, " T_DATES: 2003\n END OF FIELD\n\n"));
    EXPECT_EQ(m_error, "Date information could not be parsed.");
    CFieldEdit invalid;
    EXPECT_FALSE(Read(invalid, " T_DATES: 13/45/2003 - 12/31/2004\n END OF FIELD\n\n"));
    EXPECT_EQ(m_error, "Date information invalid.");

    CFieldEdit ignored;
    EXPECT_TRUE(Read(ignored, " G_TYPE: 10\n G_FLAGS: 0\n END OF FIELD\n\n"))
        << "training flags count only after a target ratio";
    // The same two G_ lines that passed above fail once T_TARGETRATIO comes before them, so the
    // order of the lines in a block matters.
    CFieldEdit refused;
    EXPECT_FALSE(Read(refused, " T_TARGETRATIO: 8\n G_TYPE: 10\n G_FLAGS: 0\n END OF FIELD\n\n"));
    // The ratio stays set although the read failed. A refused read can leave the edit partly
    // filled.
    EXPECT_EQ(refused.m_targetRatio, 8);
    // G_TYPE selects where the G_ lines after it are stored. With 20 they go to the current
    // output's own genetic settings.
    CFieldEdit output;
    EXPECT_TRUE(Read(output, " G_TYPE: 20\n G_FLAGS: 2059\n G_POPSIZE: 40\n END OF FIELD\n\n"));
    EXPECT_EQ(output.GetCurrentOutput()->m_genetic.m_flags, 2059u);
    EXPECT_EQ(output.GetCurrentOutput()->m_genetic.m_populationSize, 40);
    // Without a G_TYPE line before it, a G_ value has no destination and fails the block.
    CFieldEdit noType;
    EXPECT_FALSE(Read(noType, " G_POPSIZE: 40\n END OF FIELD\n\n"));
}

TEST_F(TextTest, ComponentsAndOptimisedInputs)
{
    // The text writes the topology code in decimal, so 0x0100 here is the 256 of the T_TOPOLOGY
    // line. That line has to come before COMPONENT, since it supplies the three components the
    // line can address.
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    CFieldEdit edit;
    // The first number picks the component and the others fill it: 3 is the one at index 2, 7 goes
    // to m_pes and 0.25 to m_stepSize.
    EXPECT_TRUE(Read(edit, " ORIGIN: 52\n T_TOPOLOGY: 256\n COMPONENT: 3,7,0,0.25,0.5\n END OF FIELD\n\n"));
    ASSERT_EQ(edit.GetComponents().size(), 3u);
    EXPECT_EQ(edit.GetComponents()[2]->m_pes, 7);
    EXPECT_DOUBLE_EQ(edit.GetComponents()[2]->m_stepSize, 0.25);
    // Component 9 is not among the topology's three, and a COMPONENT line changes existing
    // components rather than adding one.
    CFieldEdit unknown;
    EXPECT_FALSE(Read(unknown, " ORIGIN: 52\n T_TOPOLOGY: 256\n COMPONENT: 9,7,0,0.25,0.5\n END OF FIELD\n\n"));

    // Minimum and maximum are both 10, so there is nothing to search. The block is still accepted;
    // just the optimisation of input 2 is dropped.
    CFieldEdit flat;
    EXPECT_TRUE(Read(flat, " ORIGIN: 530\n FUNCTION: Moving Average\n INPUT: 2\n I_VALUE: 14\n"
                           " I_PROCESSING: 33554432\n I_OPTMIN: 10\n I_OPTMAX: 10\n END OF FIELD\n\n"));
    EXPECT_FALSE(flat.GetInputs()[1]->IsOptimized()) << "an empty range is no optimisation";
}

TEST_F(TextTest, LibrariesAndWeightFilesAreTakenOnlyFromTheirFolders)
{
    RecordedLibraryQuestions questions;
    // The installed object lives on this test's stack, so the previous one must be put back before
    // the test returns. The checks here are all EXPECT for that reason: a failing ASSERT would
    // return early and leave a dangling pointer behind.
    auto* previous = fieldmodel::InstallQuestions(&questions);
    // A library must be a bare file name. The cases cover a parent step, an absolute path, a
    // subfolder and a control character; the escape \x01 ends at the dot, since a dot is no
    // hexadecimal digit.
    for (const std::string& bad :
         std::vector<std::string>{"../evil.so", "/usr/lib/evil.so", "sub/evil.so", "a\x01.so"}) {
        CFieldEdit edit;
        EXPECT_FALSE(Read(edit, " T_KLVDLL: " + bad + "\n END OF FIELD\n\n")) << bad;
        EXPECT_EQ(edit.m_predictionDllPath, "?") << bad;
    }
    const fs::path topology = m_dir / "topology";
    const fs::path user = m_dir / "user";
    fs::create_directories(topology);
    fs::create_directories(user);
    // Replaces just the two folder lookups, so that each kind of library has a folder of its own
    // below the test's directory.
    class Folders : public fieldmodeltest::RecordingServices {
    public:
        std::string GetTopologyDirectory() const override { return m_topology; }
        std::string GetUserFunctionDllDirectory() const override { return m_user; }
        std::string m_topology;
        std::string m_user;
    } folders;
    folders.m_topology = topology.string();
    folders.m_user = user.string();
    // Each temporary stream closes at the end of its statement, so the file is complete before the
    // reader looks for it. A single byte is enough, as the reader is expected to judge location
    // and consent, not content.
    std::ofstream(topology / "VQB_0100.so") << "x";
    std::ofstream(user / "Model.so") << "x";
    CFieldEdit installed;
    EXPECT_TRUE(Read(installed, " T_KLVDLL: VQB_0100.so\n END OF FIELD\n\n"));
    EXPECT_EQ(installed.m_predictionDllPath, (topology / "VQB_0100.so").string());
    EXPECT_TRUE(questions.m_asked.empty()) << "the program's own library needs no leave";
    // A library in the user folder raises the question, and the refusal fails the block. The count
    // of 1 also confirms that the read of VQB_0100.so asked nothing.
    CFieldEdit foreign;
    EXPECT_FALSE(Read(foreign, " T_KLVDLL: Model.so\n END OF FIELD\n\n"));
    EXPECT_EQ(questions.m_asked.size(), 1u);
    // The text is the same as in the refused read, so only the answer makes the difference. What
    // is stored is the full path in the user folder, not the bare name from the line.
    questions.m_allow = true;
    CFieldEdit allowed;
    EXPECT_TRUE(Read(allowed, " T_KLVDLL: Model.so\n END OF FIELD\n\n"));
    EXPECT_EQ(allowed.m_predictionDllPath, (user / "Model.so").string());

    // Weight files are held to the same rule as libraries. The backslash counts as a separator
    // too, even where the platform would allow it in a name.
    for (const std::string& bad : std::vector<std::string>{"../1", "1/2", "..", "x\\1"}) {
        CFieldEdit edit;
        EXPECT_FALSE(Read(edit, " T_WEIGHTFILE: " + bad + "\n END OF FIELD\n\n")) << bad;
        EXPECT_TRUE(edit.m_weightFileToImport.empty());
    }
    CFieldEdit missing;
    EXPECT_FALSE(Read(missing, " T_WEIGHTFILE: 1\n END OF FIELD\n\n"));
    // The value of T_WEIGHTFILE is one part of a file name: the stem Q12, " Weights ", the value
    // and ".pqw", next to the text. This file exists under the right name but fails for its first
    // line.
    std::ofstream(m_dir / "Q12 Weights 2.pqw") << "not weights\n";
    CFieldEdit notWeights;
    EXPECT_FALSE(Read(notWeights, " T_WEIGHTFILE: 2\n END OF FIELD\n\n"));
    // The header line alone is enough for acceptance here, and the read just notes the path in
    // m_weightFileToImport.
    std::ofstream(m_dir / "Q12 Weights 1.pqw") << "#PQWeightFileVersion 215\n";
    CFieldEdit weights;
    EXPECT_TRUE(Read(weights, " T_WEIGHTFILE: 1\n END OF FIELD\n\n"));
    EXPECT_EQ(weights.m_weightFileToImport, (m_dir / "Q12 Weights 1.pqw").string());
    fieldmodel::InstallQuestions(previous);
}

// The block the portfolio's writers produce for a stored field (header, optimal signal, training,
// genetic, components, optimisation, trading usage, inputs, end).
class RoundTrip : public TextTest {
protected:
    // Writes from the database and not from an edit, so the field must have been saved first. The
    // sections depend on the field row: the origin flags decide on the optimal signal and
    // prediction parts, and the type on the trading usage.
    std::string WriteBlock(long fieldId)
    {
        std::ostringstream out;
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kDaoReadOnly);
        EXPECT_TRUE(row.WriteText(out, false, row.m_dataID, fieldId));
        // These two values are copied out while the row is open, because they steer the rest of
        // the block after it has been closed.
        const std::uint32_t origin = row.m_originFlags;
        const short type = row.m_type;
        row.Close();
        if (origin & kOriginOptimalSignal) {
            CUDBFieldOptimalSet perfect(&m_db);
            perfect.SetFilterId(CUDBFieldOptimalTable::kFieldID, fieldId);
            perfect.Open(kDaoReadOnly);
            perfect.WriteText(out);
            out << '\n';
        }
        if (origin & kOriginPrediction) {
            CUDBFieldTrainingSet training(&m_db);
            training.SetFilterId(CUDBFieldTrainingTable::kFieldID, fieldId);
            training.Open(kDaoReadOnly);
            training.WriteText(out);
            CUDBFieldGeneticSet genetic(&m_db);
            // A field can have several genetic records, one per type. This one takes type 10 and
            // may be absent, hence the test for the end; the training and optimisation records are
            // written without such a test, so a saved prediction must have them.
            genetic.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, 10);
            genetic.Open(kDaoReadOnly);
            if (!genetic.IsEOF())
                genetic.WriteText(out);
            CUDBFieldComponentsSet components(&m_db);
            components.SetFilterId(CUDBFieldComponentsSet::kFieldId, fieldId);
            // Without a sort order the database may return the rows in any sequence, and the
            // components would no longer come out in display order.
            components.SetSortOrder(CUDBFieldComponentsSet::kDisplayOrder);
            components.Open(kDaoReadOnly);
            for (; !components.IsEOF(); components.MoveNext())
                components.WriteText(out);
            CUDBFieldOptimizationSet optimization(&m_db);
            optimization.SetFilterId(CUDBFieldOptimizationTable::kFieldID, fieldId);
            optimization.Open(kDaoReadOnly);
            optimization.WriteText(out);
        }
        if (type == kFieldTypeSignal) {
            CUDBTradingStyleData style;
            m_db.GetFieldTradingStyle(fieldId, 0, style, 0, true);
            style.WriteUsageStyleText(out, false);
        }
        CUDBFieldInputsSet inputs(&m_db);
        inputs.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, fieldId);
        inputs.SetSortOrder(CUDBFieldInputsTable::kOrder);
        inputs.Open(kDaoReadOnly);
        const std::vector<long> exported = {m_close};
        for (; !inputs.IsEOF(); inputs.MoveNext())
            EXPECT_TRUE(inputs.WriteText(out, false, m_series, exported, 0));
        // Supplies the end line and the empty line after it, both of which the reader consumes.
        out << " END OF FIELD\n\n";
        return out.str();
    }

    // The lines after the FIELD line.
    static std::string Body(const std::string& block) { return block.substr(block.find('\n') + 1); }

    void SetUp() override
    {
        TextTest::SetUp();
        m_series = AddSeries("S");
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
        // Gives the series a fixed span of data, from 1 January 2001 to 30 June 2009, before any
        // field is built on it.
        m_db.Execute(
            "UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
            {DbValue(DateTime(2001, 1, 1).Value()), DbValue(DateTime(2009, 6, 30).Value()), DbValue(m_series)});
    }

    long m_series = 0;
    long m_close = 0;
};

TEST_F(RoundTrip, ACalculationAPredictionAndASignalReadBackAsWritten)
{
    CFieldEdit calculation;
    calculation.SetDataIDAndGroupID(m_series, 0, &m_db);
    calculation.SetFunctionDefID(m_average, true);
    // The inputs exist only once the definition has been set, so this has to follow
    // SetFunctionDefID. The number 21 occurs nowhere in the definition, so a value lost on the way
    // can't be hidden by one of its own numbers.
    calculation.GetInputs()[1]->SetConstantValue(21);
    calculation.GetCurrentOutput()->m_name = "Average";
    ASSERT_TRUE(calculation.Save(0, kSaveAlways, nullptr));

    // The topology must be stored before SetTopology looks up its code. Its three components are
    // what the read-back count is compared with.
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    CFieldEdit prediction;
    prediction.SetDataIDAndGroupID(m_series, 0, &m_db);
    prediction.ConvertToPrediction();
    prediction.SetTopology(0x0100);
    prediction.SetOutputDefinitionFieldID(m_close);
    prediction.SetSamplesInAdvance(5);
    // The last two arguments, 3 samples and a lead of -1, are checked after the round trip. A
    // negative lead shows that the sign survives the text.
    prediction.AddInput(m_close, "Close", 0, 1, 3, -1);
    prediction.m_epochs = 321;
    prediction.GetCurrentOutput()->m_name = "Forecast";
    ASSERT_TRUE(prediction.Save(0, kSaveAlways, nullptr));

    CFieldEdit signal;
    signal.SetDataIDAndGroupID(m_series, 0, &m_db);
    signal.ConvertToOptimalSignal();
    signal.GetCurrentOutput()->SetOptimalSignalLead(7);
    signal.GetCurrentOutput()->SetOptimalSignalType(1);
    signal.GetCurrentOutput()->m_name = "Optimal";
    ASSERT_TRUE(signal.Save(0, kSaveAlways, nullptr));

    const std::string calculationText = WriteBlock(calculation.GetPrimaryOutputFieldID(false));
    CFieldEdit readCalculation;
    ASSERT_TRUE(Read(readCalculation, Body(calculationText))) << calculationText << m_error;
    EXPECT_EQ(readCalculation.GetCurrentOutput()->m_functionDefId, m_average);
    // Compares just the origin bits inside the mask; a difference outside it does not fail the
    // test.
    EXPECT_EQ(readCalculation.GetCurrentOutput()->m_originFlags & CFieldOutputEdit::kSameAsMask,
              calculation.GetCurrentOutput()->m_originFlags & CFieldOutputEdit::kSameAsMask);
    ASSERT_EQ(readCalculation.GetInputs().size(), 2u);
    EXPECT_EQ(readCalculation.GetInputs()[0]->m_fieldReference, "Close");
    EXPECT_DOUBLE_EQ(readCalculation.GetInputs()[1]->m_value, 21);

    const std::string predictionText = WriteBlock(prediction.GetPrimaryOutputFieldID(false));
    CFieldEdit readPrediction;
    ASSERT_TRUE(Read(readPrediction, Body(predictionText))) << predictionText << m_error;
    EXPECT_TRUE(readPrediction.IsPrediction());
    EXPECT_EQ(readPrediction.m_topologyCode, 0x0100);
    EXPECT_EQ(readPrediction.m_epochs, 321);
    // The expected dates come from the saved edit and not from literals, because the test never
    // sets them itself.
    EXPECT_EQ(readPrediction.m_optimizationStart.Value(), prediction.m_optimizationStart.Value());
    EXPECT_EQ(readPrediction.m_optimizationEnd.Value(), prediction.m_optimizationEnd.Value());
    ASSERT_EQ(readPrediction.GetComponents().size(), 3u);
    EXPECT_EQ(readPrediction.GetComponents()[2]->m_pes, prediction.GetComponents()[2]->m_pes);
    ASSERT_EQ(readPrediction.GetInputs().size(), 1u);
    EXPECT_EQ(readPrediction.GetInputs()[0]->m_lead, -1);
    EXPECT_EQ(readPrediction.GetInputs()[0]->m_samples, 3);
    // The target was set by its id, but the text carries a name. Reading therefore gives a
    // reference that still has to be bound to a field.
    EXPECT_EQ(readPrediction.GetCurrentOutput()->m_definitionFieldReference, "Close");
    EXPECT_EQ(readPrediction.GetCurrentOutput()->m_samplesInAdvance, 5);

    const std::string signalText = WriteBlock(signal.GetPrimaryOutputFieldID(false));
    CFieldEdit readSignal;
    ASSERT_TRUE(Read(readSignal, Body(signalText))) << signalText << m_error;
    EXPECT_EQ(readSignal.GetKindCode(), kFieldKindOptimalSignal);
    EXPECT_EQ(readSignal.GetCurrentOutput()->m_optimalLeadSize, 7);
    EXPECT_EQ(readSignal.GetCurrentOutput()->m_optimalType, 1);
    // The test never sets this type. It comes from the conversion to an optimal signal and has to
    // survive the text as well.
    EXPECT_EQ(readSignal.GetCurrentOutput()->m_type, kFieldTypeSignal);
}

} // namespace
