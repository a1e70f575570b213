#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"
#include "automation/objects/fields/EditViews.h"

#include <cstdint>
#include <memory>
#include <string>

class CFieldInputEdit;

namespace automation {

class CAutoVQCalculationFieldInput;
class CAutoVQCalculationFieldInputCollection;
class CAutoVQPredictionAnalysis;

// One output of a prediction: a view of the output at its position in the field's edit (the
// desired output's field, its preprocessing and how far ahead it looks). Once the field dropped
// the edit, or the position holds no output, it answers 0x800A01A8.
class CAutoVQPredictionFieldOutput : public CAutoVQObject {
public:
    explicit CAutoVQPredictionFieldOutput(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kPredictionFieldOutput; }
    long BoundId() const override { return m_at.Position() + 1; }

    HRESULT Attach(const FieldEditShare& edit, int position) { return m_at.Attach(edit, position); }
    // A new object of the desired field's own class; null with S_OK when the output has none.
    HRESULT get_DesiredOutput(std::shared_ptr<CAutoVQField>& field) const;
    // field must be a field object of a stored field.
    HRESULT put_DesiredOutput(const CAutoVQObject* field);
    HRESULT get_DesiredPreprocessing(long& code) const;
    HRESULT put_DesiredPreprocessing(long code);
    HRESULT get_SamplesInAdvance(short& samples) const;
    HRESULT put_SamplesInAdvance(short samples);

private:
    CFieldOutputEdit* Output() const;

    AutomationHost& m_host;
    EditPosition m_at;
};

// The outputs of a prediction's edit, one view per position, in the edit's order.
class CAutoVQPredictionFieldOutputCollection : public CAutoVQCollection<CAutoVQPredictionFieldOutput> {
public:
    explicit CAutoVQPredictionFieldOutputCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kPredictionFieldOutputCollection, Lookup::NumberOnly), m_host(host)
    {
    }
    using CAutoVQCollection::Initialize;
    HRESULT Initialize(const FieldEditShare& edit);
    // Brings the items in line with the edit's outputs (matched by position).
    HRESULT Refresh();

private:
    // A new view, or null when the edit is no prediction's.
    ItemPtr NewView() const;

    AutomationHost& m_host;
    FieldEditShare m_edit;
    bool m_initialized = false;
};

// A prediction field: a neural network trained to give the values of a desired field ahead of
// time from its inputs. Every network, training and output setting lives in the field's edit until
// the client saves or retrains the field. A library the client names for the network is loaded only
// with the user's consent; with no user there (a copy started by a client) it is refused.
class CAutoVQPredictionField : public CAutoVQOptimizableField {
public:
    // The network types as clients number them (0 a library of the client's choice).
    static constexpr long kCustomNetwork = 0;
    static constexpr long kLastNetworkType = 28;

    explicit CAutoVQPredictionField(AutomationHost& host) : CAutoVQOptimizableField(host, AutoClassId::kPredictionField)
    {
    }

