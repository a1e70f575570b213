// Saving fields, loading them back with their repairs, and comparing edits with stored fields.

#include "FieldModelFixture.h"

#include "database/portfolio/tables/UDBFieldOptimizationTable.h"

#include "platform/SqliteConnection.h"

#include <fstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;
using foundation::DbValue;

// Builds the common ground of the tests that go through the database: one series "S" with a raw
// field Close and a definition with two inputs. SaveAverage turns these into a stored calculation,
// and Column reads its row back. Tests that need more fields, a topology or broken rows add them
// on top, so the names, dates and constants set here are part of many expected values below.
class StoreTest : public FieldModelTest {
protected:
    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_series = AddSeries("S");
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
        // The first input bears the name of the raw field, so setting the definition binds it to
        // Close. The second is a constant whose 14 comes back as the stored [Numeric Value].
        // Together they give the two [Field Inputs] rows that the first test counts.
        m_average = AddDefinition("Moving Average", "Avg", {{"Close"}, {"Periods", 2, 14, 1, 5, 30}});
        // These dates are the whole data range of the series. The test of the invalid optimisation
        // range expects exactly 1 January 2001 and 30 June 2009 back, so the two places have to
        // change together.
        m_db.Execute(
            "UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
            {DbValue(DateTime(2001, 1, 1).Value()), DbValue(DateTime(2009, 6, 30).Value()), DbValue(m_series)});
    }

    // A calculation of the moving average over Close, saved as a new field.
    long SaveAverage(CFieldEdit& edit, const std::string& name = "Average")
    {
        // The series comes first, because the definition's inputs are bound to fields of that
        // series. The name is set last, so it is the one stored whatever the earlier calls put
        // there.
        edit.SetDataIDAndGroupID(m_series, 0, &m_db);
        edit.SetFunctionDefID(m_average, true);
        edit.GetCurrentOutput()->m_name = name;
        // An ASSERT cannot stand here, since it needs a function that returns void. After a failed
        // save the helper therefore goes on and returns the edit's id, so a caller that depends on
        // the row should check for an id above 0.
        EXPECT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << foundation::App().Messages().size();
        return edit.GetPrimaryOutputFieldID(false);
    }

    std::string Column(const std::string& column, long fieldId)
    {
        // The column name is joined into the statement because SQL parameters can stand for values
        // but not for identifiers. The result is text, so tests compare it with strings or convert
        // it before they mask flags.
        return Value("SELECT [" + column + "] FROM [Fields] WHERE [Field ID] = ?", {DbValue(fieldId)});
    }

    long m_series = 0;
    long m_close = 0;
    long m_average = 0;
};

TEST_F(StoreTest, ANewFieldWritesItsRowsAndAsksForItsProcessing)
{
    CFieldEdit edit;
    const long id = SaveAverage(edit);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Column("Name", id), "Average");
    EXPECT_EQ(Column("Primary Output Field ID", id), "0");
    EXPECT_EQ(Column("Output Field Order", id), "1");
    EXPECT_EQ(std::stol(Column("Origin Flags", id)) & kOriginPrimaryOutput, kOriginPrimaryOutput);
    EXPECT_EQ(Column("Function Def ID", id), std::to_string(m_average));
    EXPECT_EQ(Column("Pending Update Type", id), "1") << "its column is still to be made";
    EXPECT_EQ(Column("Processing Type", id), "1152");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", {DbValue(id)}), 2);
    EXPECT_EQ(Value("SELECT [Numeric Value] FROM [Field Inputs] WHERE [Primary Output Field ID] = ? AND [Order] = 2",
                    {DbValue(id)}),
              "14");
    EXPECT_EQ(edit.m_changeLevel, 0);
    EXPECT_FALSE(m_services.queuedFields.empty()) << "the data manager hears of the new column";
    EXPECT_FALSE(m_services.processingTasks.empty());
    // This counter and the next belong together: tasks must be added while the task manager is
    // held, and a hold that was taken but not released would leave the second one above zero.
    EXPECT_EQ(m_services.m_tasksAddedUnheld, 0) << "a task must not run before the save is committed";
    EXPECT_EQ(m_services.taskManagerHolds, 0) << "the task manager is resumed after the save";
    EXPECT_EQ(m_services.FieldChangeKinds(id) & 0x001, 0x001) << "told as a new field";

    // The first save brought the change level back to 0, so a second save of the same edit
    // succeeds without inserting a row, even with kSaveAlways. The 7 is the task whose progress
    // must still advance once.
    const long rowsBefore = Count("SELECT COUNT(*) FROM [Fields]");
    EXPECT_TRUE(edit.Save(7, kSaveAlways, nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields]"), rowsBefore) << "unchanged: nothing written";
    EXPECT_EQ(m_services.progress[7], 1) << "only the task advances";
}

