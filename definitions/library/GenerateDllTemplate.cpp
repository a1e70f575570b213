// The library generator of a definition edit: header, code file and CMake project of the
// external-function library the definition names.

#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "definitions/FunctionDefEdit.h"
#include "definitions/library/DllTemplateWriter.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/PathHelpers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace definitions;

constexpr const char* kHeaderName = "vqdll.h";
constexpr const char* kProjectTemplate = "VQDLLProject_CMakeLists.txt";

// The installed folder of the header and the project template.
std::string InstalledFolder()
{
    return foundation::App().GetInstallDirectory() + "Function DLLs/";
}

// A library name that CMake takes as a target and the file system as a plain name.
bool IsPlainLibraryName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name[0] == '-')
        return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) && c != '_' &&
            c != '-' && c != '.' && c != '+')
            return false;
    return true;
}

// Writes text beside path and renames it over path, so that a reader never sees half a file.
bool WriteReplacing(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code error;
            fs::remove(temporary, error);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

// Whether a path can stand between the quotes of an #include: the preprocessor knows no escapes
// there, so a quote or a line break (or any other control character) cannot be written at all.
bool FitsInclude(const std::string& path)
{
    return !path.empty() && std::none_of(path.begin(), path.end(), [](char c) {
        return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

// The path that the code file beside codeFolder includes header by: the full path where it can be
// written, else the path relative to the code file; empty when neither can.
std::string IncludePath(const std::string& header, const std::string& codeFolder)
{
    if (FitsInclude(header))
        return header;
    const std::string relative = fs::path(header).lexically_relative(fs::path(codeFolder)).generic_string();
    return FitsInclude(relative) ? relative : std::string();
}

bool CopyReplacing(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && WriteReplacing(to, text);
}

} // namespace

int CFunctionDefEdit::GenerateDllTemplate(int bufferChoice, int bufferInputPosition, bool sample)
{
    const std::string userFolder = foundation::App().GetUserFunctionDllDirectory();
    const CFunctionDefInputEditPtrList& inputs = GetInputs();

    // Text of the definition becomes code and file names only as identifiers and plain names.
    if (!IsSafeIdentifier(m_functionPrefix) || !IsPlainLibraryName(m_dllName))
        return kDllTemplateInternalError;

    DllTemplateOptions options;
    options.prefix = m_functionPrefix;
    options.dateInformation = (m_dllFlags & kExternalDllDateInformation) != 0;
    options.entryExitSystem = IsEntryExitSystem();
    options.bufferChoice = bufferChoice >= 2 || bufferChoice == kDllBufferByInput || bufferChoice == kDllBufferGrowing
                               ? bufferChoice
                               : kDllBufferNone;
    options.sample = sample;
    std::vector<std::string> names;
    for (const auto& input : inputs)
        names.push_back(input->GetName());
    const std::vector<std::string> identifiers = DllTemplateWriter::MakeIdentifiers(names);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const int number = inputs[i]->GetNumber() > 0 ? inputs[i]->GetNumber() : static_cast<int>(i) + 1;
        options.inputs.push_back({identifiers[i], inputs[i]->GetType(), number - 1});
        const short type = inputs[i]->GetType();
        if (sample && options.sampleInput.empty() && type != kFunctionInputInteger && type != kFunctionInputFloat)
            options.sampleInput = identifiers[i];
    }

    if (m_projectPath.empty() || !foundation::EnsureDirectory(m_projectPath, true) ||
        !foundation::EnsureDirectory(userFolder, true))
        return kDllTemplateNoFolder;

    const std::string installedHeader = InstalledFolder() + kHeaderName;
    const std::string userHeader = userFolder + kHeaderName;
    std::error_code error;
    if (!fs::is_regular_file(installedHeader, error))
        return kDllTemplateNoTemplates;
    // A header older than the installed one is replaced, so that projects see the current
    // interface; a newer one (the user's) is kept.
    if (!fs::exists(userHeader, error) ||
        fs::last_write_time(userHeader, error) < fs::last_write_time(installedHeader, error)) {
        if (!CopyReplacing(installedHeader, userHeader))
            return kDllTemplateHeaderFailed;
    }

    if (options.bufferChoice == kDllBufferByInput) {
        if (bufferInputPosition >= 0 && bufferInputPosition < static_cast<int>(inputs.size()) &&
            inputs[bufferInputPosition]->GetType() == kFunctionInputInteger)
            options.bufferInput = identifiers[bufferInputPosition];
        if (options.bufferInput.empty())
            return kDllTemplateInternalError;
    }

    const std::string parent = foundation::GetParentDirectory(m_projectPath);
    const bool besideHeader = parent == userFolder;
    options.headerInclude = besideHeader ? std::string("../") + kHeaderName : IncludePath(userHeader, m_projectPath);
    if (options.headerInclude.empty())
        return kDllTemplateInternalError;
    if (!foundation::GuardedAllOr(false,
                                  [&] { return WriteReplacing(GetCodeFileName(), DllTemplateWriter::Write(options)); }))
        return kDllTemplateCodeFailed;

    const std::string projectTemplate = InstalledFolder() + kProjectTemplate;
    if (!fs::is_regular_file(projectTemplate, error))
        return kDllTemplateNoTemplates;
    const std::string project = GetProjectFileName();
    // An existing project is updated in place, so the user's own changes survive.
    if (!fs::exists(project, error) && !CopyReplacing(projectTemplate, project))
        return kDllTemplateProjectFailed;
    if (!fs::is_regular_file(project, error))
        return kDllTemplateProjectFailed;
    fs::permissions(project, fs::perms::owner_write, fs::perm_options::add, error);
    const std::string codeEntry = CMakeProjectEditor::Quote(m_functionPrefix + ".cpp");
    const std::string headerEntry =
        CMakeProjectEditor::Quote(besideHeader ? std::string("../") + kHeaderName : userHeader);
    return CMakeProjectEditor::Update(project, m_projectPath + m_dllName + ".tmp", m_dllName, codeEntry, headerEntry)
               ? kDllTemplateDone
               : kDllTemplateProjectFailed;
}
