// The library generator: the code it writes for every option set compiles warning-free and runs
// inside its buffers, the project file is brought up to date without losing the user's changes,
// and each failure gives its result code.

#include "LibraryGeneratorFixture.h"

#include "definitions/FunctionDefEdit.h"
#include "definitions/library/DllTemplateWriter.h"

using namespace definitions_test;
using definitions::DllTemplateOptions;
using definitions::DllTemplateWriter;

namespace {

// Close (a series), Period (an integer constant) and Weight (any number): every kind of input.
DllTemplateOptions ThreeInputs(const std::string& prefix)
{
    DllTemplateOptions options;
    options.prefix = prefix;
    // Each entry is a name, an input type and a position in the input array. The driver's in[4]
    // follows the same positions, with Period at index 1 and the date behind the three inputs at
    // index 3.
    options.inputs = {{"Close", 1, 0}, {"Period", 2, 1}, {"Weight", 3, 2}};
    // The sample code averages this input, so the driver works out its expected averages from the
    // closes alone.
    options.sampleInput = "Close";
    options.headerInclude = "vqdll.h";
    return options;
}

// Calls every export of each variant over 30 bars, saves and restores the memory, and checks what
// the sample code computes. Built with the address and undefined-behaviour checks, so a read
// outside a buffer stops it.
const char* kDriverBody = R"(
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
bool Save(void* state, double v) { static_cast<std::vector<double>*>(state)->push_back(v); return true; }
struct Cursor { const std::vector<double>* values; std::size_t next; };
bool Restore(void* state, double& v)
{
    auto* c = static_cast<Cursor*>(state);
    if (c->next >= c->values->size()) return false;
    v = (*c->values)[c->next++];
    return true;
}
int failures = 0;
void Fail(int variant, const char* what) { std::printf("variant %d: %s\n", variant, what); ++failures; }

int Check(const Api& a)
{
    const int k = a.variant;
    if (!a.init()) Fail(k, "initialise");
    double in[4] = {0, 5, 1.5, 45000};
    void* m = nullptr;
    if (a.create(nullptr, m)) Fail(k, "create without inputs");
    if (!a.create(in, m) || !m) Fail(k, "create");
    const int lag = a.lag(m);
    if (a.lag(nullptr) != 0 || a.lead(nullptr) != 0 || a.lead(m) != 0) Fail(k, "lag or lead of nothing");
    if (a.growing && lag != -1) Fail(k, "growing lag");
    if (a.size > 0 && !a.ex && lag != a.size) Fail(k, "buffer lag");
    if (a.perform(nullptr, m) != DBL_MIN || a.perform(in, nullptr) != DBL_MIN) Fail(k, "perform without arguments");
    for (int t = 0; t < 30; ++t) {
        in[0] = 100 + t;
        in[3] = 45000 + t;
        const double r = a.perform(in, m);
        if (a.ex) {
            if (r != 1.0 && r != -1.0 && r != -0.3 && r != 0.3 && r != 0.0) Fail(k, "signal");
        } else if (a.average) {
            const double expected = t + 1 < a.size ? DBL_MIN : 100 + t - (a.size - 1) / 2.0;
            if (std::fabs(r - expected) > 1e-9) Fail(k, "moving average");
        } else if (r != DBL_MIN) {
            Fail(k, "template value");
        }
    }
    std::vector<double> saved;
    const bool wrote = a.save(m, Save, &saved);
    void* copy = nullptr;
    a.create(in, copy);
    Cursor cursor{&saved, 0};
    const bool read = a.restore(copy, Restore, &cursor);
    if (a.growing) {
        if (wrote || read) Fail(k, "growing buffers reload instead of saving");
    } else {
        if (!wrote || !read || cursor.next != saved.size()) Fail(k, "save and restore");
        in[0] = 200;
        if (a.perform(in, m) != a.perform(in, copy)) Fail(k, "restored memory differs");
    }
    if (a.size > 0 && a.byInput) {
        // A state saved with another buffer size does not fit the buffers.
        double small[4] = {0, 3, 1.5, 45000};
        void* other = nullptr;
        a.create(small, other);
        Cursor again{&saved, 0};
        if (a.restore(other, Restore, &again)) Fail(k, "restored a state of another size");
        in[0] = 1;
        a.perform(in, other);
        a.release(other);
        small[1] = 0;
        if (a.create(small, other)) Fail(k, "buffer of size 0");
    }
    {
        // The block export gives what bar-by-bar calls give; the average comes back after a
        // missing value has left the buffer, also once the buffer has wrapped round its storage.
        // The bars come in calls of 250, 1, 0 and 349, so that the state carries from call to
        // call; the last call leaves the date out (inputs from count on are missing).
        double setup[4] = {0, 5, 1.5, 45000};
        void* one = nullptr;
        void* many = nullptr;
        a.create(setup, one);
        a.create(setup, many);
        const int bars = 600;
        std::vector<double> close(bars), dates(bars), out(bars, 0.0);
        for (int t = 0; t < bars; ++t) {
            close[t] = t == 17 || t == 400 ? DBL_MIN : 50 + (t * 7) % 13;
            dates[t] = 45000 + t;
        }
        const int calls[][2] = {{250, 4}, {1, 4}, {0, 4}, {349, 3}};
        int done = 0;
        for (const auto& call : calls) {
            const double* columns[4] = {close.data() + done, nullptr, nullptr, dates.data() + done};
            if (a.block(columns, setup, call[1], call[0], out.data() + done, many) != 1) Fail(k, "block");
            done += call[0];
        }
        for (int t = 0; t < bars; ++t) {
            const double row[4] = {close[t], setup[1], setup[2], t < 251 ? dates[t] : DBL_MIN};
            if (a.perform(row, one) != out[t]) Fail(k, "block differs from single bars");
            if (a.average) {
                double sum = 0;
                for (int i = t - a.size + 1; i <= t; ++i) sum += i >= 0 ? close[i] : DBL_MIN;
                const bool none = t + 1 < a.size || (t >= 17 && t < 17 + a.size) || (t >= 400 && t < 400 + a.size);
                if (none ? out[t] != DBL_MIN : std::fabs(out[t] - sum / a.size) > 1e-9) Fail(k, "block average");
            }
        }
        if (a.block(nullptr, setup, 4, 1, out.data(), many) != 0) Fail(k, "block without columns");
        a.release(one);
        a.release(many);
    }
    a.clear(m);
    a.clear(nullptr);
    a.release(m);
    a.release(copy);
    a.release(nullptr);
    a.free();
    return 0;
}
} // namespace