TEST_F(StoreTest, SecondOutputsAreStoredUnderTheFirst)
{
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.SetFunctionDefID(m_average, true);
    edit.GetCurrentOutput()->m_name = "Upper";
    CFieldOutputEdit* second = edit.AddOutput();
    second->m_name = "Lower";
    // 0x12 is the 0x32 of a fresh output without the 0x20 bit. The check on the stored row below
    // expects a second output not to carry kOriginPrimaryOutput.
    second->m_originFlags = 0x12;
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr));
    // The edit hands out the id of its primary output, so both ids are looked up by name in the
    // series, which also shows that two separate rows were written.
    const long upper = m_db.FindSeriesFieldId(m_series, "Upper", true);
    const long lower = m_db.FindSeriesFieldId(m_series, "Lower", true);
    ASSERT_GT(upper, 0);
    ASSERT_GT(lower, 0);
    EXPECT_EQ(Column("Primary Output Field ID", lower), std::to_string(upper));
    EXPECT_EQ(Column("Output Field Order", lower), "2");
    EXPECT_EQ(std::stol(Column("Origin Flags", lower)) & kOriginPrimaryOutput, 0);

    // The id of a second output is enough to load the whole field. The current index counts from 0
    // while the stored order counts from 1, so index 1 here is the row with order 2.
    CFieldEdit loaded;
    ASSERT_TRUE(loaded.Load(nullptr, lower, 0, 0, 0)) << loaded.m_errorText;
    EXPECT_EQ(loaded.GetOutputs().size(), 2u);
    EXPECT_EQ(loaded.GetCurrentOutputIndex(), 1) << "a secondary output's id makes it current";
}

TEST_F(StoreTest, ANewFieldGetsTheIdOfItsOwnRowNotOfAFieldBeingDeleted)
{
    const long deleted = AddField("Average", kOriginFunction | kOriginPrimaryOutput, m_series);
    // An update type of 3 marks the old field as waiting for deletion while its row still has the
    // same series and name. A save that found its new id by name alone could pick up this row and
    // hang the new inputs on it, which the last check rules out.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(deleted)});
    CFieldEdit edit;
    const long id = SaveAverage(edit);
    EXPECT_NE(id, deleted);
    EXPECT_EQ(Column("Pending Update Type", id), "1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", {DbValue(deleted)}), 0);
}

