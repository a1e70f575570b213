#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/text/KStringPtrList.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The "Function DLLs" table: for a definition computed by an external-function library, the
// library's file, the prefix of its entry points and the folder of its generated project.
class CMDBFunctionDLLsTable : public CMDBTable {
public:
    static constexpr const char* kFunctionDefId = "[Function Def ID]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kFunctionPrefix = "[Function Prefix]";
    static constexpr const char* kDllName = "[DLL Name]";
    static constexpr const char* kProjectPath = "[Project Path]";
    static constexpr const char* kDllPath = "[DLL Path]";

    explicit CMDBFunctionDLLsTable(CKDBDatabase* database);

    void CreateFields() override;
};

// Record set over "Function DLLs", with the library's lines of function files. A function file
// may embed the library itself; the reader puts it only into the user's function-library folder,
// under a bare file name, and never replaces a file there unless the user agrees. It never loads
// the library.
class CMDBFunctionDLLsSet : public CMDBRecordSet {
public:
    // Suffix of a library file on this platform.
    static constexpr const char* kLibrarySuffix = ".so";
    // Only these bits of "[Flags]" travel in function files.
    static constexpr std::int32_t kFileFlagsMask = 0xff000;

    explicit CMDBFunctionDLLsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // "[DLL Path]" + "[DLL Name]" + the library suffix.
    std::string GetDllPathName() const;
    // The library's block, its "   FUNCTIONDLL" line included. Embeds the library file once per
    // file: written lists the paths embedded so far and receives this one. False when embedding
    // the file failed.
    bool WriteText(std::ostream& out, CKStringPtrList& written) const;
    // The lines after the "   FUNCTIONDLL" line up to the block's empty line. With store, an
    // embedded library is written into the user's function-library folder; without, its bytes are
    // read over. False for a malformed block or a library that could not be read.
    bool ReadText(std::istream& in, bool store);

    // The file name part of a library name from a file, made safe to stand in the library folder:
    // no folder, no drive, no leading dot, no control or reserved characters. Empty when nothing
    // usable is left.
    static std::string MakeBareLibraryName(const std::string& name);

    std::int32_t m_functionDefId;
    std::int32_t m_flags;
    std::string m_functionPrefix;
    std::string m_dllName;
    std::string m_projectPath;
    std::string m_dllPath;
};