int main()
{
    for (const Api& a : apis) Check(a);
    return failures == 0 ? 0 : 1;
}
)";

// Four buffer choices times date, entry/exit and sample on or off make 32 variants. Each becomes a
// source file of its own, and all of them are linked with one driver into a single program, which
// then checks them one after another.
TEST_F(LibraryGeneratorTest, CodeOfEveryOptionSetCompilesWithoutWarningsAndStaysInsideItsBuffers)
{
    const std::string compiler = Compiler();
    if (compiler.empty())
        GTEST_SKIP() << "no C++ compiler (g++) on PATH: the generated code cannot be compiled here";
    const fs::path folder = m_root / "variants";
    fs::create_directories(folder);
    // The generated code includes the header by its bare name, so it has to lie beside the
    // sources.
    fs::copy_file(m_install / "Function DLLs/vqdll.h", folder / "vqdll.h");

    // Both texts grow with the loop: the prototypes of each variant's exports, and one table row
    // per variant. They go into the driver once the loop is done.
    std::ostringstream declarations;
    std::ostringstream table;
    // With -Werror a warning fails the build. With -fno-sanitize-recover=all the first finding
    // ends the driver with an error code; otherwise undefined behaviour would only be printed and
    // the run would still count as passed.
    std::vector<std::string> arguments = {compiler,
                                          "-std=c++17",
                                          "-Wall",
                                          "-Wextra",
                                          "-Werror",
                                          "-fsanitize=address,undefined",
                                          "-fno-sanitize-recover=all",
                                          "-g0"};
    // The innermost loop counts fastest, so a number in the driver's output can be traced back:
    // each buffer choice takes 8 numbers, in which date adds 4, entry/exit 2 and sample 1. Variant
    // 10 is the fixed buffer of 10 with an entry/exit system, without date or sample.
    int variant = 0;
    const int buffers[] = {definitions::kDllBufferNone, 10, definitions::kDllBufferByInput,
                           definitions::kDllBufferGrowing};
    for (const int buffer : buffers)
        for (const bool date : {false, true})
            for (const bool ex : {false, true})
                for (const bool sample : {false, true}) {
                    // The prefix starts the name of each export, which keeps the variants apart
                    // when they are linked into one program.
                    const std::string p = "V" + std::to_string(variant);
                    DllTemplateOptions options = ThreeInputs(p);
                    options.bufferChoice = buffer;
                    // Only a buffer sized by input names one, and it has to be the integer
                    // constant, Period.
                    options.bufferInput = buffer == definitions::kDllBufferByInput ? "Period" : "";
                    options.dateInformation = date;
                    options.entryExitSystem = ex;
                    options.sample = sample;
                    const fs::path file = folder / (p + ".cpp");
                    // The stream is a temporary, so the file is written out and closed at the end
                    // of this statement, well before the compiler reads it.
                    std::ofstream(file) << DllTemplateWriter::Write(options);
                    arguments.push_back(file.string());
                    // These prototypes have to agree with what the writer produces and with the
                    // function pointers in Api. Under extern "C" the linker goes by the name
                    // alone, so a parameter changed on one side only would not show up as a link
                    // error.
                    declarations << "extern \"C\" {\n"
                                 << "double " << p << "_Perform(const double*, void*);\n"
                                 << "int " << p
                                 << "_PerformBlock(const double* const*, const double*, int, int, double*, void*);\n"
                                 << "bool " << p << "_CreateMemory(const double*, void*&);\n"
                                 << "void " << p << "_ReleaseMemory(void*);\n"
                                 << "void " << p << "_ClearMemory(void*);\n"
                                 << "bool " << p << "_SaveMemory(void*, bool (*)(void*, double), void*);\n"
                                 << "bool " << p << "_RestoreMemory(void*, bool (*)(void*, double&), void*);\n"
                                 << "int " << p << "_GetLag(void*);\n"
                                 << "int " << p << "_GetLead(void*);\n"
                                 << "bool " << p << "_InitializeDLL();\n"
                                 << "void " << p << "_FreeDLL();\n}\n";
                    // The buffer size the driver is to expect: 10 for the fixed buffer, 5 for the
                    // one by input because the driver passes 5 as Period, and 0 for no buffer or a
                    // growing one.
                    const int size = buffer == 10 ? 10 : buffer == definitions::kDllBufferByInput ? 5 : 0;
                    // Only sample code with a sized buffer and no entry/exit system returns a
                    // moving average. With size 5 the first comes at bar 4, from 100 to 104, and
                    // is 102, which the driver computes as 100 + 4 - (5 - 1) / 2. The other
                    // variants must give a signal value or DBL_MIN.
                    const bool average = sample && size > 0 && !ex;
                    // The row fills Api by position, so its order must match the fields of the
                    // struct: variant, size, growing, byInput, ex, average, then the functions.
                    // The comparisons with -2 and -1 fill growing and byInput and depend on the
                    // values of those two buffer constants.
                    table << "    {" << variant << ", " << size << ", " << (buffer == -2) << ", " << (buffer == -1)
                          << ", " << ex << ", " << average << ", " << p << "_Perform, " << p << "_PerformBlock, " << p
                          << "_CreateMemory, " << p << "_ReleaseMemory, " << p << "_ClearMemory, " << p
                          << "_SaveMemory, " << p << "_RestoreMemory, " << p << "_GetLag, " << p << "_GetLead, " << p
                          << "_InitializeDLL, " << p << "_FreeDLL},\n";
                    ++variant;
                }
    const fs::path driver = folder / "driver.cpp";
    // The order of the parts is fixed by use: the prototypes come before the table that takes the
    // functions' addresses, and Api and apis before the body, whose main goes through them.
    std::ofstream(driver) << declarations.str() << R"(
struct Api {
    int variant; int size; bool growing; bool byInput; bool ex; bool average;
    double (*perform)(const double*, void*);
    int (*block)(const double* const*, const double*, int, int, double*, void*);
    bool (*create)(const double*, void*&);
    void (*release)(void*);
    void (*clear)(void*);
    bool (*save)(void*, bool (*)(void*, double), void*);
    bool (*restore)(void*, bool (*)(void*, double&), void*);
    int (*lag)(void*);
    int (*lead)(void*);
    bool (*init)();
    void (*free)();
};
const Api apis[] = {
)" << table.str() << "};\n"
                          << kDriverBody;
    // The driver joins the variants' files in one compiler call, so a single bad variant fails the
    // whole build.
    arguments.push_back(driver.string());
    arguments.push_back("-o");
    arguments.push_back((folder / "driver").string());
    std::string output;
    // Without a program there is nothing to run, so a failed build ends the test here and shows
    // the compiler's messages.
    ASSERT_TRUE(Run(arguments, folder / "compile.log", output)) << output;
    // The driver returns 1 if any check failed, having printed a line with the variant's number
    // for each, and that text becomes the failure message.
    EXPECT_TRUE(Run({(folder / "driver").string()}, folder / "run.log", output)) << output;
}