TEST_F(StoreTest, TheFieldLimitIsOneLimit)
{
    // With a limit of 245 the loop adds 243 fields, and Close from SetUp is the 244th.
    for (int i = 0; i < CFieldEdit::kMaxFieldsOnData - 2; ++i)
        AddField("F" + std::to_string(i), kOriginRawData | kOriginPrimaryOutput, m_series);
    // With Close the series carries 244 fields: one more fits, two outputs do not.
    CFieldEdit pair;
    pair.SetDataIDAndGroupID(m_series, 0, &m_db);
    pair.SetFunctionDefID(m_average, true);
    pair.GetCurrentOutput()->m_name = "A";
    pair.AddOutput()->m_name = "B";
    // The outputs are counted together: 244 + 2 = 246 is over 245, so neither is stored. Had one
    // of them been written, the series would be full and the single field below would be refused.
    EXPECT_FALSE(pair.Save(0, kSaveAlways, nullptr));
    ASSERT_FALSE(foundation::App().Messages().empty());
    EXPECT_EQ(foundation::App().Messages().back().text, "Maximum number of fields exceeded.");
    // Messages are held by the application object and not by the edit, so they would stay on after
    // this edit is gone.
    foundation::App().ClearMessages();
    CFieldEdit single;
    EXPECT_GT(SaveAverage(single), 0) << "the 245th field";
    CFieldEdit another;
    another.SetDataIDAndGroupID(m_series, 0, &m_db);
    another.SetFunctionDefID(m_average, true);
    EXPECT_FALSE(another.Save(0, kSaveAlways, nullptr)) << "the 246th is refused";
    foundation::App().ClearMessages();
}

TEST_F(StoreTest, AFailedSaveLeavesThePortfolioAsItWas)
{
    // The trigger refuses each insert into [Field Inputs], so the save breaks after its output row
    // is written. RAISE(ABORT) undoes just the failing statement and leaves the transaction open,
    // so the output row disappears only if the save itself rolls back.
    m_db.Connection()->Exec(
        "CREATE TRIGGER refuse_inputs BEFORE INSERT ON [Field Inputs] BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const long fields = Count("SELECT COUNT(*) FROM [Fields]");
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.SetFunctionDefID(m_average, true);
    edit.GetCurrentOutput()->m_name = "Average";
    EXPECT_FALSE(edit.Save(0, kSaveAlways, nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields]"), fields) << "the output rows went with the failed inputs";
    // The edit has to return to its state before the save as well. An id left behind would point
    // at a row that no longer exists, and a level of 0 would make the retry below look like an
    // unchanged edit and write nothing.
    EXPECT_EQ(edit.GetPrimaryOutputFieldID(false), 0) << "the edit is still a new field";
    EXPECT_GT(edit.m_changeLevel, 0);
    foundation::App().ClearMessages();
    m_db.Connection()->Exec("DROP TRIGGER refuse_inputs");
    EXPECT_TRUE(edit.Save(0, kSaveAlways, nullptr)) << "and can be saved once the cause is gone";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Fields]"), fields + 1);
}

TEST_F(StoreTest, ProcessingTypesFollowTheChange)
{
    // A calculation: recalculation; with post-processing requested: post-processing.
    CFieldEdit calculation;
    const long recalculated = SaveAverage(calculation);
    EXPECT_EQ(Column("Processing Type", recalculated), "1152");
    CFieldEdit postprocessed;
    // The switch and the genetic flag are set before SaveAverage assigns the series and the
    // definition. They have to survive those calls for 1600 to come out instead of the 1152 of a
    // plain calculation.
    postprocessed.m_postProcessingOn = true;
    postprocessed.GetCurrentOutput()->m_genetic.m_flags = 0x100;
    const long post = SaveAverage(postprocessed, "Post");
    EXPECT_EQ(Column("Processing Type", post), "1600");

    // Predictions: a new one trains, or is optimised with genetic training on.
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    // Both predictions are built alike, with the same target and the same single input, so the
    // genetic switch is what separates 2688 from 3200. The edit is returned by pointer so that the
    // caller can still ask it for its id.
    auto prediction = [&](const std::string& name, bool genetic) {
        auto edit = std::make_unique<CFieldEdit>();
        edit->SetDataIDAndGroupID(m_series, 0, &m_db);
        edit->ConvertToPrediction();
        edit->SetOutputDefinitionFieldID(m_close);
        edit->AddInput(m_close, "Close", 0, 1, 1, 0);
        edit->GetCurrentOutput()->m_name = name;
        edit->m_geneticTrainingOn = genetic;
        EXPECT_TRUE(edit->Save(0, kSaveAlways, nullptr));
        return edit;
    };
    auto trained = prediction("P1", false);
    const long trainedId = trained->GetPrimaryOutputFieldID(false);
    EXPECT_EQ(Column("Processing Type", trainedId), "2688");
    auto optimised = prediction("P2", true);
    EXPECT_EQ(Column("Processing Type", optimised->GetPrimaryOutputFieldID(false)), "3200");

    // A stored, trained prediction: weights present reuse the training, else post-processing.
    std::ofstream(CUDBDatabase::GetNetworkFileName(trainedId, false)) << "#PQWeightFileVersion 215\n";
    // This clears the request left by the first save, so the processing type read afterwards can
    // only have been written by the next save.
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Field ID] = ?", {DbValue(trainedId)});
    CFieldEdit reused;
    ASSERT_TRUE(reused.Load(nullptr, trainedId, 0, 0, 0)) << reused.m_errorText;
    reused.GetCurrentOutput()->m_originFlags |= kOriginSkipPostprocessing;
    // Level 4 stays below 6, the level of a retrain, so the stored weights may be kept. Without a
    // raised level a save can have nothing to write.
    reused.SetChangeLevel(4);
    ASSERT_TRUE(reused.Save(0, kSaveAlways, nullptr));
    EXPECT_EQ(Column("Processing Type", trainedId), "2592");
    m_db.Execute("UPDATE [Fields] SET [Processing Type] = 0 WHERE [Field ID] = ?", {DbValue(trainedId)});
    CFieldEdit analysed;
    ASSERT_TRUE(analysed.Load(nullptr, trainedId, 0, 0, 0)) << analysed.m_errorText;
    // The save before stored the skip flag with the field, so this load brings it back and it has
    // to be cleared by hand. The cast makes the complement an unsigned 32-bit value like the flag
    // word itself.
    analysed.GetCurrentOutput()->m_originFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
    analysed.m_postProcessingOn = true;
    analysed.GetCurrentOutput()->m_genetic.m_flags = 0x800;
    analysed.SetChangeLevel(4);
    ASSERT_TRUE(analysed.Save(0, kSaveAlways, nullptr));
    EXPECT_EQ(Column("Processing Type", trainedId), "1664");
}

