// The interfaces of the layers below that the started program answers.

#include "app/services/LowerLayerServices.h"
#include "AppTestFixture.h"
#include "app/AppSettings.h"
#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/options/OptionsServices.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QLocale>

#include <fstream>

namespace apptest {
namespace {

using Answer = app::DialogServices::Answer;

class LowerLayerServicesTest : public StartedProgram {};

TEST_F(LowerLayerServicesTest, UserFunctionLibraryIsAskedForThroughTheProgramsBoxesAndRemovedAtTheEnd)
{
    // The started program installs this binder as a global of the engine, so the test reaches it
    // the way a formula would and not through the program object.
    engine::ExternalFunctionBinder* binder = engine::GetExternalFunctionBinder();
    ASSERT_NE(binder, nullptr);
    const fs::path folder = m_work / "Functions";
    fs::create_directories(folder);
    // The queued No answers the question about this file, so its content, which is plain text,
    // plays no part in the refusal. A refusal must give both a null function and an error text.
    std::ofstream(folder / "libuser.so") << "not a library";

    m_program->m_dialogs->QueueAnswer(Answer::No);
    std::string error;
    EXPECT_EQ(binder->Bind("libuser.so", "User", error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m_program->m_dialogs->CountTitled("Load Function Library"), 1);

    // After the end the global must be null again. A pointer left behind would let a later formula
    // call into a program that is gone.
    m_program->Stop();
    EXPECT_EQ(engine::GetExternalFunctionBinder(), nullptr);
}

TEST_F(LowerLayerServicesTest, DateTimeFormatOfTheServicesIsTheProgramsOwn)
{
    const app::LocaleFormats& formats = m_program->App().Formats();
    // The separator is read from the program's own formats, so the expected text fits whatever
    // locale the test runs under. With ":" the pattern ends in " %H:%M".
    const std::string sep = formats.GetTexts().timeSeparator;
    EXPECT_EQ(foundation::App().GetDateTimeFormat(false, 0), formats.DateFormat(false));
    EXPECT_EQ(foundation::App().GetDateTimeFormat(true, app::kTime24HourMinutes),
              formats.DateFormat(false) + " %H" + sep + "%M");
}

TEST_F(LowerLayerServicesTest, OptionsServicesStoreSettingsAndPlaySoundsOfTheProgram)
{
    dialogs::OptionsServices& options = m_program->App().LowerLayers().Options();
    EXPECT_EQ(options.GetSetting("Option Test Key", "none"), "none");
    options.SetSetting("Option Test Key", "stored");
    // Reading through the pool with a different default ("") shows that the dialogs' services and
    // the program share one store.
    EXPECT_EQ(m_program->App().Pool()->GetSetting("Option Test Key", ""), "stored");

    options.SetEventSoundFile(app::kSoundWarning, "/tmp/warn.wav");
    EXPECT_EQ(m_program->App().Settings().GetEventSoundFile(app::kSoundWarning, false), "/tmp/warn.wav");
    EXPECT_EQ(options.SoundFolder(), m_program->App().GetSoundDirectory());

    // An empty path plays nothing: after two calls the recorded list holds a single entry.
    options.PlaySoundFile("");
    options.PlaySoundFile("/tmp/warn.wav");
    EXPECT_EQ(m_program->m_sounds->m_played, std::vector<std::string>{"/tmp/warn.wav"});
}

// Date ranges and import nodes write dates in the user's conventions (German here).
TEST(LowerLayerServicesLocale, DatesFollowTheUsersConventions)
{
    // A default-constructed QLocale takes the current default, so it has to be made before
    // setDefault replaces it. It is put back at the end because the default is shared by the whole
    // process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const fs::path scratch = ScratchFolder("orvanta-app-");
    {
        TestProgram program(scratch, {"--work-dir", (scratch / "Work").string()});
        // Day 17 cannot be read as a month, so a swapped order would show: 17.12.2026 in German,
        // 12/17/2026 in the fallback.
        const foundation::DateTime date(2026, 12, 17, 14, 5);
        const dialogs::DateRangeTexts& texts = program.App().LowerLayers().DateTexts();
        EXPECT_EQ(texts.DatePickerFormat(), "dd.MM.yyyy");
        EXPECT_EQ(texts.TimePickerFormat(), "HH:mm");
        EXPECT_EQ(texts.FormatDate(date, false), "17.12.2026");
        EXPECT_EQ(texts.FormatDate(date, true), "17.12.2026 14:05");
        EXPECT_EQ((CImportDataWarning{foundation::DateTime(2026, 12, 17), CImportDataWarning::kZeroVolume}.GetText()),
                  "17.12.2026 (zero volume)");
    }
    // The program is gone but the default locale is still German. The month-first text therefore
    // shows that the German format came from the program's service and was removed with it.
    EXPECT_EQ((CImportDataWarning{foundation::DateTime(2026, 12, 17), CImportDataWarning::kZeroVolume}.GetText()),
              "12/17/2026 (zero volume)");
    QLocale::setDefault(previous);
    fs::remove_all(scratch);
}

} // namespace
} // namespace apptest
