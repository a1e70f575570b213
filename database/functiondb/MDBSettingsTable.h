#pragma once

#include "database/common/DatabaseBases.h"

#include <string>

// The "Settings" table: the program-wide settings as key and value texts.
class CMDBSettingsTable : public CMDBTable {
public:
    static constexpr const char* kKey = "[Key]";
    static constexpr const char* kValue = "[Value]";

    explicit CMDBSettingsTable(CKDBDatabase* database);

    void CreateFields() override;
};

// Record set over "Settings": reads and writes one key at a time.
class CMDBSettingsSet : public CMDBRecordSet {
public:
    explicit CMDBSettingsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The value stored under the key, or the default when there is none or it cannot be read
    // (the failure is reported).
    std::string GetValue(const std::string& key, const std::string& defaultValue);
    // Stores the value under the key; an empty value deletes the key. Failures are reported.
    void SetValue(const std::string& key, const std::string& value);
    // SetValue that lets a database failure propagate, for callers that must know.
    void StoreValue(const std::string& key, const std::string& value);

    std::string m_key;
    std::string m_value;
};
