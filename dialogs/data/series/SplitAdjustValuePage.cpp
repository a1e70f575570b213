#include "dialogs/data/series/SplitAdjustValuePage.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "foundation/Guarded.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

constexpr std::int32_t kIntradayBit = 0x10000;
const QDate kDayZero(1899, 12, 30);

QDateTime ToQt(double days)
{
    const auto seconds = static_cast<qint64>(days * 86400.0 + (days >= 0 ? 0.5 : -0.5));
    return QDateTime(kDayZero, QTime(0, 0)).addSecs(seconds);
}
double FromQt(const QDateTime& value)
{
    return QDateTime(kDayZero, QTime(0, 0)).secsTo(value) / 86400.0;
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
    : PropertyPage(QString::fromStdString(sheet.BaseTitle())), m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    m_reimport = new QRadioButton("Re-import entire date range from current data source.", this);
    m_manual = new QRadioButton("Manually adjust current values.", this);
    layout->addWidget(m_reimport);
    layout->addWidget(m_manual);
    auto* grid = new QGridLayout;
    m_newShares = new NumberEntry(NumberColumn::SmallInt, this, NumberEntry::Arrows::Hidden);
    m_oldShares = new NumberEntry(NumberColumn::SmallInt, this, NumberEntry::Arrows::Hidden);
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
    m_lastDate = new QDateTimeEdit(this);
    m_lastDate->setCalendarPopup(true);
    m_lastButton = new QToolButton(this);
    m_lastButton->setText(">");
    grid->addWidget(new QLabel("Last Date To Adjust:", this), 1, 0);
    grid->addWidget(m_lastDate, 1, 1, 1, 5);
    grid->addWidget(m_lastButton, 1, 6);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Re-importing goes through the import engine's queue, which this wizard cannot reach yet.
    m_reimport->setEnabled(false);

    connect(m_reimport, &QRadioButton::toggled, this, &CSplitAdjustValuePage::UpdateControls);
    connect(m_manual, &QRadioButton::toggled, this, &CSplitAdjustValuePage::UpdateControls);
    connect(m_newShares->Edit(), &QLineEdit::editingFinished, this, [this] { OnRatioKillFocus(m_newShares); });
    connect(m_oldShares->Edit(), &QLineEdit::editingFinished, this, [this] { OnRatioKillFocus(m_oldShares); });
    connect(newUp, &QToolButton::clicked, this, [this] { OnSpin(m_newShares, 1); });
    connect(newDown, &QToolButton::clicked, this, [this] { OnSpin(m_newShares, -1); });
    connect(oldUp, &QToolButton::clicked, this, [this] { OnSpin(m_oldShares, 1); });
    connect(oldDown, &QToolButton::clicked, this, [this] { OnSpin(m_oldShares, -1); });
    connect(m_lastButton, &QToolButton::clicked, this, [this] { m_lastDate->setDateTime(ToQt(m_lastAvailable)); });
}

bool CSplitAdjustValuePage::OnSetActive()
{
    std::int32_t period = 0;
    if (CUDBDatabase* database = m_sheet.Database()) {
        foundation::GuardedAll([&] {
            CUDBDataSet set(database);
            set.m_filter = std::string(CUDBDataSet::kDataId) + " = ?";
            set.m_filterParams = {foundation::DbValue(static_cast<std::int32_t>(m_sheet.DataId()))};
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF()) {
                m_firstDate = set.m_startDate.Value();
                m_lastAvailable = set.m_endDate.Value();
                period = set.m_periodFlags;
            }
            set.Close();
        });
    }
    const bool intraday = (period & kIntradayBit) != 0;
    m_lastDate->setDisplayFormat(intraday ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd");
    m_lastDate->setDateTime(ToQt(m_sheet.SplitDate().Value()));
    m_manual->setChecked(true);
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

PropertyPage::WizardMove CSplitAdjustValuePage::OnWizardNext()
{
    const long newShares = Ratio(m_newShares);
    const long oldShares = Ratio(m_oldShares);
    if (newShares == oldShares) {
        m_sheet.Host().Dialogs().Warn(this, "Split Adjustment Error",
                                      "A " + m_newShares->Text().toStdString() + "-for-" +
                                          m_oldShares->Text().toStdString() + " split does not require adjustment.");
        return WizardMove::Stay();
    }
    m_sheet.SetSplit(foundation::DateTime(FromQt(m_lastDate->dateTime())), newShares, oldShares);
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
