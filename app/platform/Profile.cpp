/*
 * Stores the profile's strings in an INI file through QSettings. Each access by section and name
 * goes through the same key builder, so what is written under a pair is found again under it.
 */
#include "app/platform/Profile.h"

#include <QSettings>

namespace app {

namespace {

QString Key(const std::string& section, const std::string& name)
{
    // QSettings takes '/' as its group separator, so the section becomes a group of the INI file.
    return QString::fromStdString(section) + '/' + QString::fromStdString(name);
}

} // namespace

IniProfile::IniProfile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Brelwick", "Orvanta"))
{
}

IniProfile::IniProfile(const std::string& path)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat))
{
}

// Defined here because unique_ptr needs the complete QSettings type, which the header only
// declares.
IniProfile::~IniProfile() = default;

std::string IniProfile::GetString(const std::string& section, const std::string& name,
                                  const std::string& defaultValue) const
{
    const QVariant value = m_settings->value(Key(section, name));
    // Tests for a missing key, not an empty text: a stored empty string comes back as such,
    // without the default.
    if (!value.isValid())
        return defaultValue;
    return value.toString().toStdString();
}

void IniProfile::SetString(const std::string& section, const std::string& name, const std::string& value)
{
    m_settings->setValue(Key(section, name), QString::fromStdString(value.substr(0, kMaxRegistryValueLength)));
}

bool IniProfile::Contains(const std::string& section, const std::string& name) const
{
    return m_settings->contains(Key(section, name));
}

void IniProfile::Remove(const std::string& section, const std::string& name)
{
    m_settings->remove(Key(section, name));
}

void IniProfile::Flush()
{
    m_settings->sync();
}

std::string IniProfile::FileName() const
{
    return m_settings->fileName().toStdString();
}

} // namespace app
