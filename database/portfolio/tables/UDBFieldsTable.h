#pragma once

#include "database/common/DatabaseBases.h"
#include "database/common/FieldTypes.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class CUDBDatabase;

// The table "Fields": one row per field of the portfolio, what every kind of field shares: its
// owner, name, kind, definition, format, place among the outputs of its definition, and the work
// still pending on it. Every other per-field table refers to a field by its "[Field ID]".
class CUDBFieldsTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kDataID = "[Data ID]";
    static constexpr const char* kGroupID = "[Group ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kOriginFlags = "[Origin Flags]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kFunctionDefID = "[Function Def ID]";
    static constexpr const char* kFormatID = "[Format ID]";
    static constexpr const char* kDefinitionFieldID = "[Definition Field ID]";
    static constexpr const char* kPrimaryOutputFieldID = "[Primary Output Field ID]";
    static constexpr const char* kOutputFieldOrder = "[Output Field Order]";
    static constexpr const char* kIndexOffset = "[Index Offset]";
    static constexpr const char* kPriorityFlags = "[Priority Flags]";
    static constexpr const char* kProcessingType = "[Processing Type]";
    static constexpr const char* kPendingUpdateType = "[Pending Update Type]";
    static constexpr const char* kPendingUpdateName = "[Pending Update Name]";
    static constexpr const char* kProcessingStartDate = "[Processing Start Date]";
    static constexpr const char* kProcessingEndDate = "[Processing End Date]";
    static constexpr const char* kLastProcessedDate = "[Last Processed Date]";

    explicit CUDBFieldsTable(CUDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Fields", with the rules by which a field's pending work is raised, completed
// and handed to the background managers. Every operation works on the current row; only
// ChangePriorityFlags edits and stores the row itself, the others change members that the caller
// stores with Edit/Update or AddNew/Update.
class CUDBFieldsSet : public CUDBRecordSet {
public:
    explicit CUDBFieldsSet(CUDBDatabase* database);
    ~CUDBFieldsSet() override;

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Origin flags, type, definition, format, definition field and output placement of another row.
    void CopyDefinitionFrom(const CUDBFieldsSet& other);
    // The definition field ID reports the row's own ID when the column holds 0.
    void GetTypeInfo(CUDBFieldTypeInfo& info) const;
    void SetTypeInfo(const CUDBFieldTypeInfo& info, bool storeFormat);

    // Pending column changes for the data manager.
    void MarkAdded();
    long MarkDeleted(); // the data ID; 0 when nothing was marked
    void MarkGroupUpdate();
    void Rename(const std::string& newName);
    void NotifyPendingUpdate();

    // Hands the field to the task manager when work is due on it.
    void QueueProcessing(bool batch);
    bool RaiseProcessingType(short type);
    bool MarkForRecalculation(bool enable, const foundation::DateTime& start, const foundation::DateTime& end,
                              bool partial);
    bool CompleteProcessing(short completedType, bool skipPredictionAnalysis,
                            const foundation::DateTime& processedStart, const foundation::DateTime& processedEnd);
    // Edits and stores the row. action: FieldPriorityAction.
    bool ChangePriorityFlags(std::uint32_t bits, int action);

    // The field header lines of the field definition text; false when a line could not be
    // written completely (no series, or the function database unavailable).
    bool WriteText(std::ostream& out, bool withSeriesKey, long dataId, long definitionFieldId);

    // What the header lines carry that has no column of its own.
    struct HeaderText {
        bool subfield = false;
        std::string seriesKey; // ticker, or ticker, tab and period flags; empty when not written
        std::string functionName;
        std::string formatName;
    };
    // Reads one header line into the members (name, origin, type, offset) and header; false for
    // a keyword it does not know or a value that is not a number.
    bool ReadTextLine(std::string_view line, HeaderText& header);

    static constexpr const char* kTextField = "FIELD: ";
    static constexpr const char* kTextSubfield = "SUBFIELD: ";
    static constexpr const char* kTextOrigin = " ORIGIN: ";
    static constexpr const char* kTextType = " TYPE: ";
    static constexpr const char* kTextFunction = " FUNCTION: ";
    static constexpr const char* kTextFormat = " FORMAT: ";
    static constexpr const char* kTextOffset = " OFFSET: ";

    std::int32_t m_fieldID = 0;
    std::int32_t m_dataID;
    std::int32_t m_groupID;
    std::string m_name;
    std::uint32_t m_originFlags;
    short m_type;
    std::int32_t m_functionDefID;
    std::int32_t m_formatID;
    std::int32_t m_definitionFieldID;
    std::int32_t m_primaryOutputFieldID;
    short m_outputFieldOrder;
    short m_indexOffset;
    std::uint32_t m_priorityFlags;
    short m_processingType;
    short m_pendingUpdateType;
    std::string m_pendingUpdateName;
    foundation::DateTime m_processingStart;
    foundation::DateTime m_processingEnd;
    foundation::DateTime m_lastProcessed;

private:
    CUDBDatabase* m_udbDatabase;
    // The range step of a completed recalculation; returns true when it has taken over the result
    // (stored in changed), false to go on with the next stages.
    bool CompleteRange(const foundation::DateTime& processedStart, const foundation::DateTime& processedEnd,
                       bool& result);
};
