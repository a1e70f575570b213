#pragma once

#include "database/common/DatabaseBases.h"

#include <string>

// The portfolio's own key and value settings ("UDB Settings"), among them the stored schema
// version that drives every table's upgrade. Values are texts of at most 255 characters.
class CUDBSettingsTable : public CUDBTable {
public:
    explicit CUDBSettingsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "UDB Settings", with the reading and writing of one key.
class CUDBSettingsSet : public CUDBRecordSet {
public:
    static constexpr const char* kKey = "[Key]";
    static constexpr const char* kValue = "[Value]";

    explicit CUDBSettingsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The value stored under the key, or the default when there is none; a failure is reported
    // and gives the default. Opens and closes the set.
    std::string GetValue(const std::string& key, const std::string& defaultValue);
    // Stores a non-empty value under the key (adding the row when missing); an empty value
    // removes the key. A failure is reported and ends the operation. Opens and closes the set.
    void SetValue(const std::string& key, const std::string& value);
    // The same, throwing its failure (for a caller that writes several in one scope).
    void StoreValue(const std::string& key, const std::string& value);

    std::string m_key;
    std::string m_value;

private:
    void FilterOnKey(const std::string& key);
};
