/*
 * Builds the dialog that names, draws and edits a field's network, and keeps the picture, the tab
 * sheet and the automatic sizing box in step. A click in the picture travels through the event
 * filter to HitTest and on to the sheet; a component page that becomes active sets the current
 * component and has the picture redrawn. Ticking the box locks the sizes and rates on the
 * component pages, and clearing it frees them. The sheet shows pages that the dialog owns, so the
 * destructor has to separate the two.
 */
#include "dialogs/optimisation/neural/NeuralDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/neural/NeuralBreadboard.h"
#include "dialogs/optimisation/neural/NeuralComponentPage.h"
#include "dialogs/optimisation/neural/NeuralOverallPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// Passes a released left button in the picture to the dialog.
class PictureClicks : public QObject {
public:
    PictureClicks(CNeuralDialog& dialog, QObject* parent) : QObject(parent), m_dialog(dialog) {}
    // Watches without consuming: the event still goes on to the picture. The point is in the
    // picture's own coordinates, as HitTest expects.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                m_dialog.OnPictureClick(mouse->position().toPoint());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CNeuralDialog& m_dialog;
};

const char* memoryText(int variant)
{
    switch (variant) {
    case 1:
        return "TDNN Memory";
    case 2:
        return "Gamma Memory";
    case 3:
        return "Laguarre Memory";
    default:
        return "";
    }
}

} // namespace

// Reads the code as four hexadecimal digits: family, hidden layers, then two variant digits whose
// use depends on the family. 0x3212 gives "Time-Lag Recurrent Network with Two Hidden Layers and
// Focused Gamma Memory". Any layer digit other than 2 reads as one hidden layer.
std::string CNeuralDialog::DescribeTopology(std::uint16_t code)
{
    const int family = (code >> 12) & 0xF;
    const int layers = (code >> 8) & 0xF;
    const int c = (code >> 4) & 0xF;
    const int d = code & 0xF;
    std::string text;
    switch (family) {
    case 0:
        text = c != 0 ? "Generalized Feed-Forward Network" : "Multilayer Perceptron";
        break;
    case 1:
        text = "Modular Network";
        break;
    case 2:
        text = "Jordan/Elman Network";
        break;
    case 3:
        text = "Time-Lag Recurrent Network";
        break;
    case 4:
        text = "Recurrent Network";
        break;
    default:
        break;
    }
    text += layers == 2 ? " with Two Hidden Layers" : " with One Hidden Layer";
    if (family == 3) {
        text += c != 0 ? " and Focused " : " and ";
        text += memoryText(d);
    } else if (family == 1) {
        static const char* const kFeeds[] = {"", ", Input Feedforward", ", Layer 1 Feedforward",
                                             ", Input and Layer 1 Feedforward"};
        if (c >= 1 && c <= 3)
            text += kFeeds[c];
    } else if (family == 2) {
        static const char* const kThrough[] = {", Input Through", ", Layer 1 Through", ", Layer 2 Through",
                                               ", Output Through"};
        if (d <= 3)
            text += kThrough[d];
        text += c == 0 ? " an Integral Axon" : " a Context Axon";
    } else if (family == 4) {
        // This word goes in front of text that already has its layer words, so 0x4111 becomes
        // "Fully Recurrent Network with One Hidden Layer and TDNN Memory Input".
        text = (c != 0 ? "Fully " : "Partiallly ") + text;
        if (d >= 1 && d <= 3)
            text += std::string(" and ") + memoryText(d) + " Input";
    }
    return text;
}

