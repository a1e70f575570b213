// The schema.ini section that describes the working copy of a text file, and the validator's own
// per-file settings beside it.
#include "import/text/TextFileValidator.h"

#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "import/text/HeaderCase.h"
#include "import/text/SchemaFile.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

namespace {

constexpr int kSchemaMessageSource = -5;
constexpr int kSchemaAttempts = 15;
constexpr int kSchemaRetryMilliseconds = 2000;
// The one digit count with a setting of its own: DateTimeFormat says "ss" for every positive
// count, so without the setting 3 would be read back as 2.
constexpr int kThreeSecondsDigits = 3;

const char* const kSchemaFile = "schema.ini";
const char* const kSchemaTemp = "schema.tmp";
const char* const kSchemaRemoved = "schema.rmv";
// Readers share it, a rewrite holds it alone: the stand-in for opening schema.ini deny-write.
const char* const kSchemaLock = "schema.lock";

// Cuts spaces only, not tabs. A text of nothing but spaces returns early, which keeps npos out of
// the substr below.
std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool frameShown()
{
    const foundation::AppServices& app = foundation::App();
    return app.IsInterfaceReady() && !app.IsHiddenInTray();
}

void addInfo(const std::string& text, int type = foundation::kMessageInfo)
{
    foundation::App().AddMessage(kSchemaMessageSource, text, type);
}

// Null when the lock is not granted. The lock belongs to the returned object, so callers keep it
// in a local variable until they are done with the files.
std::unique_ptr<platform::FileLock> claim(const std::filesystem::path& folder, platform::FileLock::Mode mode)
{
    std::error_code error;
    return platform::FileLock::Acquire((folder / kSchemaLock).string(), mode, error);
}

// The last column of the type "Time"; 0 when there is none.
int lastTimeColumn(const std::array<std::string, CTextFileValidator::kMaxColumns + 1>& types, int count)
{
    // Columns count from 1, which leaves 0 free to mean none.
    int time = 0;
    for (int c = 1; c <= count; ++c)
        if (types[c] == "Time")
            time = c;
    return time;
}

} // namespace

// "work/prices.txt" gives the section "[PRICES.TXT]". The name is kept in capitals because lines
// of schema.ini are put in capitals before they are compared with it. A refused name leaves the
// previous path and section in force.
bool CTextFileValidator::SetWorkingCopyPath(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    // A bracket or a line break in the name would end the section line and inject lines.
    if (name.empty() || name.find_first_of("[]\r\n=") != std::string::npos)
        return false;
    m_workingCopyPath = path;
    m_sectionName = "[" + foundation::Upper(name) + "]";
    return true;
}

std::string CTextFileValidator::schemaPath() const
{
    const std::string folder = m_schemaFolder.empty() ? foundation::App().GetWorkDirectory() : m_schemaFolder;
    return (std::filesystem::path(folder) / kSchemaFile).string();
}

// The bracketed section name is part of the key, as in "[PRICES.TXT]_SkipLines", so each working
// copy name has its own settings.
std::string CTextFileValidator::settingKey(const char* suffix) const
{
    return m_sectionName + suffix;
}

