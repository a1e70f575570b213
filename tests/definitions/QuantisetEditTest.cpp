// The quantiset definition: built from a portfolio field into a working copy of its own, saved
// under the definition's id with its source row, loaded back, and kept whole when a save fails.

#include "DefinitionTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "definitions/QuantisetEdit.h"
#include "support/FakeServices.h"
#include "support/PortfolioBuilder.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using definitions_test::DefinitionTest;
using definitions_test::kAdd;
namespace fs = std::filesystem;

// Exercises CQuantisetEdit against two databases: the function definitions in m_db and a portfolio
// reached through a pool. SetSourceField exports a field to a working file and derives the inputs,
// Store puts that file under the definition's id along with its rows, and a new edit on the same
// id reads everything back. The tests follow both files and rows through success, cancellation,
// lost sources and failed saves. ReadAll returns an empty string for a file that cannot be opened,
// so a comparison of two texts proves something only when one is known not to be empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order of the inputs is kept, so comparing the result with a list checks their sequence as
// well as their names.
std::vector<std::string> InputNames(const CFunctionDefEdit& edit)
{
    std::vector<std::string> names;
    for (const auto& input : edit.GetInputs())
        names.push_back(input->GetName());
    return names;
}

// Stops every task it is asked about: an export under it is a cancelled one.
class StoppingServices : public testsupport::FakeServices {
public:
    // Installs itself for as long as the object lives and remembers the services it replaces. The
    // work directory is handed in so that the export under test uses the same folder as the rest
    // of the fixture.
    explicit StoppingServices(const std::string& work)
    {
        stopAll = true;
        SetWorkDirectory(work);
        m_previous = foundation::InstallAppServices(this);
    }
    // Putting the previous services back here lets a plain block limit how long tasks are stopped.
    ~StoppingServices() override { foundation::InstallAppServices(m_previous); }

private:
    foundation::AppServices* m_previous;
};

// Adds a portfolio to the base fixture: series MSFT with raw columns Close and Volume, and the
// calculation "Sum & Total" on both. The ampersand in that name is deliberate test data, as file
// text and display name treat it differently.
class QuantisetEditTest : public DefinitionTest {
protected:
    void SetUp() override
    {
        // The base part is set up first and torn down last, so the portfolio and its pool exist
        // only while the base fixture is ready.
        DefinitionTest::SetUp();
        m_pool = std::make_unique<CDatabaseManager>();
        m_portfolio = m_pool->AcquirePortfolioDatabase("T", kAcquireNoMessageBox | CUDBDatabase::kOpenCreate |
                                                                CUDBDatabase::kOpenCheckSchema);
        // A failure here ends SetUp with m_portfolio still null, which is why TearDown tests the
        // pointer.
        ASSERT_NE(m_portfolio, nullptr);
        testsupport::PortfolioBuilder build(*m_portfolio);
        m_series = build.AddSeries("MSFT");
        m_close =
            build.AddField({.name = "Close", .dataId = m_series, .origin = kOriginRawData | kOriginPrimaryOutput});
        m_volume =
            build.AddField({.name = "Volume", .dataId = m_series, .origin = kOriginRawData | kOriginPrimaryOutput});
        // Close + Volume, a calculation on both raw columns.
        m_sum = AddCalculation("Sum & Total", kAdd);
        // Order 1 is Close and order 2 is Volume, the same sequence the tests expect from the
        // quantiset's inputs.
        for (const auto& [order, input] : {std::pair{1, m_close}, std::pair{2, m_volume}}) {
            CUDBFieldInputsSet row(m_portfolio);
            row.Open();
            row.AddNew();
            row.m_primaryOutputFieldID = static_cast<std::int32_t>(m_sum);
            row.m_order = static_cast<short>(order);
            row.m_inputFieldID = static_cast<std::int32_t>(input);
            row.Update();
        }
        (void)m_portfolio->RebuildFieldDependencies(m_sum, false);
    }
    void TearDown() override
    {
        // The database goes back to the pool under the name it was acquired with, and before the
        // pool itself is destroyed.
        if (m_portfolio)
            m_pool->ReleaseDatabase("T", m_portfolio);
        m_pool.reset();
        DefinitionTest::TearDown();
    }

    // A calculation of the series on the definition, idle: no field creation takes the definition,
    // so the row is written whole.
    long AddCalculation(const std::string& name, std::int32_t defId)
    {
        CUDBFieldsSet set(m_portfolio);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_originFlags = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
        set.m_dataID = static_cast<std::int32_t>(m_series);
        set.m_type = 30;
        set.m_functionDefID = defId;
        set.Update();
        set.Close();
        // The new id is found by series and name, so a calculation needs a name that its series
        // does not use yet.
        return m_portfolio->FindSeriesFieldId(m_series, name, true);
    }

