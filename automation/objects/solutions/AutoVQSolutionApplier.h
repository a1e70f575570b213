#pragma once

#include "automation/objects/fields/AutoVQFieldCalculation.h"

#include <memory>

namespace automation {

class CAutoVQFieldCollection;
class CAutoVQSolutionDataCollection;

// A quantiset application: applies a stored quantiset (a packaged set of field definitions) to the
// portfolio's data series, so that saving it creates the quantiset's fields. The client chooses
// the quantiset, binds each of its data entries to a series, sets the options and saves.
class CAutoVQSolutionApplier : public CAutoVQCalculationField {
public:
    explicit CAutoVQSolutionApplier(AutomationHost& host) : CAutoVQCalculationField(host, AutoClassId::kSolutionApplier)
    {
    }

    // The application's options; each change binds the quantiset's fields anew.
    HRESULT get_CreateRedundantFields(bool& value);
    HRESULT put_CreateRedundantFields(bool value);
    HRESULT get_ReoptimizeFields(bool& value);
    HRESULT put_ReoptimizeFields(bool value);
    HRESULT get_UseDefaultFieldNames(bool& value);
    HRESULT put_UseDefaultFieldNames(bool value);
    // Taking the saved weights clears the re-optimise option.
    HRESULT get_UseSavedWeights(bool& value);
    HRESULT put_UseSavedWeights(bool value);
    HRESULT get_Quantiset(std::shared_ptr<CAutoVQFunction>& quantiset);
    // quantiset must be a function object of a quantiset.
    HRESULT put_Quantiset(const CAutoVQObject* quantiset);
    // The quantiset's last field (its primary field) as stored.
    HRESULT get_PrimaryField(std::shared_ptr<CAutoVQField>& field);
    // The stored fields the application made (empty before it was saved).
    HRESULT get_ResultingFields(std::shared_ptr<CAutoVQFieldCollection>& fields);
    HRESULT get_SolutionData(std::shared_ptr<CAutoVQSolutionDataCollection>& data);

private:
    enum class Option { Redundant, Reoptimize, DefaultNames, SavedWeights };
    HRESULT GetOption(Option option, bool& value);
    HRESULT PutOption(Option option, bool value);
    // Binds the quantiset's fields under the options without a message group.
    void ResolveQuietly();

    std::shared_ptr<CAutoVQSolutionDataCollection> m_data;
};

} // namespace automation
