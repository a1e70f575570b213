// End to end: the external function "MyAvg" (inputs Close and Period) is generated with its
// moving-average sample, built with CMake and g++, checked, loaded with the user's consent, and a
// definition calling MyAvg(Close, 10) gives the built-in 10-bar average bar for bar.

#include "LibraryGeneratorFixture.h"

#include "definitions/FunctionDefEdit.h"
#include "definitions/library/DllTemplateWriter.h"
#include "engine/formula/FunctionDefinition.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "files/common/ElfSymbols.h"
#include "foundation/UserQuestions.h"
#include "foundation/numeric/MissingValue.h"

using namespace definitions_test;

namespace {

using Answer = foundation::UserQuestions::Answer;

// Runs a generated library through its whole life and compares its results with primitives the
// engine already has. The test stores an external definition, generates its project, builds that
// with CMake and checks the status flags, while ElfInspector answers questions about the built
// file from its header and its symbols. Two stored definitions, one calling the library and one
// using Sum and Divide, are then fed the same prices in step. The order matters: the library must
// be built before the definition that calls it is loaded.
class ElfInspector : public definitions::LibraryInspector {
public:
    bool IsLoadable(const std::string& path) override
    {
        std::ifstream in(path, std::ios::binary);
        char head[4] = {};
        in.read(head, 4);
        // The stream is tested first because a missing file, or one shorter than four bytes, makes
        // the read fail; the four bytes must then be the ELF magic number.
        return in && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    }
    bool Exports(const std::string& path, const std::string& symbol) override
    {
        return files::ElfExportsSymbol(path, symbol);
    }
};

constexpr int kCallsMyAvg = 20000;
constexpr int kBuiltInAverage = 20001;

TEST_F(LibraryGeneratorTest, GeneratedMyAvgBuiltWithCMakeEqualsTheBuiltInAverage)
{
    const std::string cmake = platform::ProgramRunner::Find("cmake");
    if (Compiler().empty() || cmake.empty())
        GTEST_SKIP() << "no C++ compiler (g++) or no cmake on PATH: the generated library cannot be built here";

    ElfInspector inspector;
    definitions::SetLibraryInspector(&inspector);
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    edit.SetNameInFormula("MyAvg");
    edit.SetNameInSelection("MyAvg");
    auto close = std::make_unique<CFunctionDefInputEdit>("Close", 1);
    close->SetType(1);
    auto period = std::make_unique<CFunctionDefInputEdit>("Period", 2);
    period->SetType(2);
    period->SetDefaultValue(10);
    // Ownership moves into the edit and leaves both local pointers empty, so types and the default
    // value are set before this point.
    edit.AddInput(std::move(close));
    edit.AddInput(std::move(period));
    edit.SetExternalDLL(true);
    edit.SetDLLFlags(0x80 | kExternalDllDevelop);
    ASSERT_TRUE(edit.Store());
    // Before generation all three flags are expected together; after the build the status must be
    // 0.
    EXPECT_EQ(edit.GetDLLStatus(false), kDllStatusMissing | kDllStatusNoProject | kDllStatusNoCode);

    ASSERT_EQ(edit.GenerateDllTemplate(definitions::kDllBufferByInput, 1, true), definitions::kDllTemplateDone);
    const fs::path project = edit.GetProjectPath();
    std::string output;
    std::vector<std::string> configure = {
        cmake, "-S", project.string(), "-B", (project / "build").string(), "-DCMAKE_BUILD_TYPE=Release"};
    // The generator option goes in at position 1, right after the cmake path, so the other
    // arguments keep their order: cmake -G Ninja -S ... -B ... Without ninja, CMake picks its
    // default generator.
    if (!platform::ProgramRunner::Find("ninja").empty())
        configure.insert(configure.begin() + 1, {"-G", "Ninja"});
    ASSERT_TRUE(Run(configure, m_root / "configure.log", output)) << output;
    ASSERT_TRUE(Run({cmake, "--build", (project / "build").string()}, m_root / "build.log", output)) << output;
    EXPECT_EQ(edit.GetDLLFileName(), m_userFolder + "MyAvg/Release/MyAvg.so");
    EXPECT_EQ(edit.GetDLLStatus(true), 0);
    definitions::SetLibraryInspector(nullptr);

    // MyAvg(Close, 10) and the built-in form Divide(Sum(Close, 10), 10).
    AddDefinition(kCallsMyAvg, 0);
    AddInput(kCallsMyAvg, 1, 1, "Close");
    // Each pair is one argument: {1, 0} refers to input 1, Close, and {0, 10} is the plain number
    // 10.
    AddStep(kCallsMyAvg, 1, edit.GetID(), {{1, 0}, {0, 10}});
    AddDefinition(kBuiltInAverage, 0);
    AddInput(kBuiltInAverage, 1, 1, "Close");
    AddStep(kBuiltInAverage, 1, static_cast<int>(engine::Primitive::Sum), {{1, 0}, {0, 10}});
    // A negative reference points to an earlier step: {-1, 0} is the result of step 1, so this
    // divides the sum by 10.
    AddStep(kBuiltInAverage, 2, static_cast<int>(engine::Primitive::Divide), {{-1, 0}, {0, 10}});
    // The ids are written out here and must stay equal to kCallsMyAvg and kBuiltInAverage.
    m_db.Execute("UPDATE [Function Defs] SET [Number Of Inputs] = 1 WHERE [Function Def ID] IN (20000, 20001)");

    // Loading the library runs its code: the user is asked first.
    foundation::ScriptedQuestions questions;
    engine::NativeFunctionBinder binder(&questions);
    engine::ExternalFunctionBinder* previous = engine::InstallExternalFunctionBinder(&binder);
    questions.Script({Answer::Yes});
    CFunctionDefinition library;
    CFunctionDefinition builtIn;
    // The result is kept in a variable instead of being asserted at once, because a failing ASSERT
    // returns from the test and would leave the binder, a local object, installed.
    const bool loaded = library.Load(&m_db, kCallsMyAvg) && library.ComputeLags(CNumericVector(2));
    engine::InstallExternalFunctionBinder(previous);
    ASSERT_TRUE(loaded) << (foundation::App().Messages().empty() ? "" : foundation::App().Messages().back().text);
    EXPECT_EQ(questions.AskedTitles(), (std::vector<std::string>{"Load Function Library"}));
    ASSERT_TRUE(builtIn.Load(&m_db, kBuiltInAverage) && builtIn.ComputeLags(CNumericVector(2)));

    library.ClearState();
    builtIn.ClearState();
    double price = 50;
    int values = 0;
    for (int bar = 0; bar < 300; ++bar) {
        // The step runs from -2.9 to +3.1 and adds up to +0.7 over seven bars, so the price
        // wavers, rises slowly and stays above zero; its lowest point is 44.3, at bar 2.
        price += (bar % 7) - 2.9;
        const double a = library.Evaluate(&price, 1);
        const double b = builtIn.Evaluate(&price, 1);
        ASSERT_NEAR(a, b, 1e-9 * std::fabs(b)) << "bar " << bar;
        // The missing marker is compared exactly, so both sides must also lack a value on the same
        // bars.
        ASSERT_EQ(a == foundation::kMissingValue, b == foundation::kMissingValue) << "bar " << bar;
        values += a != foundation::kMissingValue;
    }
    // A 10-bar window is first full at bar index 9, so bars 0 to 8 have no value: 300 - 9 = 291.
    EXPECT_EQ(values, 291);
}

} // namespace
