#include "database/functiondb/MDBTextLines.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFormatNames.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "foundation/AppServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A function database made from an empty seed, open and valid.
class MDBLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-mdblines-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "work");
        std::string error;
        ASSERT_TRUE(database::MDBSeedBuilder::Build((m_root / "none").string(),
                                                    (m_root / "install/Seed/BWVQSeed.mdb").string(), error))
            << error;
        foundation::App().SetInstallDirectory((m_root / "install").string());
        foundation::App().SetWorkDirectory((m_root / "work").string());
        foundation::App().ClearMessages();
        m_db.OpenAndUpgrade(kMDBOpenCreate | kMDBOpenValidate);
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
    }
    void TearDown() override
    {
        m_db.Close();
        foundation::App().SetInstallDirectory({});
        fs::remove_all(m_root);
    }

    fs::path m_root;
    CMDBDatabase m_db;
};

// The portfolio's display formats as the pool's look-up would answer.
class FakeFormats : public database::MDBFormatNames {
public:
    std::optional<std::string> GetFormatName(long id, const char* tag) override
    {
        m_lastTag = tag;
        return id == 3 ? std::optional<std::string>("Percent") : std::optional<std::string>("");
    }
    std::optional<long> FindFormatId(const std::string& name, const char* tag) override
    {
        m_lastTag = tag;
        return name == "Percent" ? 3L : 0L;
    }
    std::string m_lastTag;
};

struct FormatsInstalled {
    explicit FormatsInstalled(database::MDBFormatNames* f) { database::InstallMDBFormatNames(f); }
    ~FormatsInstalled() { database::InstallMDBFormatNames(nullptr); }
};

// The header line is the caller's: the parsers read what follows it.
std::istringstream afterHeader(const std::string& text)
{
    return std::istringstream(text.substr(text.find('\n') + 1));
}

TEST_F(MDBLines, DefinitionBlocks)
{
    FakeFormats formats;
    FormatsInstalled installed(&formats);
    struct Case {
        const char* name;
        std::int32_t id;
        short type;
        short order;
        std::string selection, formula, description, notes;
        std::int32_t flags, format;
        short preproc;
        std::string golden;
    } cases[] = {
        {"user function with flags and format", 12000, 0, 0, "My Func", "MYF", "Adds things.", "",
         0x1 | 0x10 | 0x20 | 0x10000000, 3, 0,
         "FUNCTION: My Func\n   FORMULA: MYF\n   LOCKED\n   DESC: Adds things.\n   FORMAT: Percent\n   HASDATE\n"
         "   HASBUFFER\n   EXTERNALDLL \n\n"},
        {"built-in function: id, never locked", 57, 0, 0, "Average", "AVG", "", "", 0x1 | 0x1000 | 0x40, 0, 0,
         "IFUNCTION: 57|Average\n   FORMULA: AVG\n   SUMMARY\n   SYSTEMONLY\n\n"},
        {"built-in alert", 130, 4, 0, "Alarm", "ALM", "", "", 0x80, 0, 0,
         "ALERT: 130|Alarm\n   FORMULA: ALM\n   FUNCTIONONLY\n\n"},
        {"rule set", 12001, 2, 2, "x", "~RS2", "", "", 0, 0, 0, " RULESET: 2\n\n"},
        {"rule with a description", 12002, 3, 3, "x", "~R3", "Buy.", "", 0, 0, 0, "  RULE: 3\n   DESC: Buy.\n\n"},
        {"system with notes and preprocessing", 12003, 1, 0, "Sys", "SYS", "", "line one\r\nline two", 0, 0, 4,
         "SYSTEM: Sys\n   FORMULA: SYS\n   NOTES: \nline one\nline two\nEND OF NOTES\n   PREPROC: 4\n\n"},
        {"description with line breaks", 12004, 0, 0, "F", "F", "First\r\n\r\nThird", "", 0, 0, 0,
         "FUNCTION: F\n   FORMULA: F\n   DESC: First\n   DESC+: \n   DESC+: Third\n\n"},
        {"quantiset: no keyword", 12005, 5, 0, "Q", "QF", "", "", 0, 7, 0, "Q\n   FORMULA: QF\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMDBFunctionDefsSet set(&m_db);
        set.m_functionDefId = c.id;
        set.m_type = c.type;
        set.m_order = c.order;
        set.m_nameInSelection = c.selection;
        set.m_nameInFormula = c.formula;
        set.m_description = c.description;
        set.m_notes = c.notes;
        set.m_flags = c.flags;
        set.m_defaultFormatId = c.format;
        set.m_defaultPreprocessing = c.preproc;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.golden);
        if (c.format != 0) {
            EXPECT_EQ(formats.m_lastTag, database::MDBFormatNames::kWriteTag);
        }

        CMDBFunctionDefsSet back(&m_db);
        back.m_functionDefId = c.id;
        back.m_type = c.type;
        back.m_nameInFormula = c.formula;
        back.m_flags = 0x4; // a built-in definition keeps the flags it has
        auto in = afterHeader(c.golden);
        back.ReadText(in);
        EXPECT_EQ(back.m_nameInFormula, c.formula);
        EXPECT_EQ(back.m_description, c.description);
        EXPECT_EQ(back.m_notes, c.notes);
        const std::int32_t carried = c.id < 10000 ? (c.flags & ~0x1) | 0x4 : c.flags;
        EXPECT_EQ(back.m_flags, carried);
        EXPECT_EQ(back.m_defaultFormatId, c.format == 3 ? 3 : 0);
        EXPECT_EQ(back.m_defaultPreprocessing, c.preproc);
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "the block is read to its empty line";
        if (c.format == 3) {
            EXPECT_EQ(formats.m_lastTag, database::MDBFormatNames::kReadTag);
        }
    }
}

