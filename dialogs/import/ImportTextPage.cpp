/*
 * Lets the user check and correct how each text file of the import is read, one file at a time. A
 * single validator holds the settings and sample lines of the current file, and the controls are a
 * view of it. An edit of a file setting passes ConfirmReload, goes into the validator, and
 * RefreshControls writes the validator's state back to the page. m_updating marks such writing, so
 * it does not come back as an edit. If the user did not ask to see the options, the files are
 * checked in a row and the page appears just for one that fails.
 */
#include "dialogs/import/ImportTextPage.h"

#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>
#include <filesystem>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Verify Text File Format";
constexpr int kGridRows = CImportTextPage::kFirstSampleRow + CTextFileValidator::kPreviewLines;
// The sample rows the preview shows whole at the least.
constexpr int kShownSampleRows = 6;
// A label either starts with the character it stands for, which the handlers cut off and use, or
// is a bracketed word they compare by name. New labels must keep to one of the two.
constexpr const char* kComma = ", <comma>";
constexpr const char* kSemicolon = "; <semi>";
constexpr const char* kTab = "<tab>";
constexpr const char* kSpace = "<space>";
constexpr const char* kNone = "<none>";
constexpr const char* kSlash = "/ <slash>";
constexpr const char* kPeriod = ". <period>";
constexpr const char* kDash = "- <dash>";
constexpr const char* kColon = ": <colon>";
constexpr const char* kTwoDigits = "<2 digits>";
constexpr const char* kThreeDigits = "<3 digits>";
constexpr int kTwoSecondDigits = 2;
constexpr int kThreeSecondDigits = 3;
// These texts and the column types below go to the validator as they are and are matched against
// the strings it returns, so they must agree with its spelling letter for letter.
const std::array<const char*, 6> kDateOrders = {"MDY", "MYD", "DMY", "DYM", "YMD", "YDM"};
const std::array<const char*, 7> kColumnTypes = {"Numeric", "Date",      "Date/Time", "Time",
                                                 "Ticker",  "Data Name", "Ignored"};

// A column's type in the preview: the wheel over it scrolls the preview, as it does over the
// sample cells beside it; only a click (or the keys once it has the focus) changes the type.
class ColumnTypeCombo : public QComboBox {
public:
    // A combo box takes the focus from the wheel by default; StrongFocus leaves it to clicks and
    // the Tab key.
    ColumnTypeCombo() { setFocusPolicy(Qt::StrongFocus); }

protected:
    // An ignored event goes on to the parent, which scrolls.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// A typed text longer than one character that is none of the combo's items keeps its first one.
QString NormaliseTyped(const QComboBox* combo, const QString& text)
{
    // In the date combo "//" is no item and becomes "/", while "/ <slash>" is one and stays whole.
    if (text.size() > 1 && combo->findText(text) < 0)
        return text.left(1);
    return text;
}

QString CharItem(char c)
{
    return QString(QChar(c));
}

} // namespace

