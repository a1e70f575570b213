// The field objects on the bus: the methods every field class shares, the function-defined kinds,
// the input views, and the methods of series and groups that hand field objects out. A field object
// holds an edit of its own, so each one handed to a client is a handle of that client.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/fields/AutoVQFieldOwners.h"
#include "automation/objects/fields/AutoVQFieldSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldSystems.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

// The classes whose objects get the shared field methods in BuildFieldObjects. A class left out of
// this list gets none of them there, Save, Delete and Name included, even if a later block adds
// methods of its own to it.
const AutoClassId kFieldClasses[] = {
    AutoClassId::kField,
    AutoClassId::kAlertField,
    AutoClassId::kCalculationField,
    AutoClassId::kCommitteeField,
    AutoClassId::kEntryExitSystemField,
    AutoClassId::kOptimalSignalField,
    AutoClassId::kOptimizableField,
    AutoClassId::kOptimizableFunction,
    AutoClassId::kPredictionField,
    AutoClassId::kRawDataField,
    AutoClassId::kSignalAnalysisField,
    AutoClassId::kSolutionApplier,
};
// The classes that get GetFunction, SetFunction and GetInputs. Their objects must be calculation
// fields or entry/exit systems in C++, since withFunctions tries just those two casts; an object
// of another type answers E_OBJECT_REQUIRED.
const AutoClassId kFunctionFieldClasses[] = {AutoClassId::kAlertField, AutoClassId::kCalculationField,
                                             AutoClassId::kOptimizableFunction, AutoClassId::kEntryExitSystemField};

// The result shares ownership with the argument, and is empty when the object is null or of
// another type, so test it before use.
template <typename Object> std::shared_ptr<Object> As(const AutoObjectPtr& object)
{
    return std::dynamic_pointer_cast<Object>(object);
}

} // namespace

// Enters the object in the handle table under the caller's bus name and answers its path. "/"
// stands for no path, because a D-Bus object path may not be empty. The table takes the pointer
// over by move; a caller that still needs the object must keep a copy.
QString DBusObjectTree::Hand(const Call& call, AutoObjectPtr object)
{
    // A null object takes no handle. The handlers rely on this: they pass their out pointer here
    // even after a failed call, and one that was left empty becomes "/".
    if (!object)
        return QStringLiteral("/");
    // For an incoming call, service() is the sender's name on the bus. ObjectFor and Release look
    // handles up with the same name, so the three must agree on it.
    const QString path = m_handles.Add(call.message.service(), std::move(object));
    if (!path.isEmpty())
        return path;
    // The client holds the most handles it may: the call answers that, not a path.
    m_handsRefused = true;
    // The reply path is "/" here too, so only m_handsRefused tells this case from a call that had
    // no object to give.
    return QStringLiteral("/");
}

// Finds what a path stands for among handles and stored fields. There are three outcomes: a
// failure, S_OK with an object, and S_OK with an empty object, which means the path is of neither
// sort. Callers must test both the result and the object.
HRESULT DBusObjectTree::ObjectFor(const QString& path, const QString& client, AutoObjectPtr& object) const
{
    // Cleared first, because the S_OK return for a foreign path leaves the object untouched and
    // must not pass off a pointer from an earlier use as found.
    object.reset();
    AutoClassId classId{};
    // Handle paths are tried first and the table's answer is final: a handle that is not found is
    // never read again as the path of a stored field.
    if (DBusHandleTable::IsHandlePath(path, classId))
        return m_handles.Find(path, client, object);
    long id = 0;
    // Not an error: Resolve goes on from here to the classes that are not fields.
    if (!ParseObjectPath(path, classId, id) || !IsFieldClass(classId))
        return S_OK;
    // The path of a stored field (as the events name it): an object for this call only.
    auto field = MakeFieldObject(m_application.Host(), classId);
    // The id alone picks the stored field; the other three arguments stay 0. An unknown class and
    // an id that does not load both answer E_OBJECT_REQUIRED, whatever code Initialize gave.
    if (!field || Failed(field->Initialize(id, 0, 0, 0)))
        return E_OBJECT_REQUIRED;
    // Nothing is entered in m_handles, so reaching a field by its stored path uses up none of the
    // handles a client may hold.
    object = std::move(field);
    return S_OK;
}