    // Id 0 starts a new quantiset and any other id opens the stored one. The edit gets the pool as
    // well, since its source field lives in the portfolio and not in m_db.
    std::unique_ptr<CQuantisetEdit> Edit(std::int32_t id = 0)
    {
        return std::make_unique<CQuantisetEdit>(id, 0, &m_db, m_pool.get());
    }

    // A new quantiset of the sum, stored; answers its id.
    std::int32_t StoreNewQuantiset()
    {
        auto edit = Edit();
        // EXPECT is used here because ASSERT contains a bare return and does not compile in a
        // function that returns a value.
        EXPECT_EQ(edit->SetSourceField(static_cast<std::int32_t>(m_sum), 1), CQuantisetEdit::kSourceFieldSet);
        edit->SetNameInSelection("Sum Solution");
        EXPECT_TRUE(edit->Store());
        return edit->GetID();
    }

    std::unique_ptr<CDatabaseManager> m_pool;
    // Borrowed from m_pool: it is released in TearDown and not deleted.
    CUDBDatabase* m_portfolio = nullptr;
    long m_series = 0;
    long m_close = 0;
    long m_volume = 0;
    long m_sum = 0;
};

TEST_F(QuantisetEditTest, AFieldBuildsTheQuantisetWhichIsSavedUnderItsIdAndLoadsBack)
{
    auto edit = Edit();
    EXPECT_EQ(edit->GetKind(), kFunctionDefSolution);
    EXPECT_FALSE(edit->IsSourceSignalValid()) << "nothing built yet";
    ASSERT_EQ(edit->SetSourceField(static_cast<std::int32_t>(m_sum), 1), CQuantisetEdit::kSourceFieldSet);
    // The formula name joins the series and the field name with a tab.
    EXPECT_EQ(edit->GetNameInFormula(), "MSFT\tSum & Total");
    EXPECT_EQ(edit->GetSourceTicker(), "MSFT");
    EXPECT_EQ(edit->GetSourcePeriodicity(), 0x20001);
    EXPECT_EQ(edit->GetSourceFieldID(), m_sum);
    EXPECT_EQ(edit->GetSourceFieldName(), "MSFT:Sum && Total") << "series in front, ampersands doubled";
    EXPECT_EQ(InputNames(*edit), (std::vector<std::string>{"Close", "Volume"})) << "the raw-data fields, in order";
    EXPECT_TRUE(edit->IsSourceSignalValid());
    EXPECT_TRUE(edit->IsModified());
    EXPECT_TRUE(edit->IsProcessingChanged());
    // Path and text are taken now because the edit is destroyed further down, while both are still
    // needed to compare the stored file and to check the clean-up.
    const std::string working = edit->GetWorkingFilePath();
    const std::string text = ReadAll(working);
    // The file holds the field name with its single ampersand; the doubling belongs to
    // GetSourceFieldName.
    EXPECT_NE(text.find("FIELD: Sum & Total"), std::string::npos);

    edit->SetNameInSelection("Sum Solution");
    ASSERT_TRUE(edit->Store());
    const std::int32_t id = edit->GetID();
    ASSERT_GE(id, kFirstUserFunctionDefId) << "the inserted row's id";
    EXPECT_EQ(ReadAll(CQuantisetEdit::GetSolutionFilePath(id)), text) << "the working copy under the new id";
    EXPECT_EQ(Value("SELECT [Source Periodicity] FROM [Solution Info] WHERE [Function Def ID] = " + std::to_string(id)),
              0x20001);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Def Inputs] WHERE [Function Def ID] = " + std::to_string(id)), 2);
    edit.reset();
    EXPECT_FALSE(fs::exists(working)) << "the working copy goes with its edit";

    // Two edits of the one quantiset, each with a working copy of its own.
    auto first = Edit(id);
    auto second = Edit(id);
    // Separate files keep the two edits apart, so work in one cannot change or delete what the
    // other is using.
    EXPECT_NE(first->GetWorkingFilePath(), second->GetWorkingFilePath());
    EXPECT_EQ(ReadAll(first->GetWorkingFilePath()), text);
    EXPECT_EQ(first->GetSourceFieldID(), m_sum);
    EXPECT_EQ(first->GetSourceTicker(), "MSFT");
    EXPECT_EQ(InputNames(*first), (std::vector<std::string>{"Close", "Volume"}));
    EXPECT_TRUE(first->IsSourceSignalValid());
    // Loading fills in the source and the inputs but must not count as a change by the user.
    EXPECT_FALSE(first->IsModified());
    // Destroying one edit may remove its own working copy only: the other edit's copy and the
    // stored file must both survive.
    second.reset();
    EXPECT_TRUE(fs::exists(first->GetWorkingFilePath()));
    EXPECT_TRUE(fs::exists(CQuantisetEdit::GetSolutionFilePath(id)));
}

