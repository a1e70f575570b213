#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/DateTimeFormat.h"

#include <array>
#include <exception>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Where the validator keeps its own per-file settings beside the schema.ini section ("_SkipLines",
// "_TimeWidth", "_SecondsDigits", "_UseSchema"); the program stores them in the user settings.
// An empty value stands for "not set".
class ISchemaSettings {
public:
    virtual ~ISchemaSettings() = default;
    virtual std::string GetSetting(const std::string& key) const = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;
};

// Settings kept in memory: the default until the program installs its store, and the tests' store.
class MemorySchemaSettings : public ISchemaSettings {
public:
    std::string GetSetting(const std::string& key) const override
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::string() : it->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override { m_values[key] = value; }

private:
    std::map<std::string, std::string> m_values;
};

// Finds out how a text data file is written (delimiter, lines before the data, header line, date,
// time and decimal formats, fixed widths, the date in the file name) and names and types its
// columns, so that the import reads it without asking the user more than needed.
class CTextFileValidator {
public:
    // Reading states of the current file.
    enum Status : int {
        kNothing = 0,
        kOpenFailed = 1,
        kOpened = 2,
        kWorkingCopyFailed = 3,
        kDefaultsAssigned = 4,
        kSettingsReloaded = 5,
        kChangedOnDialog = 6,
    };

    static constexpr int kMaxSampleLines = 500;
    static constexpr int kMaxColumns = 199; // columns are numbered 1 to 199
    // The widest fixed-length field a section may give; wider (or negative) widths are not used.
    static constexpr int kMaxFieldWidth = 32767;
    static constexpr int kPreviewLines = 25;
    static constexpr int kDelimiterProbeLines = 20;

    CTextFileValidator();

    void ResetSettings();
    // Remembers the file and checks that it can be read; the status becomes kOpened or kOpenFailed.
    // readFrom, when given, is what is read in its place (the copy a client's call took of it);
    // the file's own path still names it in every message and gives the date of its name.
    bool OpenSourceFile(const std::string& path, const std::string& readFrom = {});
    void AssignDefaultSettings();

    void DetectDelimiter();
    void ReadSampleLines(bool reparse);
    void DetectDateFormat();
    void DetectTimeFormat();
    void DetectFixedWidths();
    void ParseFileNameDate(bool detect);
    void ParseSample(bool overwriteIgnored);

    void SetColumnType(int column, const std::string& type);

    // ---- the schema.ini section of the working copy (in the work folder) ----
    // The working copy's path; its file name becomes the section name. Refused (false) unless the
    // name is a plain file name that cannot break out of its section line.
    bool SetWorkingCopyPath(const std::string& path);
    const std::string& GetSectionName() const { return m_sectionName; }
    void SetSettingsStore(ISchemaSettings* settings) { m_settings = settings; }
    // Pauses between attempts of the retry policy; the tests replace it.
    void SetRetrySleeper(std::function<void(int milliseconds)> sleeper) { m_sleeper = std::move(sleeper); }
    // The folder of schema.ini; the application's work folder unless set.
    void SetSchemaFolder(const std::string& folder) { m_schemaFolder = folder; }

    bool WriteSchemaSection(bool report);
    bool ReadSchemaSection(bool report);
    bool RemoveSchemaSection(bool report);
    bool WriteSchemaSectionWithRetries();
    bool ReadSchemaSectionWithRetries();
    bool RemoveSchemaSectionWithRetries();
    bool ParseDateTimeFormatKey(const std::string& value);
    // The layout that a "DateTimeFormat" value (lower or upper case, quoted or not) describes.
    static CDateTimeFormat DateTimeFormatFromSchema(const std::string& value, int secondsSetting);
    bool ApplySchemaColumn(int index, const std::string& name, const std::string& type, int width);
    // The section as WriteSchemaSection writes it.
    std::string BuildSchemaSection() const;

    bool GetSettingsChanged() const { return m_settingsChanged; }
    void SetSettingsChanged(bool changed) { m_settingsChanged = changed; }
    bool GetSectionFound() const { return m_sectionFound; }

