/*
 * Edits the date range, portion, lags, preprocessing and direction of the analysis in the sheet's
 * working settings. Number entries and combo boxes write their values as soon as they change or
 * are left, while the date range, handled by CDateRangeHandler, is taken over only by CommitRange.
 * OnSetActive gives the handler the dates common to the listed fields and fills the widgets on the
 * first showing. Finish commits the range and then has the sheet apply the settings.
 */
#include "dialogs/correlation/CorrOptionsPage.h"

#include "database/portfolio/CorrelationByLag.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace dialogs {

namespace {
constexpr unsigned kRangeFlags =
    kDateRangeTimePickers | kDateRangeCopyButton | kDateRangeArrowButtons | kDateRangeSizeControls;
constexpr int kMaxPortion = 100;
// The largest 16-bit signed value, so that stepped numbers still fit the short that ReadShort
// returns.
constexpr int kNoLimit = 0x7FFF;

// The entries hold 16-bit counts; the page's own clamps keep them in their ranges.
short ReadShort(const NumberEntry* edit)
{
    return static_cast<short>(edit->ValueOr(0));
}
} // namespace

CCorrOptionsPage::CCorrOptionsPage(const TradingContext& context)
    : CCorrPage("Analysis Options"), CDateRangeHandler(kRangeFlags)
{
    // The page owns the storage and the handler gets the bare pointer, so it must be set before
    // the range controls are used.
    m_storage = std::make_unique<PortfolioDateRangeStorage>(context.pool, context.given);
    SetStorage(m_storage.get());
    SetDialogServices(context.dialogs);
    // The chooser needs a reference to the dialog services, so it is made only when there are
    // some.
    if (context.dialogs)
        SetCopyRangeChooser(MakeCopyRangeChooser(context.pool, context.given, *context.dialogs));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select the options for analyzing the selected fields for correlation.", this));
    auto* range = new QGroupBox("Range to Analyze", this);
    // GetControls is read after this call, which makes the controls that are placed below.
    CreateControls(range);
    const Controls& c = GetControls();
    auto* rg = new QGridLayout(range);
    rg->addWidget(new QLabel("Start of Range:", range), 0, 0);
    rg->addWidget(c.startDate, 0, 1);
    rg->addWidget(c.firstButton, 0, 2);
    rg->addWidget(c.startTime, 0, 3);
    rg->addWidget(new QLabel("End of Range:", range), 1, 0);
    rg->addWidget(c.endDate, 1, 1);
    rg->addWidget(c.lastButton, 1, 2);
    rg->addWidget(c.endTime, 1, 3);
    // The size's arrows step it beside the edit; left out of the layout they lay over the caption.
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(0);
    sizeRow->addWidget(c.sizeEdit);
    sizeRow->addWidget(c.sizeUp);
    sizeRow->addWidget(c.sizeDown);
    rg->addWidget(new QLabel("Size:", range), 2, 0);
    rg->addLayout(sizeRow, 2, 1);
    rg->addWidget(c.unitCombo, 2, 2);
    // The entry accepts negative and oversized numbers, and the page brings them into range. The
    // handler is called after the step because setting a line edit's text doesn't raise
    // editingFinished, and the working settings would keep the old value.
    m_portion = MakeStepEdit(range, NumberColumn::SmallInt, -kNoLimit, kNoLimit, [this](int d) {
        StepValue(m_portion, d, 1, kMaxPortion);
        OnPortionLeft();
    });
    rg->addWidget(new QLabel("Portion to Analyze:", range), 3, 0);
    rg->addWidget(m_portion, 3, 1);
    rg->addWidget(new QLabel("%", range), 3, 2);
    rg->addWidget(c.copyButton, 4, 0, 1, 4);
    if (c.startTime)
        c.startTime->hide();
    if (c.endTime)
        c.endTime->hide();
    layout->addWidget(range);

    auto* options = new QGroupBox("Options to Use During Analysis", this);
    auto* og = new QGridLayout(options);
    m_fieldName = new QLabel(options);
    m_fieldName->setTextFormat(Qt::PlainText);
    og->addWidget(new QLabel("Field Being Analyzed:", options), 0, 0);
    og->addWidget(m_fieldName, 0, 1, 1, 3);
    m_analysisType = new QComboBox(options);
    og->addWidget(new QLabel("Type of Analysis:", options), 1, 0);
    og->addWidget(m_analysisType, 1, 1, 1, 3);
    m_preprocessing = new QComboBox(options);
    og->addWidget(new QLabel("Field Preprocessing:", options), 2, 0);
    og->addWidget(m_preprocessing, 2, 1);
    m_samples = MakeStepEdit(options, NumberColumn::SmallInt, -kNoLimit, kNoLimit, [this](int d) {
        StepValue(m_samples, d, 0, kNoLimit);
        OnSamplesLeft();
    });
    og->addWidget(new QLabel("Prediction Samples in Advance:", options), 3, 0);
    og->addWidget(m_samples, 3, 1);
    m_lagFrom = MakeStepEdit(options, NumberColumn::SmallInt, -kNoLimit, kNoLimit, [this](int d) {
        StepValue(m_lagFrom, d, 0, kNoLimit);
        OnLagFromLeft();
    });
    m_lagTo = MakeStepEdit(options, NumberColumn::SmallInt, -kNoLimit, kNoLimit, [this](int d) {
        StepValue(m_lagTo, d, 0, kNoLimit);
        OnLagToLeft();
    });
    og->addWidget(new QLabel("Input Lags to Analyze:", options), 4, 0);
    m_lagFrom->SetField("Input lags from");
    m_lagTo->SetField("Input lags to");
    og->addWidget(m_lagFrom, 4, 1);
    og->addWidget(new QLabel("to", options), 4, 2);
    og->addWidget(m_lagTo, 4, 3);
    layout->addWidget(options);
    layout->addStretch(1);

    // editingFinished comes on Enter or on losing the focus, so a number is not clamped while it
    // is still being typed.
    connect(m_lagFrom->Edit(), &QLineEdit::editingFinished, this, [this] { OnLagFromLeft(); });
    connect(m_lagTo->Edit(), &QLineEdit::editingFinished, this, [this] { OnLagToLeft(); });
    connect(m_portion->Edit(), &QLineEdit::editingFinished, this, [this] { OnPortionLeft(); });
    connect(m_samples->Edit(), &QLineEdit::editingFinished, this, [this] { OnSamplesLeft(); });
    // Filling an empty combo box changes its index from -1 to 0 and raises this signal. Without
    // the m_loading test, loading would overwrite the stored flags with the first item.
    connect(m_preprocessing, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OnPreprocessingChange();
    });
    connect(m_analysisType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OnAnalysisTypeChange();
    });
}