// The order of the lines matters: ReadSchemaSection interprets the Col lines with the delimiter
// and date format it has read by then, so Format and DateTimeFormat come first. No line may be
// empty, since reading and removal both take an empty line as the end of the section.
std::string CTextFileValidator::BuildSchemaSection() const
{
    CDateTimeFormat format = m_dateFormat;
    const int timeColumn = lastTimeColumn(m_columnTypes, m_columnCount);
    // Separate date and time columns are described as one datetime column, so the time's separator
    // and seconds join the date format. This happens on a copy; the members keep the two formats
    // apart.
    if (timeColumn != 0) {
        format.m_timeSeparator = m_timeFormat.m_timeSeparator;
        format.m_secondsDigits = m_timeFormat.m_secondsDigits;
        format.m_timePresent = true;
        // With a blank as field delimiter, a blank between date and time would split the value
        // into two fields.
        format.m_dateTimeSeparator = m_fieldDelimiter == " " ? '_' : ' ';
    }
    int insertedSeparators = 0;
    // A time format without a separator is written with colons. In a fixed-width file each colon
    // makes the field one character wider: two for "hh:nn:ss", one for "hh:nn".
    if (format.m_timePresent && format.m_timeSeparator == 0) {
        format.m_timeSeparator = ':';
        insertedSeparators = format.m_secondsDigits > 0 ? 2 : 1;
    }
    std::string text;
    // Each part is followed by the separator and the surplus last one is popped below: the order
    // "YMD" with '-' and a four-digit year grows to "yyyy-mm-dd-" and ends as "yyyy-mm-dd".
    for (char part : format.m_order) {
        text += part == 'D' ? "dd" : part == 'M' ? "mm" : format.m_fourDigitYear ? "yyyy" : "yy";
        if (format.m_dateSeparator != 0)
            text += format.m_dateSeparator;
    }
    if (format.m_dateSeparator != 0 && !text.empty())
        text.pop_back();
    if (format.m_timePresent) {
        if (format.m_dateTimeSeparator != 0)
            text += format.m_dateTimeSeparator;
        text += "hh";
        text += format.m_timeSeparator;
        text += "nn";
        if (format.m_secondsDigits > 0) {
            text += format.m_timeSeparator;
            text += "ss";
        }
        text = "\"" + text + "\"";
    }

    // An empty delimiter stands for fixed-width fields throughout this class.
    const bool fixed = m_fieldDelimiter.empty();
    std::string section = m_sectionName + "\n";
    section += std::string("ColNameHeader=") + (m_firstRowHasNames ? "True" : "False") + "\n";
    section += "Format=";
    section += fixed                      ? "FixedLength"
               : m_fieldDelimiter == ","  ? "CSVDelimited"
               : m_fieldDelimiter == "\t" ? "TabDelimited"
                                          : "Delimited(" + m_fieldDelimiter + ")";
    section += "\nMaxScanRows=25\nCharacterSet=OEM\n";
    section += "DateTimeFormat=" + text + "\n";
    section += "DecimalSymbol=" + m_decimalSymbol + "\n";
    // Counts the written columns, not the file's. With the date in column 1, the time in 2 and a
    // price in 3, the price becomes Col2, and ReadSchemaSection shifts it back to 3.
    int number = 0;
    for (int c = 1; c <= m_columnCount; ++c) {
        if (c == timeColumn)
            continue;
        const std::string& type = m_columnTypes[c];
        // These two types are both written as "text", and ReadSchemaSection can tell them only by
        // name, so the fixed name replaces the column's own.
        std::string name = type == "Ticker" ? "Ticker" : type == "Data Name" ? "Data Name" : m_columnNames[c];
        if (name.empty()) {
            name = "Field" + std::to_string(c);
        } else {
            foundation::DotToTilde(name);
            name = "\"" + name + "\"";
        }
        const bool datetime = type == "Date" || type == "Date/Time";
        const char* kind = type == "Numeric" ? "double" : datetime ? "datetime" : "text";
        section += "Col" + std::to_string(++number) + "=" + name + " " + kind;
        if (fixed) {
            int width = m_columnWidths[c];
            // The time's width goes to the column directly before it, which takes in its
            // characters now that the time has no Col line.
            if (timeColumn != 0 && c + 1 == timeColumn)
                width += m_columnWidths[timeColumn];
            if (datetime)
                width += insertedSeparators;
            section += " Width " + std::to_string(width);
        }
        section += "\n";
    }
    return section;
}

