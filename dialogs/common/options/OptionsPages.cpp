/*
 * Builds four pages of the options sheet and moves their values between the controls and the
 * services reached through Options(). The constructors only create and connect widgets.
 * OnSetActive reads the stored settings into the controls, and OnApply writes them back, so it
 * relies on an activation having filled the page first. The charting and sounds pages put a list
 * of pending values between the two: each edit changes that list, and the controls are refilled
 * from it. Two things bypass OnApply and act on the click itself: the information panel buttons
 * and the buttons that open the defaults dialogs.
 */
#include "dialogs/common/options/OptionsPages.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/daterange/DateRangeModel.h"
#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/text/StringHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <optional>

namespace dialogs {

namespace {

// Switches are stored as text in exactly this spelling. IsOn and the reminder check below compare
// against these constants, so a changed spelling would make values already stored read
// differently.
const std::string kTrue = "True";
const std::string kFalse = "False";

// ---- general page ----
const std::string kStartupOption = "Startup Option";
const std::string kRestoreOption = "Restore Option";
const std::string kPortfolioFormat = "Portfolio Format";
const std::string kTimeDisplayOption = "Time Display Option";
// Written through the settings service, where "True" means hidden. The reminders below are kept in
// the database with the opposite sense: there "False" is the value that gets reset.
constexpr std::array<const char*, 8> kIntroSettings = {
    "Hide Intro Calculation", "Hide Intro Committee",       "Hide Intro Optimal",  "Hide Intro Prediction",
    "Hide Intro Service",     "Hide Intro Signal Analysis", "Hide Intro Solution", "Hide Intro System"};
constexpr std::array<const char*, 2> kReminderSettings = {"Remind Service Signup", "Remind Service Update"};

// ---- chart page ----
const std::string kLineHorizontal = "Chart Line Horizontal";
const std::string kLineVertical = "Chart Line Vertical";
const std::string kAxisRight = "Chart Axis Right";
const std::string kDefaultMain = "Chart Default Main";
const std::string kDefaultVolume = "Chart Default Volume";
const std::string kDefaultSecondary = "Chart Default Secondary";
// Third argument order matters with these two: GetViewSize and SetViewSize take the code first and
// then one of these numbers, so every periodicity has two separate sizes, each with a length and a
// unit.
constexpr int kViewData = 1;    // the data a chart loads
constexpr int kViewDisplay = 0; // the span it shows
// Positions in the periodicity combo. They must match the order of the texts that
// COptionsChartPage::OnSetActive adds, because CurrentCode switches on the bare index.
enum PeriodicityItem { kIntradayItem = 0, kEndOfDayItem = 1, kWeeklyItem = 2, kMonthlyItem = 3 };
// Non-intraday unit combos leave out "Minutes" and "Hours".
constexpr int kSkippedUnits = 2;

// ---- sounds page ----
constexpr std::array<const char*, COptionsSoundsPage::kEventCount> kEventNames = {
    "Information Message", "Warning Message", "Error Message", "Processing Complete", "New Alert Generated"};
// Both texts are shown in the sounds grid and also parsed back by OnChoice, so DisplayForm and
// OnChoice have to use the same constants. The space at the end of the mark belongs to it:
// OnChoice cuts off the whole length to get the bare file name.
const std::string kNoSound = "(None)";
const std::string kDefaultMark = "(Default) ";

// The comparison is exact: "true", "1" or an empty text all count as off.
bool IsOn(const std::string& text)
{
    return text == kTrue;
}

const std::string& Bool(bool on)
{
    return on ? kTrue : kFalse;
}

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    return button;
}

} // namespace

// ---- COptionsGeneralPage ----

