/*
 * Answers interfaces that the lower layers declare by passing their calls on to the running
 * program: its settings, profile, sounds, pool and dialogs. One LowerLayerParts object owns the
 * answering objects, and LowerLayerServices hands out references to them that hold only as long as
 * it lives. The binder gets the questions object, so what it asks goes through the main-thread
 * check and comes back as Cancel on a worker. The constructor puts the binder into the engine's
 * global slot, and the destructor restores the earlier one if the slot still holds ours.
 */
#include "app/services/LowerLayerServices.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/platform/LocaleFormats.h"
#include "app/platform/Profile.h"
#include "app/platform/QtMainThreadDispatcher.h"
#include "app/platform/SoundPlayer.h"
#include "app/services/ProgramSettings.h"
#include "app/services/TradingStyleDialogs.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "dialogs/common/DialogQuestions.h"
#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/options/IQFeedSettingsDialog.h"
#include "dialogs/common/options/OptionsServices.h"
#include "dialogs/common/options/ProphetSettingsDialog.h"
#include "dialogs/common/options/SourceSettingsServices.h"
#include "dialogs/optimisation/DefaultsDialogs.h"
#include "engine/formula/NativeFunctionBinder.h"
#include "foundation/AppServices.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"

namespace app {

namespace {

// The lower layers' questions as the program's boxes. Only the main thread shows a box: a worker
// (a definition compiled by the task manager) gets Cancel, so what it asked about is refused
// rather than a box being opened off the interface thread.
class MainThreadQuestions : public foundation::UserQuestions {
public:
    explicit MainThreadQuestions(dialogs::DialogServices& dialogs) : m_boxes(dialogs, nullptr) {}

    Answer Ask(const std::string& title, const std::string& text, Icon icon, Buttons buttons) override
    {
        // The thread is checked before m_boxes is used, so a worker gets its answer at once and
        // does not wait for the main thread. Code that asks must treat Cancel as a refusal even
        // when the buttons it passed offer no Cancel.
        if (!QtMainThreadDispatcher::IsMainThread())
            return Answer::Cancel;
        return m_boxes.Ask(title, text, icon, buttons);
    }

private:
    dialogs::DialogQuestions m_boxes;
};

// Dates of the date-range controls in the user's conventions.
class ProgramDateRangeTexts : public dialogs::DateRangeTexts {
public:
    explicit ProgramDateRangeTexts(const LocaleFormats& formats) : m_formats(formats) {}

    std::string FormatDate(const foundation::DateTime& date, bool withTime) const override
    {
        // The format is fetched on each call and not kept, so a date is written by the conventions
        // that LocaleFormats holds at that moment.
        return date.Format(m_formats.GetDateTimeFormat(withTime, kTimeNoSeconds));
    }
    std::string DatePickerFormat() const override
    {
        const auto& texts = m_formats.GetTexts();
        const std::string& sep = texts.dateSeparator;
        // Case matters in these patterns: MM is the month, while the mm of the time pattern is the
        // minute. With kOrderDayMonthYear and "." as separator the result is "dd.MM.yyyy". The
        // default branch takes month-day-year and also an order value not listed here, so a
        // pattern is returned in every case.
        switch (texts.dateOrder) {
        case kOrderDayMonthYear:
            return "dd" + sep + "MM" + sep + "yyyy";
        case kOrderYearMonthDay:
            return "yyyy" + sep + "MM" + sep + "dd";
        default:
            return "MM" + sep + "dd" + sep + "yyyy";
        }
    }
    std::string TimePickerFormat() const override
    {
        const auto& texts = m_formats.GetTexts();
        // The AP marker is added only for the 12-hour clock, since without it morning and
        // afternoon would look the same in the picker. With hour24 false, leadingZero false and
        // ":" as separator the pattern is "h:mm AP"; with both true it is "HH:mm".
        const std::string hour = texts.hour24 ? (texts.leadingZero ? "HH" : "H") : (texts.leadingZero ? "hh" : "h");
        return hour + texts.timeSeparator + "mm" + (texts.hour24 ? "" : " AP");
    }

private:
    // Borrowed from the application, so the formats must outlive this object.
    const LocaleFormats& m_formats;
};

// The options pages over the program-wide settings of the open work directory and the event sounds.
// The vendor settings dialogs over the user's profile and the desktop keyring.
class ProgramSourceSettings : public dialogs::SourceSettingsServices {
public:
    explicit ProgramSourceSettings(COrvantaApp& app) : m_app(app) {}

    std::string GetProfileString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) override
    {
        return m_app.GetProfile().GetString(section, name, defaultValue);
    }
    void SetProfileString(const std::string& section, const std::string& name, const std::string& value) override
    {
        m_app.GetProfile().SetString(section, name, value);
    }
    // Tells only whether a token is stored: an empty token counts as none, and the token itself is
    // not handed to the dialog.
    bool HasSecret(const std::string& name) override { return !m_app.Settings().GetVendorToken(name).empty(); }
    bool SetSecret(const std::string& name, const std::string& secret) override
    {
        return m_app.Settings().SetVendorToken(name, secret);
    }

private:
    COrvantaApp& m_app;
};

// The overrides here keep no copy of a setting: a getter asks the program's settings on each call
// and a setter passes the value on at once. A page that wants to hold changes back until OK has to
// do so before it calls a setter.
class ProgramOptionsServices : public dialogs::OptionsServices, public ProgramSettings {
public:
    explicit ProgramOptionsServices(COrvantaApp& app) : ProgramSettings(app), m_app(app) {}

    // The open views read the display settings again.
    void AnnounceDisplayChange() override
    {
        foundation::App().SetProcessingState(foundation::kProcessingDisplaySettingsChanged);
    }

