#include "dialogs/data/series/SplitAdjustValuePage.h"

#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/DateRangeModel.h"
#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace dialogs {

namespace {

const QDate kDayZero(1899, 12, 30);

QDateTime ToQt(double days)
{
    const auto seconds = static_cast<qint64>(days * foundation::kSecondsPerDay + (days >= 0 ? 0.5 : -0.5));
    return QDateTime(kDayZero, QTime(0, 0)).addSecs(seconds);
}
double FromQt(const QDateTime& value)
{
    return QDateTime(kDayZero, QTime(0, 0)).secsTo(value) / foundation::kSecondsPerDay;
}

// The entry's share count, at least 1; the wizard goes on only with accepted entries.
long Ratio(const NumberEntry* edit)
{
    return std::max(1L, static_cast<long>(edit->ValueOr(1)));
}

QToolButton* Arrow(Qt::ArrowType type, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    return button;
}

} // namespace

CSplitAdjustValuePage::CSplitAdjustValuePage(CSplitAdjustSheet& sheet)
    : PropertyPage(QString::fromStdString(sheet.BaseTitle())), m_sheet(sheet),
      m_range(std::make_unique<DateRangeModel>(kDateRangeNoStart | kDateRangeArrowButtons | kDateRangeTimePickers))
{
    auto* layout = new QVBoxLayout(this);
    m_reimport = new QRadioButton("Re-import entire date range from current data source.", this);
    m_manual = new QRadioButton("Manually adjust current values.", this);
    layout->addWidget(m_reimport);
    layout->addWidget(m_manual);
    auto* grid = new QGridLayout;
    m_newShares = new NumberEntry(NumberColumn::SmallInt, this, NumberEntry::Arrows::Hidden);
    m_oldShares = new NumberEntry(NumberColumn::SmallInt, this, NumberEntry::Arrows::Hidden);
    // The labels around the ratio ("Split Adjustment:", "for") do not name its two counts.
    m_newShares->SetField("New shares");
    m_oldShares->SetField("Old shares");
    QToolButton* newUp = Arrow(Qt::UpArrow, this);
    QToolButton* newDown = Arrow(Qt::DownArrow, this);
    QToolButton* oldUp = Arrow(Qt::UpArrow, this);
    QToolButton* oldDown = Arrow(Qt::DownArrow, this);
    grid->addWidget(new QLabel("Split Adjustment:", this), 0, 0);
    grid->addWidget(m_newShares, 0, 1);
    grid->addWidget(newUp, 0, 2);
    grid->addWidget(newDown, 0, 3);
    grid->addWidget(new QLabel("for", this), 0, 4);
    grid->addWidget(m_oldShares, 0, 5);
    grid->addWidget(oldUp, 0, 6);
    grid->addWidget(oldDown, 0, 7);
    m_lastDate = new DateTimePicker(this);
    m_lastDate->setCalendarPopup(true);
    m_lastButton = new QToolButton(this);
    m_lastButton->setText(">");
    grid->addWidget(new QLabel("Last Date To Adjust:", this), 1, 0);
    grid->addWidget(m_lastDate, 1, 1, 1, 5);
    grid->addWidget(m_lastButton, 1, 6);
    layout->addLayout(grid);
    layout->addStretch(1);
    RouteTypedPickers(this, [this](const QString& caption, const QString& text) {
        m_sheet.Host().Dialogs().Warn(this, caption.toStdString(), text.toStdString());
    });
    static_cast<DateTimePicker*>(m_lastDate)->onOutsideLimits = [this](const QDateTime& typed) { TakeLastDate(typed); };

    connect(m_reimport, &QRadioButton::toggled, this, &CSplitAdjustValuePage::UpdateControls);
    connect(m_manual, &QRadioButton::toggled, this, &CSplitAdjustValuePage::UpdateControls);
    connect(m_newShares->Edit(), &QLineEdit::editingFinished, this, [this] { OnRatioKillFocus(m_newShares); });
    connect(m_oldShares->Edit(), &QLineEdit::editingFinished, this, [this] { OnRatioKillFocus(m_oldShares); });
    connect(newUp, &QToolButton::clicked, this, [this] { OnSpin(m_newShares, 1); });
    connect(newDown, &QToolButton::clicked, this, [this] { OnSpin(m_newShares, -1); });
    connect(oldUp, &QToolButton::clicked, this, [this] { OnSpin(m_oldShares, 1); });
    connect(oldDown, &QToolButton::clicked, this, [this] { OnSpin(m_oldShares, -1); });
    connect(m_lastButton, &QToolButton::clicked, this, [this] {
        static_cast<DateTimePicker*>(m_lastDate)->DiscardTyping();
        m_range->m_selectedEnd = m_range->m_lastAvailable;
        ShowLastDate();
    });
    connect(m_lastDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) { TakeLastDate(value); });
}