// The searches include tabs and line ends, so they pin whole lines with their indentation; a
// change to the writer's layout has to be made here as well.
TEST_F(LibraryGeneratorTest, CodeTextFollowsTheOptions)
{
    DllTemplateOptions options = ThreeInputs("Avg");
    options.bufferChoice = 10;
    std::string text = DllTemplateWriter::Write(options);
    EXPECT_NE(text.find("#define BUFFER_SIZE 10\n"), std::string::npos);
    // The storage is larger than the window: for size 10 it holds 2 * 10 + 256 = 276 values. The
    // driver's block check runs 600 bars and so gets past its end.
    EXPECT_NE(text.find("\tpMemory->storage_Close = new double[2 * BUFFER_SIZE + 256];\n"), std::string::npos);
    EXPECT_NE(text.find("\tfor (int lag = 0; lag < 10; lag++)\n"), std::string::npos);
    // Neither text belongs here: add-to-buffer functions come with growing buffers, and rules with
    // an entry/exit system.
    EXPECT_EQ(text.find("_AddToBuffer_"), std::string::npos);
    EXPECT_EQ(text.find("_Rule_"), std::string::npos);

    // The same options are changed and written again, so the prefix stays Avg; only the source of
    // the buffer size and the date are new.
    options.bufferChoice = definitions::kDllBufferByInput;
    options.bufferInput = "Period";
    options.dateInformation = true;
    text = DllTemplateWriter::Write(options);
    // The size is now the value of Period, known only at run time, so no macro may be left and the
    // loops must use the constant kept in the memory.
    EXPECT_EQ(text.find("BUFFER_SIZE"), std::string::npos);
    // A size below 1 gives no buffers. The driver meets the same rule when it asks for memory with
    // Period 0 and must be refused.
    EXPECT_NE(text.find("\tif (pMemory->constant_Period < 1) return;\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tfor (int back = pMemory->constant_Period - 1; back > 0; back--)\n"), std::string::npos);
    // The inputs take positions 0 to 2, so the date follows at 3.
    EXPECT_NE(text.find("COleDateTime input_Date = (COleDateTime)inputArray[3];"), std::string::npos);
    EXPECT_NE(text.find("\tCOleDateTime*\tbuffer_Date;\n"), std::string::npos);

    // An entry/exit system without sample code: four rules answering false and the cascade.
    options = ThreeInputs("Sys");
    // ThreeInputs has just made new options, so nothing of the buffer and date settings above
    // carries over.
    options.entryExitSystem = true;
    text = DllTemplateWriter::Write(options);
    // The prefix is part of each rule's name, and counting the export lines shows that no rule is
    // missing or written twice.
    EXPECT_EQ(Count(text, "extern \"C\" VQ_EXPORT bool Sys_Rule_"), 4u);
    EXPECT_EQ(Count(text, "\treturn enter"), 2u);
    EXPECT_NE(text.find("\telse returnValue = VQ_Signal_Hold;\n"), std::string::npos);
    EXPECT_NE(text.find("\treturn 0;\n"), std::string::npos);

    // Growing buffers: add-to-buffer functions, a lag of -1, save and restore reload instead.
    options = ThreeInputs("Grow");
    options.bufferChoice = definitions::kDllBufferGrowing;
    text = DllTemplateWriter::Write(options);
    EXPECT_NE(text.find("void Grow_AddToBuffer_Close(Grow_Memory* pMemory, double value)"), std::string::npos);
    EXPECT_NE(text.find("\tint\tbuffer_Close_Depth;\n"), std::string::npos);
    EXPECT_NE(text.find("\treturn -1;\n"), std::string::npos);
    // The usual first line of the save function is still written, but commented out. The driver
    // checks the effect: with growing buffers both save and restore must return false.
    EXPECT_NE(text.find("\t//if (!pMemory || !pVQSaveFunction) return false;\n"), std::string::npos);

    // Input names become unique C identifiers; Date belongs to the date buffer.
    EXPECT_EQ(DllTemplateWriter::MakeIdentifiers({"Close Price", "a-b", "ab", "Date", "1st", "+"}),
              (std::vector<std::string>{"Close_Price", "ab", "ab_2", "Date_2", "_1st", "Input"}));
    // Words of the language keep their names with an underscore.
    EXPECT_EQ(DllTemplateWriter::MakeIdentifiers({"int", "double", "int_", "Return"}),
              (std::vector<std::string>{"int_", "double_", "int__2", "Return"}));
}

