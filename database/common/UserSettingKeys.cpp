/*
 * Converts settings between typed values and the plain text rows that the database manager reads
 * and writes. The boolean and integer accessors are thin conversions over Get and Set, while
 * folders, view sizes and import schemas first compose their key or default and then call the
 * manager directly. Nothing is remembered between calls, so two related rows, such as a view's
 * count and unit, are tied together only by the way their keys are built. Text that cannot be used
 * leads to a default or to zero.
 */
#include "database/common/UserSettingKeys.h"

#include "database/pool/DatabaseManager.h"
#include "foundation/AppServices.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <algorithm>

namespace {

// Indexed by ViewKind. The suffixes are part of stored keys, so changing one would leave the sizes
// already saved under the old key unread.
constexpr const char* kViewKindSuffixes[] = {"CD", "CL", "SL"};

// Pulls a kind outside the enum to the nearest end, so -1 acts as 0 and 7 as 2. The three-element
// tables below rely on this for their bounds.
int viewKindIndex(int viewKind)
{
    return std::clamp(viewKind, 0, 2);
}

// The whole text as a decimal integer; false for anything else.
bool parseInteger(const std::string& text, long& value)
{
    // Texts such as "1.5" or "1e3" are numeric but not integers, hence the extra search. On
    // failure the caller's value stays as it was.
    if (!foundation::IsNumericText(text, '.') || text.find_first_of(".eE") != std::string::npos)
        return false;
    value = foundation::StringToLong(text);
    return true;
}

} // namespace

std::string UserSettingKeys::FolderDefault(const std::string& key)
{
    // The folder names are appended without a separator, so the installation directory has to end
    // with "/".
    const std::string install = foundation::App().GetInstallDirectory();
    if (key == kSolutionDirectory)
        return install + "Sample Solutions/";
    if (key == kDataDirectory)
        return install + "Sample Data/";
    if (key == kFunctionDirectory || key == kNotesDirectory)
        return install;
    return {};
}

std::string UserSettingKeys::Get(CDatabaseManager& manager, const UserSettingKey& key)
{
    return manager.GetSetting(key.key, key.defaultValue);
}

void UserSettingKeys::Set(CDatabaseManager& manager, const UserSettingKey& key, const std::string& value)
{
    manager.SetSetting(key.key, value);
}

bool UserSettingKeys::SetIfChanged(CDatabaseManager& manager, const UserSettingKey& key, const std::string& value)
{
    // A missing row reads as the default, so asking to store that default writes nothing and
    // returns false.
    if (Get(manager, key) == value)
        return false;
    Set(manager, key, value);
    return true;
}

bool UserSettingKeys::GetBool(CDatabaseManager& manager, const UserSettingKey& key)
{
    return Get(manager, key) == kTrue;
}

void UserSettingKeys::SetBool(CDatabaseManager& manager, const UserSettingKey& key, bool value)
{
    Set(manager, key, value ? kTrue : kFalse);
}

int UserSettingKeys::GetInt(CDatabaseManager& manager, const UserSettingKey& key)
{
    return foundation::StringToInt(Get(manager, key));
}

void UserSettingKeys::SetInt(CDatabaseManager& manager, const UserSettingKey& key, int value)
{
    Set(manager, key, foundation::FormatInteger(value));
}

bool UserSettingKeys::Toggle(CDatabaseManager& manager, const UserSettingKey& key)
{
    // The key's own default plays no part here: with no row the flag reads as off, and the first
    // toggle writes "True".
    const bool value = manager.GetSetting(key.key, kFalse) != kTrue;
    SetBool(manager, key, value);
    return value;
}

std::string UserSettingKeys::GetFolder(CDatabaseManager& manager, const std::string& key)
{
    const std::string folder = manager.GetSetting(key, FolderDefault(key));
    // The second fallback covers a row that exists but holds an empty text.
    return folder.empty() ? FolderDefault(key) : foundation::ToInternalPath(folder);
}

void UserSettingKeys::SetFolderFromPath(CDatabaseManager& manager, const std::string& key, const std::string& path)
{
    manager.SetSetting(key, foundation::GetDirectoryPart(path));
}

