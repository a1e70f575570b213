#pragma once

#include "dialogs/import/ImportSheet.h"
#include "import/text/TextFileValidator.h"

#include <vector>

class CImportDataTreeNode;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace dialogs {

// The page on which the user checks, file by file, how a text file is read: record format, lines
// to skip, header row, date, time and decimal notation and every column's name, type and width,
// over a grid of sample lines. The validator it owns does the reading; the page shows and edits
// its settings.
class CImportTextPage : public CImportPage {
    Q_OBJECT
public:
    // Rows of the sample grid.
    static constexpr int kNameRow = 0;
    static constexpr int kTypeRow = 1;
    static constexpr int kWidthRow = 2;
    static constexpr int kFirstSampleRow = 3;

    CImportTextPage();

    bool OnSetActive() override;
    WizardMove OnWizardBack() override;
    WizardMove OnWizardNext() override;
    void OnCancel() override;

    // Forgets the file being verified (the request's tree was rebuilt).
    void ClearCurrentFile();
    CImportDataTreeNode* CurrentFile() const;
    int FilesToVerify() const { return static_cast<int>(m_files.size()); }
    CTextFileValidator& Validator() { return m_validator; }

    void ShowCurrentFile();
    void RefreshControls();
    void RefreshGrid();
    // Asked before a setting changes; false refuses the change.
    bool ConfirmReload();
    bool ValidateCurrent(bool strict);
    bool MoveToNextFile();
    // True when a file failed (it stays current), false when every remaining one passed.
    bool ValidateRemaining(bool strict);

    // The user's edits, as the controls deliver them.
    void OnFieldDelimiterText(const QString& text);
    void OnFixedWidth();
    void OnDateDelimiterText(const QString& text);
    void OnTimeDelimiterText(const QString& text);
    void OnSecondsChosen(int index);
    void OnDecimalText(const QString& text);
    void OnDateOrderChosen(int index);
    void OnLinesToSkip(int lines);
    void OnFourDigitYears(bool on);
    void OnFirstRowNames(bool on);
    void OnLoadDefaults();
    // Grid edits; false when the validator refused them.
    bool OnColumnName(int column, const std::string& name);
    bool OnColumnType(int column, const std::string& type);
    bool OnColumnWidth(int column, int width);

    QLabel* PathLabel() const { return m_path; }
    QLabel* StatusLabel() const { return m_status; }
    QTableWidget* Grid() const { return m_grid; }
    QRadioButton* FixedRadio() const { return m_fixed; }
    QRadioButton* DelimitedRadio() const { return m_delimited; }
    QSpinBox* SkipSpin() const { return m_skip; }
    QComboBox* DelimiterCombo() const { return m_delimiter; }
    QCheckBox* NamesBox() const { return m_names; }
    QComboBox* DateDelimiterCombo() const { return m_dateDelimiter; }
    QComboBox* DateOrderCombo() const { return m_dateOrder; }
    QCheckBox* FourDigitBox() const { return m_fourDigits; }
    QComboBox* TimeDelimiterCombo() const { return m_timeDelimiter; }
    QComboBox* SecondsCombo() const { return m_seconds; }
    QComboBox* DecimalCombo() const { return m_decimal; }
    QPushButton* DefaultsButton() const { return m_defaults; }

private:
    bool loadFile(int index);
    void endProgress();
    void writeControls();
    // The time format in use: the date's for a combined or missing time column.
    const CDateTimeFormat& timeFormat() const;

    CTextFileValidator m_validator;
    std::vector<CImportDataTreeNode*> m_files; // the request's text-file nodes (borrowed)
    int m_current = -1;                        // index into m_files; -1 none
    int m_stepsReported = 0;
    int m_position = 0;
    bool m_updating = false; // set while the page writes its controls
    bool m_progress = false; // the status-bar progress runs

    QLabel* m_path = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_grid = nullptr;
    QRadioButton* m_fixed = nullptr;
    QRadioButton* m_delimited = nullptr;
    QSpinBox* m_skip = nullptr;
    QComboBox* m_delimiter = nullptr;
    QCheckBox* m_names = nullptr;
    QComboBox* m_dateDelimiter = nullptr;
    QComboBox* m_dateOrder = nullptr;
    QCheckBox* m_fourDigits = nullptr;
    QLabel* m_timeDelimiterLabel = nullptr;
    QComboBox* m_timeDelimiter = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QComboBox* m_seconds = nullptr;
    QComboBox* m_decimal = nullptr;
    QPushButton* m_defaults = nullptr;
};

} // namespace dialogs
