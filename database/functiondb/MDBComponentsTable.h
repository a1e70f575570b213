#pragma once

#include "database/common/DatabaseBases.h"

#include <string>

// The "Components" table: the layers and connections of each topology, with their display
// positions and default learning step sizes. It comes with the installation (the seed) and is
// replaced by the seed's rows on upgrade.
class CMDBComponentsTable : public CMDBTable {
public:
    static constexpr const char* kTopology = "[Topology]";
    static constexpr const char* kParameterOrder = "[Parameter Order]";
    static constexpr const char* kDisplayOrder = "[Display Order]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kHiddenLayer = "[Hidden Layer]";
    static constexpr const char* kPositionX = "[Position X]";
    static constexpr const char* kPositionY = "[Position Y]";
    static constexpr const char* kDefaultStepSize = "[Default Step Size]";
    // The five input columns are "[Input 0]" to "[Input 4]".
    static constexpr const char* kInputPrefix = "Input ";
    static constexpr int kInputCount = 5;
    static std::string InputColumn(int index);

    explicit CMDBComponentsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Record set over "Components".
class CMDBComponentsSet : public CMDBRecordSet {
public:
    explicit CMDBComponentsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;
    // Copies every bound member from the other set's current row.
    void CopyFrom(const CMDBComponentsSet& other);

    short m_topology;
    short m_displayOrder;
    short m_parameterOrder;
    std::string m_name;
    short m_type;
    short m_hiddenLayer;
    short m_inputs[CMDBComponentsTable::kInputCount];
    short m_positionX;
    short m_positionY;
    double m_defaultStepSize;
};