// An external function MyAvg with a series, Close, and an integer constant, Period, ready to be
// generated. Besides the writer, these tests cover the files and folders around it.
class GenerateDllTemplateTest : public LibraryGeneratorTest {
protected:
    void SetUp() override
    {
        LibraryGeneratorTest::SetUp();
        m_edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
        m_edit->SetNameInFormula("MyAvg");
        // Inputs are numbered from 1, but GenerateDllTemplate takes the size input as an index
        // from 0: 1 means Period and 0 means Close.
        auto close = std::make_unique<CFunctionDefInputEdit>("Close", 1);
        close->SetType(1);
        auto period = std::make_unique<CFunctionDefInputEdit>("Period", 2);
        period->SetType(2);
        // AddInput takes over the object and leaves the local pointer empty, so the type has to be
        // set before this.
        m_edit->AddInput(std::move(close));
        m_edit->AddInput(std::move(period));
        m_edit->SetExternalDLL(true);
    }
    std::unique_ptr<CFunctionDefEdit> m_edit;
};

TEST_F(GenerateDllTemplateTest, GeneratingAgainRewritesTheCodeAndKeepsTheUsersProject)
{
    // The first argument is the buffer choice and the second the index of the input that gives the
    // size, with -1 for none, as a fixed size of 10 needs no input.
    ASSERT_EQ(m_edit->GenerateDllTemplate(10, -1, true), definitions::kDllTemplateDone);
    const fs::path project = m_edit->GetProjectFileName();
    // Without a project path set, the project gets a folder named after the function inside the
    // user's folder, and the shared header lies one level above it.
    EXPECT_EQ(project, fs::path(m_userFolder) / "MyAvg/CMakeLists.txt");
    EXPECT_TRUE(fs::exists(fs::path(m_userFolder) / "vqdll.h"));
    std::string text = Read(project);
    // The template's name token must be gone wherever it stood.
    EXPECT_EQ(Count(text, "PROJECTNAME"), 0u);
    EXPECT_NE(text.find("add_library(MyAvg MODULE)"), std::string::npos);
    // A new entry goes directly before the end of its group, which the search shows by including
    // the line that follows.
    EXPECT_NE(text.find("    \"MyAvg.cpp\"\n# End Group"), std::string::npos);
    EXPECT_NE(text.find("    \"../vqdll.h\"\n# End Group"), std::string::npos);
    // The code lies in the project folder, one level below the header, so a relative path is
    // enough.
    EXPECT_NE(Read(m_edit->GetCodeFileName()).find("#include \"../vqdll.h\""), std::string::npos);

    // The user adds a file of their own; the code file is edited and then generated again.
    std::ofstream(project, std::ios::app) << "target_compile_definitions(MyAvg PRIVATE MINE=1)\n";
    std::ofstream(m_edit->GetCodeFileName(), std::ios::app) << "// my change\n";
    // The second run asks for no buffer, unlike the first, so old code that was left in place
    // would be noticed by its BUFFER_SIZE.
    ASSERT_EQ(m_edit->GenerateDllTemplate(definitions::kDllBufferNone, -1, false), definitions::kDllTemplateDone);
    text = Read(project);
    // The project is edited, not written anew: an entry already there is found and not added a
    // second time, and the user's own line stays.
    EXPECT_EQ(Count(text, "\"MyAvg.cpp\""), 1u);
    EXPECT_EQ(Count(text, "vqdll.h\""), 1u);
    EXPECT_NE(text.find("MINE=1"), std::string::npos);
    const std::string code = Read(m_edit->GetCodeFileName());
    // The code file is treated the other way round: it is replaced as a whole, and changes made to
    // it by hand are lost.
    EXPECT_EQ(code.find("my change"), std::string::npos);
    EXPECT_EQ(code.find("BUFFER_SIZE"), std::string::npos);
    // No temporary file may stay behind beside the finished code.
    EXPECT_FALSE(fs::exists(m_edit->GetCodeFileName() + ".tmp"));
}

