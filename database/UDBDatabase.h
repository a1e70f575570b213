#pragma once

#include "foundation/KDBDatabase.h"

// The portfolio database object ("BWVQPort.mdb"): the data series, groups, fields and every
// setting of every field, with the value tables of the fields.
//
// The class is large; its operations are implemented in several source files named
// UDBDatabase<Topic>.cpp. Declarations are grouped by topic below: add new ones to the group
// of your topic, so that parallel work on different topics never touches the same lines.
class CUDBDatabase : public CKDBDatabase {
public:
    // The schema version this program writes.
    static constexpr int kCurrentVersion = 83;

    CUDBDatabase() = default;
    ~CUDBDatabase() override = default;

    int GetDatabaseKind() const override { return kPortfolioDatabase; }

    // ---- open, create and upgrade ----

    // ---- data series, groups, exchanges and views ----

    // ---- fields and formats ----

    // ---- field settings tables ----

    // ---- series value tables ----

    // ---- messages, notes, settings and trading tables ----

    // ---- period arithmetic ----
};