COptionsGeneralPage::COptionsGeneralPage(COptionsSheet& sheet) : COptionsPage("General", sheet)
{
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    // Creates one titled box of exclusive radio buttons and stores each new button through the
    // given address, which is how the fields of m_controls get filled. Buttons and texts are
    // paired by position and the text iterator is not checked, so there must be at least as many
    // texts as buttons. The box is returned so that a caller can still change it, as the "Time"
    // group does.
    auto radios = [this, layout](const QString& title, std::initializer_list<QRadioButton**> buttons,
                                 std::initializer_list<const char*> texts) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        auto text = texts.begin();
        for (QRadioButton** button : buttons) {
            *button = new QRadioButton(*text++, box);
            group->addButton(*button);
            boxLayout->addWidget(*button);
        }
        layout->addWidget(box);
        return box;
    };
    radios("Startup", {&c.welcome, &c.splashOnly}, {"Display Welcome Menu", "Display Splash Screen Only"});
    radios("Restoring Views", {&c.restoreNever, &c.restoreAsk, &c.restoreAlways},
           {"Do Not Restore Open Charts/Spreadsheets", "Request to Restore when Exiting Program",
            "Always Restore Open Charts/Spreadsheets"});
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel("Display Data in the Portfolio View as:", this));
    c.portfolioFormat = new QComboBox(this);
    formatRow->addWidget(c.portfolioFormat);
    layout->addLayout(formatRow);
    QGroupBox* time = radios(
        "Time", {&c.exchangeTime, &c.localTime},
        {"Display time of data at the Exchange (Exchange Time)", "Display time of data at this Computer (Local Time)"});
    // The hidden buttons still take part in OnSetActive and OnApply, so a stored "Local" is read
    // into localTime and written back as "Local".
    time->hide(); // the program shows every time at the exchange
    auto* panels = new QHBoxLayout;
    c.hidePanels = new QPushButton("Hide All Information Panels", this);
    c.restorePanels = new QPushButton("Restore Hidden Information Panels", this);
    panels->addWidget(c.hidePanels);
    panels->addWidget(c.restorePanels);
    layout->addLayout(panels);
    layout->addStretch();
    QObject::connect(c.hidePanels, &QPushButton::clicked, this, [this] { OnHideAllPanels(); });
    QObject::connect(c.restorePanels, &QPushButton::clicked, this, [this] { OnRestoreHiddenPanels(); });
}

// Each choice falls back to one button when the stored text is not recognised: splash screen only,
// never restore, exchange time. A missing setting takes the default passed to GetSetting instead,
// which for the startup option is "Welcome".
bool COptionsGeneralPage::OnSetActive()
{
    OptionsServices& settings = Options().Services();
    Controls& c = m_controls;
    (settings.GetSetting(kStartupOption, "Welcome") == "Welcome" ? c.welcome : c.splashOnly)->setChecked(true);
    const std::string restore = settings.GetSetting(kRestoreOption, "Never");
    (restore == "Always" ? c.restoreAlways : restore == "Sometimes" ? c.restoreAsk : c.restoreNever)->setChecked(true);
    c.portfolioFormat->clear();
    c.portfolioFormat->addItems({"Display Name Only", "Display Name (Symbol)", "Symbol - Display Name", "Symbol Only"});
    // Remembered so that OnApply can tell whether the format was changed. A stored number outside
    // 0-3 leaves the combo without a selection (index -1).
    m_formatAtActivation = foundation::StringToInt(settings.GetSetting(kPortfolioFormat, "0"));
    c.portfolioFormat->setCurrentIndex(m_formatAtActivation);
    (settings.GetSetting(kTimeDisplayOption, "Exchange") == "Local" ? c.localTime : c.exchangeTime)->setChecked(true);
    return true;
}

bool COptionsGeneralPage::OnApply()
{
    OptionsServices& settings = Options().Services();
    const Controls& c = m_controls;
    settings.SetSetting(kStartupOption, c.welcome->isChecked() ? "Welcome" : "None");
    settings.SetSetting(kRestoreOption, c.restoreAlways->isChecked() ? "Always"
                                        : c.restoreAsk->isChecked()  ? "Sometimes"
                                                                     : "Never");
    settings.SetSetting(kTimeDisplayOption, c.localTime->isChecked() ? "Local" : "Exchange");
    const int format = c.portfolioFormat->currentIndex();
    // Index -1 means nothing is selected and must not be stored. An unchanged format is skipped
    // too, so the display change is announced only for a real change: with 1 at activation,
    // choosing 3 stores "3" and announces it, and a second OnApply finds 3 equal to the remembered
    // value and does neither.
    if (format >= 0 && format != m_formatAtActivation) {
        settings.SetSetting(kPortfolioFormat, std::to_string(format));
        m_formatAtActivation = format;
        settings.AnnounceDisplayChange();
    }
    return true;
}