    // ---- the wizard's setters; each re-parses the sample ----
    bool SetColumnName(int column, const std::string& name);
    bool SetColumnBoundary(int column, int width);
    void SetDateDelimiter(char separator);
    void SetDateOrder(const std::string& order);
    void SetFourDigitYears(bool fourDigits);
    void SetDecimalSymbol(const std::string& symbol);
    void SetFirstRowHasNames(bool names);
    void SetSecondsDigits(int digits);
    void SetTimeDelimiter(char separator);
    void SetLinesToSkip(int count);
    void SetFieldDelimiter(const std::string& delimiter);

    // ---- validation and the working copy ----
    std::string GetStatusText() const;
    // What validation leaves for the file's import node.
    struct NodeResult {
        long recordCount = 0;
        long periodicity = 0;
        foundation::DateTime fileDate{0.0};
        // What the import of the file leaves out or changes (renamed headers, skipped lines).
        std::vector<std::string> warnings;
    };
    // Attaches the working copy once as a test (the import request's part); the argument says that
    // only matching tickers are updated. Returns false with the reason in the text.
    using TestAttacher = std::function<bool(bool updateMatchingTickersOnly, std::string& error)>;
    void SetTestAttacher(TestAttacher attacher) { m_testAttacher = std::move(attacher); }
    // CheckSettings, then PrepareImport: what the wizard runs when its page is left.
    bool ValidateAndPrepareFile(bool reportIgnoredFields);
    // What answers at once from the settings the first lines gave (a date field, a numeric field,
    // names a column can take); reads nothing more of the file.
    bool CheckSettings(bool reportIgnoredFields);
    // The pass over the whole file: its schema.ini section, the working copy and its test attach.
    // Any thread, once CheckSettings passed; the import of a queued request runs it on its worker.
    bool PrepareImport();
    bool PrepareWorkingCopy(long& recordCount, bool verbatim);
    bool ConvertDataLine(std::string& line, int dateColumn, int timeColumn, int position, int width,
                         bool headerLine) const;
    const std::string& GetLastError() const { return m_errorText; }
    const std::string& GetLastErrorTitle() const { return m_errorTitle; }
    const NodeResult& GetNodeResult() const { return m_nodeResult; }
    // Blank lines among the data that the working copy left out.
    long GetDroppedBlankLines() const { return m_droppedBlankLines; }
    // Lines (numbered from 1 in the source file) that the working copy left out because they do
    // not fit the file's layout.
    const std::vector<long>& GetSkippedLines() const { return m_skippedLines; }

    int GetStatus() const { return m_status; }
    const std::string& GetFieldDelimiter() const { return m_fieldDelimiter; }
    int GetLinesToSkip() const { return m_linesToSkip; }
    int GetDetectedLinesToSkip() const { return m_detectedLinesToSkip; }
    bool GetFirstRowHasNames() const { return m_firstRowHasNames; }
    const std::string& GetDecimalSymbol() const { return m_decimalSymbol; }
    const CDateTimeFormat& GetDateFormat() const { return m_dateFormat; }
    const CDateTimeFormat& GetTimeFormat() const { return m_timeFormat; }
    int GetSampleLineCount() const { return static_cast<int>(m_sampleLines.size()); }
    int GetColumnCount() const { return m_columnCount; }
    const std::string& GetColumnName(int column) const { return m_columnNames.at(column); }
    const std::string& GetColumnType(int column) const { return m_columnTypes.at(column); }
    const std::string& GetDetectedColumnType(int column) const { return m_detectedColumnTypes.at(column); }
    int GetColumnWidth(int column) const { return m_columnWidths.at(column); }
    const std::vector<std::string>& GetPreview(int column) const { return m_preview.at(column); }
    bool IsIntraday() const { return m_intraday; }
    foundation::DateTime GetFileNameDate() const { return m_fileNameDate; }
    bool GetDateFormatChanged() const { return m_dateFormatChanged; }