TEST_F(GenerateDllTemplateTest, FailuresGiveTheirResultCodes)
{
    // A project folder of several missing levels elsewhere names the header by its full path.
    m_edit->SetProjectPath((m_root / "deep/er/project").string());
    // Index 1 is Period, an integer constant and so a valid size. The call also has to create all
    // three missing folder levels.
    ASSERT_EQ(m_edit->GenerateDllTemplate(definitions::kDllBufferByInput, 1, false), definitions::kDllTemplateDone);
    EXPECT_NE(Read(m_edit->GetProjectFileName()).find("\"" + m_userFolder + "vqdll.h\""), std::string::npos);
    EXPECT_NE(Read(m_edit->GetCodeFileName()).find("pMemory->constant_Period"), std::string::npos);

    // By input without a size input (or with one that is not an integer constant).
    EXPECT_EQ(m_edit->GenerateDllTemplate(definitions::kDllBufferByInput, -1, false),
              definitions::kDllTemplateInternalError);
    // Index 0 is Close, a series, which has no single value to size a buffer with.
    EXPECT_EQ(m_edit->GenerateDllTemplate(definitions::kDllBufferByInput, 0, false),
              definitions::kDllTemplateInternalError);

    // Without the installed header nothing is written.
    fs::remove(m_install / "Function DLLs/vqdll.h");
    // A new folder is needed here: the one used before already holds a project and code, and the
    // checks that no file exists would fail on those.
    m_edit->SetProjectPath((m_root / "fresh").string());
    EXPECT_EQ(m_edit->GenerateDllTemplate(10, -1, false), definitions::kDllTemplateNoTemplates);
    // Neither file may exist, so the missing header has to be noticed before the first of them is
    // written.
    EXPECT_FALSE(fs::exists(m_edit->GetCodeFileName()));
    EXPECT_FALSE(fs::exists(m_edit->GetProjectFileName()));

    // A project folder that cannot be made.
    std::ofstream(m_root / "file") << "x";
    // "file" is a regular file, so no folder can be made below it.
    m_edit->SetProjectPath((m_root / "file/sub").string());
    EXPECT_EQ(m_edit->GenerateDllTemplate(10, -1, false), definitions::kDllTemplateNoFolder);
}

