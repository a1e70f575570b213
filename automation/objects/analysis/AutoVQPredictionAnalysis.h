#pragma once

#include "automation/objects/fields/AutoVQField.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"

namespace automation {

// The accuracy of one prediction field over a date range for automation clients: samples compared,
// error and correlation of the predicted against the desired values and of their changes, and how
// often the direction was right. The figures are computed on the first read after the field or the
// range changed, never before.
class CAutoVQPredictionAnalysis : public CAutoVQFieldAnalysis {
public:
    // The ranges SetAnalysisRange takes (the stored optimisation sets of the field).
    enum RangeCode : long {
        kTraining = 0,
        kCrossValidation = 1,
        kTesting = 2,
        kTrainingAndCrossValidation = 3,
        kCrossValidationAndTesting = 4,
        kAllSets = 5,
        kBeforeTraining = 6,
        kAfterTraining = 7,
        kTestingToo = 8,
        kNoRange = 9,
    };
    // The sample groups of each figure: all samples, those of a rise and those of a fall.
    static constexpr long kGroups = CUDBFieldAnalysisData::kStatistics;

    explicit CAutoVQPredictionAnalysis(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kPredictionAnalysis; }
    long BoundId() const override { return m_fieldId; }

    // Dates are the stored date values themselves (0 empty).
    HRESULT get_StartDate(double& date) const;
    HRESULT put_StartDate(double date);
    HRESULT get_EndDate(double& date) const;
    HRESULT put_EndDate(double date);
    // Figures of a group 0-2 (another group answers E_INVALIDARG).
    HRESULT get_Samples(long group, long& count);
    HRESULT get_Error(long group, double& value);
    HRESULT get_ChangeError(long group, double& value);
    HRESULT get_Correlation(long group, double& value);
    HRESULT get_ChangeCorrelation(long group, double& value);
    HRESULT get_CorrectDirection(long group, double& value);
    HRESULT GetConfusionCount(long rowClass, long columnClass, bool asFraction, double& value);
    HRESULT GetCorrectDirectionRatio(bool first, bool second, double& value);
    HRESULT SetAnalysisRange(long rangeCode);
    // Binds the analysis to a field and to its testing set; E_FAIL for an id below 1.
    HRESULT AttachField(long fieldId);
    HRESULT SetFieldID(long fieldId) override;

    bool IsUnavailable() const { return m_unavailable; }

private:
    // Computes the figures when a change asks for it: E_PENDING while the field waits for
    // processing, E_FAIL when the computation failed.
    HRESULT EnsureComputed();
    // The group's entry of one of the record's arrays: `empty` until computed, and while the
    // figures are unavailable.
    template <typename Value, typename Out>
    HRESULT Figure(long group, const std::array<Value, kGroups>& values, Out& value, Out empty);
    // ... of a figure (missing until computed).
    HRESULT Figure(long group, const std::array<double, kGroups>& values, double& value);
    HRESULT PutDate(double date, bool start, const char* tag);

    AutomationHost& m_host;
    long m_fieldId = 0;
    bool m_needsComputation = true;
    bool m_unavailable = false;
    CUDBFieldAnalysisData m_record;
};

} // namespace automation