// Turns an object path argument into an object: first through ObjectFor, then by building or
// finding the few other kinds that are known by their id alone. "/" gives S_OK with a null object,
// which callers pass on as null. The index counts from 0 but the refusal text counts from 1, so
// index 0 is reported as "argument 1".
HRESULT DBusObjectTree::Resolve(const Call& call, int index, AutoObjectPtr& object) const
{
    object.reset();
    // An argument of another type casts to an empty path. That differs from "/", so it is not
    // taken for a deliberate null.
    const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(index)).path();
    if (path == QLatin1String("/"))
        return S_OK;
    const HRESULT result = ObjectFor(path, call.message.service(), object);
    // Only S_OK with an empty object goes on; a failed lookup must not be tried again as another
    // kind.
    if (Failed(result) || object)
        return result;
    // ObjectFor keeps the class and id it parsed to itself, so the path is parsed once more here.
    AutoClassId classId{};
    long id = 0;
    // The argument by its place and the path it gave.
    const std::string argument = "argument " + std::to_string(index + 1) + " (" + path.toStdString() + ")";
    if (!ParseObjectPath(path, classId, id))
        return RefuseArgument(argument, "names no object of the program");
    // An analysis is looked up by its code in the application's own collection, where the style
    // and function branches below make a new object and give it the id.
    if (classId == AutoClassId::kCommonSignalAnalysis) {
        std::shared_ptr<CAutoVQCommonSignalAnalysisCollection> all;
        CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
        // The order matters: the collection is used only if fetching it succeeded. Both failures
        // give the client the same refusal.
        if (Failed(m_application.get_CommonSignalAnalyses(all)) || Failed(all->FindByCode(id, item)))
            return RefuseArgument(argument, "names no common signal analysis");
        object = std::move(item);
        return S_OK;
    }
    if (classId == AutoClassId::kTradingStyle) {
        auto style = std::make_shared<CAutoVQTradingStyle>(m_application.Host());
        // The success of put_ID is the whole test that the style exists, unlike the function
        // branch, which needs a second question.
        if (Failed(style->put_ID(id)))
            return RefuseArgument(argument, "names no trading style");
        object = std::move(style);
        return S_OK;
    }
    if (classId == AutoClassId::kFunction) {
        // The path names a definition the function database holds, or nothing at all.
        auto function = std::make_shared<CAutoVQFunction>(m_application.Host());
        long type = 0;
        // put_ID succeeding is not enough here, so the type is read as a probe and its value
        // dropped. Only E_OBJECT_REQUIRED counts as a missing definition; with any other failure
        // of get_Type the function is still accepted.
        if (Failed(function->put_ID(id)) || function->get_Type(type) == E_OBJECT_REQUIRED)
            return RefuseArgument(argument, "names no definition of the function database");
        object = std::move(function);
        return S_OK;
    }
    // Reached by paths that parse but whose class has no branch above. An input view is such a
    // case, and has to be passed by its handle.
    return RefuseArgument(argument, "names no object that lives without a handle; pass a handle or a row's path");
}

