// The prediction field on the bus: its network, training and output settings, its input and output
// views, and its prediction analysis. Views and the analysis are handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/objects/AutoVQFieldInputs.h"
#include "automation/objects/AutoVQFieldPrediction.h"
#include "automation/objects/AutoVQGeneticSettings.h"
#include "automation/objects/AutoVQPredictionAnalysis.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

template <typename Object> std::shared_ptr<Object> As(const AutoObjectPtr& object)
{
    return std::dynamic_pointer_cast<Object>(object);
}

// A value as the bus carries it, and back.
QVariant Wire(short value)
{
    return QVariant::fromValue(static_cast<qint16>(value));
}
QVariant Wire(long value)
{
    return QVariant::fromValue(static_cast<qint32>(value));
}
QVariant Wire(bool value)
{
    return value;
}
QVariant Wire(double value)
{
    return value;
}
QVariant Wire(const std::string& value)
{
    return QString::fromStdString(value);
}
template <typename T> T Unwire(const QVariant& value);
template <> short Unwire<short>(const QVariant& value)
{
    return static_cast<short>(value.toInt());
}
template <> long Unwire<long>(const QVariant& value)
{
    return value.toInt();
}
template <> bool Unwire<bool>(const QVariant& value)
{
    return value.toBool();
}
template <> double Unwire<double>(const QVariant& value)
{
    return value.toDouble();
}
template <> std::string Unwire<std::string>(const QVariant& value)
{
    return value.toString().toStdString();
}
template <typename T> const char* Signature();
template <> const char* Signature<short>()
{
    return "n";
}
template <> const char* Signature<long>()
{
    return "i";
}
template <> const char* Signature<bool>()
{
    return "b";
}
template <> const char* Signature<double>()
{
    return "d";
}
template <> const char* Signature<std::string>()
{
    return "s";
}

} // namespace