CCorrOptionsPage::~CCorrOptionsPage() = default;

std::string CCorrOptionsPage::FormatTitle() const
{
    return "Correlation Analysis: " + FieldEdit().GetOutputName(true) + ": Analysis Options";
}

// Moves the value by one in the direction of delta, whatever its size, and clamps the result: 10
// with a delta of -5 becomes 9, and a portion of 100 stays 100 on a step up. An empty entry is
// left empty.
void CCorrOptionsPage::StepValue(NumberEntry* edit, int delta, int low, int high)
{
    if (delta == 0)
        return;
    const std::optional<double> typed = edit->Value();
    if (!typed)
        return;
    const int value = std::clamp(static_cast<int>(*typed) + (delta > 0 ? 1 : -1), low, high);
    edit->SetText(QString::number(value));
}

bool CCorrOptionsPage::OnSetActive()
{
    CCorrAnalysisSheet& sheet = CorrSheet();
    CCorrAnalysisSheet::Settings& s = sheet.Working();
    if (sheet.GetMode() == PropertySheet::Mode::Wizard)
        sheet.SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    // Asked again on each showing, since the list on the fields page may have changed in between.
    SetAvailableRange(sheet.GetCommonDateRange(true), sheet.GetCommonDateRange(false));
    CFieldEdit& edit = FieldEdit();
    m_loading = true;
    if (CUDBDatabase* db = sheet.GetDatabase()) {
        // An empty start is replaced by the field's default optimization start, but only when
        // there is a last available date. This precedes SetSelectedRange so that the controls show
        // the new start.
        if (s.start.Value() == 0.0 && m_lastAvailable.Value() != 0.0)
            foundation::Guarded([&] { s.start = edit.GetDefaultOptimizationStart(db); });
        SetSelectedRange(s.start, s.end);
        foundation::Guarded([&] { m_dataPeriodicity = edit.GetDataPeriodicity(); });
        InitControls(this, edit.m_dataID, edit.m_groupID);
    }
    // First showing only: adding the items again would double the choices.
    if (!Visited()) {
        m_fieldName->setText(QString::fromStdString(edit.GetOutputName(true)));
        m_analysisType->addItems({"Determine if other fields may be good inputs for predicting this field.",
                                  "Determine if this field may be a good input for predicting other fields."});
        m_analysisType->setCurrentIndex((s.flags & CCorrAnalysisSheet::kDirectionOtherFields) ? 1 : 0);
        m_preprocessing->addItems({"Percent Change", "Change", "None"});
        const short code = s.flags & database::kCorrelationModeMask;
        // Maps the mode bits to the item. Codes other than value and change are shown as Percent
        // Change.
        m_preprocessing->setCurrentIndex(code == database::kCorrelateValue    ? kNoneItem
                                         : code == database::kCorrelateChange ? kChangeItem
                                                                              : kPercentChangeItem);
        // The box is locked when other fields are the inputs and no samples in advance are asked
        // for. With 3 samples, or with this field as the input, it is open.
        m_preprocessing->setEnabled(
            !(!(s.flags & CCorrAnalysisSheet::kDirectionOtherFields) && s.samplesInAdvance == 0));
        m_lagFrom->SetText(QString::number(s.minimumLead));
        m_lagTo->SetText(QString::number(s.lead));
        m_portion->SetText(QString::number(s.percentOfRange));
        m_samples->SetText(QString::number(s.samplesInAdvance));
    }
    m_loading = false;
    OnAnalysisTypeChange();
    MarkVisited();
    return true;
}