// Registers the bus methods of the field classes, their inputs and outputs, and the field methods
// of series and groups. The handlers run later, when calls arrive, so they capture this tree and
// the host, which must outlive the registrations, and take copies of the locals of this method.
void DBusObjectTree::BuildFieldObjects()
{
    // Capturing host by reference binds to the host object, not to this local name, so the
    // handlers stay valid after this method returns for as long as the host lives.
    AutomationHost& host = m_application.Host();
    // The methods every field class shares.
    using Field = CAutoVQField;
    // One registration covers the whole class list. GetSet is given the bare property name, as in
    // "Name", while Get, Hands and Action are given the full method name.
    const Methods<Field> field(*this, {std::begin(kFieldClasses), std::end(kFieldClasses)}, MethodKind::kEdits);
    field.Get("GetFieldID", "id", &Field::get_FieldID);
    field.Hands("GetDefinitionField", "field", &Field::get_DefinitionField);
    field.GetSet("DeleteUnusedInputsOnSave", "value", &Field::get_DeleteUnusedInputsOnSave,
                 &Field::put_DeleteUnusedInputsOnSave);
    field.Get("GetHasChanged", "value", &Field::get_HasChanged);
    field.Get("GetHasInputs", "value", &Field::get_HasInputs);
    field.Get("GetIsSignal", "value", &Field::get_IsSignal);
    field.Get("GetIsPseudoField", "value", &Field::get_IsPseudoField);
    field.Get("GetMostRecentValue", "value", &Field::get_MostRecentValue);
    field.Get("GetMostRecentValueDate", "value", &Field::get_MostRecentValueDate);
    field.Get("GetMostRecentValueIsCurrent", "value", &Field::get_MostRecentValueIsCurrent);
    field.GetSet("Name", "name", &Field::get_Name, &Field::put_Name);
    field.GetsRow("GetParentDataSeries", "series", &Field::get_ParentDataSeries);
    field.GetsRow("GetParentGroup", "group", &Field::get_ParentGroup);
    field.Hands("GetSignalAnalysis", "analysis", &Field::get_SignalAnalysis);
    field.Get("GetSignalPosition", "value", &Field::get_SignalPosition);
    field.Get("GetSignalRequiresAction", "value", &Field::get_SignalRequiresAction);
    field.Get("GetStatus", "value", &Field::get_Status);
    field.Get("GetKind", "value", &Field::get_Kind);
    field.GetSet("SaveAsNew", "value", &Field::get_SaveAsNew, &Field::put_SaveAsNew);
    field.HandsAll("GetUnderlyingFields", "fields", &Field::get_UnderlyingFields);
    // An action's kind is stated for each one. Delete, Save and SaveUnique are marked as writes,
    // and ResetName and Unload below as edits of the object.
    field.Action("Delete", MethodKind::kWrites, &Field::Delete);
    field.Action("Save", MethodKind::kWrites, &Field::Save);
    field.Action("SaveUnique", MethodKind::kWrites, &Field::SaveUnique);
    field.Action("ResetName", MethodKind::kEdits, &Field::ResetName);
    field.Action("Unload", MethodKind::kEdits, &Field::Unload);
    field.Hands("FindEqualField", "field", &Field::FindEqualField);
    // The two signature strings are the arguments in and out, and the names run through both: "o"
    // in is "field", "b" out is "equal". The value list of the reply follows the out signature.
    // The other field may be a handle, the path of a stored field or "/", which reaches IsEqualTo
    // as null.
    field("IsEqualTo", MethodKind::kReads, "o", "b", {"field", "equal"}, [this](const Call& call, Field& object) {
        AutoObjectPtr other;
        const HRESULT resolved = Resolve(call, 0, other);
        // The reply still carries a boolean, so that its values match the "b" signature even when
        // the argument is refused.
        if (Failed(resolved))
            return Outcome{resolved, {false}};
        bool equal = false;
        const HRESULT result = object.IsEqualTo(other.get(), equal);
        return Outcome{result, {equal}};
    });
    // Two strings go in and nothing comes out, hence two names and an empty value list.
    field("ExportQuantisetFile", MethodKind::kReads, "ss", "", {"fileName", "quantisetName"},
          [](const Call& call, Field& object) {
              return Outcome{object.ExportQuantisetFile(DBusValue<std::string>::From(call.Arg(0)),
                                                        DBusValue<std::string>::From(call.Arg(1))),
                             {}};
          });

    // The function-defined kinds (entry/exit systems carry the same three methods).
    auto withFunctions = [](const Call& call, auto&& run) -> Outcome {
        // run is a generic lambda compiled once for each of the two types, so both must keep
        // get_Function, put_Function and get_Inputs with matching parameters.
        if (auto calculation = As<CAutoVQCalculationField>(call.object))
            return run(*calculation);
        if (auto system = As<CAutoVQEntryExitSystemField>(call.object))
            return run(*system);
        // Also the answer for a null object. It carries no values, whatever the out signature of
        // the method is.
        return Outcome{E_OBJECT_REQUIRED, {}};
    };
    for (const AutoClassId classId : kFunctionFieldClasses) {
        Add(classId, MethodKind::kReads, {"GetFunction", "", "o", {"function"}, [withFunctions](const Call& call) {
                                              return withFunctions(call, [](auto& object) {
                                                  std::shared_ptr<CAutoVQFunction> function;
                                                  const HRESULT result = object.get_Function(function);
                                                  // A function goes out under its own path and takes
                                                  // no handle, which is why this method is a read.
                                                  // Resolve builds the function again from the id when
                                                  // the client passes that path back.
                                                  return Outcome{result, {PathValue(ObjectPath(function.get()))}};
                                              });
                                          }});
        // "/" resolves to a null function, and put_Function receives it as such.
        Add(classId, MethodKind::kEdits,
            {"SetFunction", "o", "", {"function"}, [this, withFunctions](const Call& call) {
                 AutoObjectPtr function;
                 const HRESULT resolved = Resolve(call, 0, function);
                 if (Failed(resolved))
                     return Outcome{resolved, {}};
                 // Capturing the local pointer by reference is sound here, because withFunctions
                 // calls the lambda before this handler returns.
                 return withFunctions(call, [&function](auto& object) {
                     return Outcome{object.put_Function(function.get()), {}};
                 });
             }});
        // Inputs go out as handles, since Resolve accepts no other path for them; hence kHands,
        // where GetFunction is a read.
        Add(classId, MethodKind::kHands, {"GetInputs", "", "ao", {"inputs"}, [this, withFunctions](const Call& call) {
                                              return withFunctions(call, [this, &call](auto& object) {
                                                  std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
                                                  const HRESULT result = object.get_Inputs(inputs);
                                                  return Outcome{result, {HandAll(call, inputs.get())}};
                                              });
                                          }});
    }
    const Methods<CAutoVQCommitteeField> committee(*this, {AutoClassId::kCommitteeField}, MethodKind::kEdits);
    committee.HandsAll("GetInputs", "members", &CAutoVQCommitteeField::get_Inputs);
    // The first name is the field passed in, the second the new member given back.
    committee.Takes("AddInput", MethodKind::kEdits, {"field", "member"}, &CAutoVQCommitteeField::AddInput);

    // The optimisation settings of committees, entry/exit systems and predictions.
    using Optimizable = CAutoVQOptimizableField;
    {
        // The member pointers are those of the shared base, so each class listed here must derive
        // from it. The optimal signal and the signal analysis are not in the list and register
        // their trading settings themselves further down.
        const Methods<Optimizable> method(*this,
                                          {AutoClassId::kOptimizableField, AutoClassId::kCommitteeField,
                                           AutoClassId::kEntryExitSystemField, AutoClassId::kPredictionField},
                                          MethodKind::kEdits);
        method.GetSet("CrossValidationPercent", "percent", &Optimizable::get_CrossValidationPercent,
                      &Optimizable::put_CrossValidationPercent);
        method.GetSet("TestingPercent", "percent", &Optimizable::get_TestingPercent, &Optimizable::put_TestingPercent);
        method.GetSet("OptimizationStartDate", "date", &Optimizable::get_OptimizationStartDate,
                      &Optimizable::put_OptimizationStartDate);
        method.GetSet("OptimizationEndDate", "date", &Optimizable::get_OptimizationEndDate,
                      &Optimizable::put_OptimizationEndDate);
        method.GetSet("TestSetOrder", "order", &Optimizable::get_TestSetOrder, &Optimizable::put_TestSetOrder);
        // Written as a lambda because the call takes two plain integers, a count and a unit code,
        // which go to the field as they came.
        method("SetOptimizationEndFromStart", MethodKind::kEdits, "ii", "", {"count", "unit"},
               [](const Call& call, Optimizable& object) {
                   return Outcome{object.SetOptimizationEndFromStart(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
               });
        method("SetOptimizationStartFromEnd", MethodKind::kEdits, "ii", "", {"count", "unit"},
               [](const Call& call, Optimizable& object) {
                   return Outcome{object.SetOptimizationStartFromEnd(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
               });
        method.Action("SetOptimizationEndToLastDate", MethodKind::kEdits, &Optimizable::SetOptimizationEndToLastDate);
        method.Action("SetOptimizationStartToFirstDate", MethodKind::kEdits,
                      &Optimizable::SetOptimizationStartToFirstDate);
        method.GetSet("GeneticOptimization", "on", &Optimizable::get_GeneticOptimization,
                      &Optimizable::put_GeneticOptimization);
        // Marked as a write, while the settings it works from are edits.
        method.Action("Optimize", MethodKind::kWrites, &Optimizable::Optimize);
        method.GetsRow("GetTradingStyle", "style", &Optimizable::get_TradingStyle);
        // The style can be given by its own path, as Resolve makes a style object from the id in
        // it.
        method.SetsObject("SetTradingStyle", "style", &Optimizable::put_TradingStyle);
        method.GetSet("UseOriginalDataTradingSettings", "on", &Optimizable::get_UseOriginalDataTradingSettings,
                      &Optimizable::put_UseOriginalDataTradingSettings);
    }

    // The input views.
    for (const AutoClassId classId : {AutoClassId::kCalculationFieldInput, AutoClassId::kCommitteeFieldInput}) {
        using Input = CAutoVQCalculationFieldInput;
        // Both kinds of view are the same C++ type, so a cast cannot tell them apart. The class id
        // they are registered under decides which methods a client sees, so each gets its own
        // registration.
        const Methods<Input> input(*this, {classId}, MethodKind::kEdits);
        input.Hands("GetField", "field", &Input::get_Field);
        input.SetsObject("SetField", "field", &Input::put_Field);
        input.Get("GetName", "name", &Input::get_Name);
        // A calculation input has a value and can be renamed. A committee member has votes and can
        // be removed, and its name is read only.
        if (classId == AutoClassId::kCalculationFieldInput) {
            input.GetSet("Value", "value", &Input::get_Value, &Input::put_Value);
            input.Set("SetName", "name", &Input::put_Name);
        } else {
            input.GetSet("Votes", "votes", &Input::get_Votes, &Input::put_Votes);
            // Marked as an edit, unlike the Delete of a field, which is a write.
            input.Action("Delete", MethodKind::kEdits, &Input::Delete);
        }
    }

    // The optimal signal's look-ahead settings.
    {
        using Signal = CAutoVQOptimalSignalField;
        const Methods<Signal> method(*this, {AutoClassId::kOptimalSignalField}, MethodKind::kEdits);
        method.GetSet("LookAheadBars", "bars", &Signal::get_LookAheadBars, &Signal::put_LookAheadBars);
        method.GetSet("MaximumDrawdown", "value", &Signal::get_MaximumDrawdown, &Signal::put_MaximumDrawdown);
        method.GetSet("MinimumProfit", "value", &Signal::get_MinimumProfit, &Signal::put_MinimumProfit);
        method.GetSet("SignalType", "type", &Signal::get_SignalType, &Signal::put_SignalType);
        method.GetSet("ProfitTargetsInPercent", "value", &Signal::get_ProfitTargetsInPercent,
                      &Signal::put_ProfitTargetsInPercent);
        // Repeated here, with the two style methods below, because this class is outside the list
        // of optimizable classes and has accessors of its own.
        method.GetSet("UseOriginalDataTradingSettings", "value", &Signal::get_UseOriginalDataTradingSettings,
                      &Signal::put_UseOriginalDataTradingSettings);
        method.GetsRow("GetTradingStyle", "style", &Signal::get_TradingStyle);
        method.SetsObject("SetTradingStyle", "style", &Signal::put_TradingStyle);
    }

    // The signal analysis field and its statistic outputs.
    {
        using Analysis = CAutoVQSignalAnalysisField;
        const Methods<Analysis> method(*this, {AutoClassId::kSignalAnalysisField}, MethodKind::kEdits);
        method.GetSet("StartDate", "date", &Analysis::get_StartDate, &Analysis::put_StartDate);
        method.GetSet("EndDate", "date", &Analysis::get_EndDate, &Analysis::put_EndDate);
        method.GetSet("StartOffset", "offset", &Analysis::get_StartOffset, &Analysis::put_StartOffset);
        method.GetSet("StartUnits", "units", &Analysis::get_StartUnits, &Analysis::put_StartUnits);
        method.Hands("GetSignal", "signal", &Analysis::get_Signal);
        method.GetsRow("GetTradingStyle", "style", &Analysis::get_TradingStyle);
        method.SetsObject("SetSignal", "object", &Analysis::put_Signal);
        method.SetsObject("SetTradingStyle", "object", &Analysis::put_TradingStyle);
        method.HandsAll("GetOutputs", "outputs", &Analysis::get_Outputs);
        // Takes an object as the statistic, where AddStatisticOutput below describes it by three
        // numbers and a flag.
        method.Takes("AddOutput", MethodKind::kEdits, {"statistic", "output"}, &Analysis::AddOutput);
        method("AddStatisticOutput", MethodKind::kEdits, "iiib", "o",
               {"statistic", "tradeGroup", "modifier", "withCurrentPosition", "output"},
               [this](const Call& call, Analysis& object) {
                   std::shared_ptr<CAutoVQSignalAnalysisFieldOutput> output;
                   const HRESULT result = object.AddStatisticOutput(call.Arg(0).toInt(), call.Arg(1).toInt(),
                                                                    call.Arg(2).toInt(), call.Arg(3).toBool(), output);
                   // If the call fails and leaves the output empty, the client gets "/" and no
                   // handle is used.
                   return Outcome{result, {PathValue(Hand(call, output))}};
               });
        method.GetSet("UseOriginalDataTradingSettings", "on", &Analysis::get_UseOriginalDataTradingSettings,
                      &Analysis::put_UseOriginalDataTradingSettings);
        Add(AutoClassId::kSignalAnalysisFieldOutput, MethodKind::kReads,
            {"GetName", "", "s", {"name"}, [](const Call& call) {
                 // The cast is checked before the name is read; an object of another type answers
                 // E_OBJECT_REQUIRED with an empty string, so the reply still fits its "s"
                 // signature.
                 auto object = As<CAutoVQSignalAnalysisFieldOutput>(call.object);
                 std::string name;
                 if (object)
                     object->get_Name(name);
                 return Outcome{object ? S_OK : E_OBJECT_REQUIRED, {DBusValue<std::string>::To(name)}};
             }});
    }

    // Every handle can be let go of; a client that leaves the bus lets go of all of its own.
    for (const AutoClassEntry& entry : ObjectMap())
        if (IsFieldClass(entry.id) || entry.id == AutoClassId::kCalculationFieldInput ||
            entry.id == AutoClassId::kCommitteeFieldInput || entry.id == AutoClassId::kSignalAnalysisFieldOutput)
            Add(entry.id, MethodKind::kHands,
                {"Release", "", "", {}, [this](const Call& call) {
                     // The handle is the path the call was sent to, so there is no argument. The
                     // caller's name goes along because handles are entered per client.
                     return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
                 }});

    // Series and groups hand out field objects.
    struct Owner {
        AutoClassId classId;
        // True for a series, false for a group. It decides which of the two owner ids is filled
        // and whether NewRawDataField is offered.
        bool series;
    };
    for (const Owner owner : {Owner{AutoClassId::kDataSeries, true}, Owner{AutoClassId::kGroup, false}}) {
        const bool series = owner.series;
        // Puts the id of the called object in the place its owner kind needs and 0 in the other:
        // series 7 gives (7, 0), group 7 gives (0, 7). The owner functions take both ids, so one
        // handler serves both classes.
        auto ids = [series](const Call& call) {
            return std::pair<long, long>(series ? call.id : 0, series ? 0 : call.id);
        };
        Add(owner.classId, MethodKind::kHands,
            {"GetFields", "", "ao", {"fields"}, [this, &host, ids](const Call& call) {
                 std::shared_ptr<CAutoVQFieldCollection> fields;
                 const auto [dataId, groupId] = ids(call);
                 const HRESULT result = GetOwnerFields(host, dataId, groupId, false, fields);
                 // If the fetch fails without setting the collection, HandAll gets a null pointer
                 // and has to accept it.
                 return Outcome{result, {HandAll(call, fields.get())}};
             }});
        // A read that uses no handles, so a client that needs only the names does not spend its
        // allowance as GetFields would.
        Add(owner.classId, MethodKind::kReads, {"GetFieldNames", "", "as", {"names"}, [&host, ids](const Call& call) {
                                                    std::shared_ptr<CAutoVQFieldCollection> fields;
                                                    const auto [dataId, groupId] = ids(call);
                                                    HRESULT result =
                                                        GetOwnerFields(host, dataId, groupId, false, fields);
                                                    std::vector<std::string> names;
                                                    // The collection may be used only after a successful
                                                    // fetch. On failure the list stays empty and the
                                                    // first error is the one answered.
                                                    if (Succeeded(result))
                                                        result = fields->get_Names(names);
                                                    QStringList list;
                                                    for (const std::string& name : names)
                                                        list.append(QString::fromStdString(name));
                                                    return Outcome{result, {list}};
                                                }});
        Add(owner.classId, MethodKind::kHands,
            {"FindField", "s", "o", {"name", "field"}, [this, &host, ids](const Call& call) {
                 const std::string name = DBusValue<std::string>::From(call.Arg(0));
                 // Checked before the collection is fetched, so an overlong name costs no lookup.
                 // The refusal names the argument and the limit.
                 if (!FitsColumn(name, kMaxSoughtNameLength))
                     return Outcome{RefuseArgument("name", "is longer than " + std::to_string(kMaxSoughtNameLength) +
                                                               " characters, which no field has"),
                                    {}};
                 std::shared_ptr<CAutoVQFieldCollection> fields;
                 const auto [dataId, groupId] = ids(call);
                 HRESULT result = GetOwnerFields(host, dataId, groupId, false, fields);
                 CAutoVQFieldCollection::ItemPtr item;
                 // item stays empty when the fetch fails, and Hand then turns it into "/".
                 if (Succeeded(result))
                     result = fields->FindByName(name, item);
                 return Outcome{result, {PathValue(Hand(call, item))}};
             }});
        // Each pair becomes a method without arguments that creates one kind of field. The bus
        // name and the constant need not match: NewSolutionApplier creates kKindQuantiset.
        const std::pair<const char*, long> kinds[] = {
            {"NewAlertField", CAutoVQField::kKindAlert},
            {"NewCalculationField", CAutoVQField::kKindCalculation},
            {"NewCommitteeField", CAutoVQField::kKindCommittee},
            {"NewEntryExitSystemField", CAutoVQField::kKindEntryExit},
            {"NewOptimalSignalField", CAutoVQField::kKindOptimalSignal},
            {"NewPredictionField", CAutoVQField::kKindPrediction},
            {"NewSignalAnalysisField", CAutoVQField::kKindSignalAnalysis},
            {"NewSolutionApplier", CAutoVQField::kKindQuantiset},
            {"NewRawDataField", CAutoVQField::kKindRawData},
        };
        for (const auto& [name, kind] : kinds) {
            // Raw data fields are offered on a series only, so a group gets eight of these nine
            // methods.
            if (!series && kind == CAutoVQField::kKindRawData)
                continue;
            // A plain copy for the lambda: kind is a structured binding, which C++17 does not let
            // a lambda capture.
            const long code = kind;
            Add(owner.classId, MethodKind::kHands,
                {name, "", "o", {"field"}, [this, &host, ids, code](const Call& call) {
                     std::shared_ptr<CAutoVQField> created;
                     const auto [dataId, groupId] = ids(call);
                     const HRESULT result = NewOwnerField(host, dataId, groupId, code, created);
                     return Outcome{result, {PathValue(Hand(call, created))}};
                 }});
        }
        // The same creation with the kind as an argument, read by NewOwnerFieldByKind.
        Add(owner.classId, MethodKind::kHands,
            {"NewField", "i", "o", {"kind", "field"}, [this, &host, ids](const Call& call) {
                 std::shared_ptr<CAutoVQField> created;
                 const auto [dataId, groupId] = ids(call);
                 const HRESULT result = NewOwnerFieldByKind(host, dataId, groupId, call.Arg(0).toInt(), created);
                 return Outcome{result, {PathValue(Hand(call, created))}};
             }});
        // Has the same signature as NewField but goes to a different function, so the two should
        // not be merged on looks alone.
        Add(owner.classId, MethodKind::kHands,
            {"NewFieldOfKind", "i", "o", {"kind", "field"}, [this, &host, ids](const Call& call) {
                 std::shared_ptr<CAutoVQField> created;
                 const auto [dataId, groupId] = ids(call);
                 const HRESULT result = NewOwnerFieldOfKind(host, dataId, groupId, call.Arg(0).toInt(), created);
                 return Outcome{result, {PathValue(Hand(call, created))}};
             }});
    }
    // For series only. It differs from GetFields in the true flag, and passes group 0 because the
    // id is known to be that of a series.
    Add(AutoClassId::kDataSeries, MethodKind::kHands,
        {"GetRawFields", "", "ao", {"fields"}, [this, &host](const Call& call) {
             std::shared_ptr<CAutoVQFieldCollection> fields;
             const HRESULT result = GetOwnerFields(host, call.id, 0, true, fields);
             return Outcome{result, {HandAll(call, fields.get())}};
         }});
    // The number is the slot that GetSeriesSignalField and PutSeriesSignalField are given, and the
    // name becomes the end of the method names.
    const std::pair<const char*, long> signalSlots[] = {
        {"PrimarySignal", 10}, {"SecondarySignal", 11}, {"ServiceSignal", 12}};
    for (const auto& [name, slot] : signalSlots) {
        // Copied for the same reason as the kind code above: the binding itself cannot be
        // captured.
        const long which = slot;
        Add(AutoClassId::kDataSeries, MethodKind::kHands,
            {QStringLiteral("Get") + name, "", "o", {"field"}, [this, &host, which](const Call& call) {
                 std::shared_ptr<CAutoVQField> signal;
                 const HRESULT result = GetSeriesSignalField(host, call.id, which, signal);
                 return Outcome{result, {PathValue(Hand(call, signal))}};
             }});
        // The service signal has no setter. The loop therefore registers five methods: Get and Set
        // for the primary and secondary signal, and GetServiceSignal.
        if (which == 12)
            continue;
        // A write, not an edit: the series is addressed by its id in the call, and no handle keeps
        // the change for a later Save.
        Add(AutoClassId::kDataSeries, MethodKind::kWrites,
            {QStringLiteral("Set") + name, "o", "", {"field"}, [this, &host, which](const Call& call) {
                 AutoObjectPtr signal;
                 const HRESULT resolved = Resolve(call, 0, signal);
                 if (Failed(resolved))
                     return Outcome{resolved, {}};
                 // With "/" as the argument the signal is null, and is passed on so. The local
                 // pointer keeps a resolved field alive until the call is done.
                 return Outcome{PutSeriesSignalField(host, call.id, which, signal.get()), {}};
             }});
    }
}

} // namespace automation::dbus
