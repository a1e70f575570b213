#pragma once

#include "database/common/CheckTreeNode.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUDBImportDataTable;
struct CImportTextRows;
namespace import {
struct PendingFilePass;
class DividedFileReport;
} // namespace import

// Node types of an import tree.
enum ImportNodeType : int {
    kNodeRoot = 0,
    kNodeTop = 1,
    kNodeRequest = 5,
    kNodeColumn = 7,
};

// Check states of import nodes; column nodes use their ImportColumnKind as the state.
enum ImportNodeState : int {
    kStateNone = 0,
    kStateUnchecked = 1,
    kStateChecked = 2,
    kStateImported = 3,
    kStateCancelled = 4,
    kStateFailed = 5,
    kStateNoNewData = 6,
    kStateCheckedFixed = 7,
    kStateTicker = 9,
    kStateDataName = 10,
    kStateNotSupported = 11,
};

// Kinds of a top node: what the source of its rows is.
enum ImportSourceKind : int {
    kSourceKindNone = 0,
    kSourceKindTextFile = 2,
    kSourceKindEndOfDayFile = 3,
    kSourceKindMetaStock = 4,
    kSourceKindDataSource = 7,
};

// Bits of a node's data flags: what the imported bars turned out to hold.
enum ImportDataFlags : int {
    kDataAllBarsFlat = 0x01,
    kDataAllVolumesZero = 0x10,
    kDataAllOpenInterestZero = 0x20,
    kDataFlagsUnknown = 0x7FFF,
};

// One warning of an imported series: the date of the suspicious bar and its kind (1 to 6).
struct CImportDataWarning {
    enum Kind : int {
        kDateRepeated = 1,
        kRepeatedValues = 2,
        kZeroVolume = 3,
        kZeroPrice = 4,
        kPriceOutlier = 5,
        kOutsideHighLow = 6,
    };
    // "<date in the user's format, with the time unless midnight> (<kind's text>)".
    std::string GetText() const;
    static const char* KindText(int kind);

    foundation::DateTime date;
    int kind = 0;
};
using ImportWarning = CImportDataWarning;

// A node of an import tree: the root, a top node per source (text file, end-of-day file,
// MetaStock folder, data source), a request node per target series and the column nodes of a
// request. The import wizard shows these nodes in its check tree (the base's type code, state,
// shown text and key); the import engine reads and writes them.
//
// The base's fields carry the node's: type code = node type, shown text (m_name) = label, key
// text = name field, message = note. Children are owned through the base's chain.
class CImportDataTreeNode : public CCheckTreeNode {
public:
    // The import log of the work directory, which a warning summary points the user to.
    static constexpr const char* kLogFileName = "VQImport.log";

    explicit CImportDataTreeNode(int type);
    ~CImportDataTreeNode() override;

    // ---- the check-tree part ----
    bool IsImportDataNode() const override { return true; }
    std::string GetDisplayText() const override { return GetDisplayName(); }
    bool StaysCollapsed() const override { return m_typeCode == kNodeRequest; }
    // A note or warnings to show, unless the node failed or found nothing new.
    bool HasMessage() const override;
    // Dated end-of-day files stay in ascending file-date order below the root.
    void AddChild(CCheckTreeNode* child) override;

