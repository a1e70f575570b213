#pragma once

#include "files/function/FunctionImportTypes.h"
#include "foundation/AppServices.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CDatabaseManager;
class CMDBDatabase;

namespace files {

// The user's choice when a quantiset's name is taken ("Import Quantiset with Duplicate Name").
class SolutionDuplicateQuestion {
public:
    enum Choice : int { kReplace = 0, kRename = 1, kSkip = 2 };
    virtual ~SolutionDuplicateQuestion() = default;
    // existingName is taken; proposedName comes in as the first free name and goes out as the
    // user's edit. replaceOffered is false when the taken name belongs to another kind of
    // definition (only quantisets are replaced).
    virtual Choice Ask(const std::string& existingName, std::string& proposedName, bool replaceOffered) = 0;
};

// Reads one quantiset file into the function database: the quantiset's row with its group,
// source, inputs and internal file, its weight files and Kelvatra libraries in the work
// directory, and the user functions it embeds (renamed where they differ from the user's). The
// rows are written in one savepoint and the files of a failed import are removed again, so a
// failure leaves the work directory as it was; a replaced quantiset is deleted only after its
// successor is complete.
class SolutionFileImport {
public:
    static constexpr int kImportSteps = 4;
    // Version codes from this one on come from a newer program.
    static constexpr int kFirstUnknownVersion = 6;
    // The first version whose source periodicity is a periodicity code.
    static constexpr int kFirstCodedPeriodicityVersion = 3;

    explicit SolutionFileImport(CMDBDatabase& database, CDatabaseManager* pool = nullptr);

    // The dialog for clashing names when quiet is false (not owned); without one a clash cancels.
    void SetDuplicateQuestion(SolutionDuplicateQuestion* question) { m_question = question; }
    // Who decides on embedded libraries for this import alone (not owned); without one the
    // program's installed question decides.
    void SetLibraryConfirmation(LibraryConfirmation* confirmation) { m_libraries = confirmation; }

    // The new quantiset's id; 0 when cancelled (or skipped by the user); -1 on failure with the
    // reason in messageText. On success messageText is empty or lists renamed functions.
    long ImportSolutionFile(const std::string& path, std::string& messageText, foundation::TaskHandle parentTask,
                            bool quiet, bool renameOnDuplicate, std::string taskName);

    std::int32_t GetLastImportedDefId() const { return m_lastImportedDefId; }

private:
    std::string FirstFreeName(const std::string& name);
    bool ScanLibraries(std::istream& in, std::vector<EmbeddedLibrary>& libraries);

    CMDBDatabase& m_database;
    CDatabaseManager* m_pool;
    SolutionDuplicateQuestion* m_question = nullptr;
    LibraryConfirmation* m_libraries = nullptr;
    std::int32_t m_lastImportedDefId = 0;
};

} // namespace files
