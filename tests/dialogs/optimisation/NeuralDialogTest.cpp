// The network dialog of a prediction field edit: the topology in words and as a picture, a page
// per component, and that changing a component's size marks the field for retraining.

#include "dialogs/optimisation/neural/NeuralDialog.h"
#include "EntryWalk.h"
#include "ScriptedDialogs.h"
#include "TestPaths.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/neural/NeuralBreadboard.h"
#include "dialogs/optimisation/neural/NeuralComponentPage.h"
#include "dialogs/optimisation/neural/NeuralOverallPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "support/LocaleText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace dialogs;

// Drives the network dialog and its picture from a field edit filled in memory: a small network is
// built, the dialog changes it through its own controls, and the tests read the edit back. This
// helper gives the parts equal starting values (4 elements, momentum 0.7, step size 0.001) that
// later checks count from. Its input number is one-based, so Synapse 1 with input 1 hangs on the
// first component, and the first component keeps 0. Component indexes are zero-based, and a
// component's sheet page lies one further on.
std::unique_ptr<CFieldComponentEdit> Component(const char* name, std::uint16_t type, short x, short y, short input = 0,
                                               short hidden = 0)
{
    auto component = std::make_unique<CFieldComponentEdit>();
    component->m_name = name;
    component->m_typeCode = type;
    component->m_positionX = x;
    component->m_positionY = y;
    component->m_inputs[0] = input;
    component->m_hiddenLayer = hidden;
    component->m_pictureIndex = CFieldComponentEdit::PictureIndexFor(type);
    component->m_pes = 4;
    component->m_momentum = 0.7;
    component->m_stepSize = 0.001;
    return component;
}

// A small perceptron: input axon, synapse, hidden layer, synapse, output layer, criterion.
void BuildNetwork(CFieldEdit& edit)
{
    edit.AddOutput();
    edit.m_topologyCode = 0x0100;
    // Automatic sizing has to be off, because it locks the size entry that the retraining check
    // clicks.
    edit.m_autosetComponents = 0;
    // The parts stand in columns 0 to 5 of row 1, and the click on the hidden layer counts on
    // finding it at column 2, row 1.
    edit.m_components.push_back(Component("Input", 0x1000, 0, 1));
    edit.m_components.push_back(Component("Synapse 1", 0x2000, 1, 1, 1));
    edit.m_components.push_back(Component("Hidden", 0x1100, 2, 1, 2, 1));
    edit.m_components.push_back(Component("Synapse 2", 0x2000, 3, 1, 3));
    edit.m_components.push_back(Component("Output", 0x1100, 4, 1, 4));
    edit.m_components.push_back(Component("Criterion", 0x1300, 5, 1, 5));
}