CSplitAdjustValuePage::~CSplitAdjustValuePage() = default;

void CSplitAdjustValuePage::TakeLastDate(const QDateTime& value)
{
    std::optional<DateRangeModel::Warning> warning;
    m_range->ApplyPickerValue(kPickerEndDate, foundation::DateTime(FromQt(value)), warning);
    ShowLastDate();
    if (warning)
        m_boxAfterClick.Raise(
            this, [this, told = *warning] { m_sheet.Host().Dialogs().Warn(this, told.caption, told.text); });
}

void CSplitAdjustValuePage::ShowLastDate()
{
    const QSignalBlocker block(m_lastDate);
    m_lastDate->setDateTime(ToQt(m_range->m_selectedEnd.Value()));
}

bool CSplitAdjustValuePage::OnSetActive()
{
    std::int32_t period = 0;
    if (CUDBDatabase* database = m_sheet.Database()) {
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadSeriesRow(m_sheet.DataId())) {
                m_firstDate = row->startDate.Value();
                m_lastAvailable = row->endDate.Value();
                period = row->periodFlags;
                m_dataSourceId = row->dataSourceId;
                m_lastFilePath = row->lastFilePath;
                m_ticker = row->ticker;
            }
        });
    }
    const bool intraday = (period & foundation::kPeriodIntradayBit) != 0;
    // In the user's conventions, as every other date the program shows.
    const DateRangeTexts& texts = UserDateRangeTexts();
    m_lastDate->setDisplayFormat(QString::fromStdString(
        intraday ? texts.DatePickerFormat() + " " + texts.TimePickerFormat() : texts.DatePickerFormat()));
    // The range is the series' own: a date typed before its first or after its last bar is told
    // and comes to that bar, as in every other date range of the program.
    m_range->m_dataPeriodicity = static_cast<foundation::PeriodicityCode>(period);
    const foundation::DateTime first(m_firstDate), last(m_lastAvailable);
    if (m_firstDate != 0 || m_lastAvailable != 0) {
        m_range->SetAvailableRange(first, last);
        const QSignalBlocker block(m_lastDate);
        m_lastDate->setDateTimeRange(ToQt(m_firstDate), ToQt(m_lastAvailable));
    }
    m_range->SetSelectedRange(foundation::DateTime(0.0), m_sheet.SplitDate());
    ShowLastDate();
    m_periodFlags = period;
    // Without a source or a file there is nothing to import again from.
    m_reimport->setEnabled(m_dataSourceId != 0 || !m_lastFilePath.empty());
    (m_dataSourceId != 0 ? m_reimport : m_manual)->setChecked(true);
    m_newShares->SetText(QString::number(m_sheet.NewShares()));
    m_oldShares->SetText(QString::number(m_sheet.OldShares()));
    UpdateControls();
    return true;
}

void CSplitAdjustValuePage::UpdateControls()
{
    const bool manual = m_manual->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_newShares), static_cast<QWidget*>(m_oldShares),
                            static_cast<QWidget*>(m_lastDate), static_cast<QWidget*>(m_lastButton)})
        widget->setEnabled(manual);
    if (Sheet())
        Sheet()->SetWizardButtons(manual ? PropertySheet::WizardNext : PropertySheet::WizardFinish);
}

