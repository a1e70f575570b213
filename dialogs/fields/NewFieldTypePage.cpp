/*
 * Offers the kinds of field as radio buttons with clickable pictures and turns the answer into the
 * rest of the wizard. Each activation drops the pages of an earlier choice, settles a preset into
 * a real kind and lays out the kinds that can be offered. Next reads the checked button, lets the
 * sheet question the choice and then has it rebuild the pages. The option table, both button
 * arrays and the button ids share the kind as their index, so they must stay in step.
 */
#include "dialogs/fields/NewFieldTypePage.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldSheet.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// Row and column give the wanted order, not the final cell. PlaceAvailableKinds scans rows 0 to 4
// and keeps a counter for columns 0 and 1, so an option outside these ranges would be left out or
// break the counting.
struct KindOption {
    const char* text;
    const char* icon;                // freedesktop icon name of the picture
    QStyle::StandardPixmap fallback; // the style's picture where the session has no icon theme
    int row;
    int column;
};

// Indexed by WizardFieldKind; the two columns of the group as the user reads them.
const KindOption kOptions[kWizardKindCount] = {
    {"Generate an alert.", "dialog-warning", QStyle::SP_MessageBoxWarning, 3, 0},
    {"Calculate an indicator or value.", "accessories-calculator", QStyle::SP_FileDialogDetailedView, 0, 0},
    {"Combine values with a committee.", "system-users", QStyle::SP_FileDialogListView, 1, 1},
    {"Store manually entered values.", "accessories-text-editor", QStyle::SP_FileIcon, 4, 1},
    {"Generate an optimal signal.", "go-up", QStyle::SP_ArrowUp, 1, 0},
    {"Predict or model a value.", "weather-few-clouds", QStyle::SP_ComputerIcon, 2, 0},
    {"Analyze a signal.", "utilities-system-monitor", QStyle::SP_FileDialogContentsView, 4, 0},
    {"Apply a quantiset.", "package-x-generic", QStyle::SP_DriveHDIcon, 2, 1},
    {"Apply a rule-based entry/exit system.", "media-playlist-shuffle", QStyle::SP_BrowserReload, 0, 1},
};

} // namespace

