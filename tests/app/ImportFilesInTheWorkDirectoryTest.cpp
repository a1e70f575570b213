// What an import leaves in the work directory, as the user brings a file in through the import
// wizard: its warnings in "VQImport.log", and no working copies once the program has ended.

#include "userpath/UserPath.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace apptest {
namespace {

class ImportFilesInTheWorkDirectory : public userpath::UserPathTest {
protected:
    // The import's working copies ("IMPnnnn_<process>.TXT") in the folder.
    static std::vector<std::string> WorkingCopies(const fs::path& folder)
    {
        static const std::regex name("IMP[0-9]+_[0-9]+\\.TXT", std::regex::icase);
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::regex_match(entry.path().filename().string(), name))
                copies.push_back(entry.path().filename().string());
        return copies;
    }
    // The lock files left in the folder.
    static std::vector<std::string> LockFiles(const fs::path& folder)
    {
        std::vector<std::string> locks;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".lock")
                locks.push_back(entry.path().filename().string());
        std::sort(locks.begin(), locks.end());
        return locks;
    }
    static std::string ReadAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A value that cannot be read and a line that does not fit the layout are warned of in a message
// and written to the import log too, naming the file.
TEST_F(ImportFilesInTheWorkDirectory, TheImportsWarningsGoToTheImportLog)
{
    std::string text = "Date,Close\n";
    for (int day = 6; day <= 20; ++day)
        text += "01/" + std::to_string(day) + "/2025," + std::to_string(10 + day) + "\n";
    text += "01/21/2025,abc\n01/22/2025,31\nPrices in US dollars\n";
    const long id = ImportTextSeries("WARN", text);
    ASSERT_GT(id, 0);
    const fs::path log = WorkDirectory() / "VQImport.log";
    ASSERT_TRUE(fs::exists(log)) << "no import log after an import with warnings";
    const std::string written = ReadAll(log);
    EXPECT_NE(written.find("WARN.csv : 1 line that does not fit the file's layout was skipped (line 19). 1 value "
                           "could not be read and was left empty.\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "WARN.csv - 1 line that does not fit%"),
              1);
}

// The working copies and their schema.ini sections are the program's scratch: they are gone once
// the program has ended; a section of anyone else's stays, and so does a file of the user's own
// that only has a working copy's kind of name (no process has such a number).
TEST_F(ImportFilesInTheWorkDirectory, TheWorkingCopiesGoWhenTheProgramEnds)
{
    const fs::path work = WorkDirectory();
    const std::string own = "IMP0001_99999999.TXT";
    std::ofstream(work / own, std::ios::binary) << "Date,Close\n01/06/2025,10\n";
    std::ofstream(work / "schema.ini", std::ios::binary | std::ios::app)
        << "[OTHER.TXT]\nColNameHeader=True\n[" << own << "]\nColNameHeader=True\n";
    ASSERT_GT(ImportTextSeries("ONE", "Date,Close\n01/06/2025,10\n01/07/2025,11\n"), 0);
    ASSERT_GT(ImportTextSeries("TWO", "Date,Close\n01/06/2025,20\n01/07/2025,21\n"), 0);
    ASSERT_GT(WorkingCopies(work).size(), 1u) << "the imports made their working copies here";

    Program().Stop();
    EXPECT_EQ(WorkingCopies(work), std::vector<std::string>{own});
    EXPECT_EQ(ReadAll(work / own), "Date,Close\n01/06/2025,10\n");
    const std::string schema = ReadAll(work / "schema.ini");
    EXPECT_EQ(schema.find("[IMP"), schema.find("[" + own + "]\nColNameHeader=True\n")) << schema;
    EXPECT_EQ(schema.find("[IMP", schema.find("[IMP") + 1), std::string::npos) << "only the user's section: " << schema;
    EXPECT_NE(schema.find("[OTHER.TXT]\nColNameHeader=True\n"), std::string::npos) << schema;
    EXPECT_TRUE(fs::exists(work / "BWVQPort.mdb"));
    EXPECT_EQ(LockFiles(work), std::vector<std::string>{}) << "the lock files go with the program";
}

} // namespace
} // namespace apptest