// Only appends. A section of the same name that is already in the file stays in front and is the
// one ReadSchemaSection finds, so it has to be removed first. The settings are stored only after
// the section was written.
bool CTextFileValidator::WriteSchemaSection(bool report)
{
    if (m_sectionName.empty())
        return false;
    // A column type that differs from the detected one counts as a changed setting. The flag is
    // only ever raised here, never lowered.
    for (int c = 1; c <= m_columnCount; ++c)
        if (m_columnTypes[c] != m_detectedColumnTypes[c])
            m_settingsChanged = true;
    const std::string path = schemaPath();
    const auto folder = std::filesystem::path(path).parent_path();
    // The hold comes before the file lock, in the same order as in reading and removal. Both are
    // locals and last until the return, while the stream is closed at the end of its own block.
    const auto hold = import::HoldSchemaFile();
    const auto lock = claim(folder, platform::FileLock::Mode::Exclusive);
    if (!lock) {
        if (report)
            foundation::App().ReportFileException(path, "it is in use by another process");
        return false;
    }
    std::error_code error;
    // Checked before the append: a file with content gets a line feed first, which puts an empty
    // line between its last complete line and the new section.
    const bool hasContent = std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > 0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (hasContent)
            out << "\n";
        out << BuildSchemaSection();
        out.flush();
        // The flush above pushes the buffered text out, so that a failed write shows up here and
        // not unnoticed in the destructor.
        if (!out) {
            if (report)
                foundation::App().ReportFileException(path, "it could not be written");
            return false;
        }
    }
    const int timeColumn = lastTimeColumn(m_columnTypes, m_columnCount);
    // A time column without a width is stored as 1, because the reader takes a width above 0 as
    // the sign that a separate time column exists.
    const int timeWidth = timeColumn == 0 ? 0 : m_columnWidths[timeColumn] == 0 ? 1 : m_columnWidths[timeColumn];
    const int seconds = timeColumn != 0 ? m_timeFormat.m_secondsDigits : m_dateFormat.m_secondsDigits;
    settings().SetSetting(settingKey("_SkipLines"), m_linesToSkip == 0 ? "" : std::to_string(m_linesToSkip));
    settings().SetSetting(settingKey("_TimeWidth"), timeColumn == 0 ? "" : std::to_string(timeWidth));
    settings().SetSetting(settingKey("_SecondsDigits"), seconds == kThreeSecondsDigits ? "3" : "");
    // ReadSchemaSection applies the section only when this is "True"; otherwise the detected
    // settings stand.
    settings().SetSetting(settingKey("_UseSchema"), m_settingsChanged ? "True" : "");
    return true;
}

// Walks the format once and lets the position decide what a separator means. In "yyyy-mm-dd
// hh:nn:ss" the '-' comes before the date is complete, the blank comes after three date letters,
// and ':' follows the hours. The first separator of each kind wins. 'm' is always the month, as
// minutes are written 'n'.
CDateTimeFormat CTextFileValidator::DateTimeFormatFromSchema(const std::string& value, int settingSeconds)
{
    std::string text = foundation::Lower(value);
    // The written form quotes formats with a time; the quotes are no separators.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    CDateTimeFormat format;
    bool timePart = false;
    int years = 0;
    int yearRun = 0;
    char previous = 0;
    for (char c : text) {
        if (c == 'd' || c == 'm' || c == 'y') {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (format.m_order.find(letter) == std::string::npos)
                format.m_order += letter;
            // Length of the current unbroken run of 'y'; the longest run decides below, so "yy" is
            // a two-digit year and "yyyy" a four-digit one.
            yearRun = c == 'y' ? (previous == 'y' ? yearRun + 1 : 1) : 0;
            years = std::max(years, yearRun);
        } else if (c == 'h' || c == 'n') {
            timePart = true;
            format.m_timePresent = true;
        } else if (c == 's') {
            // The text cannot tell 3 digits from 2, so the stored setting decides, but only when
            // the format has seconds at all.
            format.m_secondsDigits = settingSeconds == kThreeSecondsDigits ? kThreeSecondsDigits : 2;
            format.m_timePresent = true;
        } else if (!timePart && format.m_order.size() == 3) {
            // The character between the complete date and the hours, also after a date written
            // without separators ("yyyymmdd hh:nn:ss"): it is never the date separator.
            if (format.m_dateTimeSeparator == 0)
                format.m_dateTimeSeparator = c;
        } else if (!timePart) {
            if (format.m_dateSeparator == 0)
                format.m_dateSeparator = c;
        } else if (format.m_timeSeparator == 0) {
            format.m_timeSeparator = c;
        }
        previous = c;
    }
    format.m_fourDigitYear = years > 2;
    format.m_datePresent = !format.m_order.empty();
    return format;
}

