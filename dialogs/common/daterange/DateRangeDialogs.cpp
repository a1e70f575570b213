#include "dialogs/common/daterange/DateRangeDialogs.h"

#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/daterange/DateRangeStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using foundation::DateTime;

namespace dialogs {

namespace {

constexpr unsigned kCustomFlags =
    kDateRangeRadioPairs | kDateRangeArrowButtons | kDateRangeCopyButton | kDateRangeTimePickers; // 0x1E0
constexpr unsigned kDisplayFlags = kDateRangeNoStart | kDateRangeRadioPairs | kDateRangeArrowButtons |
                                   kDateRangeTimePickers | kDateRangeIntradayCheck; // 0x361
constexpr unsigned kExportFlags = kDateRangeArrowButtons | kDateRangeTimePickers;   // 0x140
constexpr unsigned kInsertFlags = kDateRangeTimePickers;                            // 0x100
constexpr unsigned kRemoveFlags = kDateRangeArrowButtons | kDateRangeTimePickers;   // 0x140

// Grid columns of the controls.
enum Column { kLabelColumn = 0, kDateColumn = 1, kArrowColumn = 2, kTimeColumn = 3, kColumnSpan = 4 };

} // namespace

DateRangeDialog::DateRangeDialog(unsigned flags, const QString& caption, const QString& prompt,
                                 const DateRangeServices& services, QWidget* parent)
    : QDialog(parent), CDateRangeHandler(flags), m_services(services)
{
    setWindowTitle(caption);
    SetDialogServices(services.dialogs);
    SetStorage(services.storage);
    SetTexts(services.texts);
    m_prompt = new QGroupBox(prompt, this);
    CreateControls(m_prompt);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DateRangeDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &DateRangeDialog::reject);
    LayOut(!HasFlag(kDateRangeRadioPairs));
}

void DateRangeDialog::LayOut(bool labels)
{
    const Controls& c = GetControls();
    auto* grid = new QGridLayout(m_prompt);
    int row = 0;
    auto pickerRow = [&](const char* label, QRadioButton* first, QRadioButton* second, QWidget* date, QWidget* arrow,
                         QWidget* time) {
        if (!date)
            return;
        if (first) {
            grid->addWidget(first, row++, kLabelColumn, 1, kColumnSpan);
            grid->addWidget(second, row, kLabelColumn);
        } else if (labels) {
            grid->addWidget(new QLabel(label, m_prompt), row, kLabelColumn);
        }
        grid->addWidget(date, row, kDateColumn);
        if (arrow)
            grid->addWidget(arrow, row, kArrowColumn);
        if (time)
            grid->addWidget(time, row, kTimeColumn);
        ++row;
    };
    pickerRow("From:", c.startBeginningRadio, c.startDateRadio, c.startDate, c.firstButton, c.startTime);
    pickerRow("To:", c.endLastRadio, c.endDateRadio, c.endDate, c.lastButton, c.intradayCheck ? nullptr : c.endTime);
    if (c.intradayCheck) {
        grid->addWidget(c.intradayCheck, row, kLabelColumn, 1, 2);
        grid->addWidget(c.endTime, row++, kTimeColumn);
    }
    if (c.sizeEdit) {
        auto* sizeRow = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{c.sizeEdit, c.sizeUp, c.sizeDown, c.unitCombo})
            sizeRow->addWidget(w);
        grid->addLayout(sizeRow, row++, kLabelColumn, 1, kColumnSpan);
    }
    if (c.copyButton)
        grid->addWidget(c.copyButton, row++, kLabelColumn, 1, kColumnSpan);
    if (c.presetCombo)
        grid->addWidget(c.presetCombo, row++, kLabelColumn, 1, kColumnSpan);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_buttons);
}

void DateRangeDialog::AddNote(const QString& text)
{
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, note);
}

void DateRangeDialog::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    InitControls(this, InitialSeriesId(), InitialGroupId());
}

void DateRangeDialog::showEvent(QShowEvent* event)
{
    Initialise();
    QDialog::showEvent(event);
}

