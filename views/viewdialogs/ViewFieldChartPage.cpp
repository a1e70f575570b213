#include "views/viewdialogs/ViewFieldChartPage.h"

#include "database/portfolio/UDBDatabase.h"
#include "views/viewdialogs/ChartColorWell.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewmodel/ViewField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

using namespace viewmodel;

namespace {

constexpr ViewFieldFlags kPriceStyles[] = {kStyleOhlc, kStyleCandlestick, kStyleHlcArea, kStyleHlcBars};

} // namespace

CViewFieldChartPage::CViewFieldChartPage(CViewFieldSheet& sheet, CUDBDatabase* database)
    : dialogs::PropertyPage(tr("Appearance")), m_sheet(sheet), m_database(database)
{
    auto* layout = new QGridLayout(this);
    m_displayLabel = new QLabel(tr("Display:"), this);
    m_display = new QComboBox(this);
    m_signalLabel = new QLabel(tr("Display (with non-signal):"), this);
    m_signal = new QComboBox(this);
    m_colorLabel = new QLabel(tr("Color Above:"), this);
    m_color = new CChartColorWell(this);
    m_color2Label = new QLabel(tr("Color Below:"), this);
    m_color2 = new CChartColorWell(this);
    layout->addWidget(m_signalLabel, 0, 0);
    layout->addWidget(m_signal, 0, 1);
    layout->addWidget(m_displayLabel, 1, 0);
    layout->addWidget(m_display, 1, 1);
    layout->addWidget(m_colorLabel, 2, 0);
    layout->addWidget(m_color, 2, 1, Qt::AlignLeft);
    layout->addWidget(m_color2Label, 3, 0);
    layout->addWidget(m_color2, 3, 1, Qt::AlignLeft);
    layout->setRowStretch(4, 1);
}

bool CViewFieldChartPage::OnSetActive()
{
    if (!m_initialised)
        Initialise();
    return true;
}

void CViewFieldChartPage::Initialise()
{
    m_initialised = true;
    CViewField& copy = m_sheet.WorkingCopy();
    const ViewFieldFlags flags = copy.GetSettings().flags;
    const ViewFieldFlags low = flags & kModeMask;
    const bool signal = copy.IsPlainSignal();
    m_signal->setVisible(signal);
    m_signalLabel->setVisible(signal);
    if (signal) {
        m_signal->addItems({tr("Display New Signals from Start of Data"),
                            tr("Display New Signals from Start of Window"), tr("Display Redundant Signals"),
                            tr("Display Signal as Value Line")});
        const ViewFieldFlags mode = flags & kSignalDisplayMask;
        m_signal->setCurrentIndex(mode == kSignalsFromDataStart     ? 0
                                  : mode == kSignalsFromWindowStart ? 1
                                  : mode == kSignalsRedundant       ? 2
                                                                    : 3);
        m_displayLabel->setText(tr("Display (as value line):"));
    }
    if (low < 16) {
        m_display->addItems({tr("Line"), tr("Dash"), tr("Dot"), tr("Bars")});
        const ViewFieldFlags kind = flags & kLineKindMask;
        m_display->setCurrentIndex(kind <= kLineBars ? static_cast<int>(kind >> 16) : 0);
    } else {
        m_hasOpen = m_database && m_database->FindSeriesFieldId(copy.GetDataId(), "Open", true) > 0;
        for (int kind = m_hasOpen ? 7 : 9; kind <= 10; ++kind)
            m_display->addItem(CViewFieldSheet::DisplayKindText(kind));
        int at = 0;
        // A candlestick cannot be drawn without "Open": the first of the two offered is shown.
        if (low == kStyleCandlestick)
            at = m_hasOpen ? 1 : 0;
        else if (low == kStyleHlcArea)
            at = m_hasOpen ? 2 : 0;
        else if (low == kStyleHlcBars)
            at = m_hasOpen ? 3 : 1;
        m_display->setCurrentIndex(std::min(at, m_display->count() - 1));
    }
    m_color->SetColor(copy.GetSettings().chartColor);
    if (low < kStyleHlcArea) {
        m_color2->hide();
        m_color2Label->hide();
        m_colorLabel->setText(tr("Color:"));
    } else {
        m_color2->SetColor(copy.GetSettings().chartColor2);
    }

    connect(m_display, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int position) {
        CViewField& field = m_sheet.WorkingCopy();
        auto& f = field.MutableSettings().flags;
        if ((f & kModeMask) < 16) {
            f = (f & ~kLineKindMask) | (static_cast<ViewFieldFlags>(position) << 16);
        } else {
            const int index = position + (m_hasOpen ? 0 : 2);
            if (index >= 0 && index < 4) {
                f = (f & ~kModeMask) | kPriceStyles[index];
                field.SetReloadPending(true);
            }
        }
        m_sheet.UpdateTitle();
    });
    connect(m_signal, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int position) {
        // The value line keeps a code of its own, so that loading the field again does not turn it
        // back into markers.
        static constexpr ViewFieldFlags modes[] = {kSignalsFromDataStart, kSignalsFromWindowStart, kSignalsRedundant,
                                                   kSignalsAsValueLine};
        auto& f = m_sheet.WorkingCopy().MutableSettings().flags;
        f = (f & ~kSignalDisplayMask) | modes[std::clamp(position, 0, 3)];
    });
    connect(m_color, &CChartColorWell::colorChosen, this,
            [this](Color c) { m_sheet.WorkingCopy().MutableSettings().chartColor = c; });
    connect(m_color2, &CChartColorWell::colorChosen, this,
            [this](Color c) { m_sheet.WorkingCopy().MutableSettings().chartColor2 = c; });
}

bool CViewFieldChartPage::OnApply()
{
    m_sheet.EditedField().Assign(m_sheet.WorkingCopy());
    return true;
}