// Returns whether the format differs from the one in force, so that an equal format does not mark
// the settings as changed.
bool CTextFileValidator::ParseDateTimeFormatKey(const std::string& value)
{
    const int settingSeconds = foundation::StringToInt(settings().GetSetting(settingKey("_SecondsDigits")));
    const CDateTimeFormat format = DateTimeFormatFromSchema(value, settingSeconds);
    if (format.IsEqual(m_dateFormat))
        return false;
    m_dateFormat = format;
    m_dateFormatChanged = true;
    return true;
}

// Returns whether the column now differs from what was known before. An index outside 1 to
// kMaxColumns changes nothing; one past the current count raises the count to it.
bool CTextFileValidator::ApplySchemaColumn(int index, const std::string& name, const std::string& type, int width)
{
    if (index < 1 || index > kMaxColumns)
        return false;
    bool changed = false;
    if (index > m_columnCount) {
        m_columnCount = index;
        changed = true;
    }
    // Compared without regard to case: the reader puts its lines in small letters and rebuilds the
    // capitals, so case alone says nothing about a change.
    if (foundation::Upper(m_columnNames[index]) != foundation::Upper(name)) {
        m_columnNames[index] = name;
        changed = true;
    }
    if (m_columnTypes[index] != type) {
        m_columnTypes[index] = type;
        changed = true;
    }
    if (m_columnWidths[index] != width) {
        m_columnWidths[index] = width;
        // The width is always stored but counts as a change only for fixed-width files. The
        // delimiter must therefore be known before the columns are applied.
        changed = changed || m_fieldDelimiter.empty();
    }
    return changed;
}

