#pragma once

#include <memory>
#include <string>

class QSettings;

namespace app {

// The program's registry: named string values in sections. The program keeps them in one INI
// file under the user's configuration folder; tests give a file of their own.
class Profile {
public:
    virtual ~Profile() = default;
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& defaultValue = {}) const = 0;
    virtual void SetString(const std::string& section, const std::string& name, const std::string& value) = 0;
    virtual bool Contains(const std::string& section, const std::string& name) const = 0;
    virtual void Remove(const std::string& section, const std::string& name) = 0;
    // Writes pending changes to storage.
    virtual void Flush() = 0;
};

// Profile sections and value names used by the application shell.
inline constexpr const char* kSettingsSection = "Settings";
// What the machine-wide key held: the last run's build, program folder and work directory.
inline constexpr const char* kMachineSection = "Machine";
inline constexpr const char* kRecentSection = "Recent Work Directories";

// The longest value a registry string keeps; longer ones are cut.
inline constexpr std::size_t kMaxRegistryValueLength = 255;

class IniProfile : public Profile {
public:
    // The user's profile: <config>/Brelwick/Orvanta.ini.
    IniProfile();
    // A profile in the given file.
    explicit IniProfile(const std::string& path);
    ~IniProfile() override;

    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue = {}) const override;
    void SetString(const std::string& section, const std::string& name, const std::string& value) override;
    bool Contains(const std::string& section, const std::string& name) const override;
    void Remove(const std::string& section, const std::string& name) override;
    void Flush() override;
    std::string FileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace app