CImportTextPage::CImportTextPage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    m_path = new QLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_path);
    layout->addWidget(m_status);
    m_grid = new QTableWidget(kGridRows, 0, this);
    m_grid->setVerticalHeaderLabels({"Name", "Type", "Width"});
    QStringList rows{"Name", "Type", "Width"};
    for (int i = 1; i <= CTextFileValidator::kPreviewLines; ++i)
        rows << QString("Row %1").arg(i);
    m_grid->setVerticalHeaderLabels(rows);
    QFont bold = m_grid->verticalHeader()->font();
    bold.setBold(true);
    m_grid->verticalHeader()->setFont(bold);
    // Tall enough at the wizard's size for the names, the types and the first rows of the file.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height() +
                             (kFirstSampleRow + kShownSampleRows) * m_grid->verticalHeader()->defaultSectionSize() +
                             2 * m_grid->frameWidth() + m_grid->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(m_grid, 1);

    auto* settings = new QGridLayout;
    m_fixed = new QRadioButton("Fixed Width", this);
    m_delimited = new QRadioButton("Delimited", this);
    settings->addWidget(m_fixed, 0, 0);
    settings->addWidget(m_delimited, 0, 1);
    settings->addWidget(new QLabel("Lines to Skip:", this), 1, 0);
    m_skip = new QSpinBox(this);
    m_skip->setRange(0, CTextFileValidator::kMaxSampleLines);
    settings->addWidget(m_skip, 1, 1);
    settings->addWidget(new QLabel("Field Delimiter: ", this), 2, 0);
    m_delimiter = new QComboBox(this);
    m_delimiter->setEditable(true);
    m_delimiter->addItems({kComma, kSemicolon, kTab, kSpace});
    settings->addWidget(m_delimiter, 2, 1);
    m_names = new QCheckBox("First Row Contains Field Names", this);
    settings->addWidget(m_names, 3, 0, 1, 2);
    settings->addWidget(new QLabel("Date Delimiter:", this), 0, 2);
    m_dateDelimiter = new QComboBox(this);
    m_dateDelimiter->setEditable(true);
    m_dateDelimiter->addItems({kSlash, kPeriod, kDash, kSpace, kNone});
    settings->addWidget(m_dateDelimiter, 0, 3);
    settings->addWidget(new QLabel("Date Order:", this), 1, 2);
    m_dateOrder = new QComboBox(this);
    for (const char* order : kDateOrders)
        m_dateOrder->addItem(order);
    settings->addWidget(m_dateOrder, 1, 3);
    m_fourDigits = new QCheckBox("Four Digit Years", this);
    settings->addWidget(m_fourDigits, 2, 2, 1, 2);
    m_timeDelimiterLabel = new QLabel("Time Delimiter:", this);
    settings->addWidget(m_timeDelimiterLabel, 0, 4);
    m_timeDelimiter = new QComboBox(this);
    m_timeDelimiter->setEditable(true);
    m_timeDelimiter->addItems({kColon, kPeriod, kNone});
    settings->addWidget(m_timeDelimiter, 0, 5);
    m_secondsLabel = new QLabel("Time Seconds:", this);
    settings->addWidget(m_secondsLabel, 1, 4);
    m_seconds = new QComboBox(this);
    m_seconds->addItems({kNone, kTwoDigits, kThreeDigits});
    settings->addWidget(m_seconds, 1, 5);
    settings->addWidget(new QLabel("Decimal Symbol:", this), 2, 4);
    m_decimal = new QComboBox(this);
    m_decimal->setEditable(true);
    m_decimal->addItems({kPeriod, kComma});
    settings->addWidget(m_decimal, 2, 5);
    m_defaults = new QPushButton("Load Default Settings", this);
    settings->addWidget(m_defaults, 3, 4, 1, 2);
    layout->addLayout(settings);

    // Handlers run for the user's edits only, not while the page writes its controls.
    const auto text = [this](void (CImportTextPage::*handler)(const QString&)) {
        return [this, handler](const QString& value) {
            if (!m_updating)
                (this->*handler)(value);
        };
    };
    const auto edited = [this](QComboBox* combo, void (CImportTextPage::*handler)(const QString&)) {
        // Covers text typed into the combo and finished with Enter or by leaving it; textActivated
        // covers the items picked from the list.
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo, handler] {
            if (!m_updating)
                (this->*handler)(combo->currentText());
        });
    };
    // While the file is read as fixed width, the disabled combo shows the comma item, so switching
    // over starts with a comma as the delimiter.
    connect(m_delimited, &QRadioButton::clicked, this, [this] {
        if (!m_updating)
            OnFieldDelimiterText(m_delimiter->currentText());
    });
    connect(m_fixed, &QRadioButton::clicked, this, [this] {
        if (!m_updating)
            OnFixedWidth();
    });
    connect(m_delimiter, &QComboBox::textActivated, this, text(&CImportTextPage::OnFieldDelimiterText));
    edited(m_delimiter, &CImportTextPage::OnFieldDelimiterText);
    connect(m_dateDelimiter, &QComboBox::textActivated, this, text(&CImportTextPage::OnDateDelimiterText));
    edited(m_dateDelimiter, &CImportTextPage::OnDateDelimiterText);
    connect(m_timeDelimiter, &QComboBox::textActivated, this, text(&CImportTextPage::OnTimeDelimiterText));
    edited(m_timeDelimiter, &CImportTextPage::OnTimeDelimiterText);
    connect(m_decimal, &QComboBox::textActivated, this, text(&CImportTextPage::OnDecimalText));
    edited(m_decimal, &CImportTextPage::OnDecimalText);
    connect(m_seconds, &QComboBox::activated, this, [this](int index) {
        if (!m_updating)
            OnSecondsChosen(index);
    });
    connect(m_dateOrder, &QComboBox::activated, this, [this](int index) {
        if (!m_updating)
            OnDateOrderChosen(index);
    });
    // Waits for the end of the editing, because each new value reloads the sample and may ask
    // first.
    connect(m_skip, &QSpinBox::editingFinished, this, [this] {
        if (!m_updating)
            OnLinesToSkip(m_skip->value());
    });
    connect(m_fourDigits, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_updating)
            OnFourDigitYears(on);
    });
    connect(m_names, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_updating)
            OnFirstRowNames(on);
    });
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        if (!m_updating)
            OnLoadDefaults();
    });
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_updating)
            return;
        const int column = item->column() + 1;
        if (item->row() == kNameRow && !OnColumnName(column, item->text().toStdString()))
            RefreshGrid();
        else if (item->row() == kWidthRow && !OnColumnWidth(column, item->text().toInt()))
            RefreshGrid();
    });
}

