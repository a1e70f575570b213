#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDatabaseManager;
class CUDBDatabase;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

// One stored display format.
struct FormatRow {
    long id = 0;
    std::string name;
    std::uint32_t flags = 0;
};

// What the format dialogs read and write in the portfolio's "Formats" table, and the fields they
// tell about a changed format. Database failures are reported inside and answered with the
// neutral value each call names.
class FormatStore {
public:
    virtual ~FormatStore() = default;
    // Nothing when the row is missing or unreadable.
    virtual std::optional<FormatRow> ReadFormat(long id) = 0;
    // Every row (empty on failure).
    virtual std::vector<FormatRow> ListFormats() = 0;
    // The id of a row of that name; nothing when none (or on failure).
    virtual std::optional<long> FindFormatByName(const std::string& name) = 0;
    // Writes the row of the id, or adds one for id 0; the stored id, 0 on failure.
    virtual long StoreFormat(long id, const std::string& name, std::uint32_t flags) = 0;
    // True when a row was deleted.
    virtual bool DeleteFormat(long id) = 0;
    // The fields that name the format, leaving out fields being deleted.
    virtual std::vector<long> FieldsUsingFormat(long id) = 0;
    // The fields without a format of their own: signal fields or the others.
    virtual std::vector<long> FieldsWithoutFormat(bool signalFields) = 0;
};

// The store over the portfolio database, held from the pool under the owner tag for the store's
// lifetime (or the given database object).
class PortfolioFormatStore : public FormatStore {
public:
    PortfolioFormatStore(CDatabaseManager* pool, CUDBDatabase* given, const std::string& tag);
    ~PortfolioFormatStore() override;

    std::optional<FormatRow> ReadFormat(long id) override;
    std::vector<FormatRow> ListFormats() override;
    std::optional<long> FindFormatByName(const std::string& name) override;
    long StoreFormat(long id, const std::string& name, std::uint32_t flags) override;
    bool DeleteFormat(long id) override;
    std::vector<long> FieldsUsingFormat(long id) override;
    std::vector<long> FieldsWithoutFormat(bool signalFields) override;

private:
    std::unique_ptr<database::PortfolioHold> m_hold;
};

} // namespace dialogs
