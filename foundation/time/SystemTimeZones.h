#pragma once

#include "foundation/time/TimeZone.h"

#include <cstddef>
#include <memory>
#include <string>

namespace foundation {

// A list of named time zones as the zone list loader walks it: opened once, entries by index,
// each entry read by name. The program reads the system's zone database through
// MakeSystemTimeZoneCatalogue; tests script their own.
class TimeZoneCatalogue {
public:
    virtual ~TimeZoneCatalogue() = default;

    // False with an error number when the catalogue cannot be opened.
    virtual bool Open(long& errorNumber) const = 0;
    // Where the catalogue lives, for error texts.
    virtual std::string Location() const = 0;
    // The name of entry `index`; false past the last entry or when the entry cannot be read.
    virtual bool EntryName(std::size_t index, std::string& name) const = 0;
    // An entry's display name, rule and standard name; false when any of them is missing.
    virtual bool ReadEntry(const std::string& name, std::string& displayName, TimeZoneInformation& rule,
                           std::string& standardName) const = 0;
};

// The system's zones (ICU over the tz database), named by their Windows zone ids such as
// "Eastern Standard Time"; each with the yearly rule in force today.
std::unique_ptr<TimeZoneCatalogue> MakeSystemTimeZoneCatalogue();

// The tz database zone that stands for a Windows zone id (its main region's zone); empty when
// the id is unknown.
std::string ZoneIdForWindowsId(const std::string& windowsId);

// The yearly rule of a tz database zone in force at a moment (milliseconds since 1970 UTC),
// in the Windows form. Rules that the yearly form cannot state exactly (a fixed day of the month,
// a change at 24:00) are brought to the nearest yearly form. False for an unknown zone.
bool ZoneRuleAt(const std::string& zoneId, double utcMilliseconds, TimeZoneInformation& rule);

// The machine's current zone: its rule in force today and its name (the Windows zone id where
// one exists, else the tz database id). False when the machine's zone cannot be determined.
bool ReadMachineTimeZone(TimeZoneInformation& rule, std::string& standardName);

} // namespace foundation