TEST_F(MDBLines, DefinitionReaderEdgeCases)
{
    struct Case {
        const char* name;
        std::string lines;
        std::string description;
        std::int32_t flags;
        std::string next; // the line after the block
    } cases[] = {
        {"description continued as earlier files wrote it", "   DESC: a\nb\nc\n\nNEXT\n", "abc", 0, "NEXT"},
        {"a single-line description is unchanged", "   DESC: one line\n\n", "one line", 0, ""},
        {"flag lines are whole lines", "   EXTERNALDLL\n   HASDATE \n   LOCKED\n\n", "", 0x1, ""},
        {"unknown lines are ignored, CR LF line ends read", "   WHAT: x\r\n   HASDATE\r\n\r\nNEXT\r\n", "", 0x10,
         "NEXT"},
        {"end of file ends the block", "   DESC: d", "d", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMDBFunctionDefsSet set(&m_db);
        set.m_functionDefId = 10001;
        set.m_flags = 0x40;
        set.m_defaultFormatId = 9;
        std::istringstream in(c.lines);
        set.ReadText(in);
        EXPECT_EQ(set.m_description, c.description);
        EXPECT_EQ(set.m_flags, c.flags) << "a user definition's flags are those of the file";
        EXPECT_EQ(set.m_defaultFormatId, 9) << "no portfolio look-up: the format stays";
        std::string next;
        database::ReadTextLine(in, next);
        EXPECT_EQ(next, c.next);
    }
}

TEST_F(MDBLines, DefinitionComparisonsAndDescriptions)
{
    CMDBFunctionDefsSet a(&m_db), b(&m_db);
    a.m_nameInSelection = b.m_nameInSelection = "Name";
    a.m_nameInFormula = b.m_nameInFormula = "NAME";
    EXPECT_TRUE(a.IsSameDefinition(b));
    b.m_nameInSelection = "name";
    EXPECT_FALSE(a.IsSameDefinition(b)) << "names compare with their case";
    b.m_nameInSelection = "Name";
    b.m_flags = 0x10000000;
    EXPECT_FALSE(a.IsSameDefinition(b));
    b.m_flags = 0x1;
    EXPECT_TRUE(a.IsSameDefinition(b)) << "only the library bit of the flags counts";
    b.m_type = static_cast<short>(a.m_type + 1);
    EXPECT_FALSE(a.IsSameDefinition(b)) << "a calculation and an entry/exit system of one name differ";
    b.m_type = a.m_type;

    struct Case {
        short type;
        const char* expected;
    } cases[] = {{0, "Your calculation for Name."},
                 {1, "The entry/exit system that you call Name."},
                 {4, "Your alert for Name."},
                 {5, "The quantiset that you call Name."},
                 {2, " Name."}};
    for (const auto& c : cases) {
        a.m_type = c.type;
        EXPECT_EQ(a.GetDescriptionText(true), c.expected);
        EXPECT_EQ(a.GetDescriptionText(false), "");
    }
    a.m_description = "Mine.";
    EXPECT_EQ(a.GetDescriptionText(true), "Mine.");
}

TEST_F(MDBLines, InputBlocks)
{
    struct Case {
        const char* name;
        short type, flags;
        double value, min, max;
        std::string golden;
    } cases[] = {
        {"numeric with a range and flags", 0, 3, 2.5, 1, 5,
         "   INPUT: In\n      TYPE: numeric\n      FLAGS: 3\n      DEFAULT: 2.5\n      OPTMIN: 1\n"
         "      OPTMAX: 5\n\n"},
        {"series: no default", 1, 0, 7, 1, 5, "   INPUT: In\n      TYPE: series\n\n"},
        {"equal bounds: no range", 2, 0, 14, 3, 3, "   INPUT: In\n      TYPE: integer\n      DEFAULT: 14\n\n"},
        {"float", 3, 0, -0.125, 0, 0, "   INPUT: In\n      TYPE: float\n      DEFAULT: -0.125\n\n"},
        {"numdefcon", 4, 0, 1e-7, 0, 0, "   INPUT: In\n      TYPE: numdefcon\n      DEFAULT: 0.0000001\n\n"},
        {"unknown kind keeps its own line", 9, 0, 1, 0, 0, "   INPUT: In\n      TYPE: \n      DEFAULT: 1\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMDBFunctionDefInputsSet set(&m_db);
        set.m_defaultName = "In";
        set.m_type = c.type;
        set.m_flags = c.flags;
        set.m_defaultValue = c.value;
        set.m_defaultOptMin = c.min;
        set.m_defaultOptMax = c.max;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.golden);

        CMDBFunctionDefInputsSet back(&m_db);
        back.m_defaultOptMin = back.m_defaultOptMax = 42;
        auto in = afterHeader(c.golden);
        back.ReadText(in);
        EXPECT_EQ(back.m_type, c.type < 5 ? c.type : 0);
        EXPECT_EQ(back.m_flags, c.flags);
        EXPECT_DOUBLE_EQ(back.m_defaultValue, c.type == 1 ? 1.0 : c.value);
        EXPECT_DOUBLE_EQ(back.m_defaultOptMin, c.min != c.max && c.type != 1 ? c.min : 42)
            << "a range not written is kept";
    }
    CMDBFunctionDefInputsSet bare(&m_db);
    std::istringstream in("      FLAGS: 2\n      TYPE: Series\n\n");
    bare.ReadText(in);
    EXPECT_EQ(bare.m_type, 0) << "words compare with their case";
    EXPECT_DOUBLE_EQ(bare.m_defaultValue, 1.0);
    EXPECT_EQ(bare.m_flags, 2);
}

TEST_F(MDBLines, StepAndArgumentBlocks)
{
    CMDBFunctionStepsSet step(&m_db);
    step.m_order = 3;
    step.m_flags = 0x3;
    std::ostringstream out;
    step.WriteText(out, "AVG");
    const std::string golden = "   STEP: 3\n      PERFORM: AVG\n      BUFFERRECALC\n      BUFFERPROP\n\n";
    EXPECT_EQ(out.str(), golden);
    CMDBFunctionStepsSet back(&m_db);
    back.m_performFunctionDefId = 5;
    auto in = afterHeader(golden);
    EXPECT_EQ(back.ReadText(in), "AVG");
    EXPECT_EQ(back.m_flags, 0x3);
    EXPECT_EQ(back.m_performFunctionDefId, 0);
    std::istringstream plain("      PERFORM: X\n\n");
    EXPECT_EQ(back.ReadText(plain), "X");
    EXPECT_EQ(back.m_flags, 0) << "flags come from the block only";
    EXPECT_TRUE(step.IsSameStep(back));

    struct Case {
        short column;
        double value;
        const char* golden;
    } cases[] = {{-2, 9, "      INPUT COLUMN: -2\n\n"},
                 {1, 0, "      INPUT COLUMN: 1\n\n"},
                 {0, 0.5, "      INPUT VALUE: 0.5\n\n"},
                 {0, 14.0, "      INPUT VALUE: 14\n\n"}};
    for (const auto& c : cases) {
        CMDBFunctionStepInputsSet arg(&m_db);
        arg.m_inputColumn = c.column;
        arg.m_numericValue = c.value;
        std::ostringstream text;
        arg.WriteText(text);
        EXPECT_EQ(text.str(), c.golden);
    }
    CMDBFunctionStepInputsSet x(&m_db), y(&m_db);
    x.m_inputColumn = 1;
    y.m_numericValue = 2.0;
    EXPECT_FALSE(x.IsSameInput(y)) << "a column is not a constant";
    x.m_inputColumn = 0;
    x.m_numericValue = 2.0;
    EXPECT_TRUE(x.IsSameInput(y));
    x.m_inputColumn = y.m_inputColumn = -1;
    x.m_numericValue = 3;
    EXPECT_TRUE(x.IsSameInput(y)) << "same column, the value does not count";

    std::istringstream arguments("\nNEXT\n");
    CMDBFunctionStepInputsSet::SkipTextLine(arguments);
    std::string next;
    database::ReadTextLine(arguments, next);
    EXPECT_EQ(next, "NEXT");
}

TEST_F(MDBLines, GroupBlocksAndOrder)
{
    CMDBFunctionGroupsSet group(&m_db);
    group.m_name = "Alerts";
    group.m_type = 4;
    group.m_description = "My alerts.";
    group.m_lock = 1;
    std::ostringstream out;
    group.WriteText(out);
    const std::string golden = "GROUP: Alerts\n   G_TYPE: alert\n   G_DESC: My alerts.\n   G_LOCKED\n\n";
    EXPECT_EQ(out.str(), golden);

    auto add = [&](const std::string& text, bool overwrite) {
        CMDBFunctionGroupsSet set(&m_db);
        set.Open();
        set.AddNew();
        auto in = afterHeader(text);
        set.ReadText(in, overwrite);
        set.Update();
        return std::make_tuple(set.m_type, set.m_description, set.m_lock, set.m_order);
    };
    EXPECT_EQ(add(golden, true), std::make_tuple(short(4), std::string("My alerts."), short(10), short(1)));
    EXPECT_EQ(std::get<3>(add(golden, true)), 2) << "one more than the highest order of the kind";
    EXPECT_EQ(std::get<3>(add("GROUP: F\n   G_TYPE: system\n\n", true)), 1) << "first of its kind";

    CMDBFunctionGroupsSet quantisets(&m_db);
    quantisets.m_type = 5;
    std::ostringstream text;
    quantisets.WriteText(text);
    EXPECT_EQ(text.str(), "GROUP: \n   G_TYPE: function\n\n");
    EXPECT_EQ(std::get<0>(add(text.str(), true)), 0) << "a quantiset group comes back as functions";

    // A locked group read without overwrite keeps everything but still reads its block.
    CMDBFunctionGroupsSet locked(&m_db);
    locked.m_lock = 10;
    locked.m_type = 1;
    locked.m_order = 4;
    locked.m_description = "Kept.";
    std::istringstream in("   G_TYPE: alert\n   G_DESC: New.\n\nNEXT\n");
    locked.ReadText(in, false);
    EXPECT_EQ(locked.m_type, 1);
    EXPECT_EQ(locked.m_description, "Kept.");
    EXPECT_EQ(locked.m_order, 4);
    std::string next;
    database::ReadTextLine(in, next);
    EXPECT_EQ(next, "NEXT");

    locked.m_description.clear();
    locked.m_name = "Mine";
    EXPECT_EQ(locked.GetDescriptionText(true), "The collection of entry/exit systems that you call Mine.");
}

} // namespace
