#pragma once

#include "foundation/AppServices.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class CFieldEdit;
class CFieldOutputEdit;
class CMDBDatabase;
class CUDBDatabase;
class CUDBTradingStyleData;

// One data entry of a quantiset: the source data its fields were defined on, and the data series
// of the portfolio it is bound to.
class CSolutionDataEdit {
public:
    std::string m_name;              // the source ticker (the owner part of a reference)
    std::int32_t m_number = 0x20001; // the reference's period flags
    long m_dataId = 0;               // the bound series; 0 when none exists
    std::string m_dataName;          // that series' name with its period description
    foundation::DateTime m_firstDate{0.0};
    foundation::DateTime m_lastDate{0.0};
    CKStringPtrList m_fieldNames; // names already given to new fields on this entry
    int m_newFieldCount = 0;
};

// The quantiset application model of a field edit: the quantiset's fields read from its internal
// text, its data entries and trading styles, their binding to the portfolio's data, and the save
// of all of them in one operation.
class CSolutionEdit {
public:
    CSolutionEdit();
    ~CSolutionEdit();
    CSolutionEdit(const CSolutionEdit&) = delete;
    CSolutionEdit& operator=(const CSolutionEdit&) = delete;

    void CopyFrom(const CSolutionEdit& other);

    // ---- reading ----
    // The internal text file "VQ Solution <id>.vqx" of the work directory.
    void ReadQuantiset(CUDBDatabase* database, CMDBDatabase* functions, long quantisetId);
    // The same from an open text (textPath names it, for the weight files beside it).
    bool ReadQuantisetText(CUDBDatabase* database, CMDBDatabase* functions, std::istream& in,
                           const std::string& textPath);
    void BuildSolutionData(CUDBDatabase& database);
    void AddSolutionData(CUDBDatabase& database, const std::string& reference);
    CSolutionDataEdit* FindSolutionData(const std::string& reference) const;
    long GetDataSeriesID(const std::string& reference) const;
    void SetCurrentSolutionData(int index);

    // ---- binding ----
    void ResolveFieldInputs(CFieldEdit& field, CUDBDatabase* database);
    void ResolveFields(CFieldEdit& application, foundation::TaskHandle parentTask, bool noTask);
    bool ResolveInputs(CUDBDatabase& database, CFieldEdit& application, CFieldEdit& field, bool removeMarked);
    void ResolveFieldDateRange(CUDBDatabase& database, CFieldEdit& field);
    bool MatchExistingField(CUDBDatabase& database, CFieldEdit& field);
    void MarkUsedFields(CFieldEdit& field);

    // ---- trading styles ----
    // Keeps a copy of a style read from the quantiset's text (matched with or added to the
    // portfolio's shared styles when it names no base).
    void AddTradingStyle(CUDBDatabase* database, const CUDBTradingStyleData& style);
    void UpdateTradingStyle(const CUDBTradingStyleData& style);
    // The style a " TU_STYLE: " line or a base name names: the two child styles by their ids (-1,
    // -2) without reading anything, a style of the quantiset by its quantiset name, else the
    // portfolio's stored style of that name (through the database, when one is given).
    bool ResolveBaseTradingStyle(const std::string& name, CUDBTradingStyleData& style,
                                 CUDBDatabase* database = nullptr) const;

    // ---- saving ----
    bool Save(CUDBDatabase* database, CFieldEdit& application, foundation::TaskHandle task);

    // ---- queries ----
    bool AreAllInputsValid() const;
    bool AreAllDataResolved() const;
    bool HasWeightFileNames() const;
    bool HasFieldWithSuppliedWeights() const;
    bool HasTunedSuppliedWeights() const;
    bool UsesOwnDataTrading() const;
    std::string GetErrorMessage() const { return m_errorText; }
    CFieldEdit* FindField(const std::string& outputName, long dataId, long groupId) const;

    std::vector<std::unique_ptr<CFieldEdit>> m_fields;
    std::vector<std::unique_ptr<CSolutionDataEdit>> m_data;
    std::vector<std::unique_ptr<CUDBTradingStyleData>> m_styles;
    std::vector<bool> m_styleInUse; // by style, set by MarkUsedFields
    long m_quantisetId = 0;
    bool m_resolved = false;
    // The options (set by the owner or by the steps that find them).
    bool m_serviceApplication = false; // outputs marked for the service; the last signal becomes the service signal
    bool m_noMatching = false;         // never adopt an equal stored field
    bool m_reoptimize = false;         // re-optimise fields with supplied weights
    bool m_edited = false;             // names are recomputed instead of taken from the references
    bool m_useWeightFiles = false;     // use the weight files that come with the quantiset
    bool m_appliedToSource = false;    // applied to the data it was defined on
    bool m_saved = false;
    int m_currentDataIndex = -1;
    CSolutionDataEdit* m_currentData = nullptr;
    foundation::DateTime m_firstDate{0.0};
    foundation::DateTime m_lastDate{0.0};
    std::string m_errorText;
    std::string m_sourceTicker;
    std::int32_t m_sourcePeriodicity = foundation::kPeriodDaily;
    // Set when the read succeeded (the owner's readiness test).
    bool m_readSuccessfully = false;

private:
    bool isNewField(const CFieldEdit& field) const;
};
