#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <string>

// The "Topologies" table: the catalogue of network topologies, one row per topology: "[TopologyID]"
// its bit number in the 64-bit topology set of network optimisation (0 to 63), "[Flags]" its code
// (the four hexadecimal digits of its engine library's name). It comes with the installation (the
// seed) and is replaced by the seed's rows on upgrade.
class CMDBTopologiesTable : public CMDBTable {
public:
    static constexpr const char* kTopologyId = "[TopologyID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CMDBTopologiesTable(CKDBDatabase* database);

    void CreateFields() override;
};

// Record set over "Topologies".
class CMDBTopologiesSet : public CMDBRecordSet {
public:
    explicit CMDBTopologiesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;
    // Copies every bound member from the other set's current row.
    void CopyFrom(const CMDBTopologiesSet& other);

    std::int32_t m_topologyId; // bit number
    std::string m_name;
    short m_flags; // topology code
};
