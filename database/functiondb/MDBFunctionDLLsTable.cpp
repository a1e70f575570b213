/*
 * Defines the columns of the function-library table, moves its rows in and out of the record set,
 * and turns a row into its block of a function file and back. The writer embeds the library's
 * bytes between two marker lines, at most once per path through the list its caller passes along.
 * The reader rebuilds the row line by line, and always takes the folder from the application, not
 * from the file. A library name must therefore come before the embedded bytes, since the target
 * path is built from it.
 */
#include "database/functiondb/MDBFunctionDLLsTable.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/functiondb/MDBUserQuestions.h"
#include "database/common/TableNames.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

using Table = CMDBFunctionDLLsTable;

constexpr const char* kFunctionDllLine = "   FUNCTIONDLL";
constexpr std::string_view kFlagsKey = "   DLLFLAGS: ";
constexpr std::string_view kPrefixKey = "   DLLPREFIX: ";
constexpr std::string_view kNameKey = "   DLLNAME: ";
constexpr std::string_view kCodeBegin = "FUNCTIONDLL_CODEBEGIN";
constexpr std::string_view kCodeEnd = "FUNCTIONDLL_CODEEND";

} // namespace

CMDBFunctionDLLsTable::CMDBFunctionDLLsTable(CKDBDatabase* database) : CMDBTable(database, tables::kFunctionDlls) {}

void CMDBFunctionDLLsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionDefId, kColumnLong);
        AddColumn(*this, kFlags, kColumnLong);
        AddTextColumn(*this, kFunctionPrefix);
        AddTextColumn(*this, kDllName);
        AddTextColumn(*this, kProjectPath);
        AddTextColumn(*this, kDllPath);
    });
}

CMDBFunctionDLLsSet::CMDBFunctionDLLsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kFunctionDlls)
{
    SetDefaults();
}

void CMDBFunctionDLLsSet::SetDefaults()
{
    m_functionDefId = 0;
    m_flags = 0;
    m_functionPrefix.clear();
    m_dllName.clear();
    m_projectPath.clear();
    m_dllPath.clear();
    // Has to equal the number of Exchange calls in DoFieldExchange; a new column changes both.
    m_fields = 6;
}

void CMDBFunctionDLLsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionDefId, m_functionDefId);
    ExchangeLong(fx, Table::kFlags, m_flags);
    ExchangeText(fx, Table::kFunctionPrefix, m_functionPrefix);
    ExchangeText(fx, Table::kDllName, m_dllName);
    ExchangeText(fx, Table::kProjectPath, m_projectPath);
    ExchangeText(fx, Table::kDllPath, m_dllPath);
}

// Plain concatenation with no separator added, so m_dllPath must end in one: "/u/" and "abc" give
// "/u/abc.so".
std::string CMDBFunctionDLLsSet::GetDllPathName() const
{
    return m_dllPath + m_dllName + kLibrarySuffix;
}

bool CMDBFunctionDLLsSet::WriteText(std::ostream& out, CKStringPtrList& written) const
{
    using database::WriteTextLine;
    WriteTextLine(out, kFunctionDllLine);
    // The mask keeps bits 12 to 19 and the number is written in decimal: flags 0x21005 become
    // 0x21000, written as 135168.
    WriteTextLine(out, std::string(kFlagsKey) + std::to_string(m_flags & kFileFlagsMask));
    if (!m_functionPrefix.empty())
        WriteTextLine(out, std::string(kPrefixKey) + m_functionPrefix);
    if (!m_dllName.empty())
        WriteTextLine(out, std::string(kNameKey) + m_dllName);
    bool result = true;
    const std::string path = GetDllPathName();
    std::error_code ec;
    // The error code overload keeps a failed file check from throwing. A library that is missing
    // on disk is no error: its block is written without the code part and the result stays true.
    if (written.FindExact(path) == written.end() && std::filesystem::is_regular_file(path, ec)) {
        WriteTextLine(out, kCodeBegin);
        result = CMDBDatabase::WriteEmbeddedFile(path, out);
        // The end line follows the last byte directly.
        WriteTextLine(out, kCodeEnd);
        // Entered even when embedding failed, so a later definition that shares the library does
        // not try it again.
        written.AddTailCopy(path);
    }
    WriteTextLine(out, "");
    return result;
}

