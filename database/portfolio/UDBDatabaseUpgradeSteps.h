#pragma once

// The portfolio upgrade ladder's steps. They are private members of CUDBDatabase, since their
// bodies work on the database object as its other operations do; this class is the way the rest
// of database/ (and its tests) runs one of them outside the ladder. Internal to database/: no
// folder above includes it.

#include "database/portfolio/UDBDatabase.h"

class CUDBTradingStyleData;

namespace database::upgrade {

// Each step catches and reports its own failures and answers false when its work failed; a
// borrowed database it cannot have makes it do nothing (and succeed).
class UpgradeSteps {
public:
    UpgradeSteps() = delete;

    static bool UpgradeNextDaySignalAnalysis(CUDBDatabase& db) { return db.UpgradeNextDaySignalAnalysis(); }
    static bool UpgradeRepairGroupFields(CUDBDatabase& db) { return db.UpgradeRepairGroupFields(); }
    static bool UpgradeProfitOptionsToTradingStyles(CUDBDatabase& db)
    {
        return db.UpgradeProfitOptionsToTradingStyles();
    }
    // Appends the field's trading inputs (order above 0) to the record's first trading-field list
    // with the offset (negative: each input's own lead) and deletes the input rows.
    static bool MoveTradingInputsToStyle(CUDBDatabase& db, long fieldId, CUDBTradingStyleData& style, int offset)
    {
        return db.MoveTradingInputsToStyle(fieldId, style, offset);
    }
    static bool UpgradeResetDateRanges(CUDBDatabase& db, bool resetPeriods)
    {
        return db.UpgradeResetDateRanges(resetPeriods);
    }
    static bool UpgradeRebuildFieldDependencies(CUDBDatabase& db) { return db.UpgradeRebuildFieldDependencies(); }
    // The series' bars checked, their periods, exchanges and data sources set, the built-in data
    // sources and exchanges written; also the set-up of a file that has no stored version.
    static bool UpgradeDataSourcesAndExchanges(CUDBDatabase& db, bool fromLadder)
    {
        return db.UpgradeDataSourcesAndExchanges(fromLadder);
    }
    static bool UpgradeFieldPriorities(CUDBDatabase& db) { return db.UpgradeFieldPriorities(); }
    static bool UpgradeRenameOldDefaultStyles(CUDBDatabase& db) { return db.UpgradeRenameOldDefaultStyles(); }
    static bool UpgradeFixPrevFunction(CUDBDatabase& db) { return db.UpgradeFixPrevFunction(); }
    static bool UpgradeFixPredictedChanges(CUDBDatabase& db) { return db.UpgradeFixPredictedChanges(); }
    static bool UpgradeFixCommittees(CUDBDatabase& db) { return db.UpgradeFixCommittees(); }
    static bool UpgradeTradingStyleSizing(CUDBDatabase& db) { return db.UpgradeTradingStyleSizing(); }
    static bool UpgradeDefaultTradingStyle(CUDBDatabase& db) { return db.UpgradeDefaultTradingStyle(); }
    static bool UpgradeTradingUsage(CUDBDatabase& db) { return db.UpgradeTradingUsage(); }
    static bool UpgradeFieldDllUsage(CUDBDatabase& db) { return db.UpgradeFieldDllUsage(); }
    static bool UpgradeTradingStyleOptimization(CUDBDatabase& db) { return db.UpgradeTradingStyleOptimization(); }
    // The default trading styles made sure of, as a ladder step.
    static bool UpgradeCreateDefaultTradingStyles(CUDBDatabase& db) { return db.UpgradeCreateDefaultTradingStyles(); }
};

} // namespace database::upgrade