TEST_F(QuantisetEditTest, AFieldOfAGroupIsNamedByItsGroupAndAnUnknownFieldBuildsNothing)
{
    testsupport::PortfolioBuilder build(*m_portfolio);
    const long group = build.AddGroup("Tech", 1);
    const long field =
        build.AddField({.name = "Breadth", .groupId = group, .origin = kOriginRawData | kOriginPrimaryOutput});

    auto edit = Edit();
    ASSERT_EQ(edit->SetSourceField(static_cast<std::int32_t>(field), 0), CQuantisetEdit::kSourceFieldSet);
    EXPECT_EQ(edit->GetNameInFormula(), "Tech\tBreadth");
    // The field belongs to a group and not to a series, so there is no ticker to report.
    EXPECT_EQ(edit->GetSourceTicker(), "");

    // An id that no field has. The failed call does not fall back to the Breadth field built just
    // before: inputs, validity and working file are all cleared.
    EXPECT_EQ(edit->SetSourceField(99999, 0), CQuantisetEdit::kSourceFieldFailed);
    EXPECT_TRUE(edit->GetInputs().empty());
    EXPECT_FALSE(edit->IsSourceSignalValid());
    EXPECT_FALSE(fs::exists(edit->GetWorkingFilePath())) << "the earlier working copy was dropped";
}

TEST_F(QuantisetEditTest, ACancelledExportLeavesNoInputsAndTheFilesNotIntact)
{
    auto edit = Edit();
    // A successful build comes first, so that the empty input list below shows the cancelled
    // export clearing it and not merely a fresh edit.
    ASSERT_EQ(edit->SetSourceField(static_cast<std::int32_t>(m_sum), 0), CQuantisetEdit::kSourceFieldSet);
    {
        StoppingServices stopping(m_work.string());
        // The portfolio database's own cancel code comes through unchanged, distinct from
        // kSourceFieldFailed.
        EXPECT_EQ(edit->SetSourceField(static_cast<std::int32_t>(m_sum), 0), CUDBDatabase::kQuantisetCancelled);
    }
    EXPECT_TRUE(edit->GetInputs().empty());
    EXPECT_FALSE(edit->IsSourceSignalValid());
}

TEST_F(QuantisetEditTest, AQuantisetWhoseSourceFieldIsGoneLoadsAsExternal)
{
    const std::int32_t id = StoreNewQuantiset();
    // The row is deleted behind the quantiset's back, leaving its definition and file in place, so
    // loading has to cope with a source id that leads nowhere.
    m_portfolio->Execute("DELETE FROM [Fields] WHERE [Field ID] = ?",
                         std::vector<foundation::DbValue>{static_cast<int>(m_sum)});
    auto edit = Edit(id);
    EXPECT_EQ(edit->GetNameInFormula(), CQuantisetEdit::kLostSourceName);
    // The stored field id is reported as 0 once its field is gone, and both names turn into the
    // same placeholder.
    EXPECT_EQ(edit->GetSourceFieldID(), 0);
    EXPECT_EQ(edit->GetSourceFieldName(), CQuantisetEdit::kLostSourceName);
}

