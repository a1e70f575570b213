/*
 * Builds the opening page of a new-field wizard from a static text table indexed by the wizard's
 * kind. The constructor looks up the entry once for the visible text and again for the help topic,
 * and lays out the lead, the explanation, the steps, a closing remark and a bottom row with the
 * hide choice and the video button. Activating the page sets the wizard buttons. Leaving it writes
 * the state of the hide box to the setting whose key was given at construction. Both activation
 * and leaving then hand over to CFieldPage, whose result is returned.
 */
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// The texts of one wizard kind, as pointers to string literals, so nothing here is owned or freed.
// They are kept untranslated, and tr() is applied when a page is built.
struct Introduction {
    const char* lead;
    const char* explanation;
    // Shown in this order inside the steps box, numbered from 1. An entry that begins with "Note:"
    // is printed without a number.
    std::vector<const char*> steps;
    // Goes into the untitled box below the steps.
    const char* note;
    // Topic handed to OfferHelpContext for the video button. An empty string means there is no
    // topic and leaves the button disabled, so it must be empty rather than null, because the
    // constructor dereferences it.
    const char* help;
};

// Indexed by WizardFieldKind (the manual kind has none).
const Introduction& IntroductionOf(int kind)
{
    // Static, so the reference returned for a kind without texts stays valid after the call. It
    // must come before the table, which copies it for the manual kind.
    static const Introduction none{"", "", {}, "", ""};
    // An entry's position is its kind, so a kind added or moved in the enumeration needs the same
    // change here. Alert is at 0, for example, and the manual kind at 3 holds the blank copy,
    // which keeps the optimal signal at 4.
    static const Introduction texts[kWizardKindCount] = {
        {"This wizard will help you to create a new field that generates an alert whenever a specified condition "
         "occurs.",
         "Alert fields check for conditions whenever you import new data. If the specified condition occurs, a "
         "message will be generated in the Messages and Alerts window. This allows you to quickly identify when "
         "trades are required or new levels are reached.",
         {"Select the alert that you would like to use.",
          "Select the fields or values that you would like to use as inputs to the alert."},
         "Messages will be displayed when the alert condition occurs on new bars brought in by an import, a data "
         "update, streaming or an automation client; values typed or changed on bars already held raise no alert.",
         "AlertIntro"},
        {"This wizard will help you to create a new field that calculates an indicator or other value.",
         "Calculated values are stored with your other data. Like price data, they can then be selected to be "
         "displayed in your Portfolio View, charts, and spreadsheets. They can also be used as inputs when creating "
         "new fields.",
         {"Select the indicator or other function to calculate.",
          "Select the fields or other values to use as inputs to the calculation."},
         "Creating this field will not display anything automatically. You can view its values by adding it to a "
         "chart or spreadsheet.",
         "CalcIntro"},
        {"This wizard will help you to combine multiple signals or other values into single field using a committee.",
         "Committee fields combine the values of multiple signals, predictions, or other calculations by having each "
         "member field \"vote\" on a result. This combined value can be used like any other signal or indicator.",
         {"Select the fields that should make up the committee and the number of votes each field should receive."},
         "A message will appear in the Messages and Alerts window indicating when an analysis of a committee of "
         "signals is ready.",
         "CommitteeIntro"},
        none,
        {"This wizard will help you to create a new field that generates an optimal signal.",
         "Optimal signals analyze historical data to determine when the best times would have been to enter and exit "
         "the market. This knowledge cannot be used to trade directly. However, it can be used as a basis for "
         "creating powerful neural network models. ",
         {"Select how far into the future the optimal signal should analyze prices for each bar.",
          "Select the minimum amount of profit that a trade should make in order for it to be considered worthwhile.",
          "Note: New users can typically leave these settings on their default values."},
         "A message will appear in the Messages and Alerts window indicating when an analysis of this field is ready.",
         "OptSigIntro"},
        {"This wizard will help you to use a neural network to model an optimal signal or predict a value in the "
         "future.",
         "Neural networks \"predict\" values based on other data. Their results are stored like indicators, allowing "
         "them to be displayed in charts or used as inputs to other fields. Models of optimal signals produce signals "
         "that can be used directly for trading. ",
         {"Select the value that you would like to predict.",
          "Select any fields or indicators that contain information you would like to use as inputs to this "
          "prediction.",
          "Optionally, modify the settings for the neural network and the data being used to create this "
          "prediction."},
         "A message will appear in the Messages and Alerts window indicating when an analysis of this field is ready.",
         "PredIntro"},
        {"This wizard will help you to create one or more fields that analyze how an entry/exit signal would have "
         "traded.",
         "These fields differ from the signal analysis pages in that they are stored together with your data. This "
         "allows them to be displayed in your Portfolio View, charts, and spreadsheets. They can also be used as "
         "inputs to other calculations.",
         {"Select the signal to analyze.", "Specify the date range and trading style to analyze.",
          "Select which analysis values to store in fields."},
         "Use \"Add Display Fields\" from the context menus of Portfolio View groups to display these values in your "
         "portfolio.",
         "AnalSigIntro"},
        {"This wizard will help you to use a quantiset to create all of the fields needed to recreate a signal or "
         "other value.",
         "Quantisets include all of the fields needed to recreate a signal or other value that was created in another "
         "portfolio or on another stock. Applying a quantiset creates any of these fields necessary to recreate this "
         "value.",
         {"Select the quantiset to apply.",
          "Optionally, modify which fields and data are being used as inputs using the advanced options settings."},
         "A message will appear in the Messages and Alerts window when an analysis of the main quantiset signal is "
         "ready.",
         "ApplySolIntro"},
        {"This wizard will help you to create a new field that applies a set of rules to generate entry and exit "
         "signals.",
         "Entry/exit systems use sets of rules to determine when to enter and exit the market. The result is a signal "
         "stored along with your other data that can be analyzed for profit or displayed in your Portfolio View, "
         "charts, or spreadsheets.",
         {"Select the entry/exit system you would like to apply.",
          "Select the fields or other values to use as inputs."},
         "A message will appear in the Messages and Alerts window indicating when an analysis of this field is ready.",
         "EESysIntro"},
    };
    // A kind of -1 or of kWizardKindCount fails the range test and gets the blank entry instead of
    // a read outside the table. The page then shows empty labels and a disabled video button.
    return kind >= 0 && kind < kWizardKindCount ? texts[kind] : none;
}