// Sets the settings directly on the click instead of waiting for OnApply. The reminder settings
// are not touched here, although OnRestoreHiddenPanels does reset them.
void COptionsGeneralPage::OnHideAllPanels()
{
    for (const char* key : kIntroSettings)
        Options().Services().SetSetting(key, kTrue);
    Options().Dialogs().Tell(this, "Information Panels Hidden", "All of the information panels will now be hidden.");
}

void COptionsGeneralPage::OnRestoreHiddenPanels()
{
    for (const char* key : kIntroSettings)
        Options().Services().SetSetting(key, kFalse);
    // The database may be absent, in which case only the intro panels are restored. A reminder is
    // switched back on only if it holds "False"; one that was never stored reads as empty and
    // stays unset.
    if (CUDBDatabase* db = Options().Database())
        for (const char* key : kReminderSettings)
            if (db->GetSetting(key, "") == kFalse)
                db->SetSetting(key, kTrue);
    Options().Dialogs().Tell(this, "Hidden Panels Restored",
                             "Any information panels that you selected to hide\nwill now be displayed until you "
                             "select to hide them again.");
}

// ---- COptionsChartPage ----

COptionsChartPage::COptionsChartPage(COptionsSheet& sheet) : COptionsPage("Charting", sheet)
{
    // The combos stay empty here. OnSetActive fills the periodicity list on the first visit, and
    // LoadValues fills the unit lists, whose content depends on the periodicity.
    Controls& c = m_controls;
    auto* layout = new QVBoxLayout(this);
    c.lineHorizontal = new QCheckBox("Display Horizontal (Value) Line under Mouse", this);
    c.lineVertical = new QCheckBox("Display Vertical (Date) Line under Mouse", this);
    c.axisRight = new QCheckBox("Display Value Axis to Right of Charts", this);
    for (QCheckBox* box : {c.lineHorizontal, c.lineVertical, c.axisRight})
        layout->addWidget(box);
    auto* main = new QGroupBox("Default Chart", this);
    auto* mainLayout = new QVBoxLayout(main);
    auto* mainGroup = new QButtonGroup(main);
    const std::array<const char*, 4> mainTexts = {"Closing Price Line", "Japanese Candlestick Chart",
                                                  "High/Low/Open/Close (HLOC) Chart",
                                                  "HLOC Chart with Closing Price Line"};
    for (size_t i = 0; i < mainTexts.size(); ++i) {
        c.mainChart[i] = new QRadioButton(mainTexts[i], main);
        mainGroup->addButton(c.mainChart[i]);
        mainLayout->addWidget(c.mainChart[i]);
    }
    c.volume = new QCheckBox("Include Volume Subchart", main);
    c.secondary = new QCheckBox("Include Secondary Signal", main);
    mainLayout->addWidget(c.volume);
    mainLayout->addWidget(c.secondary);
    layout->addWidget(main);

    auto* data = new QGroupBox("Data to Display in Default Chart", this);
    auto* grid = new QGridLayout(data);
    c.periodicity = new QComboBox(data);
    c.barSizeLabel = new QLabel("Bar Size:", data);
    // The number entries hide their own arrows; the tool buttons next to them do the stepping, and
    // their handlers also load or record the result.
    c.barSize = new NumberEntry(NumberColumn::Integer, data, NumberEntry::Arrows::Hidden);
    c.barSize->SetField("Bar Size");
    c.barSizeUp = Arrow(data, Qt::UpArrow);
    c.barSizeDown = Arrow(data, Qt::DownArrow);
    c.minutesLabel = new QLabel("minutes", data);
    grid->addWidget(c.periodicity, 0, 0);
    auto* barRow = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.barSizeLabel, c.barSize, c.barSizeUp, c.barSizeDown, c.minutesLabel})
        barRow->addWidget(w);
    grid->addLayout(barRow, 0, 1);
    auto* dataGroup = new QButtonGroup(data);
    c.useLast = new QRadioButton("Use data for last:", data);
    c.useAll = new QRadioButton("Use all available data.", data);
    dataGroup->addButton(c.useLast);
    dataGroup->addButton(c.useAll);
    c.dataLength = new NumberEntry(NumberColumn::Integer, data, NumberEntry::Arrows::Hidden);
    c.dataLength->SetField("Use data for last");
    c.dataUp = Arrow(data, Qt::UpArrow);
    c.dataDown = Arrow(data, Qt::DownArrow);
    c.dataUnit = new QComboBox(data);
    grid->addWidget(c.useLast, 1, 0);
    auto* dataRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{c.dataLength, c.dataUp, c.dataDown, c.dataUnit})
        dataRow->addWidget(w);
    grid->addLayout(dataRow, 1, 1);
    grid->addWidget(c.useAll, 2, 0);
    grid->addWidget(new QLabel("Display chart for last:", data), 3, 0);
    c.displayLength = new NumberEntry(NumberColumn::Integer, data, NumberEntry::Arrows::Hidden);
    c.displayLength->SetField("Display chart for last");
    c.displayUp = Arrow(data, Qt::UpArrow);
    c.displayDown = Arrow(data, Qt::DownArrow);
    c.displayUnit = new QComboBox(data);
    auto* displayRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{c.displayLength, c.displayUp, c.displayDown, c.displayUnit})
        displayRow->addWidget(w);
    grid->addLayout(displayRow, 3, 1);
    layout->addWidget(data);
    layout->addStretch();

    // Handler for edits to a length or unit. The m_loading check keeps the signals that LoadValues
    // causes by refilling the combos from being recorded as edits by the user.
    auto record = [this] {
        if (!m_loading)
            Record();
    };
    // Periodicity and bar size together select which view size is being edited. Changing either
    // therefore loads the values of the new code instead of recording the visible ones under it.
    // Earlier edits are not lost, since they were recorded under their own code when they were
    // made.
    QObject::connect(c.periodicity, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            LoadValues();
    });
    QObject::connect(c.barSize->Edit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            LoadValues();
    });
    // Setting the text from code does not raise editingFinished, so the arrow handlers have to
    // call LoadValues, or Record for the length fields, themselves.
    QObject::connect(c.barSizeUp, &QToolButton::clicked, this, [this] {
        Step(m_controls.barSize, 1);
        LoadValues();
    });
    QObject::connect(c.barSizeDown, &QToolButton::clicked, this, [this] {
        Step(m_controls.barSize, -1);
        LoadValues();
    });
    QObject::connect(c.dataUnit, &QComboBox::currentIndexChanged, this, record);
    QObject::connect(c.displayUnit, &QComboBox::currentIndexChanged, this, record);
    QObject::connect(c.dataLength->Edit(), &QLineEdit::editingFinished, this, record);
    QObject::connect(c.displayLength->Edit(), &QLineEdit::editingFinished, this, record);
    // One loop connects the four length arrows. The captures are written as edit = edit and delta
    // = delta because structured bindings cannot be captured by plain name before C++20.
    for (auto [button, edit, delta] :
         {std::tuple{c.dataUp, c.dataLength, 1}, std::tuple{c.dataDown, c.dataLength, -1},
          std::tuple{c.displayUp, c.displayLength, 1}, std::tuple{c.displayDown, c.displayLength, -1}})
        QObject::connect(button, &QToolButton::clicked, this, [this, edit = edit, delta = delta] {
            Step(edit, delta);
            Record();
        });
    // Connected to clicked, which setChecked does not emit. LoadValues can therefore set these
    // buttons without starting a recording, and no m_loading check is needed here.
    for (QRadioButton* radio : {c.useLast, c.useAll})
        QObject::connect(radio, &QRadioButton::clicked, this, [this] {
            EnableDataControls();
            Record();
        });
}