TEST_F(QuantisetEditTest, WeightFilesTravelWithTheQuantisetFileExceptNumberZero)
{
    const std::int32_t id = 12345;
    AddDefinition(id, kFunctionDefSolution);
    // The row alone is not enough: the edit looks for its file by this name in the work folder, so
    // the stem must match the id.
    const std::string stem = (m_work / ("VQ Solution " + std::to_string(id))).string();
    // The text names weight files 0 and 3. Each unnamed stream closes at the end of its statement,
    // so the contents are on disk before the edit reads them.
    std::ofstream(stem + ".vqx", std::ios::binary)
        << "FIELD: Net\r\n ORIGIN: 4\r\n T_WEIGHTFILE: 0\r\n T_WEIGHTFILE: 3\r\nEND OF SOLUTION\r\n";
    std::ofstream(stem + " Weights 0.pqw") << "zero";
    std::ofstream(stem + " Weights 3.pqw") << "three";

    auto edit = Edit(id);
    // Weight file 0 is not copied, and that must not make the copy count as damaged.
    EXPECT_TRUE(edit->IsSourceSignalValid());
    const std::string working = edit->GetWorkingFilePath();
    // Cuts off the four characters of the extension; weight files add " Weights n.pqw" to what
    // remains.
    const std::string workingStem = working.substr(0, working.size() - 4);
    EXPECT_EQ(ReadAll(workingStem + " Weights 3.pqw"), "three");
    EXPECT_FALSE(fs::exists(workingStem + " Weights 0.pqw"));
    // Destroying the edit has to remove the copied weight files along with the main working file.
    edit.reset();
    EXPECT_FALSE(fs::exists(workingStem + " Weights 3.pqw"));

    // A weight file that is missing leaves the copy not intact.
    fs::remove(stem + " Weights 3.pqw");
    EXPECT_FALSE(Edit(id)->IsSourceSignalValid());
    fs::remove(stem + ".vqx");
    EXPECT_FALSE(Edit(id)->IsSourceSignalValid()) << "no quantiset file at all";
}

TEST_F(QuantisetEditTest, AFailedSaveKeepsTheStoredRowsAndFiles)
{
    const std::int32_t id = StoreNewQuantiset();
    const std::string stored = ReadAll(CQuantisetEdit::GetSolutionFilePath(id));
    // Guards the later comparison, which would also hold if both reads had come back empty.
    ASSERT_FALSE(stored.empty());

    auto edit = Edit(id);
    // Switching to another field gives the edit a different name and source, so a save that got
    // partly through would show up in the checks below.
    ASSERT_EQ(edit->SetSourceField(static_cast<std::int32_t>(m_close), 0), CQuantisetEdit::kSourceFieldSet);
    // Without this table the source row cannot be written, which makes Store fail for the existing
    // quantiset and for the new one further down.
    m_db.Execute("DROP TABLE [Solution Info]");
    EXPECT_FALSE(edit->Store());
    EXPECT_EQ(ReadAll(CQuantisetEdit::GetSolutionFilePath(id)), stored);
    // The old name and both input rows are still there, so the failed save left no partial change
    // in the database.
    EXPECT_EQ(m_db.GetFunctionDefName(id, true), "MSFT\tSum & Total");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Def Inputs] WHERE [Function Def ID] = " + std::to_string(id)), 2);

    // A new quantiset whose save fails leaves no file behind under any id.
    auto fresh = Edit();
    ASSERT_EQ(fresh->SetSourceField(static_cast<std::int32_t>(m_sum), 0), CQuantisetEdit::kSourceFieldSet);
    fresh->SetNameInSelection("Another");
    EXPECT_FALSE(fresh->Store());
    // The id stays 0, so the edit still counts as new and does not point to a row that was not
    // kept.
    EXPECT_EQ(fresh->GetID(), 0);
    int solutionFiles = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Both edits are still alive while the files are counted, and names containing a dash are left
    // out.
    for (const auto& entry : fs::directory_iterator(m_work))
        if (entry.path().filename().string().rfind("VQ Solution ", 0) == 0 &&
            entry.path().filename().string().find('-') == std::string::npos)
            ++solutionFiles;
    EXPECT_EQ(solutionFiles, 1) << "only the stored quantiset's file";
}

TEST_F(QuantisetEditTest, SourceInputsAreTheRawDataFieldsOfTheText)
{
    const std::string path = (m_work / "in.vqx").string();
    // A (33) and "C: x" (1) have the lowest origin bit set and are taken; B (50) does not and is
    // passed over. The third name shows that a colon inside a name is kept, and the last entry is
    // a FIELD line with no name at all.
    std::ofstream(path, std::ios::binary) << "FIELD: A\r\n ORIGIN: 33\r\nFIELD: B\r\n ORIGIN: 50\r\nFIELD: C: x\r\n"
                                             " ORIGIN: 1\r\nFIELD\r\n ORIGIN: 32\r\n";
    CKStringPtrList names;
    ASSERT_TRUE(CQuantisetEdit::ReadSourceInputs(path, names));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"A", "C: x"}));
    CKStringPtrList none;
    // A file that cannot be read is reported by the return value, and the list stays empty.
    EXPECT_FALSE(CQuantisetEdit::ReadSourceInputs((m_work / "missing.vqx").string(), none));
    EXPECT_TRUE(none.empty());
}

} // namespace