CNeuralDialog::CNeuralDialog(CFieldEdit& edit, const OptimisationContext& context, QWidget* parent)
    : QDialog(parent), m_edit(edit), m_context(context)
{
    setWindowTitle("Advanced Topology Settings");
    m_topology =
        new QGroupBox(QString::fromStdString(DescribeTopology(static_cast<std::uint16_t>(edit.m_topologyCode))), this);
    m_picture = new CNeuralBreadboard(m_topology);
    m_picture->Initialize(&edit, false);
    m_picture->installEventFilter(new PictureClicks(*this, m_picture));
    m_automatic = new QCheckBox("Automatically Maintain Best Estimates", m_topology);
    m_automatic->setChecked(edit.m_autosetComponents != 0);
    m_automatic->setEnabled(!edit.m_inUseBySolutionService);
    connect(m_automatic, &QCheckBox::clicked, this, [this] { OnAutomaticClicked(); });
    auto* topologyLayout = new QVBoxLayout(m_topology);
    topologyLayout->addWidget(m_picture);
    topologyLayout->addWidget(m_automatic);

    m_sheet = std::make_unique<PropertySheet>(PropertySheet::Mode::Embedded, "Neural Tab Sheet", this);
    m_sheet->SetDialogServices(context.dialogs);
    const int family = (static_cast<std::uint16_t>(edit.m_topologyCode) >> 12) & 0xF;
    m_overall = std::make_unique<CNeuralOverallPage>(edit, family == 3 || family == 4, context);
    m_overall->onActivated = [this] { m_picture->update(); };
    // The overall page must be added first: it takes sheet index 0, so component i sits at index i
    // + 1, the same number that HitTest returns for it.
    m_sheet->AddPage(m_overall.get());
    for (int i = 0; i < static_cast<int>(edit.GetComponents().size()); ++i) {
        auto page = std::make_unique<CNeuralComponentPage>(edit, i);
        page->onActivated = [this] { m_picture->update(); };
        m_sheet->AddPage(page.get());
        m_pages.push_back(std::move(page));
    }
    edit.SetCurrentComponent(-1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), m_context.help, DialogHelpTopic(299));
    buttons->addButton("Done", QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNeuralDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_topology);
    layout->addWidget(m_sheet.get());
    layout->addWidget(buttons);
}

// The sheet is declared after the pages and so is destroyed before them. Each removal shortens it,
// so taking index 0 until none is left reaches every page.
CNeuralDialog::~CNeuralDialog()
{
    // The pages belong to the dialog: hand them back before the sheet goes.
    while (m_sheet->PageCount() > 0)
        m_sheet->RemovePage(0);
}

void CNeuralDialog::accept()
{
    // The pages store as they are left; a refused entry on the open page keeps the dialog.
    if (PropertyPage* page = m_sheet->ActivePage();
        page && !CheckNumberEntries(page, m_context.dialogs, windowTitle().toStdString()))
        return;
    QDialog::accept();
}

// The index counts components from 0, without the overall page; outside the range the result is
// null.
CNeuralComponentPage* CNeuralDialog::ComponentPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

void CNeuralDialog::OnPictureClick(const QPoint& point)
{
    const int position = m_picture->HitTest(point);
    // 0 means no component was hit; without this test such a click would open the overall page.
    if (position > 0)
        m_sheet->SetActivePage(position);
}

// Component pages that were never active ignore this call and take the state from the field edit
// when they are first activated.
void CNeuralDialog::RefreshPages(bool locked)
{
    m_overall->RefreshControls(locked);
    for (const auto& page : m_pages)
        page->RefreshControls(locked);
}

void CNeuralDialog::OnAutomaticClicked()
{
    if (!m_automatic->isChecked()) {
        // Turning automatic sizing off leaves the sizes as they are, so there is no question and
        // just a display level change.
        if (m_edit.m_autosetComponents) {
            m_edit.m_autosetComponents = 0;
            m_edit.SetChangeLevel(kChangeDisplay);
            m_edit.m_settingsChanged = true;
        }
        RefreshPages(false);
        return;
    }
    // Read before anything changes, because it is used twice: a network that already needs
    // training is neither asked about nor raised to the retrain level below.
    const bool needsTraining = m_edit.NeedsTraining();
    if (!needsTraining && !m_edit.ConfirmRetraining(true)) {
        // A refusal leaves the field edit and the pages as they were, and setting the box from
        // code does not run this handler again.
        m_automatic->setChecked(false);
        return;
    }
    if (!m_edit.m_autosetComponents) {
        m_edit.m_autosetComponents = 1;
        m_edit.SetChangeLevel(kChangeDisplay);
        m_edit.m_settingsChanged = true;
        m_edit.AdjustHiddenLayerSizes(false);
        if (!needsTraining)
            m_edit.SetChangeLevel(kChangeRetrain);
    }
    RefreshPages(true);
}

} // namespace dialogs