// Forgets the list of files, so the next activation collects it again from the request's tree.
// m_files holds plain pointers to nodes of that tree and must be emptied before the nodes go away.
void CImportTextPage::ClearCurrentFile()
{
    endProgress();
    m_files.clear();
    m_current = -1;
    // Its attacher holds the node of the file last loaded.
    m_validator.SetTestAttacher({});
}

// Null stands for no file loaded, either because m_current is -1 or because it lies past the list;
// OnSetActive takes that as the sign to start over.
CImportDataTreeNode* CImportTextPage::CurrentFile() const
{
    return m_current >= 0 && m_current < FilesToVerify() ? m_files[static_cast<size_t>(m_current)] : nullptr;
}

// The time controls show the time format when it has a time, and otherwise the time part of the
// date format.
const CDateTimeFormat& CImportTextPage::timeFormat() const
{
    return m_validator.GetTimeFormat().m_timePresent ? m_validator.GetTimeFormat() : m_validator.GetDateFormat();
}

// Sets m_current first, because CurrentFile works from it, and has the request load that file into
// the one validator. From then on the validator describes this file instead of the one before.
bool CImportTextPage::loadFile(int index)
{
    m_current = index;
    CImportRequest* request = Request();
    CImportDataTreeNode* node = CurrentFile();
    if (!request || !node)
        return false;
    request->LoadTextFileNode(node, m_validator);
    return true;
}

// m_progress tells whether a progress display is open, so this can be called on every way out and
// ends the display once.
void CImportTextPage::endProgress()
{
    if (m_progress)
        foundation::App().EndProgress();
    m_progress = false;
}