TEST(NeuralDialog, TopologyDescriptions)
{
    struct Case {
        std::uint16_t code;
        const char* text;
    };
    // In these codes the top hex digit picks the family and the next one the number of hidden
    // layers: 0x3203 is time-lag recurrent with two layers, 0x3111 the same family with one. The
    // lower digits add the variant or memory wording.
    const Case cases[] = {
        {0x3203, "Time-Lag Recurrent Network with Two Hidden Layers and Laguarre Memory"},
        {0x4110, "Fully Recurrent Network with One Hidden Layer"},
        {0x2201, "Jordan/Elman Network with Two Hidden Layers, Layer 1 Through an Integral Axon"},
        {0x0210, "Generalized Feed-Forward Network with Two Hidden Layers"},
        {0x1130, "Modular Network with One Hidden Layer, Input and Layer 1 Feedforward"},
        {0x3111, "Time-Lag Recurrent Network with One Hidden Layer and Focused TDNN Memory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNeuralDialog::DescribeTopology(c.code), c.text) << std::hex << c.code;
}

TEST(NeuralDialog, ShowsThePictureAndAComponentChangeMarksRetraining)
{
    test::ScriptedDialogs boxes;
    CFieldEdit edit;
    BuildNetwork(edit);
    // Set after the network is built, so a level read later comes from the dialog's edits and not
    // from the setup.
    edit.m_changeLevel = kChangeNone;
    CNeuralDialog dialog(edit, {nullptr, nullptr, nullptr, &boxes});
    dialog.resize(640, 560);
    dialog.show();
    EXPECT_EQ(dialog.TopologyBox()->title(), "Multilayer Perceptron with One Hidden Layer");
    // One page for the whole network plus six for its components, which is why component 2 is
    // sheet page 3 below.
    ASSERT_EQ(dialog.Sheet()->PageCount(), 7);
    EXPECT_EQ(dialog.Sheet()->Page(3)->Title(), "Hidden");
    EXPECT_EQ(dialog.ComponentPage(2)->GetKind(), CNeuralComponentPage::Kind::Processing);
    EXPECT_EQ(dialog.ComponentPage(5)->GetKind(), CNeuralComponentPage::Kind::Criterion);
    EXPECT_EQ(dialog.ComponentPage(0)->GetKind(), CNeuralComponentPage::Kind::NoParameters);

    // The picture: drawn components, and a click on the hidden layer's cell shows its page.
    const QImage picture = dialog.Picture()->grab().toImage();
    const QPoint origin = dialog.Picture()->Origin();
    const QSize cell = dialog.Picture()->CellSize();
    // The centre of column 2, row 1, in widget coordinates. With cells 60 wide, x would be the
    // origin plus 120 + 30.
    const QPoint hidden = origin + QPoint(2 * cell.width() + cell.width() / 2, 1 * cell.height() + cell.height() / 2);
    EXPECT_NE(picture.pixelColor(hidden), QColor(Qt::white)) << "the hidden layer is drawn";
    const std::filesystem::path artifacts = std::filesystem::path(testsupport::TestBuildDir()) / "test-artifacts";
    // An existing directory is accepted here, so repeated runs work. The saved image is for
    // viewing and is not compared with anything.
    std::filesystem::create_directories(artifacts);
    dialog.grab().save(QString::fromStdString((artifacts / "network-dialog.png").string()));
    // The empty spot is tried while the first page is still active; after the click on the hidden
    // layer this check could not hold.
    dialog.OnPictureClick(QPoint(1, 1));
    EXPECT_EQ(dialog.Sheet()->ActivePage(), dialog.Sheet()->Page(0)) << "an empty spot selects nothing";
    dialog.OnPictureClick(hidden);
    ASSERT_EQ(dialog.Sheet()->ActivePage(), dialog.Sheet()->Page(3));
    EXPECT_EQ(edit.m_currentComponentIndex, 2);

    // Momentum and step size are display settings; the size of a layer needs retraining.
    CNeuralComponentPage& page = *dialog.ComponentPage(2);
    EXPECT_EQ(page.GetControls().momentum->Text(), InLocale("0.7"));
    // 1.5 lies above the upper limit. Leaving the entry clamps it, and both the stored value and
    // the shown text become 1.
    page.GetControls().momentum->SetText("1.5");
    page.GetControls().momentum->onLeave();
    EXPECT_EQ(edit.m_components[2]->m_momentum, 1.0);
    EXPECT_EQ(page.GetControls().momentum->Text(), "1");
    EXPECT_EQ(edit.m_changeLevel, kChangeDisplay);
    // One step up multiplies by ten, from 0.001 to 0.01, instead of adding a fixed amount.
    page.GetControls().stepSize->Up()->click();
    EXPECT_DOUBLE_EQ(edit.m_components[2]->m_stepSize, 0.01);
    // This click comes after the display level was checked, since it raises the same field to the
    // retraining level.
    page.GetControls().size->Up()->click();
    EXPECT_EQ(edit.m_components[2]->m_pes, 5);
    EXPECT_EQ(edit.m_changeLevel, kChangeRetrain) << "the field is marked for retraining";

    // With automatic sizing on, the sizes are locked while the criteria stay editable.
    edit.m_autosetComponents = 1;
    page.RefreshControls(true);
    EXPECT_FALSE(page.GetControls().size->isEnabled());
    dialog.Sheet()->SetActivePage(6);
    EXPECT_TRUE(dialog.ComponentPage(5)->GetControls().criteria[1]->isEnabled());
}

// Every number of every page of the network dialog, found by walking its sheet: processing
// elements beyond their 16-bit column, text, NaN or infinity keep the dialog open by name and
// change nothing in the field edit.
TEST(NeuralDialog, EveryNumberEntryOfEveryPageRefusesWhatCannotBeStored)
{
    test::ScriptedDialogs boxes;
    CFieldEdit edit;
    BuildNetwork(edit);
    edit.m_changeLevel = kChangeNone;
    CNeuralDialog dialog(edit, {nullptr, nullptr, nullptr, &boxes});
    // The dialog must be visible before the walk starts: the callback below reads a hidden dialog
    // as one that was accepted.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Flattens the change level and the components' numbers into one string, so a single
    // comparison before and after a refused entry shows whether anything was stored. Momentum and
    // step size appear with six decimals, 0.001 as 0.001000.
    const auto snapshot = [&edit] {
        std::string out = std::to_string(edit.m_changeLevel);
        for (const auto& component : edit.m_components)
            out += ";" + std::to_string(component->m_pes) + "," + std::to_string(component->m_memoryTaps) + "," +
                   std::to_string(component->m_momentum) + "," + std::to_string(component->m_stepSize);
        return out;
    };
    std::vector<std::string> walked;
    for (int i = 0; i < dialog.Sheet()->PageCount(); ++i) {
        ASSERT_TRUE(dialog.Sheet()->SetActivePage(i)) << i;
        const std::vector<std::string> fields = entrywalk::ExpectRefusals(
            dialog.Sheet()->ActivePage(), boxes,
            [&dialog] {
                // Tries to confirm the dialog and reports whether it closed; a refused entry has
                // to leave it open.
                dialog.accept();
                return !dialog.isVisible();
            },
            snapshot);
        walked.insert(walked.end(), fields.begin(), fields.end());
    }
    // Guards against an empty walk: if no entries were found, the loop above would pass without
    // having tested these.
    for (const char* field : {"Processing Elements (PE's)", "Momentum", "Step Size", "Bump Step Sizes"})
        EXPECT_NE(std::find(walked.begin(), walked.end(), field), walked.end()) << field;
}

TEST(NeuralDialog, AFieldWithItsOwnEngineLibraryHasNoPicture)
{
    CFieldEdit edit;
    BuildNetwork(edit);
    // The components are still filled in, so a blank board follows from this path and not from an
    // empty network.
    edit.m_predictionDllPath = "/opt/own/engine.so";
    CNeuralBreadboard board;
    board.Initialize(&edit, true);
    board.resize(200, 80);
    const QImage picture = board.grab().toImage();
    // Samples a grid of 28 by 16 points inside a two-pixel margin, and stops at the first one that
    // is not white.
    for (int x = 2; x < 198; x += 7)
        for (int y = 2; y < 78; y += 5)
            ASSERT_EQ(picture.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // The middle of the 200 by 80 board; 0 is the answer for a point that hits no component.
    EXPECT_EQ(board.HitTest(QPoint(100, 40)), 0);
}

} // namespace
