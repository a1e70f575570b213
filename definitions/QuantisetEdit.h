#pragma once

#include "definitions/FunctionDefEdit.h"
#include "foundation/text/KStringPtrList.h"

#include <cstdint>
#include <string>

class CDatabaseManager;
class CMDBDatabase;

// The editable quantiset definition (kind 5): a portfolio field, its source field, packaged with
// every field it needs as a quantiset text file in the work directory ("VQ Solution <id>.vqx")
// with the weight files of its predictions. The quantiset's inputs are the raw-data fields of
// that text.
//
// While the definition is edited its files are a working copy of the edit's own (each edit has a
// working id of its own, below 0, so that two edits open at once never share a file); Save copies
// the working copy to the definition's id, and the destructor deletes it.
class CQuantisetEdit : public CFunctionDefEdit {
public:
    // Owner tags of the portfolio database: loading, building from a field, naming the source.
    static constexpr const char* kLoadTag = "VQE:C";
    static constexpr const char* kSetSourceTag = "VQE:SSFID";
    static constexpr const char* kSourceNameTag = "VQE:DSFN";
    // The name in formula of a quantiset whose source field is no longer in the portfolio.
    static constexpr const char* kLostSourceName = "External, Deleted, or Renamed Field";

    // database: the function database (else one is acquired from pool for the edit's life); the
    // portfolio database is acquired from pool around each use that needs it.
    CQuantisetEdit(std::int32_t id, std::int32_t groupId, CMDBDatabase* database, CDatabaseManager* pool = nullptr);
    ~CQuantisetEdit() override;

    std::string GetSourceFieldName() const override;
    bool IsSourceSignalValid() const override { return m_filesIntact; }
    std::int32_t GetSourceFieldID() const override { return m_sourceFieldId; }
    bool IsQuantiset() const override { return true; }
    void Save() override;
    // Builds the quantiset from the field: the source reference, the working copy exported from
    // the portfolio (with the predictions' weights when includeWeights is not 0) and the inputs.
    int SetSourceField(std::int32_t fieldId, std::int32_t includeWeights) override;

    // Copies the quantiset file of one id over that of another, with its weight files. False
    // (and the files no longer intact) when any copy failed.
    bool CopySolutionFiles(std::int32_t fromId, std::int32_t toId);
    // The names of the raw-data fields of a quantiset text file, in the order written; false
    // when the file cannot be read.
    static bool ReadSourceInputs(const std::string& path, CKStringPtrList& names);

    const std::string& GetSourceTicker() const { return m_sourceTicker; }
    std::int32_t GetSourcePeriodicity() const { return m_sourcePeriodicity; }
    // The id under which the working copy is kept, and the path of its quantiset file.
    std::int32_t GetWorkingId() const { return m_workingId; }
    std::string GetWorkingFilePath() const;
    // "VQ Solution <id>.vqx" of the work directory.
    static std::string GetSolutionFilePath(std::int32_t id);

private:
    void LoadSolutionInfo();
    void ResolveSourceReference();
    bool SaveSolutionInfo();
    // Copies (or renames) the files of one id to another; false when any transfer failed.
    bool TransferSolutionFiles(std::int32_t fromId, std::int32_t toId, bool move);
    void DeleteFiles(std::int32_t id);

    std::int32_t m_sourceFieldId = 0;
    std::string m_sourceTicker;           // empty for a field of a group
    std::int32_t m_sourcePeriodicity = 0; // the source series' period flags
    bool m_filesIntact = false;           // the working copy and all its weight files are whole
    std::int32_t m_workingId;
};
