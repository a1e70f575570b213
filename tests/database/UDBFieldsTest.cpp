#include "database/FieldTypes.h"
#include "foundation/KDBDatabase.h"

#include "SchemaDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

TEST(FieldTypeInfo, InitGivesRawOrHeldBackDefaults)
{
    CUDBFieldTypeInfo info;
    EXPECT_EQ(info.m_nOriginFlags, 1u);
    EXPECT_EQ(info.m_nType, 30);
    info.m_lFormatID = 4;
    info.m_nIndexOffset = 2;
    info.m_lDefinitionFieldID = 9;
    info.Init(false);
    EXPECT_EQ(info.m_nOriginFlags, 0x10000000u);
    EXPECT_EQ(info.m_nType, 30);
    EXPECT_EQ(info.m_lFormatID, 0);
    EXPECT_EQ(info.m_nIndexOffset, 0);
    EXPECT_EQ(info.m_lDefinitionFieldID, 0);
    info.Init(true);
    EXPECT_EQ(info.m_nOriginFlags, 1u);
}

TEST(FieldTypeInfo, KindFromOrigin)
{
    EXPECT_EQ(FieldKindFromOrigin(0x21), kFieldKindRawData);
    EXPECT_EQ(FieldKindFromOrigin(0x32), kFieldKindCalculation);
    EXPECT_EQ(FieldKindFromOrigin(0x232), kFieldKindEntryExit);
    EXPECT_EQ(FieldKindFromOrigin(0x4032), kFieldKindQuantiset);
    EXPECT_EQ(FieldKindFromOrigin(0x10032), kFieldKindAlert);
    EXPECT_EQ(FieldKindFromOrigin(0x34), kFieldKindPrediction);
}

TEST(SchemaDump, FabricatedLayoutDumpsAsWritten)
{
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("orvanta-dump-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    {
        CKDBDatabase db;
        db.Create((dir / "t.mdb").string());
        const std::string layout = R"(Key ID INTEGER key
Name VARCHAR(255)
Count SMALLINT
When DATETIME REAL
Ok BOOLEAN
index Key ID unique (Key ID)
index Name_Count (Name, Count)
)";
        schemadump::CreateFromDump(db, "T & U", layout);
        EXPECT_EQ(schemadump::DumpTable(db, "T & U"), layout);
        EXPECT_EQ(schemadump::DumpTable(db, "T & U", true), R"(Count SMALLINT
Key ID INTEGER key
Name VARCHAR(255)
Ok BOOLEAN
When DATETIME REAL
index Key ID unique (Key ID)
index Name_Count (Name, Count)
)");
        EXPECT_EQ(schemadump::Edit(layout, {"Count ", "index Name_"}, {{"Ok BOOLEAN", "Ok SMALLINT"}}),
                  "Key ID INTEGER key\nName VARCHAR(255)\nWhen DATETIME REAL\nOk SMALLINT\n"
                  "index Key ID unique (Key ID)\n");
        EXPECT_EQ(schemadump::DumpTable(db, "Missing"), "");
        db.Close();
    }
    fs::remove_all(dir);
}

} // namespace