    void GetViewSize(foundation::PeriodicityCode code, int viewKind, long& length, int& unit) override
    {
        m_app.Settings().GetViewSize(code, viewKind, length, unit);
    }
    void SetViewSize(foundation::PeriodicityCode code, int viewKind, long length, int unit) override
    {
        m_app.Settings().SetViewSize(code, viewKind, length, unit);
    }

    std::string GetEventSoundFile(int event, bool defaultFile) override
    {
        return m_app.Settings().GetEventSoundFile(event, defaultFile);
    }
    void SetEventSoundFile(int event, const std::string& file) override
    {
        m_app.Settings().SetEventSoundFile(event, file);
    }
    std::string SoundFolder() override { return m_app.GetSoundDirectory(); }
    void PlaySoundFile(const std::string& path) override
    {
        // An empty path stands for no sound and is dropped before it reaches the player.
        if (!path.empty())
            m_app.Sounds().Play(path);
    }

    void OpenDefaultsDialog(dialogs::DefaultsDialog which, QWidget* parent) override
    {
        dialogs::RunDefaultsDialog(which, {m_app.Pool(), nullptr, nullptr, &m_app.Dialogs()}, parent);
    }
    void OpenVendorSettings(dialogs::VendorSettings which, QWidget* parent) override
    {
        // The dialogs take this object as their services, so it is declared before them and
        // outlives them. It can live on the stack because exec() returns only once the dialog has
        // closed.
        ProgramSourceSettings services(m_app);
        if (which == dialogs::VendorSettings::IQFeed) {
            dialogs::IQFeedSettingsDialog dialog(services, m_app.Dialogs(), parent);
            dialog.exec();
        } else {
            dialogs::ProphetSettingsDialog dialog(services, m_app.Dialogs(), parent);
            dialog.exec();
        }
    }
    // The caller rereads its list of styles afterwards.
    long ChooseTradingStyle(short marketType, long currentId, QWidget* parent) override
    {
        RunTradingStyleList(m_app, parent, marketType, currentId);
        return currentId;
    }
    bool EditTradingStyle(CUDBTradingStyleData& style, int mode, QWidget* parent) override
    {
        return RunTradingStyleSheet(m_app, parent, style, mode);
    }
    bool SelectChartDateRange(QWidget* parent, long seriesId, long groupId, foundation::DateTime& start,
                              foundation::DateTime& end) override
    {
        // The portfolio is held while the dialog runs: it reads the data limits and stored ranges.
        database::PortfolioHold hold(m_app.Pool(), nullptr, "DC:SR");
        // Declared after the hold, so the dialog is destroyed first and never outlives the
        // portfolio pointer it was given.
        CSeriesChartXAxisDialog dialog(parent, seriesId, groupId, hold.get(), &m_app.Dialogs());
        return dialog.RunForRange(start, end);
    }
    bool SelectChartValueRange(QWidget* parent, double& from, double& to, bool& constant, bool& includeZero) override
    {
        CSeriesChartYAxisDialog dialog(parent, &m_app.Dialogs());
        dialog.lowValue = from;
        dialog.highValue = to;
        // The dialog keeps the choice as two opposite int flags, so both are set from the one
        // bool: constant = true gives autoAdjust 0 and constantRange 1. Setting just one could
        // leave both on or both off.
        dialog.autoAdjust = constant ? 0 : 1;
        dialog.constantRange = constant ? 1 : 0;
        dialog.includeZero = includeZero ? 1 : 0;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The caller's values are written only after OK; a cancelled dialog leaves all four as
        // they were. The range mode is read back from constantRange alone.
        from = dialog.lowValue;
        to = dialog.highValue;
        constant = dialog.constantRange != 0;
        includeZero = dialog.includeZero != 0;
        return true;
    }

private:
    COrvantaApp& m_app;
};

} // namespace

// The order of the members matters: they are built in the order declared and destroyed in reverse.
// The binder takes the address of questions, so questions has to stand before it.
struct LowerLayerParts {
    explicit LowerLayerParts(COrvantaApp& app)
        : questions(app.Dialogs()), binder(&questions), dateTexts(app.Formats()), options(app)
    {
    }

    MainThreadQuestions questions;
    engine::NativeFunctionBinder binder;
    ProgramDateRangeTexts dateTexts;
    ProgramOptionsServices options;
    // What the global slot held before ours, which may be null; it is not owned here.
    engine::ExternalFunctionBinder* previousBinder = nullptr;
};

LowerLayerServices::LowerLayerServices(COrvantaApp& app) : m_parts(std::make_unique<LowerLayerParts>(app))
{
    // The slot keeps a plain pointer into m_parts, so the parts are complete before the binder is
    // installed. The call returns the binder it replaces, which is kept for the destructor.
    m_parts->previousBinder = engine::InstallExternalFunctionBinder(&m_parts->binder);
}

// The body runs before m_parts is destroyed, so the slot is switched back while our binder still
// exists. The destructor is defined here because the unique_ptr needs the full LowerLayerParts
// type to delete it, and the header only declares that type.
LowerLayerServices::~LowerLayerServices()
{
    // Put back only when no one installed their own meanwhile.
    if (engine::GetExternalFunctionBinder() == &m_parts->binder)
        engine::InstallExternalFunctionBinder(m_parts->previousBinder);
}

foundation::UserQuestions& LowerLayerServices::Questions()
{
    return m_parts->questions;
}

dialogs::OptionsServices& LowerLayerServices::Options()
{
    return m_parts->options;
}

const dialogs::DateRangeTexts& LowerLayerServices::DateTexts() const
{
    return m_parts->dateTexts;
}

} // namespace app
