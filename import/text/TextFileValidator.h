#pragma once

#include "foundation/time/DateTime.h"
#include "foundation/time/DateTimeFormat.h"

#include <array>
#include <string>
#include <vector>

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
    static constexpr int kPreviewLines = 25;
    static constexpr int kDelimiterProbeLines = 20;

    CTextFileValidator();

    void ResetSettings();
    // Remembers the file and checks that it can be read; the status becomes kOpened or kOpenFailed.
    bool OpenSourceFile(const std::string& path);
    void AssignDefaultSettings();

    void DetectDelimiter();
    void ReadSampleLines(bool reparse);
    void DetectDateFormat();
    void DetectTimeFormat();
    void DetectFixedWidths();
    void ParseFileNameDate(bool detect);
    void ParseSample(bool overwriteIgnored);

    void SetColumnType(int column, const std::string& type);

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

    // Standard column name for a header text (compared in capitals); empty when none.
    static std::string HeaderSynonym(const std::string& header);

private:
    std::vector<std::string> readLines(int skip, int maxLines) const;
    // Index of the first data sample line used to test formats; -1 when there is none.
    int testLineIndex() const;
    std::vector<std::string> splitFields(const std::string& line) const;
    std::vector<std::string> dataLines() const;

    int m_status = kNothing;
    std::string m_sourcePath;
    CDateTimeFormat m_dateFormat;
    CDateTimeFormat m_timeFormat;
    std::string m_decimalSymbol = ".";
    int m_detectedLinesToSkip = 0;
    bool m_firstRowHasNames = true;
    int m_linesToSkip = 0;
    std::string m_fieldDelimiter = ",";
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
};