TEST_F(StoreTest, LoadingRepairsWhatItFindsBroken)
{
    CFieldEdit edit;
    const long id = SaveAverage(edit);
    // The flags are kept so that they can be put back later. They are read as long long because an
    // unsigned 32-bit word with its top bits set does not fit a 32-bit long.
    const long long origin = std::stoll(Column("Origin Flags", id));
    m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
                 {DbValue(origin | kOriginInputErrors), DbValue(id)});
    CFieldEdit failed;
    // A false result does not mean that the edit is empty: it was loaded and repaired in memory,
    // and m_errorText tells what was changed. Level 4 and the cleared top four bits are what let a
    // later save retry the processing.
    EXPECT_FALSE(failed.Load(nullptr, id, 0, 0, 0));
    EXPECT_EQ(failed.m_errorText, "Processing of this field stopped due to inputs having\n"
                                  "errors. The field will be changed to retry this\n"
                                  "processing, but the inputs may still require repair.");
    EXPECT_EQ(failed.m_changeLevel, 4);
    EXPECT_EQ(failed.GetCurrentOutput()->m_originFlags & 0xF0000000u, 0u);

    // The stored flags are put back so that the next load meets just one problem, the missing
    // input.
    m_db.Execute("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?", {DbValue(origin), DbValue(id)});
    // The definition gets a third input after the field was stored with two. Loading reports the
    // mismatch but also fills the gap, so the edit ends with 2 + 1 = 3 inputs.
    CMDBFunctionDefInputsSet extra(&m_functions);
    extra.Open();
    extra.AddNew();
    extra.m_functionDefId = static_cast<std::int32_t>(m_average);
    extra.m_order = 3;
    extra.m_defaultName = "Shift";
    extra.m_type = 2;
    extra.Update();
    extra.Close();
    CFieldEdit grown;
    EXPECT_FALSE(grown.Load(nullptr, id, 0, 0, 0));
    EXPECT_EQ(grown.m_errorText, "Incorrect number of inputs.");
    EXPECT_EQ(grown.GetInputs().size(), 3u) << "the definition's new input was added";

    CFieldEdit none;
    EXPECT_TRUE(none.Load(nullptr, 0, m_series, 0, 0)) << "field 0: nothing but the series' settings";
    EXPECT_EQ(none.m_changeLevel, 0);
}