CNewFieldTypePage::CNewFieldTypePage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::NewType, tr("Create a New Field: Select Type"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("This wizard will help you to create a new field for the selected data or group of "
                                "data.\n\nNew fields can be used to calculate values such as indicators, "
                                "predictions, and analyses. You can then display these values in your Portfolio "
                                "View, chart, or spreadsheet, as well as use them as inputs when creating other "
                                "fields."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* help = new QHBoxLayout;
    auto* video = MakeVideoHelpButton();
    OfferHelpContext(video, &Context().Host(), "FieldWizard");
    help->addWidget(video);
    help->addWidget(new QLabel(tr("Video Help Available for this Topic")));
    help->addStretch();
    layout->addLayout(help);
    auto* group = new QGroupBox(tr("What would you like this new field to do?"));
    m_grid = new QGridLayout(group);
    auto* buttons = new QButtonGroup(this);
    // The buttons are only made here. Their cells are assigned on activation, when it is known
    // which kinds are available.
    for (int kind = 0; kind < kWizardKindCount; ++kind) {
        const KindOption& option = kOptions[kind];
        auto* picture = new QPushButton(ThemedIcon(option.icon, option.fallback), QString());
        picture->setFlat(true);
        connect(picture, &QPushButton::clicked, this, [this, kind] { ChooseByPicture(kind); });
        auto* radio = new QRadioButton(tr(option.text));
        buttons->addButton(radio, kind);
        connect(radio, &QRadioButton::clicked, this, [this, kind] { m_selected = kind; });
        m_options[kind] = radio;
        m_pictures[kind] = picture;
    }
    layout->addWidget(group);
    layout->addStretch();
}

void CNewFieldTypePage::SetWizardTitle()
{
    const std::string parent = Edit() ? Edit()->GetParentName(true) : std::string();
    SetTitleText(QString::fromStdString("Create a Field for " + parent + ": Select Type"));
}

bool CNewFieldTypePage::OnSetActive()
{
    // Removing pages can activate this page again; the nested call returns at once, so the removal
    // is not started a second time.
    if (m_entering)
        return true;
    m_entering = true;
    if (FieldSheet())
        FieldSheet()->RemovePagesAfterFirst();
    m_entering = false;
    SetWizardButtons(PropertySheet::WizardNext);
    // The two proposal presets lie outside the button arrays and must become real kinds before
    // they are used as an index below.
    if (m_selected == kWizardProposeCalculation)
        m_selected = kWizardCalculation;
    else if (m_selected == kWizardProposePrediction)
        m_selected = kWizardPrediction;
    PlaceAvailableKinds();
    // isVisibleTo ignores that the page itself may not be on screen yet; isVisible would then be
    // false for every option and reset the choice each time.
    if (m_selected >= 0 && m_selected < kWizardKindCount && !m_options[m_selected]->isVisibleTo(this))
        m_selected = kWizardCalculation;
    if (m_selected >= 0 && m_selected < kWizardKindCount)
        m_options[m_selected]->setChecked(true);
    // Manual values are offered for a single series only. With a group, whose data id is 0, the
    // option stays in view but cannot be chosen.
    const bool series = Edit() && Edit()->m_dataID != 0;
    m_options[kWizardManual]->setEnabled(series);
    m_pictures[kWizardManual]->setEnabled(series);
    return CFieldPage::OnSetActive();
}

void CNewFieldTypePage::PlaceAvailableKinds()
{
    // A kind whose pages the program does not have yet is not offered; the others close up in
    // their column so that no hole shows where a hidden kind would stand.
    std::array<int, 2> nextRow{};
    // The table is ordered by kind, so the rows are scanned from the top to number each column in
    // reading order.
    for (int row = 0; row < 5; ++row)
        for (int kind = 0; kind < kWizardKindCount; ++kind) {
            const KindOption& option = kOptions[kind];
            if (option.row != row)
                continue;
            const bool available = CNewFieldSheet::IsKindAvailable(Context().Pages(), kind);
            m_options[kind]->setVisible(available);
            m_pictures[kind]->setVisible(available);
            // The page is laid out anew on each activation, so a button first gives up its old
            // cell; a kind no longer available must not keep one.
            m_grid->removeWidget(m_pictures[kind]);
            m_grid->removeWidget(m_options[kind]);
            if (!available)
                continue;
            // Counts only the kinds shown. The second column has no option in row 3, so manual
            // values, wanted in row 4, land in row 3, or in row 2 if quantisets are not available.
            const int placed = nextRow[option.column]++;
            // Each option column takes two grid columns, picture and text: column 1 becomes grid
            // columns 2 and 3.
            m_grid->addWidget(m_pictures[kind], placed, option.column * 2);
            m_grid->addWidget(m_options[kind], placed, option.column * 2 + 1);
        }
}

// setChecked does not emit clicked, so the radio button's own handler does not run and the choice
// must be stored here.
void CNewFieldTypePage::ChooseByPicture(int kind)
{
    m_options[kind]->setChecked(true);
    m_selected = kind;
}

PropertyPage::WizardMove CNewFieldTypePage::OnWizardNext()
{
    // The buttons decide, not the stored value; with none checked the answer is a calculation.
    m_selected = kWizardCalculation;
    for (int kind = 0; kind < kWizardKindCount; ++kind)
        if (m_options[kind]->isChecked())
            m_selected = kind;
    if (!FieldSheet())
        return WizardMove::Default();
    // The question comes before the rebuild because the rebuild converts the edit; a user who
    // declines stays here with nothing changed.
    if (!FieldSheet()->CheckKind(m_selected))
        return WizardMove::Stay();
    FieldSheet()->RebuildPagesAfterCurrent();
    return WizardMove::Default();
}

} // namespace dialogs