// Moves the number by one; only the sign of delta counts. The result never goes below 1, so 5
// steps down to 4 while 1 stays at 1. A field that yields no value is left alone.
void COptionsChartPage::Step(NumberEntry* edit, int delta)
{
    if (const std::optional<double> typed = edit->Value())
        edit->SetText(QString::number(std::max(1L, static_cast<long>(*typed) + (delta > 0 ? 1 : -1))));
}

// The length and unit of the data to load only mean something with "Use data for last". The
// display length stays enabled in both cases.
void COptionsChartPage::EnableDataControls()
{
    const bool last = m_controls.useLast->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_controls.dataLength, m_controls.dataUp, m_controls.dataDown,
                                                      m_controls.dataUnit})
        w->setEnabled(last);
}

// For intraday data the bar size is combined with the intraday bit, so a bar size of 5 gives the
// intraday bit | 5 and each bar size has its own view sizes. An unreadable bar size counts as 0.
// Anything else that matches no case, including a combo that is still empty, gives the daily code.
foundation::PeriodicityCode COptionsChartPage::CurrentCode() const
{
    switch (m_controls.periodicity->currentIndex()) {
    case kIntradayItem:
        return foundation::kPeriodIntradayBit |
               static_cast<foundation::PeriodicityCode>(static_cast<long>(m_controls.barSize->ValueOr(0)));
    case kWeeklyItem:
        return foundation::kPeriodWeekly;
    case kMonthlyItem:
        return foundation::kPeriodMonthly;
    default:
        return foundation::kPeriodDaily;
    }
}