// Finds the section and, when "_UseSchema" is "True", lays its values over the detected settings.
// A missing schema.ini or section is no failure: the result is true and m_sectionFound is false.
// False means the status was too low or the file could not be locked or opened.
bool CTextFileValidator::ReadSchemaSection(bool report)
{
    if (m_status <= kWorkingCopyFailed) {
        if (report)
            addInfo("Could not open current schema due to incorrect status.", foundation::kMessageError);
        return false;
    }
    const std::string path = schemaPath();
    const auto folder = std::filesystem::path(path).parent_path();
    const auto hold = import::HoldSchemaFile();
    const auto lock = claim(folder, platform::FileLock::Mode::Shared);
    std::error_code error;
    // Asked only after the claim: RemoveSchemaSection moves schema.ini away for a moment under its
    // exclusive lock, and a check without the lock could take that moment for a missing file.
    const bool missing = !std::filesystem::exists(path, error);
    std::ifstream in;
    if (lock && !missing)
        in.open(path, std::ios::binary);
    if (!lock || (!missing && !in)) {
        if (report) {
            foundation::App().ReportFileException(path, "it is in use by another process");
            addInfo("Could not open current schema read/denywrite.", foundation::kMessageError);
        }
        return false;
    }
    std::string line;
    m_sectionFound = false;
    while (!missing && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The closing bracket belongs to m_sectionName, so "[A.TXT]" does not match "[A.TXT2]".
        if (startsWith(foundation::Upper(line), m_sectionName)) {
            m_sectionFound = true;
            break;
        }
    }
    // m_sectionFound is already set at this point, so the caller learns of the section even when
    // its values are not applied.
    if (settings().GetSetting(settingKey("_UseSchema")) != "True")
        return true;

    bool changed = false;
    const std::string skip = settings().GetSetting(settingKey("_SkipLines"));
    if (!skip.empty() && foundation::StringToInt(skip) != m_linesToSkip) {
        m_linesToSkip = foundation::StringToInt(skip);
        changed = true;
    }
    int timeWidth = foundation::StringToInt(settings().GetSetting(settingKey("_TimeWidth")));
    // A stored width out of range is treated as no separate time column.
    if (timeWidth < 0 || timeWidth > kMaxFieldWidth)
        timeWidth = 0;
    int insertedTimeColumns = 0;
    while (m_sectionFound && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        // Keys and values are compared in small letters from here on, which also loses the case of
        // the column names; CapitalizeWords rebuilds it below.
        line = foundation::Lower(line);
        const auto equals = line.find('=');
        const std::string key = trimBlanks(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : trimBlanks(line.substr(equals + 1));
        // Must be tested before the "col" prefix further down, which this key matches too.
        if (key == "colnameheader") {
            const bool names = value == "true";
            changed = changed || names != m_firstRowHasNames;
            m_firstRowHasNames = names;
        } else if (key == "datetimeformat") {
            // The call stands left of the ||, since on the right it would be skipped as soon as an
            // earlier line had set changed. The ApplySchemaColumn calls below follow the same
            // rule.
            changed = ParseDateTimeFormatKey(value) || changed;
        } else if (key == "decimalsymbol") {
            changed = changed || value != m_decimalSymbol;
            m_decimalSymbol = value;
        } else if (key == "format") {
            // Starts from the current delimiter, so an unknown format changes nothing. For
            // "delimited(;)" the character right after the bracket, ';', is taken.
            std::string delimiter = m_fieldDelimiter;
            if (value == "fixedlength")
                delimiter.clear();
            else if (value == "tabdelimited")
                delimiter = "\t";
            else if (value == "csvdelimited")
                delimiter = ",";
            else if (startsWith(value, "delimited(") && value.size() > std::string("delimited(").size())
                delimiter = std::string(1, value[std::string("delimited(").size()]);
            changed = changed || delimiter != m_fieldDelimiter;
            m_fieldDelimiter = delimiter;
            m_delimiterNotFound = false;
        } else if (startsWith(key, "col")) {
            // Numbers past the last column are refused by ApplySchemaColumn (and must not overflow).
            const int number = std::min(foundation::StringToInt(key.substr(3)), kMaxColumns + 1);
            // Each inserted time column moves the later ones up: after Col1 was split into columns
            // 1 and 2, Col2 lands on 3.
            const int index = number + insertedTimeColumns;
            std::string name;
            std::string typePart;
            // The value "close price" double width 8, with its name in quotes, splits into that
            // name and the rest, from which "width 8" is cut next. A name without quotes ends at
            // the first blank, and one without a closing quote takes the whole value as text.
            if (!value.empty() && value[0] == '"') {
                const auto close = value.find('"', 1);
                if (close == std::string::npos) {
                    name = value;
                    typePart = "text";
                } else {
                    name = value.substr(1, close - 1);
                    typePart = value.substr(close + 1);
                }
            } else {
                const auto blank = value.find(' ');
                name = blank == std::string::npos ? value : value.substr(0, blank);
                typePart = blank == std::string::npos ? "text" : value.substr(blank);
            }
            int width = 0;
            const auto widthAt = typePart.find("width");
            if (widthAt != std::string::npos && widthAt + std::string("width").size() < typePart.size()) {
                width = foundation::StringToInt(typePart.substr(widthAt + std::string("width").size()));
                typePart = typePart.substr(0, widthAt);
            }
            // A width that no field can have would place the fields outside the line: the
            // column is measured from the sample instead, as when the section gives none.
            if (width < 0 || width > kMaxFieldWidth) {
                addInfo("schema.ini gives " + key + " of " + m_sectionName + " the width " + std::to_string(width) +
                            ", which is not used.",
                        foundation::kMessageWarning);
                width = 0;
            }
            typePart = trimBlanks(typePart);
            const std::string nameUpper = import::UpperCase(name);
            name = import::CapitalizeWords(name);
            std::string type;
            if (typePart == "double" || typePart == "float" || typePart == "integer") {
                type = "Numeric";
            } else if (typePart == "datetime") {
                // The time is part of this column only if the format has one and no separate time
                // width is stored.
                if (!m_dateFormat.m_timePresent || timeWidth > 0) {
                    type = "Date";
                    // Takes the time's share off the joint width: 18 with a time width of 8 leaves
                    // 10 for the date. A width that is missing or too small stays as it is instead
                    // of falling to zero or below.
                    if (timeWidth > 0 && width > timeWidth)
                        width -= timeWidth;
                } else {
                    type = "Date/Time";
                }
            } else {
                // The name decides among the remaining columns, and those that are neither of the
                // two are not imported as data: their type becomes "Ignored".
                type = nameUpper == "TICKER" ? "Ticker" : nameUpper == "DATA NAME" ? "Data Name" : "Ignored";
            }
            changed = ApplySchemaColumn(index, name, type, width) || changed;
            if (typePart == "datetime" && timeWidth > 0) {
                // Only a fixed-width file needs the real time width; otherwise the stored one may
                // be just the marker 1, and the date's value is repeated.
                const int timeColumnWidth = m_fieldDelimiter.empty() ? timeWidth : width;
                changed = ApplySchemaColumn(index + 1, "TIME", "Time", timeColumnWidth) || changed;
                ++insertedTimeColumns;
            }
        }
    }
    // Undoes the merge made by BuildSchemaSection: the time part of the joint format moves to
    // m_timeFormat, then is cleared from the date format. The copying has to come before the
    // clearing.
    if (timeWidth > 0 && m_dateFormat.m_timePresent) {
        m_timeFormat.Reset();
        m_timeFormat.m_timePresent = true;
        m_timeFormat.m_timeSeparator = m_dateFormat.m_timeSeparator;
        m_timeFormat.m_secondsDigits = m_dateFormat.m_secondsDigits;
        m_dateFormat.m_timePresent = false;
        m_dateFormat.m_timeSeparator = 0;
        m_dateFormat.m_secondsDigits = 0;
        m_dateFormat.m_dateTimeSeparator = 0;
    }
    // Raising m_settingsChanged makes the next WriteSchemaSection store "_UseSchema" as "True"
    // again, so the values taken from the section survive a rewrite.
    if (changed) {
        m_status = kSettingsReloaded;
        m_settingsChanged = true;
    }
    // Worked out anew from the final column types, as the section may have added or replaced a
    // time column.
    m_intraday = false;
    for (int c = 1; c <= m_columnCount; ++c)
        m_intraday = m_intraday || m_columnTypes[c] == "Time" || m_columnTypes[c] == "Date/Time";
    return true;
}

// Copies schema.ini without the section to a temporary file and swaps the two by renaming, so that
// the old file stays whole until the new one is completely written.
bool CTextFileValidator::RemoveSchemaSection(bool report)
{
    const std::string path = schemaPath();
    const auto folder = std::filesystem::path(path).parent_path();
    const auto hold = import::HoldSchemaFile();
    const auto lock = claim(folder, platform::FileLock::Mode::Exclusive);
    std::ifstream in;
    if (lock)
        in.open(path, std::ios::binary);
    if (!lock || !in) {
        if (report)
            addInfo("Could not open current schema read/denywrite.", foundation::kMessageError);
        return false;
    }
    const auto tempPath = folder / kSchemaTemp;
    std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (report)
            addInfo("Could not open new schema file for write.", foundation::kMessageError);
        return false;
    }
    std::string line;
    bool skipping = false;
    bool previousEmpty = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Drops the header line; the lines after it are dropped up to the next empty line. Copying
        // then resumes, so a later section of the same name is removed as well.
        if (!skipping && startsWith(foundation::Upper(line), m_sectionName)) {
            skipping = true;
            previousEmpty = false;
            continue;
        }
        if (skipping && !line.empty()) {
            previousEmpty = false;
            continue;
        }
        skipping = false;
        if (line.empty()) {
            // An empty line that directly follows another one in the old file is not copied.
            if (!previousEmpty)
                out << "\n";
            previousEmpty = true;
        } else {
            out << line << "\n";
            previousEmpty = false;
        }
    }
    // Both streams are closed before the renames, because Windows refuses to rename a file that is
    // open this way. Closing also writes the last buffered text, so the check below sees a failure
    // of that write too.
    in.close();
    out.close();
    if (!out) {
        if (report)
            foundation::App().ReportFileException(tempPath.string(), "it could not be written");
        return false;
    }
    std::error_code error;
    const auto removedPath = folder / kSchemaRemoved;
    // Clears a leftover of an earlier run. Its result does not matter: the rename below sets error
    // anew.
    std::filesystem::remove(removedPath, error);
    std::filesystem::rename(path, removedPath, error);
    if (!error)
        std::filesystem::rename(tempPath, path, error);
    if (error) {
        std::error_code ignored;
        // When the old file was already moved away but the new one did not take its place, the old
        // one gets its name back. The separate error code keeps the first error for the report.
        if (std::filesystem::exists(removedPath, ignored) && !std::filesystem::exists(path, ignored))
            std::filesystem::rename(removedPath, path, ignored);
        if (report)
            foundation::App().ReportFileException(path, error.message());
        return false;
    }
    std::filesystem::remove(removedPath, error);
    // These settings describe the removed section and go only after the swap has succeeded.
    // "_UseSchema" is left alone; the next WriteSchemaSection sets it.
    for (const char* suffix : {"_SkipLines", "_TimeWidth", "_SecondsDigits"})
        if (!settings().GetSetting(settingKey(suffix)).empty())
            settings().SetSetting(settingKey(suffix), "");
    return true;
}