// Makes a label without a parent; the layout it is added to gives it one. Plain text is forced so
// that Qt does not guess from the content whether the string is rich text.
QLabel* Wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The base is constructed first, so Context() is usable in the body. The key is moved into the
// member, so only m_settingsKey holds it afterwards. The hide box is not in the initializer list;
// it is created in the body before any other method reads it.
CNewFieldIntroductionPage::CNewFieldIntroductionPage(std::string settingsKey, int kind, const FieldContext& context,
                                                     QWidget* parent)
    : CFieldPage(FieldPageId::Count, tr("Introduction"), context, parent), m_settingsKey(std::move(settingsKey)),
      m_kind(kind)
{
    // Refers to the static table entry, so no text is copied and the reference holds for the whole
    // constructor.
    const Introduction& text = IntroductionOf(kind);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Wrapped(tr(text.lead)));
    layout->addWidget(Wrapped(tr(text.explanation)));
    auto* steps = new QGroupBox(tr("The primary steps in this wizard are:"));
    auto* stepLayout = new QVBoxLayout(steps);
    // Advances only for real steps. The optimal signal's three entries come out as "1. ...", "2.
    // ..." and then the note without a number.
    int number = 1;
    for (const char* step : text.steps) {
        // The optimal signal's closing remark is a note, not a step.
        const bool note = QString(step).startsWith("Note:");
        // The note test looks at the source text, so a translated prefix does not matter. The
        // number is filled in before the step text, so a percent sign followed by a digit inside a
        // step would not be taken for a placeholder.
        stepLayout->addWidget(Wrapped(note ? tr(step) : QString("%1. %2").arg(number++).arg(tr(step))));
    }
    layout->addWidget(steps);
    auto* closing = new QGroupBox;
    (new QVBoxLayout(closing))->addWidget(Wrapped(tr(text.note)));
    layout->addWidget(closing);
    // Created without a parent; adding it to the page's layout further down gives it an owner and
    // makes the page the parent of the widgets placed in it.
    auto* bottom = new QHBoxLayout;
    // Starts unticked, as the constructor does not read the stored setting.
    m_hide = new QCheckBox(tr("Do not display this introductory page in the future."));
    bottom->addWidget(m_hide);
    bottom->addStretch();
    auto* video = MakeVideoHelpButton();
    // Tests the first character, so the blank entry takes the other branch and its button cannot
    // be pressed.
    if (const char* help = IntroductionOf(m_kind).help; *help)
        OfferHelpContext(video, &Context().Host(), help);
    else
        video->setEnabled(false);
    bottom->addWidget(video);
    layout->addLayout(bottom);
    // Takes up the spare height at the bottom, so the texts stay together at the top when the
    // sheet is taller than they need.
    layout->addStretch();
}

// The prefix comes from the base page; only the last word is this page's own.
void CNewFieldIntroductionPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString(GetWizardTitlePrefix() + "Introduction"));
}

bool CNewFieldIntroductionPage::OnSetActive()
{
    // Next and not Finish, because this page only informs and collects nothing for the field.
    SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    return CFieldPage::OnSetActive();
}

bool CNewFieldIntroductionPage::OnKillActive()
{
    // Written in both states, so leaving with the box unticked stores "False" and replaces an
    // earlier "True". It happens before the base is asked, so the choice is stored even if the
    // base refuses to let the page go.
    Context().Host().SetSetting(m_settingsKey, m_hide->isChecked() ? "True" : "False");
    return CFieldPage::OnKillActive();
}

} // namespace dialogs