// The list has to agree with UnitOfIndex and IndexOfUnit: all units for intraday, and the same
// order without minutes and hours otherwise.
void COptionsChartPage::FillUnits(QComboBox* combo, bool intraday)
{
    combo->clear();
    for (int unit = 0; unit < kSizeUnitCount; ++unit)
        if (intraday || (unit != kSizeMinutes && unit != kSizeHours))
            combo->addItem(SizeUnitText(unit));
}

// Converts a combo position to a unit number. Without minutes and hours, position 0 is still unit
// 0 and every later position is two lower than its unit: position 1 is unit 3. This holds only
// while the two omitted units are numbered 1 and 2, so renumbering the units means changing this
// method and IndexOfUnit.
int COptionsChartPage::UnitOfIndex(int index) const
{
    const bool intraday = m_controls.periodicity->currentIndex() == kIntradayItem;
    return intraday || index == 0 ? index : index + kSkippedUnits;
}

// The reverse of UnitOfIndex for the units in the list: outside intraday, unit 3 is at position 1.
// Both read the periodicity combo, so they must be called after it has its new value.
int COptionsChartPage::IndexOfUnit(int unit) const
{
    const bool intraday = m_controls.periodicity->currentIndex() == kIntradayItem;
    return intraday || unit == 0 ? unit : unit - kSkippedUnits;
}

// Shows the view sizes of the current code. A pending edit takes precedence over the stored sizes,
// so going from daily to weekly and back brings up the daily numbers as last edited.
void COptionsChartPage::LoadValues()
{
    Controls& c = m_controls;
    // Stays set to the end of the method: clearing, filling and selecting in the unit combos
    // raises currentIndexChanged, and Record would otherwise save half-filled controls as an edit.
    m_loading = true;
    const bool intraday = c.periodicity->currentIndex() == kIntradayItem;
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.barSizeLabel, c.barSize, c.barSizeUp, c.barSizeDown, c.minutesLabel})
        w->setVisible(intraday);
    const foundation::PeriodicityCode code = CurrentCode();
    ChartRangeUpdate values;
    const auto pending =
        std::find_if(m_pending.begin(), m_pending.end(), [code](const ChartRangeUpdate& u) { return u.code == code; });
    if (pending != m_pending.end()) {
        values = *pending;
    } else {
        Options().Services().GetViewSize(code, kViewData, values.dataLength, values.dataUnit);
        Options().Services().GetViewSize(code, kViewDisplay, values.displayLength, values.displayUnit);
    }
    // Refilling resets the selection, so the units can only be selected after this.
    FillUnits(c.dataUnit, intraday);
    FillUnits(c.displayUnit, intraday);
    // A negative length stands for all available data. The field then shows its absolute value, so
    // -1 appears as a greyed 1.
    const bool all = values.dataLength < 0;
    (all ? c.useAll : c.useLast)->setChecked(true);
    EnableDataControls();
    c.dataUnit->setCurrentIndex(IndexOfUnit(values.dataUnit));
    c.displayUnit->setCurrentIndex(IndexOfUnit(values.displayUnit));
    c.dataLength->SetText(QString::number(std::labs(values.dataLength)));
    c.displayLength->SetText(QString::number(values.displayLength));
    m_loading = false;
}