// Returning false means the page is not shown. That happens when the user moves back without
// having asked for the options, when the import has no text files and when all remaining files
// pass unseen.
bool CImportTextPage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    const CImportSheet::Options& options = ImportSheet()->State();
    if (!options.viewTextOptions && !options.movingForward)
        return false;
    // A file left over from an earlier visit is kept, so the page resumes there and does not build
    // the list again.
    if (!CurrentFile()) {
        m_files.clear();
        CImportRequest* request = Request();
        CImportDataTreeNode* tree = request ? request->GetTree() : nullptr;
        for (CImportDataTreeNode* node = tree ? tree->GetFirstChild() : nullptr; node; node = node->GetNextSibling())
            if (node->data().kind == kSourceKindTextFile || node->data().kind == kSourceKindEndOfDayFile)
                m_files.push_back(node);
        if (m_files.empty())
            return false;
        loadFile(0);
        if (FilesToVerify() > 1) {
            foundation::App().BeginProgress("Verifying:", FilesToVerify());
            m_progress = true;
        }
        // m_position counts the moves from the first file, with those back subtracted;
        // m_stepsReported counts the steps already shown. MoveToNextFile compares the two.
        m_stepsReported = 0;
        m_position = 0;
    }
    ShowCurrentFile();
    CImportPage::OnSetActive();
    if (options.viewTextOptions)
        return true;
    // Here the check is strict, while the later one on Next is not; true brings the page up at the
    // file that failed.
    return ValidateRemaining(true);
}

void CImportTextPage::ShowCurrentFile()
{
    const CImportDataTreeNode* node = CurrentFile();
    const std::string file = node ? std::filesystem::path(node->GetText()).filename().string() : std::string();
    const QString title = QString(kPageCaption) + ": " + QString::fromStdString(file);
    SetTitle(title);
    if (ImportSheet())
        ImportSheet()->setWindowTitle(title);
    RefreshControls();
}

// Copies the validator's settings into the controls under m_updating. The flag is a plain bool, so
// this and RefreshGrid must run one after the other and not inside each other: the inner one would
// clear it too early.
void CImportTextPage::writeControls()
{
    m_updating = true;
    const std::string& delimiter = m_validator.GetFieldDelimiter();
    // An empty delimiter is the validator's mark for fixed width.
    m_fixed->setChecked(delimiter.empty());
    m_delimited->setChecked(!delimiter.empty());
    m_delimiter->setEnabled(!delimiter.empty());
    m_delimiter->setEditText(delimiter.empty() || delimiter == "," ? kComma
                             : delimiter == "\t"                   ? kTab
                             : delimiter == " "                    ? kSpace
                             : delimiter == ";"                    ? kSemicolon
                                                                   : QString::fromStdString(delimiter));
    m_skip->setValue(m_validator.GetLinesToSkip());
    m_names->setChecked(m_validator.GetFirstRowHasNames());
    const CDateTimeFormat& date = m_validator.GetDateFormat();
    m_fourDigits->setChecked(date.m_fourDigitYear);
    const int order = m_dateOrder->findText(QString::fromStdString(date.m_order));
    if (order >= 0)
        m_dateOrder->setCurrentIndex(order);
    const char separator = date.m_dateSeparator;
    m_dateDelimiter->setEditText(separator == 0     ? kNone
                                 : separator == ' ' ? kSpace
                                 : separator == '-' ? kDash
                                 : separator == '.' ? kPeriod
                                 : separator == '/' ? kSlash
                                                    : CharItem(separator));
    const CDateTimeFormat& time = timeFormat();
    m_timeDelimiter->setEditText(time.m_timeSeparator == 0     ? kNone
                                 : time.m_timeSeparator == '.' ? kPeriod
                                 : time.m_timeSeparator == ':' ? kColon
                                                               : CharItem(time.m_timeSeparator));
    m_seconds->setCurrentIndex(time.m_secondsDigits == kTwoSecondDigits     ? 1
                               : time.m_secondsDigits == kThreeSecondDigits ? 2
                                                                            : 0);
    const std::string& decimal = m_validator.GetDecimalSymbol();
    m_decimal->setEditText(decimal == "." ? kPeriod : decimal == "," ? kComma : QString::fromStdString(decimal));
    const bool hasTime = m_validator.IsIntraday();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_timeDelimiterLabel, m_timeDelimiter, m_secondsLabel, m_seconds})
        widget->setEnabled(hasTime);
    m_updating = false;
}