// Blocks the calling thread for up to 14 waits of 2 seconds, 28 in all, as no wait follows the
// last attempt. The operation must be one that can be run again after it has failed.
bool CTextFileValidator::withRetries(bool (CTextFileValidator::*operation)(bool), const char* firstFailure,
                                     const char* success, const char* finalFailure)
{
    for (int attempt = 1; attempt <= kSchemaAttempts; ++attempt) {
        // Only the last attempt may report its error, so a short conflict with another process
        // does not produce up to 15 messages. The operation's locks are gone when it returns, so
        // no wait below keeps others from the file.
        if ((this->*operation)(attempt == kSchemaAttempts)) {
            if (attempt > 1 && frameShown())
                addInfo(success + std::to_string(attempt - 1) + " retries.");
            return true;
        }
        if (attempt == kSchemaAttempts)
            break;
        if (attempt == 1 && frameShown())
            addInfo(firstFailure);
        // A sleeper that has been set takes the place of the real wait and is given the
        // milliseconds.
        if (m_sleeper)
            m_sleeper(kSchemaRetryMilliseconds);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kSchemaRetryMilliseconds));
    }
    // Unlike the two messages above, this one is added even when the frame is hidden.
    addInfo(finalFailure + std::to_string(kSchemaAttempts) + " attempts.");
    return false;
}

// The last two texts end in "after " because withRetries appends the count, as in "Schema file
// read succeeded after 2 retries."
bool CTextFileValidator::ReadSchemaSectionWithRetries()
{
    return withRetries(&CTextFileValidator::ReadSchemaSection, "Schema file not accessible, retrying...",
                       "Schema file read succeeded after ", "Schema file read failed after ");
}

bool CTextFileValidator::RemoveSchemaSectionWithRetries()
{
    return withRetries(&CTextFileValidator::RemoveSchemaSection,
                       "Schema file not accessible for update (remove), retrying...",
                       "Schema file update (remove) succeeded after ", "Schema file update (remove) failed after ");
}

bool CTextFileValidator::WriteSchemaSectionWithRetries()
{
    return withRetries(&CTextFileValidator::WriteSchemaSection,
                       "Schema file not accessible for update (write), retrying...",
                       "Schema file update (write) succeeded after ", "Schema file update (write) failed after ");
}