void DBusObjectTree::BuildPredictionObjects()
{
    // A method of one class whose object is T (the call's handle or stored-field object).
    auto on = [this]<typename T>(AutoClassId classId, std::type_identity<T>, const QString& name, const char* in,
                                 const char* out, QStringList args, std::function<Outcome(const Call&, T&)> run) {
        Add(classId, {name, in, out, args, [run](const Call& call) {
                          auto object = As<T>(call.object);
                          return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                      }});
    };
    // A property as a Get/Set pair (setter may be null for a read-only one).
    auto property = [on]<typename T, typename V, typename G, typename S>(
                        AutoClassId classId, std::type_identity<T> type, std::type_identity<V>, const char* name,
                        G getter, S setter) {
        on(classId, type, QStringLiteral("Get") + name, "", Signature<V>(), {"value"},
           std::function<Outcome(const Call&, T&)>([getter](const Call&, T& object) {
               V value{};
               const HRESULT result = (object.*getter)(value);
               return Outcome{result, {Wire(value)}};
           }));
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            on(classId, type, QStringLiteral("Set") + name, Signature<V>(), "", {"value"},
               std::function<Outcome(const Call&, T&)>([setter](const Call& call, T& object) {
                   return Outcome{(object.*setter)(Unwire<V>(call.Arg(0))), {}};
               }));
    };
    // A method that hands out an object as a handle of the caller.
    auto handing = [this, on]<typename T, typename R>(AutoClassId classId, std::type_identity<T> type,
                                                      std::type_identity<R>, const char* name,
                                                      HRESULT (T::*getter)(std::shared_ptr<R>&)) {
        on(classId, type, name, "", "o", {"object"},
           std::function<Outcome(const Call&, T&)>([this, getter](const Call& call, T& object) {
               std::shared_ptr<R> result;
               const HRESULT status = (object.*getter)(result);
               return Outcome{status, {QVariant::fromValue(QDBusObjectPath(Hand(call, result)))}};
           }));
    };
    // A method that takes an object path and hands out an object.
    auto taking = [this, on]<typename T, typename R>(AutoClassId classId, std::type_identity<T> type,
                                                     std::type_identity<R>, const char* name,
                                                     HRESULT (T::*method)(const CAutoVQObject*, std::shared_ptr<R>&)) {
        on(classId, type, name, "o", "o", {"object", "result"},
           std::function<Outcome(const Call&, T&)>([this, method](const Call& call, T& object) {
               AutoObjectPtr argument;
               const HRESULT resolved = Resolve(call, 0, argument);
               if (Failed(resolved))
                   return Outcome{resolved, {}};
               std::shared_ptr<R> result;
               const HRESULT status = (object.*method)(argument.get(), result);
               return Outcome{status, {QVariant::fromValue(QDBusObjectPath(Hand(call, result)))}};
           }));
    };
    auto setObject = [this, on]<typename T>(AutoClassId classId, std::type_identity<T> type, const char* name,
                                            HRESULT (T::*setter)(const CAutoVQObject*)) {
        on(classId, type, name, "o", "", {"object"},
           std::function<Outcome(const Call&, T&)>([this, setter](const Call& call, T& object) {
               AutoObjectPtr argument;
               const HRESULT resolved = Resolve(call, 0, argument);
               if (Failed(resolved))
                   return Outcome{resolved, {}};
               return Outcome{(object.*setter)(argument.get()), {}};
           }));
    };

    // ---- the field ----
    using Field = CAutoVQPredictionField;
    const AutoClassId F = AutoClassId::kPredictionField;
    const std::type_identity<Field> field;
    const std::type_identity<short> S;
    const std::type_identity<long> L;
    const std::type_identity<bool> B;
    const std::type_identity<double> D;
    property(F, field, std::type_identity<std::string>{}, "PredictionDLL", &Field::get_PredictionDLL,
             &Field::put_PredictionDLL);
    property(F, field, L, "DesiredPreprocessing", &Field::get_DesiredPreprocessing, &Field::put_DesiredPreprocessing);
    property(F, field, S, "SamplesInAdvance", &Field::get_SamplesInAdvance, &Field::put_SamplesInAdvance);
    property(F, field, S, "HiddenLayers", &Field::get_HiddenLayers, &Field::put_HiddenLayers);
    property(F, field, S, "TrainingEpochs", &Field::get_TrainingEpochs, &Field::put_TrainingEpochs);
    property(F, field, S, "ImprovementEpochs", &Field::get_ImprovementEpochs, &Field::put_ImprovementEpochs);
    property(F, field, S, "MemoryDepth", &Field::get_MemoryDepth, &Field::put_MemoryDepth);
    property(F, field, D, "SamplesPerWeight", &Field::get_SamplesPerWeight, nullptr);
    property(F, field, S, "SamplesToWeightsRatio", &Field::get_SamplesToWeightsRatio,
             &Field::put_SamplesToWeightsRatio);
    property(F, field, L, "NetworkType", &Field::get_NetworkType, &Field::put_NetworkType);
    property(F, field, S, "TrainingPasses", &Field::get_TrainingPasses, &Field::put_TrainingPasses);
    property(F, field, B, "NeedsTraining", &Field::get_NeedsTraining, &Field::put_NeedsTraining);
    property(F, field, L, "Postprocessing", &Field::get_Postprocessing, &Field::put_Postprocessing);
    property(F, field, L, "GeneticTrainingCriterion", &Field::get_GeneticTrainingCriterion,
             &Field::put_GeneticTrainingCriterion);
    property(F, field, B, "AutoSizeHiddenLayers", &Field::get_AutoSizeHiddenLayers, &Field::put_AutoSizeHiddenLayers);
    property(F, field, B, "OutputGeneticOption", &Field::get_OutputGeneticOption, &Field::put_OutputGeneticOption);
    handing(F, field, std::type_identity<CAutoVQField>{}, "GetDesiredOutput", &Field::get_DesiredOutput);
    setObject(F, field, "SetDesiredOutput", &Field::put_DesiredOutput);
    handing(F, field, std::type_identity<CAutoVQGeneticSettings>{}, "GetOutputGeneticSettings",
            &Field::get_OutputGeneticSettings);
    handing(F, field, std::type_identity<CAutoVQPredictionAnalysis>{}, "GetPredictionAnalysis",
            &Field::get_PredictionAnalysis);
    taking(F, field, std::type_identity<CAutoVQCalculationFieldInput>{}, "AddInput", &Field::AddInput);
    taking(F, field, std::type_identity<CAutoVQCalculationFieldInput>{}, "AddFunctionInput", &Field::AddFunctionInput);
    taking(F, field, std::type_identity<CAutoVQPredictionFieldOutput>{}, "AddOutput", &Field::AddOutput);
    auto list = [this](const Call& call, const auto& collection) {
        QList<QDBusObjectPath> paths;
        if (collection)
            for (const auto& item : collection->Items())
                paths.append(QDBusObjectPath(Hand(call, item)));
        return QVariant::fromValue(paths);
    };
    on(F, field, "GetInputs", "", "ao", {"inputs"},
       std::function<Outcome(const Call&, Field&)>([list](const Call& call, Field& object) {
           std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
           const HRESULT result = object.get_Inputs(inputs);
           return Outcome{result, {list(call, inputs)}};
       }));
    on(F, field, "GetOutputs", "", "ao", {"outputs"},
       std::function<Outcome(const Call&, Field&)>([list](const Call& call, Field& object) {
           std::shared_ptr<CAutoVQPredictionFieldOutputCollection> outputs;
           const HRESULT result = object.get_Outputs(outputs);
           return Outcome{result, {list(call, outputs)}};
       }));
    const std::pair<const char*, HRESULT (Field::*)(long, bool, double&)> figures[] = {
        {"GetDirectionAccuracy", &Field::GetDirectionAccuracy},
        {"GetCorrelation", &Field::GetCorrelation},
        {"GetError", &Field::GetError}};
    for (const auto& [name, getter] : figures)
        on(F, field, name, "ib", "d", {"rangeCode", "flag", "value"},
           std::function<Outcome(const Call&, Field&)>([get = getter](const Call& call, Field& object) {
               double value = 0.0;
               const HRESULT result = (object.*get)(call.Arg(0).toInt(), call.Arg(1).toBool(), value);
               return Outcome{result, {value}};
           }));
    on(F, field, "ApplyTrainingPreset", "i", "", {"preset"},
       std::function<Outcome(const Call&, Field&)>([](const Call& call, Field& object) {
           return Outcome{object.ApplyTrainingPreset(call.Arg(0).toInt()), {}};
       }));
    for (const auto& [name, method] :
         {std::pair<const char*, HRESULT (Field::*)()>{"KeepHiddenLayerSizes", &Field::KeepHiddenLayerSizes},
          std::pair<const char*, HRESULT (Field::*)()>{"Retrain", &Field::Retrain}})
        on(F, field, name, "", "", {},
           std::function<Outcome(const Call&, Field&)>([run = method](const Call&, Field& object) {
               return Outcome{(object.*run)(), {}};
           }));

    // ---- the input views ----
    using Input = CAutoVQCalculationFieldInput;
    const AutoClassId I = AutoClassId::kPredictionFieldInput;
    const std::type_identity<Input> input;
    on(I, input, "GetField", "", "o", {"field"},
       std::function<Outcome(const Call&, Input&)>([this](const Call& call, Input& object) {
           std::shared_ptr<CAutoVQField> source;
           const HRESULT result = object.get_Field(source);
           return Outcome{result, {QVariant::fromValue(QDBusObjectPath(Hand(call, source)))}};
       }));
    setObject(I, input, "SetField", &Input::put_Field);
    property(I, input, B, "ExcludedFromTraining", &Input::get_ExcludedFromTraining, &Input::put_ExcludedFromTraining);
    property(I, input, B, "OptimizationAllowed", &Input::get_OptimizationAllowed, &Input::put_OptimizationAllowed);
    property(I, input, L, "Preprocessing", &Input::get_Preprocessing, &Input::put_Preprocessing);
    on(I, input, "GetFunction", "", "o", {"function"},
       std::function<Outcome(const Call&, Input&)>([this](const Call& call, Input& object) {
           std::shared_ptr<CAutoVQField> function;
           const HRESULT result = object.get_Function(function);
           return Outcome{result, {QVariant::fromValue(QDBusObjectPath(Hand(call, function)))}};
       }));
    on(I, input, "Delete", "", "", {}, std::function<Outcome(const Call&, Input&)>([](const Call&, Input& object) {
           return Outcome{object.Delete(), {}};
       }));

    // ---- the output views ----
    using Output = CAutoVQPredictionFieldOutput;
    const AutoClassId O = AutoClassId::kPredictionFieldOutput;
    const std::type_identity<Output> output;
    on(O, output, "GetDesiredOutput", "", "o", {"field"},
       std::function<Outcome(const Call&, Output&)>([this](const Call& call, Output& object) {
           std::shared_ptr<CAutoVQField> desired;
           const HRESULT result = object.get_DesiredOutput(desired);
           return Outcome{result, {QVariant::fromValue(QDBusObjectPath(Hand(call, desired)))}};
       }));
    setObject(O, output, "SetDesiredOutput", &Output::put_DesiredOutput);
    property(O, output, L, "DesiredPreprocessing", &Output::get_DesiredPreprocessing,
             &Output::put_DesiredPreprocessing);
    property(O, output, S, "SamplesInAdvance", &Output::get_SamplesInAdvance, &Output::put_SamplesInAdvance);

    // ---- the analysis ----
    using Analysis = CAutoVQPredictionAnalysis;
    const AutoClassId A = AutoClassId::kPredictionAnalysis;
    const std::type_identity<Analysis> analysis;
    property(A, analysis, D, "StartDate", &Analysis::get_StartDate, &Analysis::put_StartDate);
    property(A, analysis, D, "EndDate", &Analysis::get_EndDate, &Analysis::put_EndDate);
    on(A, analysis, "GetSamples", "i", "i", {"group", "count"},
       std::function<Outcome(const Call&, Analysis&)>([](const Call& call, Analysis& object) {
           long count = 0;
           const HRESULT result = object.get_Samples(call.Arg(0).toInt(), count);
           return Outcome{result, {Wire(count)}};
       }));
    const std::pair<const char*, HRESULT (Analysis::*)(long, double&)> byGroup[] = {
        {"GetError", &Analysis::get_Error},
        {"GetChangeError", &Analysis::get_ChangeError},
        {"GetCorrelation", &Analysis::get_Correlation},
        {"GetChangeCorrelation", &Analysis::get_ChangeCorrelation},
        {"GetCorrectDirection", &Analysis::get_CorrectDirection}};
    for (const auto& [name, getter] : byGroup)
        on(A, analysis, name, "i", "d", {"group", "value"},
           std::function<Outcome(const Call&, Analysis&)>([get = getter](const Call& call, Analysis& object) {
               double value = 0.0;
               const HRESULT result = (object.*get)(call.Arg(0).toInt(), value);
               return Outcome{result, {value}};
           }));
    on(A, analysis, "GetConfusionCount", "iib", "d", {"rowClass", "columnClass", "asFraction", "value"},
       std::function<Outcome(const Call&, Analysis&)>([](const Call& call, Analysis& object) {
           double value = 0.0;
           const HRESULT result =
               object.GetConfusionCount(call.Arg(0).toInt(), call.Arg(1).toInt(), call.Arg(2).toBool(), value);
           return Outcome{result, {value}};
       }));
    on(A, analysis, "GetCorrectDirectionRatio", "bb", "d", {"first", "second", "value"},
       std::function<Outcome(const Call&, Analysis&)>([](const Call& call, Analysis& object) {
           double value = 0.0;
           const HRESULT result = object.GetCorrectDirectionRatio(call.Arg(0).toBool(), call.Arg(1).toBool(), value);
           return Outcome{result, {value}};
       }));
    on(A, analysis, "SetAnalysisRange", "i", "", {"rangeCode"},
       std::function<Outcome(const Call&, Analysis&)>([](const Call& call, Analysis& object) {
           return Outcome{object.SetAnalysisRange(call.Arg(0).toInt()), {}};
       }));
    // Binding to another field is the field object's (AttachField, SetFieldID stay in the program).

    for (const AutoClassId handled :
         {AutoClassId::kPredictionAnalysis, AutoClassId::kPredictionFieldInput, AutoClassId::kPredictionFieldOutput})
        Add(handled, {"Release", "", "", {}, [this](const Call& call) {
                          return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
                      }});
}

} // namespace automation::dbus
