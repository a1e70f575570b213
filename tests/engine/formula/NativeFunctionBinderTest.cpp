// External-function libraries loaded as shared objects: where they may come from, and how each
// entry point's answer and failure reach the engine. The library is built with the tests.

#include "TestPaths.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "engine/functions/MemoryFunctionStateStore.h"

#include "foundation/AppServices.h"
#include "foundation/UserQuestions.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using foundation::ScriptedQuestions;
using Answer = foundation::UserQuestions::Answer;

constexpr const char* kLibrary = "TestFunctions.so";

class NativeBinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-binder-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir / "Functions");
        fs::copy_file(testsupport::TestFunctionLibrary(), m_dir / "Functions" / kLibrary);
        m_previous = foundation::InstallAppServices(&m_app);
        m_app.SetWorkDirectory(m_dir.string() + "/");
    }
    void TearDown() override
    {
        foundation::InstallAppServices(m_previous);
        fs::remove_all(m_dir);
    }
    // A library of the user's folder, allowed by the user.
    std::unique_ptr<engine::ExternalFunctionLibrary> Bind(const std::string& prefix, std::string& error)
    {
        m_questions.Script({Answer::Yes});
        return m_binder.Bind(kLibrary, prefix, error);
    }
    bool MessageMentions(const std::string& text) const
    {
        for (const auto& m : m_app.Messages())
            if (m.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    fs::path m_dir;
    foundation::AppServices m_app;
    foundation::AppServices* m_previous = nullptr;
    ScriptedQuestions m_questions;
    engine::NativeFunctionBinder m_binder{&m_questions};
};

TEST_F(NativeBinder, ALibraryTheProgramDidNotInstallLoadsOnlyAfterTheUserAgrees)
{
    std::string error;
    engine::NativeFunctionBinder headless;
    EXPECT_EQ(headless.Bind(kLibrary, "Sum", error), nullptr);
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;

    m_questions.Script({Answer::No});
    EXPECT_EQ(m_binder.Bind(kLibrary, "Sum", error), nullptr);
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Load Function Library"}));

    m_questions.Script({Answer::Yes});
    EXPECT_NE(m_binder.Bind(kLibrary, "Sum", error), nullptr) << error;
    // The stored form names the user's folder; once allowed, the library is not asked about again.
    EXPECT_NE(m_binder.Bind((m_dir / "Functions" / kLibrary).string(), "Sum", error), nullptr) << error;
    EXPECT_EQ(m_questions.Asked().size(), 2u);
}

TEST_F(NativeBinder, NamesOutsideTheLibraryFoldersAreRefusedWithoutAQuestion)
{
    fs::create_directories(m_dir / "Functions" / "sub");
    fs::copy_file(m_dir / "Functions" / kLibrary, m_dir / "Functions" / "sub" / kLibrary);
    fs::copy_file(m_dir / "Functions" / kLibrary, m_dir / kLibrary);
    fs::create_symlink(m_dir / kLibrary, m_dir / "Functions" / "Link.so");
    const std::string functions = (m_dir / "Functions").string();
    for (const std::string& name :
         {"../" + std::string(kLibrary), "sub/" + std::string(kLibrary), (m_dir / kLibrary).string(),
          functions + "/../" + kLibrary, functions + "/sub/" + kLibrary, std::string("TestFunctions"), std::string(""),
          std::string("Link.so"), std::string(".hidden.so"), std::string("Missing.so")}) {
        SCOPED_TRACE(name);
        std::string error;
        m_questions.Script({Answer::Yes});
        EXPECT_EQ(m_binder.Bind(name, "Sum", error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(m_questions.Asked().empty());
}

// A generated project builds into its own Release or Debug folder inside the user's folder: taken
// there, but not deeper, and not through a link that leads out. A rebuilt file is asked about
// again.
TEST_F(NativeBinder, TheBuildFolderOfAGeneratedProjectIsALibraryFolder)
{
    const fs::path functions = m_dir / "Functions";
    for (const char* folder : {"Proj/Release", "Proj/Debug", "a/Proj/Release", "Proj/Other"}) {
        fs::create_directories(functions / folder);
        fs::copy_file(functions / kLibrary, functions / folder / kLibrary);
    }
    fs::create_directories(m_dir / "outside/Release");
    fs::copy_file(functions / kLibrary, m_dir / "outside/Release" / kLibrary);
    fs::create_directory_symlink(m_dir / "outside", functions / "Linked");
    std::string error;
    for (const char* folder : {"Proj/Release", "Proj/Debug"}) {
        m_questions.Script({Answer::Yes});
        EXPECT_NE(m_binder.Bind((functions / folder / kLibrary).string(), "Sum", error), nullptr) << folder << error;
    }
    EXPECT_EQ(m_questions.Asked().size(), 2u);
    for (const char* folder : {"a/Proj/Release", "Proj/Other", "Linked/Release"}) {
        m_questions.Script({Answer::Yes});
        EXPECT_EQ(m_binder.Bind((functions / folder / kLibrary).string(), "Sum", error), nullptr) << folder;
    }
    EXPECT_EQ(m_questions.Asked().size(), 2u);

    // Allowed once; the same file again is not asked about, a rebuilt one is.
    const fs::path built = functions / "Proj/Release" / kLibrary;
    EXPECT_NE(m_binder.Bind(built.string(), "Sum", error), nullptr);
    EXPECT_EQ(m_questions.Asked().size(), 2u);
    fs::last_write_time(built, fs::last_write_time(built) + std::chrono::seconds(3));
    m_questions.Script({Answer::No});
    EXPECT_EQ(m_binder.Bind(built.string(), "Sum", error), nullptr);
    EXPECT_EQ(m_questions.Asked().size(), 3u);
}

TEST_F(NativeBinder, EntryPointsOfACompleteLibrary)
{
    std::string error;
    auto library = Bind("Sum", error);
    ASSERT_NE(library, nullptr) << error;
    const double inputs[] = {1.0, 2.0};
    EXPECT_EQ(library->Perform(inputs, 2), 3.0);
    // The block form, input by input: a run per bar or one value for all bars.
    const double run[] = {1.0, 2.0, 3.0};
    const double* runs[] = {run, nullptr};
    const double values[] = {0.0, 10.0};
    double out[3] = {};
    ASSERT_TRUE(library->PerformBlock(runs, values, 2, 3, out));
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{11.0, 12.0, 13.0}));

    short lag = 9, lead = 9;
    const double setup[] = {5.0};
    ASSERT_TRUE(library->ComputeExtents(setup, 1, lag, lead));
    EXPECT_EQ(lag, 5);
    EXPECT_EQ(lead, 2);
    EXPECT_FALSE(library->UsesOwnPreviousValues());
    const double ownOutputs[] = {-1.0};
    ASSERT_TRUE(library->ComputeExtents(ownOutputs, 1, lag, lead)) << "the old block is released and replaced";
    EXPECT_TRUE(library->UsesOwnPreviousValues());

    // Three saved values advance the running index by three; reading them back restores them.
    engine::MemoryFunctionStateStore store;
    std::int32_t index = 10;
    EXPECT_TRUE(library->SaveState(store, 77, index, false));
    EXPECT_EQ(index, 13);
    ASSERT_EQ(store.Rows().size(), 3u);
    EXPECT_EQ(store.Rows().back().index, 12);
    store.Rewind();
    EXPECT_TRUE(library->RestoreState(store));
    EXPECT_EQ(library->Perform(inputs, 2), 3.0 + 6.0);

    // Rows that run out: the read gives the missing value and the restore fails.
    library->ClearMemory();
    engine::MemoryFunctionStateStore shortStore;
    shortStore.WriteValue(77, 0, 1.0, false);
    shortStore.Rewind();
    EXPECT_FALSE(library->RestoreState(shortStore));
    EXPECT_EQ(library->Perform(inputs, 2), 3.0 + 1.0 + 1000.0);
}

TEST_F(NativeBinder, LibrariesWithMissingOrFailingEntryPoints)
{
    std::string error;
    auto plain = Bind("Plain", error);
    ASSERT_NE(plain, nullptr) << "no set-up export is needed: " << error;
    short lag = 0, lead = 0;
    EXPECT_FALSE(plain->ComputeExtents(nullptr, 0, lag, lead)) << "no memory can be created";
    const double four[] = {4.0};
    EXPECT_EQ(plain->Perform(four, 1), 8.0);
    const double* runs[] = {four};
    double out[2] = {1.0, 1.0};
    EXPECT_FALSE(plain->PerformBlock(runs, four, 1, 1, out)) << "without a block form the caller goes bar by bar";
    EXPECT_EQ(out[0], 1.0);
    engine::MemoryFunctionStateStore store;
    std::int32_t index = 0;
    EXPECT_TRUE(plain->SaveState(store, 1, index, false));
    EXPECT_TRUE(store.Rows().empty());

    EXPECT_EQ(Bind("BadInit", error), nullptr);
    EXPECT_NE(error.find("BadInit_InitializeDLL"), std::string::npos) << error;
    EXPECT_EQ(Bind("NoValue", error), nullptr);
    EXPECT_NE(error.find("NoValue_Perform"), std::string::npos) << error;

    // A throwing value function gives the missing value for that bar only, and is reported.
    auto throwing = Bind("Throw", error);
    ASSERT_NE(throwing, nullptr) << error;
    EXPECT_EQ(throwing->Perform(four, 1), foundation::kMissingValue);
    EXPECT_TRUE(MessageMentions("Throw_Perform failed on purpose."));
    EXPECT_EQ(throwing->Perform(four, 1), 4.0);
    // A throwing block form leaves every bar of the block missing.
    const double twice[] = {4.0, 5.0};
    const double* twiceRuns[] = {twice};
    ASSERT_TRUE(throwing->PerformBlock(twiceRuns, four, 1, 2, out));
    EXPECT_EQ(out[0], foundation::kMissingValue);
    EXPECT_EQ(out[1], foundation::kMissingValue);
    EXPECT_TRUE(MessageMentions("Throw_PerformBlock failed on purpose."));
}

// The clean-up export undoes the set-up: a library refused before its set-up, or whose set-up
// failed, never has it called; a bound one has it called once when released.
TEST_F(NativeBinder, TheCleanUpRunsOnlyAfterASuccessfulSetUp)
{
    // A handle of the test's own keeps the library, and its count, loaded between the bindings.
    void* own = dlopen((m_dir / "Functions" / kLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(own, nullptr) << dlerror();
    const auto freeCalls = reinterpret_cast<int (*)()>(dlsym(own, "Counted_FreeCalls"));
    ASSERT_NE(freeCalls, nullptr);

    std::string error;
    EXPECT_EQ(Bind("BadInit", error), nullptr);
    EXPECT_EQ(Bind("NoValue", error), nullptr);
    EXPECT_EQ(freeCalls(), 0);
    auto counted = Bind("Counted", error);
    ASSERT_NE(counted, nullptr) << error;
    EXPECT_EQ(freeCalls(), 0);
    counted.reset();
    EXPECT_EQ(freeCalls(), 1);
    dlclose(own);
}

} // namespace