TEST_F(StoreTest, LoadingWithoutADatabaseFails)
{
    // The access object is shared by all edits, so the previous one must be put back or later
    // tests would run without a database. The checks in between are EXPECTs, which do not leave
    // the function before that happens.
    auto* access = fieldmodel::InstallDatabaseAccess(nullptr);
    CFieldEdit edit;
    EXPECT_FALSE(edit.Load(nullptr, 5, 0, 0, 0));
    EXPECT_FALSE(edit.m_errorText.empty());
    fieldmodel::InstallDatabaseAccess(access);
}

TEST_F(StoreTest, AnInvalidOptimisationRangeIsWidenedToTheData)
{
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.ConvertToPrediction();
    edit.SetOutputDefinitionFieldID(m_close);
    edit.AddInput(m_close, "Close", 0, 1, 1, 0);
    edit.GetCurrentOutput()->m_name = "P";
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr));
    const long id = edit.GetPrimaryOutputFieldID(false);
    // Just the start is broken, yet both ends are reset to the dates of the series given in SetUp.
    m_db.Execute("UPDATE [Field Optimization] SET [Start Date] = 0 WHERE [Field ID] = ?", {DbValue(id)});
    CFieldEdit loaded;
    EXPECT_FALSE(loaded.Load(nullptr, id, 0, 0, 0));
    EXPECT_EQ(loaded.m_errorText, "Optimization range invalid.\nResetting to entire current range.");
    EXPECT_EQ(loaded.m_optimizationStart.Value(), DateTime(2001, 1, 1).Value());
    EXPECT_EQ(loaded.m_optimizationEnd.Value(), DateTime(2009, 6, 30).Value());
}

TEST_F(StoreTest, EquivalenceIgnoresSeedDepthAndAddedOptimisedInputs)
{
    AddTopology(0x0100, {{1, 0x1000}, {2, 0x2000, 0, {1}}, {3, 0x1100, 1, {2}}});
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(m_series, 0, &m_db);
    edit.ConvertToPrediction();
    edit.SetOutputDefinitionFieldID(m_close);
    edit.AddInput(m_close, "Close", 0, 1, 1, 0);
    edit.GetCurrentOutput()->m_name = "P";
    ASSERT_TRUE(edit.Save(0, kSaveAlways, nullptr));
    const long id = edit.GetPrimaryOutputFieldID(false);

    CFieldEdit other;
    ASSERT_TRUE(other.Load(nullptr, id, 0, 0, 0)) << other.m_errorText;
    EXPECT_TRUE(edit.IsEquivalentTo(other, false, true));
    // Changes to this copy add up: the seed and depth stay at 99 and 9 through the comparisons
    // that follow, which therefore also show that these two go on being ignored.
    other.m_seedTraining = 99;
    other.m_memoryDepth = 9;
    EXPECT_TRUE(edit.IsEquivalentTo(other, false, true));
    auto added =
        std::make_unique<CFieldInputEdit>(&other, 2, m_close, "Close", kInputFlagAdded | kInputFlagOptimize, 0, 1, -1);
    // The input goes straight into the list, past AddInput, so its flags remain as constructed.
    // Once they are cleared, the surplus input counts as a difference. It is then removed so that
    // the epochs alone explain the last false result.
    other.m_inputs.push_back(std::move(added));
    EXPECT_TRUE(edit.IsEquivalentTo(other, false, true)) << "an added, optimised input may be passed over";
    other.m_inputs.back()->m_processingFlags = 0;
    EXPECT_FALSE(edit.IsEquivalentTo(other, false, true));
    other.m_inputs.pop_back();
    other.m_epochs = 7;
    EXPECT_FALSE(edit.IsEquivalentTo(other, false, true));

    CFieldEdit stored;
    const long average = SaveAverage(stored, "Average #2");
    CFieldEdit fresh;
    fresh.SetDataIDAndGroupID(m_series, 0, &m_db);
    fresh.SetFunctionDefID(m_average, true);
    // No field is called plain "Average", so the search has to accept the numbered name. The
    // inputs agree, Close and 14, and the edit takes over the stored id and name. With 20 in place
    // of 14 the same search must fail.
    EXPECT_TRUE(fresh.FindMatchingFieldByName(nullptr, "Average", false)) << "found under the next number";
    EXPECT_EQ(fresh.GetPrimaryOutputFieldID(false), average) << "the stored field was adopted";
    EXPECT_EQ(fresh.GetCurrentOutput()->m_name, "Average #2");
    fresh.GetInputs()[1]->SetConstantValue(20);
    EXPECT_FALSE(fresh.FindMatchingFieldByName(nullptr, "Average", false)) << "another constant: no match";
}

