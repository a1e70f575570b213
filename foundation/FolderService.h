#pragma once

#include <string>

namespace foundation {

// The program's folders (paths end with "/"): the installed data, the engine libraries, the work
// directory and the user's own. Headless: the installed tree beside the program, no work directory.
class FolderService {
public:
    virtual ~FolderService() = default;

    // The installation's data folder: the symbol database, the "Seed" folder, sounds, help.
    virtual std::string GetInstallDirectory() const;
    // The folder of the network engine libraries.
    virtual std::string GetTopologyDirectory() const;
    // Overrides the data folder (tests, or a program started from elsewhere); empty: the default.
    void SetInstallDirectory(const std::string& dir);
    virtual std::string GetWorkDirectory() const { return m_workDirectory; }
    virtual std::string GetDefaultWorkDirectory() const;
    virtual std::string GetUserFunctionDllDirectory() const;
    virtual std::string GetUserDataDirectory() const { return {}; } // program folder under the user's documents
    void SetWorkDirectory(const std::string& dir);
    // True when the file is gone afterwards; a failure is reported with " (for delete)".
    virtual bool DeleteFileIfExists(const std::string& path) = 0;

protected:
    std::string m_workDirectory;
    std::string m_installDirectory;
};

} // namespace foundation