    // Whether a name can name an imported column: a valid field name that the database takes as a
    // column name in its stored form ("~" for ".").
    static bool CanNameColumn(const std::string& name);
    // Standard column name for a header text (compared in capitals); empty when none.
    static std::string HeaderSynonym(const std::string& header);

private:
    // Passes over a UTF-8 byte-order mark at the start of the file.
    static void skipByteOrderMark(std::istream& in);
    std::vector<std::string> readLines(int skip, int maxLines) const;
    // Index of the first data sample line used to test formats; -1 when there is none.
    int testLineIndex() const;
    std::vector<std::string> splitFields(const std::string& line) const;
    // The sample lines after the header, without copies of the header.
    std::vector<std::string> dataLines() const;
    // Sample line `index` does not fit the file's layout (a note or a total line among the rows):
    // it lacks the field delimiter that the data lines have, or its cell in the date field cannot
    // begin a date. Such lines are left out of the analysis and of the working copy.
    bool isStrayLine(size_t index) const;
    // Sample line `index` repeats the header line (two exports joined into one file): not data.
    bool isHeaderCopy(size_t index) const;
    // A line as it is compared with the header: without surrounding blanks and carriage returns.
    static std::string headerKey(const std::string& line);
    std::string schemaPath() const;
    bool fail(const std::string& text, const std::string& title);
    bool failWithException(const std::exception& e, const std::string& step);
    std::string quotedFileName() const;
    // The last column typed as a date; 0 when there is none.
    int dateColumn() const;
    std::string settingKey(const char* suffix) const;
    bool withRetries(bool (CTextFileValidator::*operation)(bool), const char* firstFailure, const char* success,
                     const char* finalFailure);

    int m_status = kNothing;
    std::string m_sourcePath; // the file as its user names it
    std::string m_readPath;   // what is read: the file itself or the copy taken of it
    CDateTimeFormat m_dateFormat;
    CDateTimeFormat m_timeFormat;
    std::string m_decimalSymbol = ".";
    int m_detectedLinesToSkip = 0;
    bool m_firstRowHasNames = true;
    int m_linesToSkip = 0;
    std::string m_fieldDelimiter = ",";
    // The first lines agree on no separator and make no fixed-length columns: the fields could not
    // be told apart. Cleared when the delimiter or a column boundary is set by hand or by schema.ini.
    bool m_delimiterNotFound = false;
    bool m_settingsChanged = false;
    bool m_dateFormatChanged = false;
    std::vector<std::string> m_sampleLines;
    std::array<std::string, kMaxColumns + 1> m_columnNames;
    std::array<std::string, kMaxColumns + 1> m_columnTypes;
    std::array<std::string, kMaxColumns + 1> m_detectedColumnTypes;
    std::array<std::vector<std::string>, kMaxColumns + 1> m_preview;
    std::array<int, kMaxColumns + 1> m_columnWidths{};
    int m_columnCount = 0;
    bool m_intraday = false;
    bool m_userIgnored = false;
    foundation::DateTime m_fileNameDate{0.0};
    std::string m_workingCopyPath;
    std::string m_sectionName;
    bool m_sectionFound = false;
    std::string m_schemaFolder;
    MemorySchemaSettings m_ownSettings;
    ISchemaSettings* m_settings = nullptr; // nullptr: m_ownSettings
    ISchemaSettings& settings() { return m_settings ? *m_settings : static_cast<ISchemaSettings&>(m_ownSettings); }
    const ISchemaSettings& settings() const
    {
        return m_settings ? *m_settings : static_cast<const ISchemaSettings&>(m_ownSettings);
    }
    std::function<void(int)> m_sleeper;
    TestAttacher m_testAttacher;
    std::string m_errorText;
    std::string m_errorTitle;
    NodeResult m_nodeResult;
    long m_droppedBlankLines = 0;
    // The field (from 0) in which the date format was found; -1 when none.
    int m_dateField = -1;
    // Source lines that the working copy left out because they do not fit the layout.
    std::vector<long> m_skippedLines;
    std::vector<long> m_headerCopies; // lines that repeat the header inside the data
    std::vector<long> m_shortLines;   // data lines of fewer fields than the columns, imported
    // Headers that could not name their columns, as warnings (the last analysis).
    std::vector<std::string> m_headerWarnings;
};