// Saves the visible lengths and units under the current code, with one entry per code: a later
// edit overwrites the earlier one. All four values are taken each time because OnApply writes both
// sizes of an entry.
void COptionsChartPage::Record()
{
    const Controls& c = m_controls;
    const foundation::PeriodicityCode code = CurrentCode();
    auto entry =
        std::find_if(m_pending.begin(), m_pending.end(), [code](const ChartRangeUpdate& u) { return u.code == code; });
    if (entry == m_pending.end()) {
        m_pending.push_back({code});
        // push_back may move the vector's elements and invalidate iterators, so the new entry is
        // located again.
        entry = m_pending.end() - 1;
    }
    entry->dataUnit = UnitOfIndex(c.dataUnit->currentIndex());
    entry->displayUnit = UnitOfIndex(c.displayUnit->currentIndex());
    // With "Use all available data" the typed number is replaced by -1. If 250 was in the field,
    // it is not kept, and the next LoadValues for this code shows 1. An unreadable length is
    // recorded as 0.
    entry->dataLength = c.useAll->isChecked() ? -1 : static_cast<long>(c.dataLength->ValueOr(0));
    entry->displayLength = static_cast<long>(c.displayLength->ValueOr(0));
}

bool COptionsChartPage::OnSetActive()
{
    Controls& c = m_controls;
    OptionsServices& settings = Options().Services();
    // Done on the first visit only, so the selected periodicity and the pending edits survive
    // leaving the page and coming back. m_loading is set because adding the first item already
    // changes the current index and would run LoadValues for intraday; the explicit call
    // afterwards loads the end-of-day values once.
    if (!m_visited) {
        m_visited = true;
        m_loading = true;
        c.barSize->SetText("1");
        c.periodicity->clear();
        c.periodicity->addItems({"Intraday", "End-of-day", "Weekly", "Monthly"});
        c.periodicity->setCurrentIndex(kEndOfDayItem);
        m_loading = false;
        LoadValues();
    }
    c.lineHorizontal->setChecked(IsOn(settings.GetSetting(kLineHorizontal, kFalse)));
    c.lineVertical->setChecked(IsOn(settings.GetSetting(kLineVertical, kFalse)));
    c.axisRight->setChecked(IsOn(settings.GetSetting(kAxisRight, kFalse)));
    const std::string main = settings.GetSetting(kDefaultMain, "0");
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // for a moment to clear each one. This matters when the stored value matches no button: "2"
    // checks the third button, while "7" leaves all four unchecked.
    for (QRadioButton* radio : c.mainChart)
        radio->group()->setExclusive(false), radio->setChecked(false), radio->group()->setExclusive(true);
    for (size_t i = 0; i < c.mainChart.size(); ++i)
        if (main == std::to_string(i))
            c.mainChart[i]->setChecked(true);
    c.volume->setChecked(IsOn(settings.GetSetting(kDefaultVolume, kTrue)));
    c.secondary->setChecked(IsOn(settings.GetSetting(kDefaultSecondary, kFalse)));
    return true;
}

bool COptionsChartPage::OnApply()
{
    OptionsServices& settings = Options().Services();
    const Controls& c = m_controls;
    // Only the codes that were edited are written. The list is cleared afterwards, so LoadValues
    // goes back to reading the stored sizes.
    for (const ChartRangeUpdate& update : m_pending) {
        settings.SetViewSize(update.code, kViewData, update.dataLength, update.dataUnit);
        settings.SetViewSize(update.code, kViewDisplay, update.displayLength, update.displayUnit);
    }
    m_pending.clear();
    // Starts at "0" and looks only at buttons 1-3, so the closing price line is stored both when
    // it is selected and when no button is.
    std::string main = "0";
    for (size_t i = 1; i < c.mainChart.size(); ++i)
        if (c.mainChart[i]->isChecked())
            main = std::to_string(i);
    settings.SetSetting(kDefaultMain, main);
    settings.SetSetting(kDefaultVolume, Bool(c.volume->isChecked()));
    settings.SetSetting(kDefaultSecondary, Bool(c.secondary->isChecked()));
    settings.SetSetting(kLineHorizontal, Bool(c.lineHorizontal->isChecked()));
    settings.SetSetting(kLineVertical, Bool(c.lineVertical->isChecked()));
    settings.SetSetting(kAxisRight, Bool(c.axisRight->isChecked()));
    // Comes last so that all values are already written when the change is announced. Unlike on
    // the general page, this happens on every OnApply, changed or not.
    settings.AnnounceDisplayChange();
    return true;
}