// Brings the whole page in line with the validator. It is the last step of each accepted edit,
// since one setting can alter the columns, the sample and the status together.
void CImportTextPage::RefreshControls()
{
    m_path->setText(QString::fromStdString(CurrentFile() ? CurrentFile()->GetText() : std::string()));
    m_status->setText(QString::fromStdString(m_validator.GetStatusText()));
    // The status values are ordered: from kDefaultsAssigned on, the file counts as readable. Below
    // that, only Back is offered and the settings and grid are left alone.
    const bool readable = m_validator.GetStatus() >= CTextFileValidator::kDefaultsAssigned;
    if (ImportSheet())
        ImportSheet()->SetWizardButtons(readable ? PropertySheet::WizardBack | PropertySheet::WizardNext
                                                 : PropertySheet::WizardBack);
    m_defaults->setEnabled(readable);
    if (!readable)
        return;
    writeControls();
    RefreshGrid();
}

// Rebuilds the cells from the validator, which is also how a refused edit in the grid is undone.
// m_updating keeps the setItem calls from coming back through itemChanged as edits.
void CImportTextPage::RefreshGrid()
{
    m_updating = true;
    m_grid->setUpdatesEnabled(false);
    const int columns = m_validator.GetColumnCount();
    m_grid->setColumnCount(columns);
    // Widths can be edited for fixed-width files alone.
    m_grid->setRowHidden(kWidthRow, !m_validator.GetFieldDelimiter().empty());
    for (int c = 1; c <= columns; ++c) {
        // The validator counts columns from 1, the grid from 0.
        const int at = c - 1;
        m_grid->setItem(kNameRow, at, new QTableWidgetItem(QString::fromStdString(m_validator.GetColumnName(c))));
        auto* type = qobject_cast<QComboBox*>(m_grid->cellWidget(kTypeRow, at));
        // A type combo is made once per column and then reused. The refresh can run from this
        // combo's own activated signal, so replacing the widget here would take away the sender.
        if (!type) {
            type = new ColumnTypeCombo;
            for (const char* name : kColumnTypes)
                type->addItem(name);
            m_grid->setCellWidget(kTypeRow, at, type);
            connect(type, &QComboBox::activated, this, [this, type, at](int) {
                if (!m_updating && !OnColumnType(at + 1, type->currentText().toStdString()))
                    RefreshGrid();
            });
        }
        type->setCurrentText(QString::fromStdString(m_validator.GetColumnType(c)));
        m_grid->setItem(kWidthRow, at, new QTableWidgetItem(QString::number(m_validator.GetColumnWidth(c))));
        const std::vector<std::string>& preview = m_validator.GetPreview(c);
        for (int row = 0; row < CTextFileValidator::kPreviewLines; ++row) {
            auto* cell = new QTableWidgetItem(row < static_cast<int>(preview.size())
                                                  ? QString::fromStdString(preview[static_cast<size_t>(row)])
                                                  : QString());
            // Enabled but not editable: the sample shows the file and cannot be changed.
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setBackground(palette().button());
            m_grid->setItem(kFirstSampleRow + row, at, cell);
        }
    }
    // Rows past the lines the file supplied are hidden: a sample of 3 lines leaves rows 1 to 3.
    for (int row = 0; row < CTextFileValidator::kPreviewLines; ++row)
        m_grid->setRowHidden(kFirstSampleRow + row, row >= m_validator.GetSampleLineCount());
    m_grid->setUpdatesEnabled(true);
    m_updating = false;
}