TEST_F(GenerateDllTemplateTest, TokenNamesQuotedFoldersAndKeywordInputsStillGiveAProjectAndCodeThatCompiles)
{
    // The user's folders lie in a folder whose name holds a quote and a line break; the project
    // lies elsewhere in it, so the code cannot include the header by its full path.
    const fs::path odd = m_root / "Odd \"Q\"\nX";
    const fs::path work = odd / "work";
    fs::create_directories(work);
    // Moves the user's folder under the odd one. This setting belongs to the application object
    // and not to the edit, so it is put back further down.
    foundation::App().SetWorkDirectory(work.string());
    // Has to be read after the work directory has changed; m_userFolder from SetUp still names the
    // earlier place.
    const std::string userFolder = foundation::App().GetUserFunctionDllDirectory();
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    edit.SetNameInFormula("Kw");
    // Two names are keywords of the language and the third is kept for the date buffer, so none
    // can be used unchanged as an identifier. The types also make the second one an integer
    // constant, which can give the buffer size.
    for (const auto& [name, type] : {std::pair<const char*, short>{"int", 1}, {"double", 2}, {"Date", 3}}) {
        auto input = std::make_unique<CFunctionDefInputEdit>(name, static_cast<short>(edit.GetInputs().size() + 1));
        input->SetType(type);
        edit.AddInput(std::move(input));
    }
    edit.SetExternalDLL(true);
    // A library name that holds the project template's name token (from a function file's
    // "DLLNAME:" or the user) is written once wherever the token stood.
    edit.SetDLLName("xPROJECTNAME");
    edit.SetProjectPath((odd / "Projects/Kw").string());
    // Index 1 is the input named "double", so the size itself is read through a renamed
    // identifier.
    ASSERT_EQ(edit.GenerateDllTemplate(definitions::kDllBufferByInput, 1, true), definitions::kDllTemplateDone);
    const std::string project = Read(edit.GetProjectFileName());
    const std::string original = Read(m_install / "Function DLLs/VQDLLProject_CMakeLists.txt");
    // Each token in the template must give exactly one library name. The inserted name contains
    // the token, so a replacement that searched its own output would find it again.
    EXPECT_EQ(Count(project, "xPROJECTNAME"), Count(original, "PROJECTNAME"));
    EXPECT_NE(project.find("add_library(xPROJECTNAME MODULE)"), std::string::npos) << project;
    // The temporary project file is named after the library and must be gone once the project is
    // in place.
    EXPECT_FALSE(fs::exists(edit.GetProjectPath() + "xPROJECTNAME.tmp"));

    const std::string code = Read(edit.GetCodeFileName());
    EXPECT_EQ(code.find("#include \"" + userFolder), std::string::npos) << "no full path that cannot be written";
    // From Projects/Kw two levels up is the odd folder itself, and the path then goes down through
    // work. It never has to spell the name with the quote and the line break.
    EXPECT_NE(code.find("#include \"../../work/Functions/vqdll.h\""), std::string::npos);
    // The identifier gets an underscore because it is a keyword, and the prefix constant_ is put
    // before it.
    EXPECT_NE(code.find("constant_double_"), std::string::npos);
    // A header that no include can name gives no code at all.
    edit.SetProjectPath((m_root / "Plain/Kw").string());
    // Seen from Plain/Kw, the way to the header leads through the odd folder, whose name holds a
    // quote and a line break and cannot stand in an include line. Generation must then stop
    // without leaving a code file.
    EXPECT_EQ(edit.GenerateDllTemplate(definitions::kDllBufferNone, -1, false), definitions::kDllTemplateInternalError);
    EXPECT_FALSE(fs::exists(edit.GetCodeFileName()));
    // Goes back to the project generated first, since GetCodeFileName follows the project path and
    // the compile step below needs that file.
    edit.SetProjectPath((odd / "Projects/Kw").string());
    foundation::App().SetWorkDirectory(m_work.string());

    const std::string compiler = Compiler();
    // The skip comes only now, so the checks on names and paths above also run on a machine
    // without a compiler.
    if (compiler.empty())
        GTEST_SKIP() << "no C++ compiler (g++) on PATH: the generated code cannot be compiled here";
    std::string output;
    // Checks syntax and warnings without building anything. The relative include must resolve as
    // well, which shows that the header really lies where the code says.
    EXPECT_TRUE(Run({compiler, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", edit.GetCodeFileName()},
                    m_root / "syntax.log", output))
        << output;
}

TEST_F(LibraryGeneratorTest, ProjectEditorAddsOnlyWhatIsMissingToOutermostGroups)
{
    struct Case {
        const char* name;
        std::string project;
        bool result;
        std::string expected;
        // Cases that leave this out use "Lib"; only the last one gives a name of its own.
        std::string library = "Lib";
    };
    const std::string code = "\"P.cpp\"";
    const std::string header = "\"../vqdll.h\"";
    // A group takes the code file if its filter lists cpp, and the header if it lists h. In the
    // nested case the filter stands in the inner group, but the entry goes before the second "#
    // End Group", the one that closes the outer group. The case with only c in its filter gives
    // false and leaves the text untouched.
    const std::vector<Case> cases = {
        {"code present, header missing",
         "# Begin Group \"S\"\n# PROP Default_Filter \"cpp;c\"\n  \"P.cpp\"\n# End Group\n"
         "# Begin Group \"H\"\n# PROP Default_Filter \"hpp;h\"\n# End Group\n",
         true,
         "# Begin Group \"S\"\n# PROP Default_Filter \"cpp;c\"\n  \"P.cpp\"\n# End Group\n"
         "# Begin Group \"H\"\n# PROP Default_Filter \"hpp;h\"\n    \"../vqdll.h\"\n# End Group\n"},
        {"a filter of c alone marks nothing", "# Begin Group \"S\"\n# PROP Default_Filter \"c\"\n# End Group\n", false,
         "# Begin Group \"S\"\n# PROP Default_Filter \"c\"\n# End Group\n"},
        {"a nested filter marks the outer group, whose end takes the block",
         "# Begin Group \"S\"\n# Begin Group \"inner\"\n# PROP Default_Filter \"cpp\"\n# End Group\n# End Group\n"
         "# Begin Group \"H\"\n# PROP Default_Filter \"h\"\n# End Group\nPROJECTNAME PROJECTNAME\n",
         true,
         "# Begin Group \"S\"\n# Begin Group \"inner\"\n# PROP Default_Filter \"cpp\"\n# End Group\n    \"P.cpp\"\n"
         "# End Group\n# Begin Group \"H\"\n# PROP Default_Filter \"h\"\n    \"../vqdll.h\"\n# End Group\nLib Lib\n"},
        {"a name that holds the token takes its place once",
         "project(PROJECTNAME)\n# Begin Group \"S\"\n# PROP Default_Filter \"cpp\"\n  \"P.cpp\"\n# End Group\n"
         "# Begin Group \"H\"\n# PROP Default_Filter \"h\"\n  \"../vqdll.h\"\n# End Group\n",
         true,
         "project(xPROJECTNAME)\n# Begin Group \"S\"\n# PROP Default_Filter \"cpp\"\n  \"P.cpp\"\n# End Group\n"
         "# Begin Group \"H\"\n# PROP Default_Filter \"h\"\n  \"../vqdll.h\"\n# End Group\n",
         "xPROJECTNAME"},
    };
    const fs::path file = m_root / "CMakeLists.txt";
    for (const Case& c : cases) {
        // Replaces the text of the case before, and the temporary stream closes the file before
        // Update reads it.
        std::ofstream(file, std::ios::trunc) << c.project;
        // Made anew for each case and capturing by reference, so both calls below work with the
        // same library name and the same files.
        const auto update = [&] {
            return definitions::CMakeProjectEditor::Update(file.string(), (m_root / "Lib.tmp").string(), c.library,
                                                           code, header);
        };
        EXPECT_EQ(update(), c.result) << c.name;
        EXPECT_EQ(Read(file), c.expected) << c.name;
        // The next generation into the same project finds everything in place.
        EXPECT_EQ(update(), c.result) << c.name;
        // For the last case the file now holds "xPROJECTNAME", which contains the token. The
        // second update must leave it alone and not put another x in front.
        EXPECT_EQ(Read(file), c.expected) << c.name << ", updated again";
    }
    // A project file that does not exist gives false.
    EXPECT_FALSE(definitions::CMakeProjectEditor::Update((m_root / "none").string(), (m_root / "Lib.tmp").string(),
                                                         "Lib", code, header));
    // The quote, the dollar sign, the semicolon and the backslash each get a backslash before
    // them, while the space stays as it is inside the outer quotes. Without this CMake would
    // expand $ as a variable, split a list at the semicolon or end the string early.
    EXPECT_EQ(definitions::CMakeProjectEditor::Quote("/a b/\"$x;\\"), "\"/a b/\\\"\\$x\\;\\\\\"");
}

} // namespace