// ---- COptionsFieldsPage ----

COptionsFieldsPage::COptionsFieldsPage(COptionsSheet& sheet) : COptionsPage("Field Creation", sheet)
{
    auto* layout = new QVBoxLayout(this);
    // The enum value is also the index into m_buttons, so the four values have to stay within 0-3.
    // The page has no values of its own to load or apply; each button just opens its dialog
    // through the services.
    const std::array<std::pair<DefaultsDialog, const char*>, 4> buttons = {
        {{DefaultsDialog::SignalOptimisation, "Entry/Exit System and Committee Optimization..."},
         {DefaultsDialog::TrainingSettings, "Training Settings..."},
         {DefaultsDialog::TrainingRanges, "Training Ranges..."},
         {DefaultsDialog::Postprocessing, "Signal Postprocessing..."}}};
    for (const auto& [which, text] : buttons) {
        auto* button = new QPushButton(text, this);
        m_buttons[static_cast<size_t>(which)] = button;
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, which = which] { Options().Services().OpenDefaultsDialog(which, this); });
    }
    layout->addStretch();
}

// ---- COptionsSoundsPage ----

COptionsSoundsPage::COptionsSoundsPage(COptionsSheet& sheet) : COptionsPage("Sounds", sheet)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Select the sounds to play when these events occur.", this);
    auto* boxLayout = new QVBoxLayout(box);
    m_grid = new QTableWidget(kEventCount, 2, box);
    m_grid->setHorizontalHeaderLabels({"Event", "Sound File To Play"});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The cells themselves are read-only. A file is chosen in the combo that OnSetActive places in
    // column 1, and Choices gets it back from there.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    boxLayout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* play = new QPushButton("Play", box);
    auto* browse = new QPushButton("Browse...", box);
    auto* restore = new QPushButton("Restore Defaults...", box);
    buttons->addWidget(play);
    buttons->addWidget(browse);
    buttons->addWidget(restore);
    boxLayout->addLayout(buttons);
    layout->addWidget(box);
    QObject::connect(play, &QPushButton::clicked, this, [this] { OnPlay(); });
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
}

// Null until the first OnSetActive has created the combos, so RefreshRow must not run before that.
QComboBox* COptionsSoundsPage::Choices(int row) const
{
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1));
}

bool COptionsSoundsPage::OnSetActive()
{
    // The combos are created and the stored files copied to m_pending once. Later visits only
    // refresh the rows, so choices not yet applied are kept.
    if (!m_built) {
        m_built = true;
        for (int row = 0; row < kEventCount; ++row) {
            m_grid->setItem(row, 0, new QTableWidgetItem(kEventNames[static_cast<size_t>(row)]));
            auto* combo = new QComboBox(m_grid);
            m_grid->setCellWidget(row, 1, combo);
            QObject::connect(combo, &QComboBox::textActivated, this,
                             [this, row](const QString& text) { OnChoice(row, text.toStdString()); });
            m_pending[static_cast<size_t>(row)] = Options().Services().GetEventSoundFile(row, false);
        }
    }
    for (int row = 0; row < kEventCount; ++row)
        RefreshRow(row);
    return true;
}

// The folder is compared including its final slash, so SoundFolder() has to end with one for a
// shipped sound to be recognised. With the folder "/app/sounds/", the file "/app/sounds/ding.wav"
// becomes "(Default) ding.wav", while "/music/ding.wav" is shown in full.
std::string COptionsSoundsPage::DisplayForm(const std::string& file) const
{
    if (file.empty())
        return kNoSound;
    const auto slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    if (folder == Options().Services().SoundFolder())
        return kDefaultMark + file.substr(slash + 1);
    return file;
}

