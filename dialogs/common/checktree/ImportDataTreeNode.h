#pragma once

#include "dialogs/common/checktree/CheckTreeNode.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A warning the merge of an import found on one bar.
class CImportDataWarning {
public:
    enum Kind : std::int32_t {
        kDateRepeated = 1,
        kRepeatedValues = 2,
        kZeroVolume = 3,
        kZeroPrice = 4,
        kPriceOutlier = 5,
        kOutsideHighLow = 6,
    };
    CImportDataWarning(const foundation::DateTime& date, std::int32_t kind) : m_date(date), m_kind(kind) {}
    // "<date> (<kind's text>)".
    std::string GetText() const;
    static const char* KindText(std::int32_t kind);

    foundation::DateTime m_date;
    std::int32_t m_kind;
};

namespace dialogs {

// The open temporary table of an import request (the import engine's object; the node owns it).
class ImportTableHandle {
public:
    virtual ~ImportTableHandle() = default;
    virtual std::string TableName() const = 0;
};

// The MetaStock folder library behind the import request nodes.
class MetaStockLibrary {
public:
    static constexpr int kFolderInfoSize = 40;
    using FolderInfo = std::array<unsigned char, kFolderInfoSize>;

    virtual ~MetaStockLibrary() = default;
    // Initialises the library once; false when it cannot be used.
    virtual bool Initialise() = 0;
    // Opens a folder (path ending in "/"); 0 on success, else an error code.
    virtual int Open(const std::string& folder, unsigned char& handle, int mode) = 0;
    virtual std::string ErrorText(int code) = 0;
    // Fills the folder-information record (its first 32-bit word holds its size); 0 on success.
    virtual int DescribeFolder(unsigned char handle, FolderInfo& info) = 0;
    virtual void Close(unsigned char handle) = 0;
};

// What import request nodes need of the program: the display date format, automation events,
// the import manager's queue, the portfolio's temporary tables and the MetaStock library. The
// program installs one; without one, dates use US forms and the rest does nothing.
class ImportNodeServices {
public:
    virtual ~ImportNodeServices() = default;
    virtual std::string FormatDate(const foundation::DateTime& date, bool withTime) const;
    // An import event for automation clients (codes 10-15).
    virtual void QueueImportEvent(int code, long seriesId, const foundation::DateTime& date)
    {
        (void)code, (void)seriesId, (void)date;
    }
    // A queued request still uses the table name.
    virtual bool IsImportTableInUse(const std::string& name) const
    {
        (void)name;
        return false;
    }
    // Deletes the temporary table from the portfolio (acquired under "~IDTN").
    virtual void DeleteImportTable(const std::string& name) { (void)name; }
    virtual MetaStockLibrary* MetaStock() { return nullptr; }
};
// Installs the services (borrowed; null restores the plain ones); returns the previous ones.
ImportNodeServices* InstallImportNodeServices(ImportNodeServices* services);
ImportNodeServices& GetImportNodeServices();

} // namespace dialogs

// One node of an import request: the request root (type 0), a source (1), a data series to import
// (5) or a column of it (7). The import engine builds the tree, the import wizard shows it for the
// user's choice, and the engine records on the nodes what happened.
class CImportDataTreeNode : public CCheckTreeNode {
public:
    static constexpr std::int32_t kRequestRoot = 0, kSource = 1, kSeries = 5, kColumn = 7;
    // Column codes.
    static constexpr std::int16_t kColumnDate = 10, kColumnText = 20, kColumnValue = 30;
    // Source kinds.
    static constexpr std::int32_t kSourceNone = 0, kSourceTextFile = 2, kSourceDatedFile = 3, kSourceMetaStock = 4,
                                  kSourceVendor = 7;
    // Bits of m_missingColumns the merge clears.
    static constexpr std::int32_t kMissingOpenHighLow = 0x1, kMissingVolume = 0x10, kMissingOpenInterest = 0x20;
    static constexpr std::int32_t kAllMissing = 0x7FFF;
    static constexpr const char* kLogFileName = "VQImport.log";

    explicit CImportDataTreeNode(std::int32_t typeCode);
    ~CImportDataTreeNode() override;

    bool IsImportDataNode() const override { return true; }
    std::string GetDisplayText() const override;
    bool StaysCollapsed() const override { return m_typeCode == kSeries; }
    bool HasMessage() const override;
    void AddChild(CCheckTreeNode* child) override;
    void SetCancelled() override;
    bool SetName(const std::string& text) override;

    CImportDataTreeNode* AddImportDataNode(const std::string& name, std::int16_t columnCode, bool enabled);
    void AddWarning(const foundation::DateTime& date, std::int32_t kind);
    void RemoveWarningsOutsideRange(const foundation::DateTime& start, const foundation::DateTime& end);
    void AlignRangeToPeriod();
    void MakeImportFileName();
    void CopyFrom(const CImportDataTreeNode& other);
    void WriteWarningsToLog() const;
    std::string GetWarningSummary() const;
    bool ValidateRequest();
    bool AreAllRequestsDone() const;
    bool HasIntradayRequest() const;
    bool HasMixedSources() const;
    bool HasChildOfSourceKind2Or3() const;
    bool HasSourceId(std::int32_t type) const;
    CImportDataTreeNode* FindRequestById(std::int32_t seriesId);
    int CountChildrenWithTarget(const std::string& name) const;
    std::string GetTargetName() const { return m_importTableName; }
    std::string GetText() const { return m_sourceName; }
    foundation::PeriodicityCode GetFlags() const { return m_periodicity; }
    void SetImportTable(std::unique_ptr<dialogs::ImportTableHandle> table);
    void CloseImportTables(bool all);
    bool OpenMetaStockDirectory();
    void CloseMetaStockFile();
    int GetPeriodicityKind() const;
    int GetBarSeconds() const;

    const std::vector<CImportDataWarning>& Warnings() const { return m_warnings; }
    dialogs::ImportTableHandle* ImportTable() const { return m_importTable.get(); }

    std::string m_sourceName;
    std::int16_t m_columnCode = 0;
    std::int32_t m_sourceKind = kSourceNone;
    foundation::DateTime m_fileDate{0.0};
    foundation::DateTime m_seriesFirstDate{0.0};
    foundation::DateTime m_seriesLastDate{0.0};
    foundation::DateTime m_startDate{0.0};
    foundation::DateTime m_endDate{0.0};
    std::string m_description;
    unsigned char m_metaStockHandle = 0;
    foundation::PeriodicityCode m_periodicity = foundation::kPeriodDaily;
    std::int32_t m_dataSourceType = 0;
    std::int32_t m_exchangeId = 0;
    std::int32_t m_seriesId = 0;
    std::int32_t m_securityNumber = 0;
    std::int16_t m_marketType = 0;
    std::string m_importTableName;
    std::int32_t m_missingColumns = kAllMissing;

private:
    std::unique_ptr<dialogs::ImportTableHandle> m_importTable;
    std::vector<CImportDataWarning> m_warnings;
};
