// The prediction field on the bus: its network, training and output settings, its input and output
// views, and its prediction analysis. Views and the analysis are handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/objects/analysis/AutoVQPredictionAnalysis.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/fields/AutoVQFieldPrediction.h"
#include "automation/objects/fields/AutoVQGeneticSettings.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

// Registers the bus methods of four classes. Each block makes a Methods helper for one class id
// and hands it member pointers of the matching automation class. Calls with a plain getter or
// setter use the helper's named functions; those that must convert several arguments or fill an
// output variable supply a lambda. In such an entry the first signature string is the input, the
// second the output, and the name list covers both in that order.
void DBusObjectTree::BuildPredictionObjects()
{
    // ---- the field ----
    using Field = CAutoVQPredictionField;
    // The kind given here belongs to the helper as a whole. Takes, Action and the lambda entries
    // name their own kind at each call, so a change here does not alter what those pass.
    const Methods<Field> field(*this, {AutoClassId::kPredictionField}, MethodKind::kEdits);
    field.GetSet("PredictionDLL", "value", &Field::get_PredictionDLL, &Field::put_PredictionDLL);
    field.GetSet("DesiredPreprocessing", "value", &Field::get_DesiredPreprocessing, &Field::put_DesiredPreprocessing);
    field.GetSet("SamplesInAdvance", "value", &Field::get_SamplesInAdvance, &Field::put_SamplesInAdvance);
    field.GetSet("HiddenLayers", "value", &Field::get_HiddenLayers, &Field::put_HiddenLayers);
    field.GetSet("TrainingEpochs", "value", &Field::get_TrainingEpochs, &Field::put_TrainingEpochs);
    field.GetSet("ImprovementEpochs", "value", &Field::get_ImprovementEpochs, &Field::put_ImprovementEpochs);
    field.GetSet("MemoryDepth", "value", &Field::get_MemoryDepth, &Field::put_MemoryDepth);
    // This value has a getter and no setter. Get takes the complete method name, prefix included,
    // whereas GetSet is given the bare property name.
    field.Get("GetSamplesPerWeight", "value", &Field::get_SamplesPerWeight);
    field.GetSet("SamplesToWeightsRatio", "value", &Field::get_SamplesToWeightsRatio,
                 &Field::put_SamplesToWeightsRatio);
    field.GetSet("NetworkType", "value", &Field::get_NetworkType, &Field::put_NetworkType);
    field.GetSet("TrainingPasses", "value", &Field::get_TrainingPasses, &Field::put_TrainingPasses);
    field.GetSet("NeedsTraining", "value", &Field::get_NeedsTraining, &Field::put_NeedsTraining);
    field.GetSet("Postprocessing", "value", &Field::get_Postprocessing, &Field::put_Postprocessing);
    field.GetSet("GeneticTrainingCriterion", "value", &Field::get_GeneticTrainingCriterion,
                 &Field::put_GeneticTrainingCriterion);
    field.GetSet("AutoSizeHiddenLayers", "value", &Field::get_AutoSizeHiddenLayers, &Field::put_AutoSizeHiddenLayers);
    field.GetSet("OutputGeneticOption", "value", &Field::get_OutputGeneticOption, &Field::put_OutputGeneticOption);
    // The desired output is an object, not a plain value, so its getter and setter are registered
    // with Hands and SetsObject in place of GetSet.
    field.Hands("GetDesiredOutput", "object", &Field::get_DesiredOutput);
    field.SetsObject("SetDesiredOutput", "object", &Field::put_DesiredOutput);
    field.Hands("GetOutputGeneticSettings", "object", &Field::get_OutputGeneticSettings);
    field.Hands("GetPredictionAnalysis", "object", &Field::get_PredictionAnalysis);
    // The name list shows both directions: "object" is what the client passes in and "result" is
    // what it gets back.
    field.Takes("AddInput", MethodKind::kEdits, {"object", "result"}, &Field::AddInput);
    field.Takes("AddFunctionInput", MethodKind::kEdits, {"object", "result"}, &Field::AddFunctionInput);
    field.Takes("AddOutput", MethodKind::kEdits, {"object", "result"}, &Field::AddOutput);
    field.HandsAll("GetInputs", "inputs", &Field::get_Inputs);
    field.HandsAll("GetOutputs", "outputs", &Field::get_Outputs);
    // The three getters share one C++ signature, so one table and one lambda serve them. Another
    // getter can join as a row only if it also takes a long and a bool and fills a double.
    const std::pair<const char*, HRESULT (Field::*)(long, bool, double&)> figures[] = {
        {"GetDirectionAccuracy", &Field::GetDirectionAccuracy},
        {"GetCorrelation", &Field::GetCorrelation},
        {"GetError", &Field::GetError}};
    // The member pointer is copied into the lambda because the lambda runs on later calls, when
    // this table no longer exists. The signature "ib" gives Arg(0) as the range code and Arg(1) as
    // the flag.
    for (const auto& [name, getter] : figures)
        field(name, MethodKind::kReads, "ib", "d", {"rangeCode", "flag", "value"},
              [get = getter](const Call& call, Field& object) {
                  // The variable goes into the answer whatever the result is, so it starts at zero
                  // to be defined even if the getter fails without setting it.
                  double value = 0.0;
                  const HRESULT result = (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), value);
                  return Outcome{result, {value}};
              });
    // The output signature is empty, so the value list of the Outcome must be empty too.
    field("ApplyTrainingPreset", MethodKind::kEdits, "i", "", {"preset"}, [](const Call& call, Field& object) {
        return Outcome{object.ApplyTrainingPreset(call.Arg(0).toInt()), {}};
    });
    field.Action("KeepHiddenLayerSizes", MethodKind::kEdits, &Field::KeepHiddenLayerSizes);
    // This is the one entry in this function that names kWrites; the neighbouring edits name
    // kEdits.
    field.Action("Retrain", MethodKind::kWrites, &Field::Retrain);

    // ---- the input views ----
    using Input = CAutoVQCalculationFieldInput;
    const Methods<Input> input(*this, {AutoClassId::kPredictionFieldInput}, MethodKind::kEdits);
    input.Hands("GetField", "field", &Input::get_Field);
    input.SetsObject("SetField", "object", &Input::put_Field);
    input.GetSet("ExcludedFromTraining", "value", &Input::get_ExcludedFromTraining, &Input::put_ExcludedFromTraining);
    input.GetSet("OptimizationAllowed", "value", &Input::get_OptimizationAllowed, &Input::put_OptimizationAllowed);
    input.GetSet("Preprocessing", "value", &Input::get_Preprocessing, &Input::put_Preprocessing);
    input.Hands("GetFunction", "function", &Input::get_Function);
    // Delete is an edit carried out by the input object itself. It differs from Release,
    // registered at the end of this function, which goes to the handle table.
    input.Action("Delete", MethodKind::kEdits, &Input::Delete);

    // ---- the output views ----
    using Output = CAutoVQPredictionFieldOutput;
    const Methods<Output> output(*this, {AutoClassId::kPredictionFieldOutput}, MethodKind::kEdits);
    // The prediction field has a method of the same name. The two stay apart because each is
    // registered under its own class id.
    output.Hands("GetDesiredOutput", "field", &Output::get_DesiredOutput);
    output.SetsObject("SetDesiredOutput", "object", &Output::put_DesiredOutput);
    output.GetSet("DesiredPreprocessing", "value", &Output::get_DesiredPreprocessing,
                  &Output::put_DesiredPreprocessing);
    output.GetSet("SamplesInAdvance", "value", &Output::get_SamplesInAdvance, &Output::put_SamplesInAdvance);

    // ---- the analysis ----
    using Analysis = CAutoVQPredictionAnalysis;
    const Methods<Analysis> analysis(*this, {AutoClassId::kPredictionAnalysis}, MethodKind::kEdits);
    analysis.GetSet("StartDate", "value", &Analysis::get_StartDate, &Analysis::put_StartDate);
    analysis.GetSet("EndDate", "value", &Analysis::get_EndDate, &Analysis::put_EndDate);
    // The count goes through DBusValue because a long differs in width between platforms, while
    // the "i" of the signature is always 32 bits. The double results below need no such step and
    // are put in directly.
    analysis("GetSamples", MethodKind::kReads, "i", "i", {"group", "count"}, [](const Call& call, Analysis& object) {
        long count = 0;
        const HRESULT result = object.get_Samples(call.Arg(0).toInt(), count);
        return Outcome{result, {DBusValue<long>::To(count)}};
    });
    // Same scheme as the figures of the field, but with a group as the only argument. GetError and
    // GetCorrelation therefore take "i" here and "ib" on the field.
    const std::pair<const char*, HRESULT (Analysis::*)(long, double&)> byGroup[] = {
        {"GetError", &Analysis::get_Error},
        {"GetChangeError", &Analysis::get_ChangeError},
        {"GetCorrelation", &Analysis::get_Correlation},
        {"GetChangeCorrelation", &Analysis::get_ChangeCorrelation},
        {"GetCorrectDirection", &Analysis::get_CorrectDirection}};
    for (const auto& [name, getter] : byGroup)
        analysis(name, MethodKind::kReads, "i", "d", {"group", "value"},
                 [get = getter](const Call& call, Analysis& object) {
                     double value = 0.0;
                     const HRESULT result = (object.*get)(call.Arg(0).toInt(), value);
                     return Outcome{result, {value}};
                 });
    // The output is a "d" whether or not asFraction is set, so a client reads a count as a double
    // as well.
    analysis("GetConfusionCount", MethodKind::kReads, "iib", "d", {"rowClass", "columnClass", "asFraction", "value"},
             [](const Call& call, Analysis& object) {
                 double value = 0.0;
                 const HRESULT result =
                     object.GetConfusionCount(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toBool(), value);
                 return Outcome{result, {value}};
             });
    analysis("GetCorrectDirectionRatio", MethodKind::kReads, "bb", "d", {"first", "second", "value"},
             [](const Call& call, Analysis& object) {
                 double value = 0.0;
                 const HRESULT result =
                     object.GetCorrectDirectionRatio(call.Arg(0).toBool(), call.Arg(1).toBool(), value);
                 return Outcome{result, {value}};
             });
    // The range is chosen by a code here, whereas StartDate and EndDate above set the dates one at
    // a time.
    analysis("SetAnalysisRange", MethodKind::kEdits, "i", "", {"rangeCode"}, [](const Call& call, Analysis& object) {
        return Outcome{object.SetAnalysisRange(call.Arg(0).toInt()), {}};
    });
    // Binding to another field is the field object's (AttachField, SetFieldID stay in the program).

    for (const AutoClassId handled :
         {AutoClassId::kPredictionAnalysis, AutoClassId::kPredictionFieldInput, AutoClassId::kPredictionFieldOutput})
        Add(handled, MethodKind::kHands,
            {"Release", "", "", {}, [this](const Call& call) {
                 // For a received call, message.service() is the bus name of the caller, so the
                 // handle is looked up by both path and client. This entry uses Add directly and
                 // works on the path, without an object being passed in. Clients that leave
                 // without calling Release are covered by DropClient, which the server calls on
                 // disconnect.
                 return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
             }});
}

} // namespace automation::dbus