std::string CMDBFunctionDLLsSet::MakeBareLibraryName(const std::string& name)
{
    // Traced example: "C:\libs\..my?lib" is cut after the last separator to "..my?lib", becomes
    // "..my_lib" and then "__my_lib". A name that ends in a separator leaves nothing.
    std::string bare = name;
    const auto separator = bare.find_last_of("/\\:");
    if (separator != std::string::npos)
        bare.erase(0, separator + 1);
    for (char& c : bare) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // control character test would replace every non-ASCII letter.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            c = '_';
    }
    // No hidden files, and no "." or "..".
    for (std::size_t i = 0; i < bare.size() && bare[i] == '.'; ++i)
        bare[i] = '_';
    // A name of spaces only has no last non-space, so everything is erased and the caller sees an
    // empty name.
    const auto last = bare.find_last_not_of(' ');
    bare.erase(last == std::string::npos ? 0 : last + 1);
    const auto first = bare.find_first_not_of(' ');
    bare.erase(0, first == std::string::npos ? bare.size() : first);
    return bare;
}

bool CMDBFunctionDLLsSet::ReadText(std::istream& in, bool store)
{
    auto& app = foundation::App();
    m_flags = 0;
    m_functionPrefix.clear();
    m_dllName.clear();
    m_projectPath.clear();
    // The folder comes from the application, so nothing in the file can choose where the library
    // lands.
    m_dllPath = app.GetUserFunctionDllDirectory();
    bool result = true;
    std::string line;
    // A failure is noticed after the next line has been read, which the block's callers expect.
    while (database::ReadTextLine(in, line) && result && !line.empty()) {
        // Done before the empty test, so that a line holding nothing but a leftover line break
        // also ends the block.
        database::RemoveLineBreaks(line);
        if (line.empty())
            break;
        const auto [key, value] = database::SplitKeyLine(line);
        if (key == kFlagsKey) {
            m_flags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kPrefixKey) {
            m_functionPrefix = value;
        } else if (key == kNameKey) {
            // An empty result fails the block. A code part that comes before any name falls
            // through to the last branch and fails too.
            m_dllName = MakeBareLibraryName(value);
            if (m_dllName.empty())
                result = false;
        } else if (line == kCodeBegin && !m_dllName.empty()) {
            const std::string target = m_dllPath + m_dllName + kLibrarySuffix;
            std::error_code ec;
            bool replace = false;
            bool keep = store;
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as an existing file and is not written through unasked.
            if (store && std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
                auto* questions = database::GetMDBUserQuestions();
                // With no question handler installed nobody can agree, so the existing file stays.
                replace =
                    questions && questions->AskYesNo("Replace Function Library?",
                                                     "The function library \"" + target +
                                                         "\" already exists.\n\nDo you want to replace it with the "
                                                         "library of the function file?");
                if (!replace) {
                    keep = false;
                    app.AddMessage(foundation::kSourceException,
                                   "The function library \"" + target + "\" already exists and was kept.",
                                   foundation::kMessageWarning);
                }
            }
            // Both calls consume the embedded bytes. Even an unwanted library has to be read over,
            // or its bytes would be taken for lines of the block.
            const bool read =
                keep ? CMDBDatabase::ReadEmbeddedFile(in, target, replace) : CMDBDatabase::SkipEmbeddedFile(in);
            if (!read) {
                result = false;
            } else {
                std::string end;
                database::ReadTextLine(in, end);
                result = end == kCodeEnd;
                // Bytes without their end line may have been changed: such a library is not kept.
                if (!result && keep)
                    app.DeleteFileIfExists(target);
            }
        } else {
            result = false;
        }
    }
    // Set after the loop because the name is known only then; it is also set when the block
    // failed.
    m_projectPath = m_dllPath + m_dllName + "//";
    return result;
}
