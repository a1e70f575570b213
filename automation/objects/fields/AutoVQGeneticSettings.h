#pragma once

#include "automation/objects/AutoVQObject.h"

#include <cstdint>
#include <functional>

class CFieldEdit;
class CUDBFieldGeneticData;

namespace automation {

// One set of genetic-optimisation settings of a field being edited, before automation clients:
// the training settings of a prediction field's edit, or those of the edit's current signal
// output. It keeps no copy: every getter reads the edit, every setter writes it (the field's save
// stores it). The edit is reached through the field object that attached it, so an edit the field
// object has let go answers E_FAIL instead of being used.
class CAutoVQGeneticSettings : public CAutoVQObject {
public:
    // The edit as its field object holds it now; null once it is gone.
    using EditAccess = std::function<CFieldEdit*()>;
    // Selector of Attach: the current output's settings; any other value the training settings.
    static constexpr short kOutputSettings = 0;

    AutoClassId ClassId() const override { return AutoClassId::kGeneticSettings; }
    long BoundId() const override { return 0; }

    // For the field objects only. E_FAIL without an edit (both are stored all the same).
    HRESULT Attach(EditAccess edit, short selector);

    // 1 steady-state, 0 generational; only 1 sets the steady-state flag.
    HRESULT get_AlgorithmType(long& type) const;
    HRESULT put_AlgorithmType(long type);
    HRESULT get_Mutation(double& value) const;
    HRESULT put_Mutation(double value);
    HRESULT get_Crossover(double& value) const;
    HRESULT put_Crossover(double value);
    HRESULT get_MaximumGenerations(long& value) const;
    HRESULT put_MaximumGenerations(long value);
    HRESULT get_ImprovementGenerations(long& value) const;
    HRESULT put_ImprovementGenerations(long value);
    // Minutes: the low 16 bits of the stored value, signed.
    HRESULT get_MaximumTime(short& minutes) const;
    HRESULT put_MaximumTime(short minutes);
    HRESULT get_PopulationSize(short& size) const;
    HRESULT put_PopulationSize(short size);
    HRESULT get_Seed(long& seed) const;
    HRESULT put_Seed(long seed);
    // The data sets optimised on, as codes 0 to 6 (0 training checking cross validation, 1
    // training, 2 cross validation, 3 testing, 4 training and cross validation, 5 cross
    // validation and testing, 6 all three); E_INVALIDARG for another code.
    HRESULT get_OptimizationSets(long& code) const;
    HRESULT put_OptimizationSets(long code);

    // The data-set code of bits 0-3 of the flags, and the bits of a code (-1: none).
    static long SetsCode(std::uint32_t flags);
    static int SetsBits(long code);

private:
    // The settings the selector names: E_FAIL without an edit, E_NOTIMPL when the current output
    // is missing or of the wrong kind.
    HRESULT Read(CUDBFieldGeneticData& record) const;
    HRESULT Write(const CUDBFieldGeneticData& record);
    template <typename Value, typename Get> HRESULT Get_(Value& out, Get&& get) const;
    template <typename Change> HRESULT Change_(Change&& change);

    EditAccess m_attachedEdit;
    long m_settingsSelector = kOutputSettings;
};

} // namespace automation