int UserSettingKeys::GetImportUpdateFlags(CDatabaseManager& manager)
{
    const int flags = GetInt(manager, kImportUpdateFlags);
    // 0x10000003 comes back whole, with bit 28 still set, while 0x3 gives 0. Callers should
    // therefore test single bits instead of comparing the whole value.
    return (flags & kImportKeepSettings) ? flags : 0;
}

std::string UserSettingKeys::ViewSizeCountKey(foundation::PeriodicityCode periodicity, int viewKind)
{
    return "View Size " + foundation::FormatInteger(periodicity) + kViewKindSuffixes[viewKindIndex(viewKind)];
}

std::string UserSettingKeys::ViewSizeUnitKey(foundation::PeriodicityCode periodicity, int viewKind)
{
    return ViewSizeCountKey(periodicity, viewKind) + "U";
}

UserSettingKeys::ViewSize UserSettingKeys::DefaultViewSize(foundation::PeriodicityCode periodicity, int viewKind)
{
    // For an intraday period the count is the period's own Count and only the unit depends on the
    // kind. Otherwise the unit is years: kind 1 gives 25 for monthly, 10 for weekly and 5 for
    // daily. A periodicity that is none of these takes the daily row.
    const int kind = viewKindIndex(viewKind);
    if (const foundation::Period period(periodicity); period.IsIntraday()) {
        static constexpr int kIntradayUnits[] = {kUnitDays, kUnitWeeks, kUnitDays};
        return {static_cast<short>(period.Count()), kIntradayUnits[kind]};
    }
    static constexpr short kMonthly[] = {5, 25, 10};
    static constexpr short kWeekly[] = {5, 10, 2};
    static constexpr short kDaily[] = {1, 5, 1};
    if (periodicity == foundation::kPeriodMonthly)
        return {kMonthly[kind], kUnitYears};
    if (periodicity == foundation::kPeriodWeekly)
        return {kWeekly[kind], kUnitYears};
    return {kDaily[kind], kUnitYears};
}

UserSettingKeys::ViewSize UserSettingKeys::GetViewSize(CDatabaseManager& manager,
                                                       foundation::PeriodicityCode periodicity, int viewKind)
{
    const std::string count = manager.GetSetting(ViewSizeCountKey(periodicity, viewKind), "");
    const std::string unit = manager.GetSetting(ViewSizeUnitKey(periodicity, viewKind), "");
    // The zero start matters for the count: only the unit decides whether the stored pair is used,
    // and a count that is no integer stays 0.
    long storedCount = 0, storedUnit = 0;
    // A unit outside the eight would name no span: the stored pair is then not used.
    if (!count.empty() && !unit.empty() && parseInteger(unit, storedUnit) && storedUnit >= kUnitBars &&
        storedUnit <= kUnitYears) {
        parseInteger(count, storedCount);
        return {static_cast<short>(storedCount), static_cast<int>(storedUnit)};
    }
    return DefaultViewSize(periodicity, viewKind);
}

void UserSettingKeys::SetViewSize(CDatabaseManager& manager, foundation::PeriodicityCode periodicity, int viewKind,
                                  const ViewSize& size)
{
    // Both rows are needed, because GetViewSize ignores a count or a unit that stands alone.
    manager.SetSetting(ViewSizeCountKey(periodicity, viewKind), foundation::FormatInteger(size.count));
    manager.SetSetting(ViewSizeUnitKey(periodicity, viewKind), foundation::FormatInteger(size.unit));
}

std::string UserSettingKeys::ImportSchemaSection(const std::string& fileName)
{
    std::string name = foundation::GetFileNamePart(fileName, true);
    // Only a to z are changed, whatever the locale. "data/Prices.txt" gives "[PRICES.TXT]", so
    // files of the same name in different folders share one section.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return "[" + name + "]";
}

std::string UserSettingKeys::ImportSchemaKey(const std::string& fileName, const char* suffix)
{
    return ImportSchemaSection(fileName) + suffix;
}

void UserSettingKeys::ClearImportSchemaKeys(CDatabaseManager& manager, const std::string& fileName)
{
    for (const char* suffix : kImportSchemaSuffixes) {
        const std::string key = ImportSchemaKey(fileName, suffix);
        // The read comes first so that a key without a value does not gain an empty row.
        if (!manager.GetSetting(key, "").empty())
            manager.SetSetting(key, "");
    }
}