    HRESULT get_PredictionDLL(std::string& path);
    // path must be an absolute path of an existing file; E_ACCESSDENIED when the user does not
    // consent (or cannot be asked), and the edit keeps its library.
    HRESULT put_PredictionDLL(const std::string& path);
    HRESULT get_DesiredOutput(std::shared_ptr<CAutoVQField>& field);
    HRESULT put_DesiredOutput(const CAutoVQObject* field);
    HRESULT get_DesiredPreprocessing(long& code);
    HRESULT put_DesiredPreprocessing(long code);
    HRESULT get_SamplesInAdvance(short& samples);
    HRESULT put_SamplesInAdvance(short samples);
    HRESULT get_HiddenLayers(short& count);
    HRESULT put_HiddenLayers(short count);
    HRESULT get_TrainingEpochs(short& epochs);
    HRESULT put_TrainingEpochs(short epochs);
    HRESULT get_ImprovementEpochs(short& epochs);
    HRESULT put_ImprovementEpochs(short epochs);
    HRESULT get_MemoryDepth(short& depth);
    HRESULT put_MemoryDepth(short depth);
    HRESULT get_OutputGeneticSettings(std::shared_ptr<CAutoVQGeneticSettings>& settings);
    HRESULT get_SamplesPerWeight(double& value);
    HRESULT get_SamplesToWeightsRatio(short& ratio);
    HRESULT put_SamplesToWeightsRatio(short ratio);
    HRESULT get_NetworkType(long& type);
    HRESULT put_NetworkType(long type);
    HRESULT get_TrainingPasses(short& passes);
    HRESULT put_TrainingPasses(short passes);
    HRESULT get_NeedsTraining(bool& value);
    HRESULT put_NeedsTraining(bool value);
    HRESULT get_Postprocessing(long& mode);
    HRESULT put_Postprocessing(long mode);
    HRESULT get_GeneticTrainingCriterion(long& criterion);
    HRESULT put_GeneticTrainingCriterion(long criterion);
    HRESULT get_AutoSizeHiddenLayers(bool& value);
    HRESULT put_AutoSizeHiddenLayers(bool value);
    HRESULT get_OutputGeneticOption(bool& value);
    HRESULT put_OutputGeneticOption(bool value);
    HRESULT get_PredictionAnalysis(std::shared_ptr<CAutoVQPredictionAnalysis>& analysis);
    HRESULT get_Inputs(std::shared_ptr<CAutoVQCalculationFieldInputCollection>& inputs);
    HRESULT get_Outputs(std::shared_ptr<CAutoVQPredictionFieldOutputCollection>& outputs);
    // field must be a field object (a built-in signal too); a new input view, or null.
    HRESULT AddInput(const CAutoVQObject* field, std::shared_ptr<CAutoVQCalculationFieldInput>& input);
    // function must be a function object: an input computed by that definition.
    HRESULT AddFunctionInput(const CAutoVQObject* function, std::shared_ptr<CAutoVQCalculationFieldInput>& input);
    HRESULT AddOutput(const CAutoVQObject* field, std::shared_ptr<CAutoVQPredictionFieldOutput>& output);
    // Figures of the analysis over a range code, group 0; the missing value when none can be had.
    HRESULT GetDirectionAccuracy(long rangeCode, bool fromMatrix, double& value);
    HRESULT GetCorrelation(long rangeCode, bool ofChanges, double& value);
    HRESULT GetError(long rangeCode, bool ofChanges, double& value);
    HRESULT ApplyTrainingPreset(long preset);
    HRESULT KeepHiddenLayerSizes();
    // Trains the field again up to its last bar and saves it.
    HRESULT Retrain();

    HRESULT get_GeneticOptimization(bool& value) override;
    HRESULT put_GeneticOptimization(bool value) override;
    HRESULT Optimize() override;

protected:
    short GeneticSettingsSelector() const override { return 1; }

private:
    bool IsCustom() const;
    // A getter of the built-in networks: `out` is empty until the edit is loaded, and stays so with
    // E_NOTIMPL for a library of the client's choice.
    template <typename T, typename Read> HRESULT ReadBuiltIn(T& out, Read read);
    // Bits of the desired output's processing value (pre- or post-processing).
    HRESULT GetProcessingBits(std::uint32_t mask, long& value);
    HRESULT PutProcessingBits(std::uint32_t mask, long value);
    // A view of an input just added to the edit (none when it was not added), and the inputs
    // collection brought in line.
    HRESULT ViewAddedInput(CFieldInputEdit* added, std::shared_ptr<CAutoVQCalculationFieldInput>& input);
    // The cached analysis, made and attached on first use (null when it cannot be made).
    std::shared_ptr<CAutoVQPredictionAnalysis> Analysis();
    enum class FigureKind { Direction, Correlation, Error };
    HRESULT AnalysisFigure(FigureKind kind, long rangeCode, bool flag, double& value);
    // The direct training settings: a changed value is stored and asks for a settings save.
    template <typename T> void ChangeTrainingSetting(T& member, T value);

    std::shared_ptr<CAutoVQCalculationFieldInputCollection> m_inputs;
    std::shared_ptr<CAutoVQPredictionFieldOutputCollection> m_outputs;
};

} // namespace automation
