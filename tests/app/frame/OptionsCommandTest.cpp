// Tools > Options in the program: the options sheet opens, and the buttons of its field-creation
// page open the settings dialogs of new fields' defaults, whose values a new field then reads
// through the program's field edit model. Pictures of the sheet and of the genetic settings go to
// build/test-artifacts for a look by eye.

#include "AppTestFixture.h"
#include "BuildDir.h"

#include "app/frame/FrameCommands.h"
#include "database/common/FieldTypes.h"
#include "dialogs/common/options/OptionsPages.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace apptest {
namespace {

class OptionsInTheProgram : public StartedProgram {};

// Overwrites the picture of an earlier run. A failed save is an EXPECT, so it marks the test as
// failed but lets the dialog steps after it go on.
void SavePicture(QWidget& widget, const std::string& name)
{
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((artifacts / name).string())));
}

// Runs work on the modal dialog that the next step opens.
void OnNextModal(std::function<void(QDialog&)> work)
{
    // The zero timer fires only when an event loop next runs, which is the loop of the modal
    // dialog once it is open. So this must be called before the click or command that opens the
    // dialog, as that call blocks until the dialog closes.
    QTimer::singleShot(0, [work = std::move(work)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Leaves only this callback: work is skipped and the test itself runs on.
        ASSERT_NE(dialog, nullptr);
        work(*dialog);
    });
}

void Type(dialogs::NumberEntry* edit, const QString& text)
{
    edit->SetText(text);
    // Setting the text from code moves no focus, so the leave handler is called by hand.
    edit->onLeave();
}

TEST_F(OptionsInTheProgram, DefaultsTypedInTheOptionsDialogsAreReadByNewFields)
{
    Frame().UpdateCommandStates();
    // Gathers the titles in the order the dialogs open, so one that is missing, extra or out of
    // turn fails the comparison at the end.
    std::vector<std::string> titles;
    OnNextModal([&](QDialog& modal) {
        auto* sheet = dynamic_cast<dialogs::COptionsSheet*>(&modal);
        ASSERT_NE(sheet, nullptr);
        titles.push_back(sheet->windowTitle().toStdString());
        sheet->SetActivePage(sheet->FieldsPage());
        SavePicture(*sheet, "options-sheet.png");
        dialogs::COptionsFieldsPage& page = *sheet->FieldsPage();

        OnNextModal([&](QDialog& dialog) {
            titles.push_back(dialog.windowTitle().toStdString());
            auto& ranges = dynamic_cast<dialogs::COptimizationDefaultRangeDialog&>(dialog);
            QComboBox* periodicity = ranges.GetWidgets().periodicity;
            periodicity->setCurrentIndex(2); // weekly
            // Qt emits activated for a user's choice but not for setCurrentIndex, so it is emitted
            // here. The periodicity comes before the 15, which is to be stored for weekly alone.
            periodicity->activated(2);
            Type(ranges.GetWidgets().crossVal, "15");
            dialog.accept();
        });
        page.Button(dialogs::DefaultsDialog::TrainingRanges)->click();

        OnNextModal([&](QDialog& dialog) {
            titles.push_back(dialog.windowTitle().toStdString());
            auto& settings = dynamic_cast<dialogs::CPredictionSettingsDialog&>(dialog);
            Type(settings.GetControls().passes, "9");
            dialog.accept();
        });
        page.Button(dialogs::DefaultsDialog::TrainingSettings)->click();

        OnNextModal([&](QDialog& dialog) {
            titles.push_back(dialog.windowTitle().toStdString());
            auto& postprocessing = dynamic_cast<dialogs::COptimizationPostprocDialog&>(dialog);
            // Armed while the postprocessing dialog is already open. By the time the timer fires,
            // the genetic dialog lies on top and is the active modal widget. It is accepted first,
            // and its opener after it.
            OnNextModal([&](QDialog& inner) {
                titles.push_back(inner.windowTitle().toStdString());
                auto& genetic = dynamic_cast<dialogs::CGeneticSettingsDialog&>(inner);
                Type(genetic.GetControls().population, "44");
                SavePicture(genetic, "genetic-settings.png");
                inner.accept();
            });
            postprocessing.GetControls().genetic->click();
            dialog.accept();
        });
        page.Button(dialogs::DefaultsDialog::Postprocessing)->click();

        OnNextModal([&](QDialog& dialog) {
            titles.push_back(dialog.windowTitle().toStdString());
            dialog.reject();
        });
        page.Button(dialogs::DefaultsDialog::SignalOptimisation)->click();
        // Cancelling the sheet must not take back the defaults: each settings dialog was accepted
        // on its own, and the new fields below still expect the typed values.
        sheet->PressCancel();
    });
    // Blocks until the sheet closes, so all the dialog work above has run when it returns.
    ASSERT_TRUE(Frame().RunCommand(app::kCmdOptions));
    EXPECT_EQ(titles, (std::vector<std::string>{"Modify Options", "Modify Default Range", "Modify Training Settings",
                                                "Postprocessing Optimization Settings",
                                                "Modify Genetic Algorithm Settings", "Signal Optimization Settings"}));

    // New prediction fields read what was typed, each under its own periodicity.
    struct Case {
        std::int32_t period;
        short crossVal;
    };
    // Only 0x20007 expects the 15 typed under weekly. The other two expect 20, so a value written
    // to every periodicity would fail here.
    for (const Case& c : {Case{0x20007, 15}, Case{0x20001, 20}, Case{0x2001E, 20}}) {
        CFieldEdit field;
        CFieldOutputEdit* output = field.AddOutput();
        output->m_originFlags |= kOriginPrediction;
        field.m_dataPeriodicity = c.period;
        field.m_dataLastDate = foundation::DateTime(2010, 6, 30);
        field.m_firstCommonInputDate = foundation::DateTime(1990, 1, 2);
        field.SetOptimizationToDefaults(nullptr);
        EXPECT_EQ(field.m_crossValidationPercent, c.crossVal) << std::hex << c.period;
        // The population of 44 and the 9 passes are expected for all three periods, unlike the
        // cross-validation percentage.
        EXPECT_EQ(output->m_genetic.m_populationSize, 44);
        field.LoadDefaultTrainingSettings(0, nullptr);
        EXPECT_EQ(field.m_passes, 9);
    }
}

} // namespace
} // namespace apptest