// Returns whatever the current case put into m_probe and ignores the path, so no library file has
// to exist for the test.
class Prober : public fieldmodel::PredictionLibraryProber {
public:
    fieldmodel::LibraryProbe Probe(const std::string&) override { return m_probe; }
    fieldmodel::LibraryProbe m_probe;
};

TEST(FieldEditLibrary, LibraryStatusFollowsTheProbe)
{
    Prober prober;
    // The prober lives on this test's stack, so the previous one must be installed again before
    // the function ends, or a dangling pointer would remain.
    auto* previous = fieldmodel::InstallLibraryProber(&prober);
    struct Case {
        fieldmodel::LibraryProbe probe;
        int status;
        const char* text;
    };
    // The rows climb from nothing found to fully supported. The first flag changes nothing while
    // the second is false. Rows with status 5 differ only in their text: a 3 or a 2 in the last
    // two numbers is reported as the required inputs or desired outputs.
    const Case cases[] = {
        {{false, false, false, 1, -1, 0, 0}, 1, "DLL not found."},
        {{true, false, false, 1, -1, 0, 0}, 1, "DLL not found."},
        {{true, true, false, 2, -1, 0, 0}, 2, "Unsupported non-KLV DLL."},
        {{true, true, true, 0, -1, 0, 0}, 2, "Unsupported non-KLV DLL."},
        {{true, true, true, 0, 0, 0, 0}, 3, "Unsupported recall-only DLL."},
        {{true, true, true, 0, 1, 0, 1}, 5, "Supported learning DLL."},
        {{true, true, true, 0, 1, 3, 1}, 5, "Required Inputs: 3"},
        {{true, true, true, 0, 1, 0, 2}, 5, "Desired Outputs: 2"},
        {{true, true, true, 0, 2, 0, 0}, 6, "Supported Orvanta DLL."},
    };
    for (const auto& c : cases) {
        prober.m_probe = c.probe;
        CFieldEdit edit;
        edit.m_predictionDllPath = "/opt/lib/model.so";
        edit.CheckPredictionDll();
        EXPECT_EQ(edit.m_dllStatus, c.status);
        EXPECT_EQ(edit.GetPredictionDllStatusText(), c.text);
    }
    // The prober still holds the supported answer of the last case, so this text can only come
    // from the empty path.
    CFieldEdit none;
    none.CheckPredictionDll();
    EXPECT_EQ(none.GetPredictionDllStatusText(), "No DLL selected.");
    fieldmodel::InstallLibraryProber(previous);
}

} // namespace
