#pragma once

#include "foundation/SettingsService.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <string>

class QWidget;
class CUDBTradingStyleData;

namespace dialogs {

// The settings dialogs of new fields' defaults that the field-creation page opens.
enum class DefaultsDialog { SignalOptimisation, TrainingSettings, TrainingRanges, Postprocessing };
// The vendors whose settings live in the profile and keyring, each with a dialog of its own.
enum class VendorSettings { IQFeed, Prophet };

// What the options pages need of the application object: the program-wide user settings, the chart
// view sizes, the event sounds, and the dialogs of other parts that they open. The program
// implements it over its settings and sound services; tests record.
class OptionsServices : public virtual foundation::SettingsService {
public:
    ~OptionsServices() override = default;

    // Tells the rest of the program that display settings changed (views redraw).
    virtual void AnnounceDisplayChange() = 0;

    // How much data a new chart of the periodicity loads (view kind 1) or shows (kind 0): a length
    // (-1: all available data) in a size unit.
    virtual void GetViewSize(foundation::PeriodicityCode code, int viewKind, long& length, int& unit) = 0;
    virtual void SetViewSize(foundation::PeriodicityCode code, int viewKind, long length, int unit) = 0;

    // The file an event plays now, or its shipped default; storing a choice; the folder of the
    // shipped sounds (ending in "/"); playing a file once without waiting (nothing for a missing
    // or empty one).
    virtual std::string GetEventSoundFile(int event, bool defaultFile) = 0;
    virtual void SetEventSoundFile(int event, const std::string& file) = 0;
    virtual std::string SoundFolder() = 0;
    virtual void PlaySoundFile(const std::string& path) = 0;

    virtual void OpenDefaultsDialog(DefaultsDialog which, QWidget* parent) = 0;
    // The vendor's settings dialog over the program's profile and keyring (none: nothing opens).
    virtual void OpenVendorSettings(VendorSettings which, QWidget* parent) { (void)which, (void)parent; }
    // The trading-style chooser of the market type; the chosen style id, 0 when cancelled.
    virtual long ChooseTradingStyle(short marketType, long currentId, QWidget* parent) = 0;
    // The full trading-style sheet on the record (mode as the trading dialogs take it); true when it
    // changed the record.
    virtual bool EditTradingStyle(CUDBTradingStyleData& style, int mode, QWidget* parent) = 0;
    // The series chart's range dialogs, for the small charts of the analysis pages; each answers
    // false on Cancel or where the program offers none. "Specify Range": the dates shown, bounded
    // by the data of a series or group (an unset date: from the first or to the last point).
    virtual bool SelectChartDateRange(QWidget* parent, long seriesId, long groupId, foundation::DateTime& start,
                                      foundation::DateTime& end)
    {
        (void)parent, (void)seriesId, (void)groupId, (void)start, (void)end;
        return false;
    }
    // "Specify Value Range": fitted to the values (with zero or not) or held between from and to.
    virtual bool SelectChartValueRange(QWidget* parent, double& from, double& to, bool& constant, bool& includeZero)
    {
        (void)parent, (void)from, (void)to, (void)constant, (void)includeZero;
        return false;
    }
};

} // namespace dialogs