// The entry being left wins and the other one follows, which keeps from at or below to. Leaving 8
// here with 5 in the other entry gives 8 to 8. A negative from becomes 0, and a negative to is
// raised with it.
void CCorrOptionsPage::OnLagFromLeft()
{
    CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    short from = std::max<short>(0, ReadShort(m_lagFrom));
    short to = ReadShort(m_lagTo);
    m_lagFrom->SetText(QString::number(from));
    if (to < from) {
        to = from;
        m_lagTo->SetText(QString::number(to));
    }
    s.minimumLead = from;
    s.lead = to;
}

// The mirror case: leaving 5 here with 8 as the lower lag pulls that down, giving 5 to 5.
void CCorrOptionsPage::OnLagToLeft()
{
    CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    short to = std::max<short>(0, ReadShort(m_lagTo));
    short from = ReadShort(m_lagFrom);
    m_lagTo->SetText(QString::number(to));
    if (from > to) {
        from = to;
        m_lagFrom->SetText(QString::number(from));
    }
    s.minimumLead = from;
    s.lead = to;
}

void CCorrOptionsPage::OnPortionLeft()
{
    // An empty entry or 0 becomes 1, and 250 becomes 100.
    const short portion = static_cast<short>(std::clamp<int>(ReadShort(m_portion), 1, kMaxPortion));
    m_portion->SetText(QString::number(portion));
    CorrSheet().Working().percentOfRange = portion;
}

void CCorrOptionsPage::OnSamplesLeft()
{
    CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    const short samples = std::max<short>(0, ReadShort(m_samples));
    m_samples->SetText(QString::number(samples));
    s.samplesInAdvance = samples;
    // Applies only while other fields are the inputs. Zero samples then force None and lock the
    // box, and a positive number unlocks it but leaves None chosen until the user picks something
    // else.
    if (!(s.flags & CCorrAnalysisSheet::kDirectionOtherFields)) {
        if (samples == 0 && m_preprocessing->currentIndex() != kNoneItem) {
            m_preprocessing->setCurrentIndex(kNoneItem); // applied as a preprocessing change
        }
        m_preprocessing->setEnabled(samples > 0);
    }
}

void CCorrOptionsPage::OnPreprocessingChange()
{
    // Indexed by combo box item, so the order must match the items added in OnSetActive.
    static constexpr short kCodes[] = {database::kCorrelatePercentChange, database::kCorrelateChange,
                                       database::kCorrelateValue};
    short& flags = CorrSheet().Working().flags;
    const int item = std::clamp(m_preprocessing->currentIndex(), 0, 2);
    // Replaces the mode bits only; the direction and recalculation bits share this short and must
    // survive. An index of -1 was clamped to 0, which is Percent Change.
    flags = static_cast<short>((flags & ~database::kCorrelationModeMask) | kCodes[item]);
}

void CCorrOptionsPage::OnAnalysisTypeChange()
{
    short& flags = CorrSheet().Working().flags;
    if (m_analysisType->currentIndex() == 1)
        flags |= CCorrAnalysisSheet::kDirectionOtherFields;
    else
        flags &= ~CCorrAnalysisSheet::kDirectionOtherFields;
}

// Brings the date controls' result into the working settings. It returns false before touching
// them when a pending edit is refused, so the earlier dates stay.
bool CCorrOptionsPage::CommitRange()
{
    // A refused size has told the user and keeps the page: the range in force is not taken.
    if (!CommitPendingEdits())
        return false;
    CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    s.start = ResultStart();
    s.end = ResultEnd();
    return true;
}

bool CCorrOptionsPage::OnKillActive()
{
    return CommitRange();
}

bool CCorrOptionsPage::OnWizardFinish()
{
    // The range goes first: ApplySettings works from the working settings, and a refused range
    // must stop it from running.
    return CommitRange() && CorrSheet().ApplySettings();
}

bool CCorrOptionsPage::OnApply()
{
    return CorrSheet().ApplySettings();
}

} // namespace dialogs