void CSplitAdjustValuePage::OnRatioKillFocus(NumberEntry* edit)
{
    edit->SetText(QString::number(Ratio(edit)));
}

void CSplitAdjustValuePage::OnSpin(NumberEntry* edit, int direction)
{
    if (edit->Value())
        edit->SetText(QString::number(std::max(1L, Ratio(edit) + (direction > 0 ? 1 : -1))));
}

bool CSplitAdjustValuePage::OnWizardFinish()
{
    CUDBDatabase* database = m_sheet.Database();
    if (!m_reimport->isChecked() || !database || m_sheet.DataId() == 0 || m_sheet.SeriesGone())
        return false;
    DialogServices& boxes = m_sheet.Host().Dialogs();
    CIDList groups;
    foundation::GuardedAll([&] { database->GetSeriesGroupIds(m_sheet.DataId(), groups, false); });
    const long group = groups.empty() ? database::GroupRow::kTopGroupId : groups.front();
    auto& app = foundation::App();
    const std::string first = app.FormatDate(foundation::DateTime(m_firstDate), 0);
    const std::string last = app.FormatDate(foundation::DateTime(m_lastAvailable), 0);
    bool started = false;
    if (m_dataSourceId != 0) {
        if (boxes.Ask(this, "Re-import Data For " + m_ticker,
                      "Orvanta will re-import the data for " + m_ticker + " from " + first + " to " + last +
                          ".\n\nNote: If this entire date range is not available from the current data source,\na "
                          "message may indicate further adjustment is required for older data in your "
                          "portfolio.\nIf this occurs, use the manual adjustment option for the remaining data.",
                      DialogServices::Icon::Information,
                      DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
            return false;
        started = m_sheet.Host().ImportFromDataSource(group, m_dataSourceId, {m_ticker}, m_periodFlags,
                                                      foundation::DateTime(m_firstDate),
                                                      foundation::DateTime(m_lastAvailable));
    } else {
        if (boxes.Ask(this, "Re-importing Data From File",
                      "Orvanta will re-import all of the available data from the file:\n\t" + m_lastFilePath +
                          "\n\nNote: If the entire date range is not available from this file, a message\nmay "
                          "indicate further adjustment is required for older data in your portfolio.\nIf this "
                          "occurs, use the manual adjustment option for the remaining data.",
                      DialogServices::Icon::Information,
                      DialogServices::Buttons::OkCancel) != DialogServices::Answer::Ok)
            return false;
        started = m_sheet.Host().ImportDataFromFile(group, {m_lastFilePath}, true, m_sheet.DataId(), nullptr);
    }
    if (!started)
        boxes.Tell(this, "Import Could Not Be Started",
                   "The import could not be started.\n\nYou can try importing this data manually for the dates:\n" +
                       first + " to " + last + "\n\nOr, you can use the manual adjustment feature of this wizard.",
                   DialogServices::Icon::Error);
    return started;
}

PropertyPage::WizardMove CSplitAdjustValuePage::OnWizardNext()
{
    // A date still being typed is read whole first; a refused one keeps the page. A date the
    // click on Next moved is told, and the wizard goes on with it.
    const bool taken = CommitTypedPickers(this);
    m_boxAfterClick.Flush();
    if (!taken || m_sheet.SeriesGone())
        return WizardMove::Stay();
    const long newShares = Ratio(m_newShares);
    const long oldShares = Ratio(m_oldShares);
    if (newShares == oldShares) {
        m_sheet.Host().Dialogs().Warn(this, "Split Adjustment Error",
                                      "A " + m_newShares->Text().toStdString() + "-for-" +
                                          m_oldShares->Text().toStdString() + " split does not require adjustment.");
        return WizardMove::Stay();
    }
    m_sheet.SetSplit(m_range->m_selectedEnd, newShares, oldShares);
    return WizardMove::Default();
}

QLineEdit* CSplitAdjustValuePage::NewSharesEdit() const
{
    return m_newShares->Edit();
}

QLineEdit* CSplitAdjustValuePage::OldSharesEdit() const
{
    return m_oldShares->Edit();
}

} // namespace dialogs