bool DateRangeDialog::RunForRange(foundation::DateTime& start, foundation::DateTime& end)
{
    SetSelectedRange(start, end);
    if (exec() != QDialog::Accepted)
        return false;
    start = ResultStart();
    end = ResultEnd();
    return true;
}

DateRangeDialog::~DateRangeDialog() = default;

void DateRangeDialog::WatchSeries(ChangeNotices& notices, long dataId, std::function<bool(long dataId)> seriesExists,
                                  bool tell)
{
    m_goneWatch =
        std::make_unique<SeriesGoneWatch>(*this, SeriesGoneWatch::Setup{.notices = &notices,
                                                                        .boxes = tell ? m_services.dialogs : nullptr,
                                                                        .dataId = dataId,
                                                                        .seriesExists = std::move(seriesExists),
                                                                        .cancel = [this] { reject(); }});
}

void DateRangeDialog::accept()
{
    Initialise();
    const auto gone = [this] { return m_goneWatch && m_goneWatch->CheckNow(); };
    if (gone() || !CommitPendingEdits() || !ConfirmClose())
        return;
    // The questions of the close may have let a deletion through meanwhile.
    if (!gone())
        QDialog::accept();
}

CCustomDateRangeDialog::CCustomDateRangeDialog(QWidget* parent, long seriesId, long groupId,
                                               const DateRangeServices& services)
    : DateRangeDialog(kCustomFlags, "Custom Date Range", "Select Date Range to Analyze", services, parent),
      m_dialogSeriesId(seriesId), m_dialogGroupId(groupId)
{
}

CDisplayDateDialog::CDisplayDateDialog(QWidget* parent, const DateRangeServices& services)
    : DateRangeDialog(kDisplayFlags, "Select Portfolio View Display Date",
                      "Select the data to display in the Portfolio View display fields.", services, parent)
{
    GetControls().endLastRadio->setText("Display most recent data.");
    GetControls().endDateRadio->setText("Display data through:");
}

CExportDateRangeDialog::CExportDateRangeDialog(QWidget* parent, const DateRangeServices& services)
    : DateRangeDialog(kExportFlags, "Export Date Range", "Select the range of data to export.", services, parent)
{
}

CInsertDateRangeDialog::CInsertDateRangeDialog(QWidget* parent, const DateRangeServices& services)
    : DateRangeDialog(kInsertFlags, "Insert Date Range", "Select a date range to insert.", services, parent)
{
    AddNote("Note: This dialog should typically only be used when entering data by hand.  When importing data from "
            "a file or the Internet, the Import Data Wizard will insert the imported data as appropriate.");
}

CRemoveDateRangeDialog::CRemoveDateRangeDialog(QWidget* parent, const DateRangeServices& services)
    : DateRangeDialog(kRemoveFlags, "Remove Data", "Select the range of data to remove.", services, parent)
{
}

bool CRemoveDateRangeDialog::ConfirmClose()
{
    const DateTime start = ResultStart();
    const DateTime end = ResultEnd();
    std::string caption;
    std::string text;
    if (start == m_firstAvailable && end == m_lastAvailable) {
        caption = "Remove Entire Date Range?";
        text = "You have selected to remove the entire date range.\n\nAre you sure that you want to remove all of "
               "the data for this symbol?";
    } else if (!(start == m_firstAvailable) && !(end == m_lastAvailable)) {
        caption = "Remove Data From Middle?";
        text = "You have selected to remove data from the middle of the date range.\n\nThis will leave a gap in your "
               "data.\n\nAre you sure that you want to do this?";
    } else if (m_removeSeriesId != 0 && Services().storage) {
        int count = 0;
        std::string list;
        if (Services().storage->DescribeFieldsUsingRange(m_removeSeriesId, start, end, count, list) && count > 0) {
            caption = "Adjust Field Date Ranges?";
            text = std::string("The date ranges associated with the following field") + (count > 1 ? "s" : "") +
                   " will be adjusted:" + list + "\n\nAre you sure that you want to remove this date range?";
        }
    }
    if (caption.empty())
        return true;
    // A removal that needs a question never goes ahead unasked.
    if (!Services().dialogs)
        return false;
    return Services().dialogs->AskYesNo(this, caption, text);
}

} // namespace dialogs