// Asks before a new setting discards the user's changes; the other states pass without a question.
// The handlers of the file settings call this before they touch the validator, so a refusal leaves
// nothing to undo there.
bool CImportTextPage::ConfirmReload()
{
    const int status = m_validator.GetStatus();
    if (status != CTextFileValidator::kSettingsReloaded && status != CTextFileValidator::kChangedOnDialog)
        return true;
    const std::string text =
        std::string("This action will cause the sample lines to be reloaded,\nlosing any ") +
        (status == CTextFileValidator::kSettingsReloaded ? "previous changes. Continue?"
                                                         : "changes that have been made. Continue?");
    if (Dialogs().Ask(this, "Reloading Values", text, DialogServices::Icon::Warning,
                      DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok) {
        // The control already shows the refused value, so the validator's settings are written
        // back over it.
        writeControls();
        return false;
    }
    m_validator.SetSettingsChanged(true);
    return true;
}

void CImportTextPage::OnFieldDelimiterText(const QString& typed)
{
    QString text = NormaliseTyped(m_delimiter, typed);
    if (text == " ")
        text = kSpace;
    // An empty entry would mean fixed width to the validator, so it is dropped; OnFixedWidth is
    // the way to choose that.
    if (text.isEmpty() || !ConfirmReload())
        return;
    const std::string delimiter = text == kTab ? "\t" : text == kSpace ? " " : text.left(1).toStdString();
    m_validator.SetFieldDelimiter(delimiter);
    RefreshControls();
}

void CImportTextPage::OnFixedWidth()
{
    if (!ConfirmReload())
        return;
    m_validator.SetFieldDelimiter("");
    RefreshControls();
}

void CImportTextPage::OnDateDelimiterText(const QString& typed)
{
    QString text = NormaliseTyped(m_dateDelimiter, typed);
    // Here an empty entry is a choice: it means dates without a separator, passed on as a zero
    // character.
    if (text.isEmpty())
        text = kNone;
    else if (text == " ")
        text = kSpace;
    if (!ConfirmReload())
        return;
    const char separator = text == kNone ? '\0' : text == kSpace ? ' ' : text.at(0).toLatin1();
    m_validator.SetDateDelimiter(separator);
    RefreshControls();
}

void CImportTextPage::OnTimeDelimiterText(const QString& typed)
{
    QString text = NormaliseTyped(m_timeDelimiter, typed);
    if (text.isEmpty())
        text = kNone;
    if (!ConfirmReload())
        return;
    m_validator.SetTimeDelimiter(text == kNone ? '\0' : text.at(0).toLatin1());
    RefreshControls();
}

void CImportTextPage::OnSecondsChosen(int index)
{
    if (!ConfirmReload())
        return;
    m_validator.SetSecondsDigits(index == 1 ? kTwoSecondDigits : index == 2 ? kThreeSecondDigits : 0);
    RefreshControls();
}

void CImportTextPage::OnDecimalText(const QString& typed)
{
    QString text = NormaliseTyped(m_decimal, typed);
    if (text.isEmpty() || text == " ")
        text = kComma;
    if (!ConfirmReload())
        return;
    m_validator.SetDecimalSymbol(text.left(1).toStdString());
    RefreshControls();
}

void CImportTextPage::OnDateOrderChosen(int index)
{
    if (index < 0 || !ConfirmReload())
        return;
    m_validator.SetDateOrder(m_dateOrder->itemText(index).toStdString());
    RefreshControls();
}

void CImportTextPage::OnLinesToSkip(int lines)
{
    lines = std::max(lines, 0);
    // An unchanged number asks nothing and reloads nothing, as editingFinished also comes when the
    // user merely leaves the box.
    if (lines != m_validator.GetLinesToSkip() && ConfirmReload())
        m_validator.SetLinesToSkip(lines);
    RefreshControls();
}

void CImportTextPage::OnFourDigitYears(bool on)
{
    if (!ConfirmReload())
        return;
    m_validator.SetFourDigitYears(on);
    RefreshControls();
}

void CImportTextPage::OnFirstRowNames(bool on)
{
    if (!ConfirmReload())
        return;
    m_validator.SetFirstRowHasNames(on);
    RefreshControls();
}

void CImportTextPage::OnLoadDefaults()
{
    if (!ConfirmReload())
        return;
    m_validator.AssignDefaultSettings();
    RefreshControls();
}

bool CImportTextPage::OnColumnName(int column, const std::string& name)
{
    if (!m_validator.SetColumnName(column, name)) {
        Dialogs().Ask(
            this, "Field Name Error",
            "\"" + name +
                "\" is not a valid field name. Field names may not be empty or hold the characters . ! [ ] ` or \".",
            DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return false;
    }
    RefreshControls();
    return true;
}

bool CImportTextPage::OnColumnType(int column, const std::string& type)
{
    m_validator.SetColumnType(column, type);
    // Whether the type was taken is found by reading it back.
    const bool accepted = m_validator.GetColumnType(column) == type;
    RefreshControls();
    return accepted;
}

// Cell text that is no number arrives as 0, so it gets the same message as a zero or negative
// width. A width the validator refuses gives false without a message, and the caller redraws the
// grid with the validator's own.
bool CImportTextPage::OnColumnWidth(int column, int width)
{
    if (width <= 0) {
        Dialogs().Ask(this, "Invalid Field Width",
                      "Please enter a valid width for this width.\n\nNote: You can indicate to skip fields on the next "
                      "screen.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return false;
    }
    if (!m_validator.SetColumnBoundary(column, width))
        return false;
    RefreshControls();
    return true;
}

bool CImportTextPage::ValidateCurrent(bool strict)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool valid = m_validator.ValidateAndPrepareFile(strict);
    QApplication::restoreOverrideCursor();
    if (valid)
        return true;
    std::string text = m_validator.GetLastError();
    // With the options hidden the user did not expect this page, so the message says why it is
    // about to appear.
    if (!ImportSheet()->State().viewTextOptions)
        text += "\n\nThe text file import options for this file will be displayed\n"
                "in order for you to verify or correct this.";
    Dialogs().Ask(this, m_validator.GetLastErrorTitle(), text, DialogServices::Icon::Warning,
                  DialogServices::Buttons::Ok);
    return false;
}

bool CImportTextPage::MoveToNextFile()
{
    if (m_current + 1 >= FilesToVerify()) {
        endProgress();
        return false;
    }
    loadFile(m_current + 1);
    ShowCurrentFile();
    ++m_position;
    // A file reached again after Back does not step the display twice. With three files, Next
    // gives position 1 and step 1, Back gives position 0, and Next gives position 1 again, which
    // is not above 1.
    if (m_position > m_stepsReported) {
        ++m_stepsReported;
        if (m_progress)
            foundation::App().StepProgress();
    }
    return true;
}

// Works through the files without the user until one fails. True means a failed file is on the
// page and needs attention; false means the rest passed.
bool CImportTextPage::ValidateRemaining(bool strict)
{
    while (true) {
        if (!ValidateCurrent(strict))
            return true;
        if (!MoveToNextFile())
            return false;
    }
}

// With the options in view, Next checks one file and stays on the page for the following one,
// leaving after the last. Otherwise it checks the corrected file again and carries on with the
// rest unseen.
PropertyPage::WizardMove CImportTextPage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    if (ImportSheet()->State().viewTextOptions) {
        if (!ValidateCurrent(false))
            return WizardMove::Stay();
        if (MoveToNextFile())
            return WizardMove::Stay();
        return WizardMove::Default();
    }
    return ValidateRemaining(false) ? WizardMove::Stay() : WizardMove::Default();
}

// With the options in view, Back goes to the previous file and leaves the page only from the first
// one.
PropertyPage::WizardMove CImportTextPage::OnWizardBack()
{
    if (ImportSheet()->State().viewTextOptions && m_current > 0) {
        loadFile(m_current - 1);
        ShowCurrentFile();
        --m_position;
        return WizardMove::Stay();
    }
    endProgress();
    return CImportPage::OnWizardBack();
}

// Cancel leaves by neither Next nor Back, so an open progress display has to be closed here.
void CImportTextPage::OnCancel()
{
    endProgress();
}

} // namespace dialogs