    int GetType() const { return m_typeCode; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool IsChecked() const { return IsSelected(); }
    // For a column node the column's name as the table reports it; for a request node the ticker;
    // for a file node the working-copy path.
    const std::string& GetName() const { return m_keyText; }
    void SetNameField(const std::string& name) { m_keyText = name; }
    // The display label (a column node: the target field's name; a request node: the series name).
    const std::string& GetLabel() const { return m_name; }
    // For a request node "label [SYMBOL]" is split into label and (upper-cased) symbol; false for
    // a name that may not name a series. Other nodes store the label.
    bool SetName(const std::string& text) override;
    // A request node: the symbol its series is looked up by; a file node: the source path.
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    // A request node's symbol is its key (its name field), which the check tree matches tickers by.
    const std::string& GetSymbol() const { return m_keyText; }
    void SetSymbol(const std::string& symbol) { m_keyText = symbol; }
    const std::string& GetNote() const { return m_message; }
    void SetNote(const std::string& note) { m_message = note; }
    void SetFailed(const std::string& text) override;
    void SetCancelled() override;

    CImportDataTreeNode* GetParent() const { return static_cast<CImportDataTreeNode*>(m_parent); }
    CImportDataTreeNode* GetFirstChild() const { return static_cast<CImportDataTreeNode*>(m_firstChild); }
    CImportDataTreeNode* GetNextSibling() const { return static_cast<CImportDataTreeNode*>(m_next); }
    // The child at the index; throws std::out_of_range past the last.
    CImportDataTreeNode* GetChild(int index) const;
    CImportDataTreeNode* AddChild(std::unique_ptr<CImportDataTreeNode> child);
    // Detaches a child and hands it over; null when it is not a child of this node.
    std::unique_ptr<CImportDataTreeNode> RemoveChild(CImportDataTreeNode* child);
    // Appends a column node: state 7 for import code 10 (date), 9 for 20 (ticker), else 2; 1 when
    // not enabled. Name and label are both the column's name.
    CImportDataTreeNode* AddImportDataNode(const std::string& name, short importCode, bool enabled);

    // ---- the import part ----
    // The display text: the label, for a request node followed by " [" symbol "]".
    std::string GetDisplayName() const;
    // The caption in result messages: the display name, for a request node + " (" text ")".
    std::string GetMessageCaption() const;
    void CopyFrom(const CImportDataTreeNode& other);
    CImportDataTreeNode* FindRequestById(long dataId);
    bool AreAllRequestsDone() const;
    bool HasMixedSources() const;
    bool HasIntradayRequest() const;

    // 0 daily, 1 weekly, 2 monthly, 3 intraday.
    int GetPeriodicityKind() const;
    long GetBarSeconds() const;

    void SetImportTable(std::unique_ptr<CUDBImportDataTable> table);
    CUDBImportDataTable* GetImportTable() const { return m_table.get(); }
    // Releases the node's table object, with all those of every descendant.
    void CloseImportTables(bool all);
    const std::string& GetTargetName() const { return m_tableName; }
    // A text file's rows: whether its table holds them yet, and what reading them found.
    const std::shared_ptr<CImportTextRows>& GetTextRows() const { return m_textRows; }
    void SetTextRows(std::shared_ptr<CImportTextRows> rows) { m_textRows = std::move(rows); }
    void SetTargetName(const std::string& name) { m_tableName = name; }
    int CountChildrenWithTarget(const std::string& name) const;

    // The whole pass over a text file that a queued request took at its call and checked from its
    // first lines, still to run on the import worker. The file's top node owns it, so that it goes
    // wherever a split moves the node; nothing outside the node points into it.
    void SetPendingPass(std::unique_ptr<import::PendingFilePass> pass);
    std::unique_ptr<import::PendingFilePass> TakePendingPass();
    bool HasPendingPass() const { return m_pendingPass != nullptr; }
    // A file whose series a split divided among requests: the one report that all the file's top
    // nodes share, so that the file's result is told once.
    const std::shared_ptr<import::DividedFileReport>& GetDividedReport() const { return m_dividedReport; }
    void SetDividedReport(std::shared_ptr<import::DividedFileReport> report) { m_dividedReport = std::move(report); }

    // Appends a warning unless its date equals the last warning's; a known kind raises the
    // automation event 9 + kind for the target series.
    void AddWarning(foundation::DateTime date, int kind);
    void RemoveWarningsOutsideRange(foundation::DateTime from, foundation::DateTime to);
    const std::vector<ImportWarning>& GetWarnings() const { return m_warnings; }
    // "Imported data may contain errors: " and the warnings, cut short with a pointer to the log.
    std::string GetWarningSummary() const;
    // Appends one line per warning to the import log of the work directory; a file error is
    // reported and ends the writing.
    void WriteWarningsToLog() const;
    // Appends the lines to the import log, each after the time and the node's source name.
    void AppendToLog(const std::vector<std::string>& lines) const;
    // The same for lines of a source named by its caller.
    static void AppendToLog(const std::string& source, const std::vector<std::string>& lines);
    // The file path or symbol the node's data come from, as the import log names it.
    std::string GetSourceName() const;
    // "Internal error. Request incomplete." and its kin fail the node.
    bool ValidateRequest();

    // Plain node data that the request, the table and the merge read and write.
    struct Data {
        int kind = kSourceKindNone;           // top node: ImportSourceKind
        long recordCount = 0;                 // rows the file's working copy holds
        foundation::DateTime fileDate{0.0};   // date taken from the file name
        foundation::DateTime fixedDate{0.0};  // the one date of an end-of-day file without dates
        foundation::DateTime splitLower{0.0}; // split-check dates of the merge
        foundation::DateTime splitUpper{0.0};
        foundation::DateTime existingFirst{0.0}; // the target series' dates before the import
        foundation::DateTime existingLast{0.0};
        foundation::DateTime requestStart{0.0}; // requested range of a download
        foundation::DateTime requestEnd{0.0};
        int metaStockFolder = 0;   // folder number of an open MetaStock folder
        int metaStockSecurity = 0; // security number in the folder
        std::int32_t periodicity = 0x20001;
        long sourceId = 0; // data-source id (1 the Solution Service)
        long exchangeId = 0;
        long targetId = 0; // target data series id (negative: a placeholder)
        // A text file's last write when a client's call took it; zero: the file is read as it is.
        foundation::DateTime takenWriteTime{0.0};
        short marketType = 0;
        short importCode = 0; // column node: ImportSourceType
        float progress = 0;   // percent
        int dataFlags = kDataFlagsUnknown;
    };
    Data& data() { return m_data; }
    const Data& data() const { return m_data; }

private:
    std::string m_text;
    Data m_data;
    std::unique_ptr<CUDBImportDataTable> m_table;
    std::string m_tableName;
    std::shared_ptr<CImportTextRows> m_textRows;
    std::vector<ImportWarning> m_warnings;
    std::unique_ptr<import::PendingFilePass> m_pendingPass;
    std::shared_ptr<import::DividedFileReport> m_dividedReport;
};