// Rebuilds the choices of a row: the pending file first and selected, then the stored file, the
// shipped file and "(None)", each only if it is not listed already, ignoring case. With
// "/music/a.wav" pending, nothing stored and b.wav shipped, the list is "/music/a.wav", "(Default)
// b.wav", "(None)".
void COptionsSoundsPage::RefreshRow(int row)
{
    OptionsServices& sounds = Options().Services();
    const std::string shown = DisplayForm(m_pending[static_cast<size_t>(row)]);
    const std::string current = DisplayForm(sounds.GetEventSoundFile(row, false));
    const std::string shipped = DisplayForm(sounds.GetEventSoundFile(row, true));
    QStringList entries{QString::fromStdString(shown)};
    if (!foundation::EqualsIgnoringCase(current, shown) && !foundation::EqualsIgnoringCase(current, shipped) &&
        !foundation::EqualsIgnoringCase(current, kNoSound))
        entries << QString::fromStdString(current);
    if (!foundation::EqualsIgnoringCase(shipped, shown) && !foundation::EqualsIgnoringCase(shipped, kNoSound))
        entries << QString::fromStdString(shipped);
    if (!foundation::EqualsIgnoringCase(shown, kNoSound))
        entries << QString::fromStdString(kNoSound);
    QComboBox* combo = Choices(row);
    m_refreshing = true;
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(0);
    m_refreshing = false;
}

// Turns the displayed text back into a file, the reverse of DisplayForm: "(None)" becomes an empty
// name, and "(Default) ding.wav" becomes the sound folder followed by ding.wav. The row is then
// rebuilt so that the choice moves to the top of the list.
void COptionsSoundsPage::OnChoice(int row, const std::string& text)
{
    if (m_refreshing)
        return;
    std::string& pending = m_pending[static_cast<size_t>(row)];
    if (text == kNoSound)
        pending.clear();
    else if (text.rfind(kDefaultMark, 0) == 0)
        pending = Options().Services().SoundFolder() + text.substr(kDefaultMark.size());
    else
        pending = text;
    RefreshRow(row);
}

// Returns the row of the selection, which is also the event number, or -1 after telling the user
// to select one. Callers must check for -1 before using it as an index. If several ranges are
// selected, only the top row of the first counts.
int COptionsSoundsPage::SelectedEvent() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    if (ranges.isEmpty()) {
        Options().Dialogs().Tell(const_cast<COptionsSoundsPage*>(this), "Select Sound",
                                 "Please select the sound you would like to perform this operation on.");
        return -1;
    }
    return ranges.front().topRow();
}

// Plays the pending file, so a new choice can be heard before it is stored. An event set to
// "(None)" plays nothing.
void COptionsSoundsPage::OnPlay()
{
    const int event = SelectedEvent();
    if (event >= 0 && !m_pending[static_cast<size_t>(event)].empty())
        Options().Services().PlaySoundFile(m_pending[static_cast<size_t>(event)]);
}

void COptionsSoundsPage::OnBrowse()
{
    const int event = SelectedEvent();
    if (event < 0)
        return;
    const std::string path = Options().Dialogs().ChooseOpenFile(
        this, "Select Sound File To Use", Options().Services().SoundFolder(), "Sound Files (*.wav)");
    // No file was chosen, so the pending one stays. Storing the empty path would mean "(None)".
    if (path.empty())
        return;
    m_pending[static_cast<size_t>(event)] = path;
    RefreshRow(event);
}

// Puts the shipped files into the pending list only; the stored ones change in OnApply. No row
// needs to be selected, since all events are reset.
void COptionsSoundsPage::OnRestoreDefaults()
{
    for (int event = 0; event < kEventCount; ++event) {
        m_pending[static_cast<size_t>(event)] = Options().Services().GetEventSoundFile(event, true);
        RefreshRow(event);
    }
}

// Writes every event, changed or not. An empty name is passed on as well, which is how "(None)"
// gets stored.
bool COptionsSoundsPage::OnApply()
{
    for (int event = 0; event < kEventCount; ++event)
        Options().Services().SetEventSoundFile(event, m_pending[static_cast<size_t>(event)]);
    return true;
}

} // namespace dialogs
