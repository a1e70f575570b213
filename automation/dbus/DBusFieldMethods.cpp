// The field objects on the bus: the methods every field class shares, the function-defined kinds,
// the input views, and the methods of series and groups that hand field objects out. A field object
// holds an edit of its own, so each one handed to a client is a handle of that client.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/AutoVQDataSeries.h"
#include "automation/objects/AutoVQFieldCalculation.h"
#include "automation/objects/AutoVQFieldCollection.h"
#include "automation/objects/AutoVQFieldFactory.h"
#include "automation/objects/AutoVQFieldInputs.h"
#include "automation/objects/AutoVQFieldOwners.h"
#include "automation/objects/AutoVQFieldSignalAnalysis.h"
#include "automation/objects/AutoVQFieldSystems.h"
#include "automation/objects/AutoVQFunction.h"
#include "automation/objects/AutoVQGroup.h"
#include "automation/objects/AutoVQTradingStyle.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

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
const AutoClassId kFunctionFieldClasses[] = {AutoClassId::kAlertField, AutoClassId::kCalculationField,
                                             AutoClassId::kOptimizableFunction, AutoClassId::kEntryExitSystemField};

QVariant Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string ArgText(const QVariant& value)
{
    return value.toString().toStdString();
}

QVariant Int(long value)
{
    return QVariant::fromValue(static_cast<qint32>(value));
}

QVariant Path(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

template <typename Object> std::shared_ptr<Object> As(const AutoObjectPtr& object)
{
    return std::dynamic_pointer_cast<Object>(object);
}

} // namespace

QString DBusObjectTree::Hand(const Call& call, AutoObjectPtr object)
{
    if (!object)
        return QStringLiteral("/");
    const QString path = m_handles.Add(call.message.service(), std::move(object));
    if (!path.isEmpty())
        return path;
    // The client holds the most handles it may: the call answers that, not a path.
    m_handsRefused = true;
    return QStringLiteral("/");
}

HRESULT DBusObjectTree::ObjectFor(const QString& path, const QString& client, AutoObjectPtr& object) const
{
    object.reset();
    AutoClassId classId{};
    if (DBusHandleTable::IsHandlePath(path, classId))
        return m_handles.Find(path, client, object);
    long id = 0;
    if (!ParseObjectPath(path, classId, id) || !IsFieldClass(classId))
        return S_OK;
    // The path of a stored field (as the events name it): an object for this call only.
    auto field = MakeFieldObject(m_application.Host(), classId);
    if (!field || Failed(field->Initialize(id, 0, 0, 0)))
        return E_OBJECT_REQUIRED;
    object = std::move(field);
    return S_OK;
}

HRESULT DBusObjectTree::Resolve(const Call& call, int index, AutoObjectPtr& object) const
{
    object.reset();
    const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(index)).path();
    if (path == QLatin1String("/"))
        return S_OK;
    const HRESULT result = ObjectFor(path, call.message.service(), object);
    if (Failed(result) || object)
        return result;
    AutoClassId classId{};
    long id = 0;
    if (!ParseObjectPath(path, classId, id))
        return E_INVALIDARG;
    if (classId == AutoClassId::kCommonSignalAnalysis) {
        std::shared_ptr<CAutoVQCommonSignalAnalysisCollection> all;
        CAutoVQCommonSignalAnalysisCollection::ItemPtr item;
        if (Failed(m_application.get_CommonSignalAnalyses(all)) || Failed(all->FindByCode(id, item)))
            return E_INVALIDARG;
        object = std::move(item);
        return S_OK;
    }
    if (classId == AutoClassId::kTradingStyle) {
        auto style = std::make_shared<CAutoVQTradingStyle>(m_application.Host());
        if (Failed(style->put_ID(id)))
            return E_INVALIDARG;
        object = std::move(style);
        return S_OK;
    }
    if (classId == AutoClassId::kFunction) {
        auto function = std::make_shared<CAutoVQFunction>(m_application.Host());
        function->put_ID(id);
        object = std::move(function);
        return S_OK;
    }
    return E_INVALIDARG;
}

void DBusObjectTree::BuildFieldObjects()
{
    AutomationHost& host = m_application.Host();
    // A collection handed out as the caller's handles on its items.
    auto HandList = [this](const Call& call, const auto& collection) {
        QList<QDBusObjectPath> paths;
        if (collection)
            for (const auto& item : collection->Items())
                paths.append(QDBusObjectPath(Hand(call, item)));
        return QVariant::fromValue(paths);
    };
    // A method of a field class: the call's object as a field (a stored field's path or a handle).
    using FieldRun = std::function<Outcome(const Call&, CAutoVQField&)>;
    auto field = [this](const char* name, const char* in, const char* out, QStringList args, FieldRun run) {
        for (const AutoClassId classId : kFieldClasses)
            Add(classId, {name, in, out, args, [run](const Call& call) {
                              auto object = As<CAutoVQField>(call.object);
                              return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                          }});
    };
    auto flag = [&](const char* name, HRESULT (CAutoVQField::*getter)(bool&)) {
        field(name, "", "b", {"value"}, [getter](const Call&, CAutoVQField& object) {
            bool value = false;
            const HRESULT result = (object.*getter)(value);
            return Outcome{result, {value}};
        });
    };
    auto setFlag = [&](const char* name, HRESULT (CAutoVQField::*setter)(bool)) {
        field(name, "b", "", {"value"}, [setter](const Call& call, CAutoVQField& object) {
            return Outcome{(object.*setter)(call.Arg(0).toBool()), {}};
        });
    };
    auto number = [&](const char* name, HRESULT (CAutoVQField::*getter)(double&)) {
        field(name, "", "d", {"value"}, [getter](const Call&, CAutoVQField& object) {
            double value = 0.0;
            const HRESULT result = (object.*getter)(value);
            return Outcome{result, {value}};
        });
    };
    auto count = [&](const char* name, HRESULT (CAutoVQField::*getter)(long&)) {
        field(name, "", "i", {"value"}, [getter](const Call&, CAutoVQField& object) {
            long value = 0;
            const HRESULT result = (object.*getter)(value);
            return Outcome{result, {Int(value)}};
        });
    };
    auto action = [&](const char* name, HRESULT (CAutoVQField::*method)()) {
        field(name, "", "", {}, [method](const Call&, CAutoVQField& object) {
            return Outcome{(object.*method)(), {}};
        });
    };
    auto fieldGetter = [&](const char* name, HRESULT (CAutoVQField::*getter)(std::shared_ptr<CAutoVQField>&)) {
        field(name, "", "o", {"field"}, [this, getter](const Call& call, CAutoVQField& object) {
            std::shared_ptr<CAutoVQField> result;
            const HRESULT status = (object.*getter)(result);
            return Outcome{status, {Path(Hand(call, result))}};
        });
    };

    field("GetFieldID", "", "i", {"id"}, [](const Call&, CAutoVQField& object) {
        long id = 0;
        const HRESULT result = object.get_FieldID(id);
        return Outcome{result, {Int(id)}};
    });
    fieldGetter("GetDefinitionField", &CAutoVQField::get_DefinitionField);
    flag("GetDeleteUnusedInputsOnSave", &CAutoVQField::get_DeleteUnusedInputsOnSave);
    setFlag("SetDeleteUnusedInputsOnSave", &CAutoVQField::put_DeleteUnusedInputsOnSave);
    flag("GetHasChanged", &CAutoVQField::get_HasChanged);
    flag("GetHasInputs", &CAutoVQField::get_HasInputs);
    flag("GetIsSignal", &CAutoVQField::get_IsSignal);
    field("GetIsPseudoField", "", "b", {"value"}, [](const Call&, CAutoVQField& object) {
        bool value = false;
        const HRESULT result = object.get_IsPseudoField(value);
        return Outcome{result, {value}};
    });
    number("GetMostRecentValue", &CAutoVQField::get_MostRecentValue);
    number("GetMostRecentValueDate", &CAutoVQField::get_MostRecentValueDate);
    flag("GetMostRecentValueIsCurrent", &CAutoVQField::get_MostRecentValueIsCurrent);
    field("GetName", "", "s", {"name"}, [](const Call&, CAutoVQField& object) {
        std::string name;
        const HRESULT result = object.get_Name(name);
        return Outcome{result, {Text(name)}};
    });
    field("SetName", "s", "", {"name"}, [](const Call& call, CAutoVQField& object) {
        return Outcome{object.put_Name(ArgText(call.Arg(0))), {}};
    });
    field("GetParentDataSeries", "", "o", {"series"}, [](const Call&, CAutoVQField& object) {
        std::shared_ptr<CAutoVQDataSeries> series;
        const HRESULT result = object.get_ParentDataSeries(series);
        return Outcome{result, {Path(ObjectPath(series.get()))}};
    });
    field("GetParentGroup", "", "o", {"group"}, [](const Call&, CAutoVQField& object) {
        std::shared_ptr<CAutoVQGroup> group;
        const HRESULT result = object.get_ParentGroup(group);
        return Outcome{result, {Path(ObjectPath(group.get()))}};
    });
    field("GetSignalAnalysis", "", "o", {"analysis"}, [this](const Call& call, CAutoVQField& object) {
        std::shared_ptr<CAutoVQFieldAnalysis> analysis;
        const HRESULT result = object.get_SignalAnalysis(analysis);
        return Outcome{result, {Path(Hand(call, analysis))}};
    });
    count("GetSignalPosition", &CAutoVQField::get_SignalPosition);
    flag("GetSignalRequiresAction", &CAutoVQField::get_SignalRequiresAction);
    count("GetStatus", &CAutoVQField::get_Status);
    count("GetKind", &CAutoVQField::get_Kind);
    flag("GetSaveAsNew", &CAutoVQField::get_SaveAsNew);
    setFlag("SetSaveAsNew", &CAutoVQField::put_SaveAsNew);
    field("GetUnderlyingFields", "", "ao", {"fields"}, [HandList](const Call& call, CAutoVQField& object) {
        std::shared_ptr<CAutoVQFieldCollection> fields;
        const HRESULT result = object.get_UnderlyingFields(fields);
        return Outcome{result, {HandList(call, fields)}};
    });
    action("Delete", &CAutoVQField::Delete);
    action("Save", &CAutoVQField::Save);
    action("SaveUnique", &CAutoVQField::SaveUnique);
    action("ResetName", &CAutoVQField::ResetName);
    action("Unload", &CAutoVQField::Unload);
    fieldGetter("FindEqualField", &CAutoVQField::FindEqualField);
    field("IsEqualTo", "o", "b", {"field", "equal"}, [this](const Call& call, CAutoVQField& object) {
        AutoObjectPtr other;
        const HRESULT resolved = Resolve(call, 0, other);
        if (Failed(resolved))
            return Outcome{resolved, {false}};
        bool equal = false;
        const HRESULT result = object.IsEqualTo(other.get(), equal);
        return Outcome{result, {equal}};
    });
    field("ExportQuantisetFile", "ss", "", {"fileName", "quantisetName"}, [](const Call& call, CAutoVQField& object) {
        return Outcome{object.ExportQuantisetFile(ArgText(call.Arg(0)), ArgText(call.Arg(1))), {}};
    });

    // The function-defined kinds (entry/exit systems carry the same three methods).
    auto withFunctions = [](const Call& call, auto&& run) -> Outcome {
        if (auto calculation = As<CAutoVQCalculationField>(call.object))
            return run(*calculation);
        if (auto system = As<CAutoVQEntryExitSystemField>(call.object))
            return run(*system);
        return Outcome{E_OBJECT_REQUIRED, {}};
    };
    for (const AutoClassId classId : kFunctionFieldClasses) {
        Add(classId, {"GetFunction", "", "o", {"function"}, [withFunctions](const Call& call) {
                          return withFunctions(call, [](auto& object) {
                              std::shared_ptr<CAutoVQFunction> function;
                              const HRESULT result = object.get_Function(function);
                              return Outcome{result, {Path(ObjectPath(function.get()))}};
                          });
                      }});
        Add(classId, {"SetFunction", "o", "", {"function"}, [this, withFunctions](const Call& call) {
                          AutoObjectPtr function;
                          const HRESULT resolved = Resolve(call, 0, function);
                          if (Failed(resolved))
                              return Outcome{resolved, {}};
                          return withFunctions(call, [&function](auto& object) {
                              return Outcome{object.put_Function(function.get()), {}};
                          });
                      }});
        Add(classId, {"GetInputs", "", "ao", {"inputs"}, [withFunctions, HandList](const Call& call) {
                          return withFunctions(call, [&HandList, &call](auto& object) {
                              std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
                              const HRESULT result = object.get_Inputs(inputs);
                              return Outcome{result, {HandList(call, inputs)}};
                          });
                      }});
    }
    Add(AutoClassId::kCommitteeField, {"GetInputs", "", "ao", {"members"}, [HandList](const Call& call) {
                                           auto object = As<CAutoVQCommitteeField>(call.object);
                                           if (!object)
                                               return Outcome{E_OBJECT_REQUIRED, {}};
                                           std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
                                           const HRESULT result = object->get_Inputs(inputs);
                                           return Outcome{result, {HandList(call, inputs)}};
                                       }});
    Add(AutoClassId::kCommitteeField, {"AddInput", "o", "o", {"field", "member"}, [this](const Call& call) {
                                           auto object = As<CAutoVQCommitteeField>(call.object);
                                           if (!object)
                                               return Outcome{E_OBJECT_REQUIRED, {}};
                                           AutoObjectPtr member;
                                           const HRESULT resolved = Resolve(call, 0, member);
                                           if (Failed(resolved))
                                               return Outcome{resolved, {}};
                                           std::shared_ptr<CAutoVQCalculationFieldInput> input;
                                           const HRESULT result = object->AddInput(member.get(), input);
                                           return Outcome{result, {Path(Hand(call, input))}};
                                       }});

    // The optimisation settings of committees, entry/exit systems and predictions.
    using Optimizable = CAutoVQOptimizableField;
    for (const AutoClassId classId : {AutoClassId::kOptimizableField, AutoClassId::kCommitteeField,
                                      AutoClassId::kEntryExitSystemField, AutoClassId::kPredictionField}) {
        auto method = [this, classId](const char* name, const char* in, const char* out, QStringList args,
                                      std::function<Outcome(const Call&, Optimizable&)> run) {
            Add(classId, {name, in, out, args, [run](const Call& call) {
                              auto object = As<Optimizable>(call.object);
                              return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                          }});
        };
        auto percent = [&](const char* getName, HRESULT (Optimizable::*getter)(short&), const char* setName,
                           HRESULT (Optimizable::*setter)(short)) {
            method(getName, "", "n", {"percent"}, [getter](const Call&, Optimizable& object) {
                short value = 0;
                const HRESULT result = (object.*getter)(value);
                return Outcome{result, {QVariant::fromValue(static_cast<qint16>(value))}};
            });
            method(setName, "n", "", {"percent"}, [setter](const Call& call, Optimizable& object) {
                return Outcome{(object.*setter)(static_cast<short>(call.Arg(0).toInt())), {}};
            });
        };
        percent("GetCrossValidationPercent", &Optimizable::get_CrossValidationPercent, "SetCrossValidationPercent",
                &Optimizable::put_CrossValidationPercent);
        percent("GetTestingPercent", &Optimizable::get_TestingPercent, "SetTestingPercent",
                &Optimizable::put_TestingPercent);
        auto date = [&](const char* getName, HRESULT (Optimizable::*getter)(double&), const char* setName,
                        HRESULT (Optimizable::*setter)(double)) {
            method(getName, "", "d", {"date"}, [getter](const Call&, Optimizable& object) {
                double value = 0.0;
                const HRESULT result = (object.*getter)(value);
                return Outcome{result, {value}};
            });
            method(setName, "d", "", {"date"}, [setter](const Call& call, Optimizable& object) {
                return Outcome{(object.*setter)(call.Arg(0).toDouble()), {}};
            });
        };
        date("GetOptimizationStartDate", &Optimizable::get_OptimizationStartDate, "SetOptimizationStartDate",
             &Optimizable::put_OptimizationStartDate);
        date("GetOptimizationEndDate", &Optimizable::get_OptimizationEndDate, "SetOptimizationEndDate",
             &Optimizable::put_OptimizationEndDate);
        method("GetTestSetOrder", "", "i", {"order"}, [](const Call&, Optimizable& object) {
            long order = 0;
            const HRESULT result = object.get_TestSetOrder(order);
            return Outcome{result, {Int(order)}};
        });
        method("SetTestSetOrder", "i", "", {"order"}, [](const Call& call, Optimizable& object) {
            return Outcome{object.put_TestSetOrder(call.Arg(0).toInt()), {}};
        });
        method("SetOptimizationEndFromStart", "ii", "", {"count", "unit"}, [](const Call& call, Optimizable& object) {
            return Outcome{object.SetOptimizationEndFromStart(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
        });
        method("SetOptimizationStartFromEnd", "ii", "", {"count", "unit"}, [](const Call& call, Optimizable& object) {
            return Outcome{object.SetOptimizationStartFromEnd(call.Arg(0).toInt(), call.Arg(1).toInt()), {}};
        });
        method("SetOptimizationEndToLastDate", "", "", {}, [](const Call&, Optimizable& object) {
            return Outcome{object.SetOptimizationEndToLastDate(), {}};
        });
        method("SetOptimizationStartToFirstDate", "", "", {}, [](const Call&, Optimizable& object) {
            return Outcome{object.SetOptimizationStartToFirstDate(), {}};
        });
        method("GetGeneticOptimization", "", "b", {"on"}, [](const Call&, Optimizable& object) {
            bool on = false;
            const HRESULT result = object.get_GeneticOptimization(on);
            return Outcome{result, {on}};
        });
        method("SetGeneticOptimization", "b", "", {"on"}, [](const Call& call, Optimizable& object) {
            return Outcome{object.put_GeneticOptimization(call.Arg(0).toBool()), {}};
        });
        method("Optimize", "", "", {}, [](const Call&, Optimizable& object) { return Outcome{object.Optimize(), {}}; });
        method("GetTradingStyle", "", "o", {"style"}, [](const Call&, Optimizable& object) {
            std::shared_ptr<CAutoVQTradingStyle> style;
            const HRESULT result = object.get_TradingStyle(style);
            return Outcome{result, {Path(ObjectPath(style.get()))}};
        });
        method("SetTradingStyle", "o", "", {"style"}, [this](const Call& call, Optimizable& object) {
            AutoObjectPtr style;
            const HRESULT resolved = Resolve(call, 0, style);
            if (Failed(resolved))
                return Outcome{resolved, {}};
            return Outcome{object.put_TradingStyle(style.get()), {}};
        });
        method("GetUseOriginalDataTradingSettings", "", "b", {"on"}, [](const Call&, Optimizable& object) {
            bool on = false;
            const HRESULT result = object.get_UseOriginalDataTradingSettings(on);
            return Outcome{result, {on}};
        });
        method("SetUseOriginalDataTradingSettings", "b", "", {"on"}, [](const Call& call, Optimizable& object) {
            return Outcome{object.put_UseOriginalDataTradingSettings(call.Arg(0).toBool()), {}};
        });
    }

    // The input views.
    for (const AutoClassId classId : {AutoClassId::kCalculationFieldInput, AutoClassId::kCommitteeFieldInput}) {
        using Input = CAutoVQCalculationFieldInput;
        auto input = [this, classId](const char* name, const char* in, const char* out, QStringList args,
                                     std::function<Outcome(const Call&, Input&)> run) {
            Add(classId, {name, in, out, args, [run](const Call& call) {
                              auto object = As<Input>(call.object);
                              return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                          }});
        };
        input("GetField", "", "o", {"field"}, [this](const Call& call, Input& object) {
            std::shared_ptr<CAutoVQField> source;
            const HRESULT result = object.get_Field(source);
            return Outcome{result, {Path(Hand(call, source))}};
        });
        input("SetField", "o", "", {"field"}, [this](const Call& call, Input& object) {
            AutoObjectPtr source;
            const HRESULT resolved = Resolve(call, 0, source);
            if (Failed(resolved))
                return Outcome{resolved, {}};
            return Outcome{object.put_Field(source.get()), {}};
        });
        input("GetName", "", "s", {"name"}, [](const Call&, Input& object) {
            std::string name;
            const HRESULT result = object.get_Name(name);
            return Outcome{result, {Text(name)}};
        });
        if (classId == AutoClassId::kCalculationFieldInput) {
            input("GetValue", "", "d", {"value"}, [](const Call&, Input& object) {
                double value = 0.0;
                const HRESULT result = object.get_Value(value);
                return Outcome{result, {value}};
            });
            input("SetValue", "d", "", {"value"}, [](const Call& call, Input& object) {
                return Outcome{object.put_Value(call.Arg(0).toDouble()), {}};
            });
            input("SetName", "s", "", {"name"}, [](const Call& call, Input& object) {
                return Outcome{object.put_Name(ArgText(call.Arg(0))), {}};
            });
        } else {
            input("GetVotes", "", "n", {"votes"}, [](const Call&, Input& object) {
                short votes = 0;
                const HRESULT result = object.get_Votes(votes);
                return Outcome{result, {QVariant::fromValue(static_cast<qint16>(votes))}};
            });
            input("SetVotes", "n", "", {"votes"}, [](const Call& call, Input& object) {
                return Outcome{object.put_Votes(static_cast<short>(call.Arg(0).toInt())), {}};
            });
            input("Delete", "", "", {}, [](const Call&, Input& object) { return Outcome{object.Delete(), {}}; });
        }
    }

    // The optimal signal's look-ahead settings.
    {
        using Signal = CAutoVQOptimalSignalField;
        const AutoClassId classId = AutoClassId::kOptimalSignalField;
        auto method = [this, classId](const char* name, const char* in, const char* out, QStringList args,
                                      std::function<Outcome(const Call&, Signal&)> run) {
            Add(classId, {name, in, out, args, [run](const Call& call) {
                              auto object = As<Signal>(call.object);
                              return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                          }});
        };
        method("GetLookAheadBars", "", "n", {"bars"}, [](const Call&, Signal& object) {
            short bars = 0;
            const HRESULT result = object.get_LookAheadBars(bars);
            return Outcome{result, {QVariant::fromValue(static_cast<qint16>(bars))}};
        });
        method("SetLookAheadBars", "n", "", {"bars"}, [](const Call& call, Signal& object) {
            return Outcome{object.put_LookAheadBars(static_cast<short>(call.Arg(0).toInt())), {}};
        });
        auto number = [&](const char* getName, HRESULT (Signal::*getter)(double&), const char* setName,
                          HRESULT (Signal::*setter)(double)) {
            method(getName, "", "d", {"value"}, [getter](const Call&, Signal& object) {
                double value = 0.0;
                const HRESULT result = (object.*getter)(value);
                return Outcome{result, {value}};
            });
            method(setName, "d", "", {"value"}, [setter](const Call& call, Signal& object) {
                return Outcome{(object.*setter)(call.Arg(0).toDouble()), {}};
            });
        };
        number("GetMaximumDrawdown", &Signal::get_MaximumDrawdown, "SetMaximumDrawdown", &Signal::put_MaximumDrawdown);
        number("GetMinimumProfit", &Signal::get_MinimumProfit, "SetMinimumProfit", &Signal::put_MinimumProfit);
        method("GetSignalType", "", "i", {"type"}, [](const Call&, Signal& object) {
            long type = 0;
            const HRESULT result = object.get_SignalType(type);
            return Outcome{result, {Int(type)}};
        });
        method("SetSignalType", "i", "", {"type"}, [](const Call& call, Signal& object) {
            return Outcome{object.put_SignalType(call.Arg(0).toInt()), {}};
        });
        auto flagPair = [&](const char* getName, HRESULT (Signal::*getter)(bool&), const char* setName,
                            HRESULT (Signal::*setter)(bool)) {
            method(getName, "", "b", {"value"}, [getter](const Call&, Signal& object) {
                bool value = false;
                const HRESULT result = (object.*getter)(value);
                return Outcome{result, {value}};
            });
            method(setName, "b", "", {"value"}, [setter](const Call& call, Signal& object) {
                return Outcome{(object.*setter)(call.Arg(0).toBool()), {}};
            });
        };
        flagPair("GetProfitTargetsInPercent", &Signal::get_ProfitTargetsInPercent, "SetProfitTargetsInPercent",
                 &Signal::put_ProfitTargetsInPercent);
        flagPair("GetUseOriginalDataTradingSettings", &Signal::get_UseOriginalDataTradingSettings,
                 "SetUseOriginalDataTradingSettings", &Signal::put_UseOriginalDataTradingSettings);
        method("GetTradingStyle", "", "o", {"style"}, [](const Call&, Signal& object) {
            std::shared_ptr<CAutoVQTradingStyle> style;
            const HRESULT result = object.get_TradingStyle(style);
            return Outcome{result, {Path(ObjectPath(style.get()))}};
        });
        method("SetTradingStyle", "o", "", {"style"}, [this](const Call& call, Signal& object) {
            AutoObjectPtr style;
            const HRESULT resolved = Resolve(call, 0, style);
            if (Failed(resolved))
                return Outcome{resolved, {}};
            return Outcome{object.put_TradingStyle(style.get()), {}};
        });
    }

    // The signal analysis field and its statistic outputs.
    {
        using Analysis = CAutoVQSignalAnalysisField;
        const AutoClassId classId = AutoClassId::kSignalAnalysisField;
        auto method = [this, classId](const char* name, const char* in, const char* out, QStringList args,
                                      std::function<Outcome(const Call&, Analysis&)> run) {
            Add(classId, {name, in, out, args, [run](const Call& call) {
                              auto object = As<Analysis>(call.object);
                              return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                          }});
        };
        auto date = [&](const char* getName, HRESULT (Analysis::*getter)(double&), const char* setName,
                        HRESULT (Analysis::*setter)(double)) {
            method(getName, "", "d", {"date"}, [getter](const Call&, Analysis& object) {
                double value = 0.0;
                const HRESULT result = (object.*getter)(value);
                return Outcome{result, {value}};
            });
            method(setName, "d", "", {"date"}, [setter](const Call& call, Analysis& object) {
                return Outcome{(object.*setter)(call.Arg(0).toDouble()), {}};
            });
        };
        date("GetStartDate", &Analysis::get_StartDate, "SetStartDate", &Analysis::put_StartDate);
        date("GetEndDate", &Analysis::get_EndDate, "SetEndDate", &Analysis::put_EndDate);
        method("GetStartOffset", "", "n", {"offset"}, [](const Call&, Analysis& object) {
            short offset = 0;
            const HRESULT result = object.get_StartOffset(offset);
            return Outcome{result, {QVariant::fromValue(static_cast<qint16>(offset))}};
        });
        method("SetStartOffset", "n", "", {"offset"}, [](const Call& call, Analysis& object) {
            return Outcome{object.put_StartOffset(static_cast<short>(call.Arg(0).toInt())), {}};
        });
        method("GetStartUnits", "", "i", {"units"}, [](const Call&, Analysis& object) {
            long units = 0;
            const HRESULT result = object.get_StartUnits(units);
            return Outcome{result, {Int(units)}};
        });
        method("SetStartUnits", "i", "", {"units"}, [](const Call& call, Analysis& object) {
            return Outcome{object.put_StartUnits(call.Arg(0).toInt()), {}};
        });
        method("GetSignal", "", "o", {"signal"}, [this](const Call& call, Analysis& object) {
            std::shared_ptr<CAutoVQField> signal;
            const HRESULT result = object.get_Signal(signal);
            return Outcome{result, {Path(Hand(call, signal))}};
        });
        method("GetTradingStyle", "", "o", {"style"}, [](const Call&, Analysis& object) {
            std::shared_ptr<CAutoVQTradingStyle> style;
            const HRESULT result = object.get_TradingStyle(style);
            return Outcome{result, {Path(ObjectPath(style.get()))}};
        });
        const std::pair<const char*, HRESULT (Analysis::*)(const CAutoVQObject*)> setters[] = {
            {"SetSignal", &Analysis::put_Signal}, {"SetTradingStyle", &Analysis::put_TradingStyle}};
        for (const auto& [name, setter] : setters) {
            const auto put = setter;
            method(name, "o", "", {"object"}, [this, put](const Call& call, Analysis& object) {
                AutoObjectPtr argument;
                const HRESULT resolved = Resolve(call, 0, argument);
                if (Failed(resolved))
                    return Outcome{resolved, {}};
                return Outcome{(object.*put)(argument.get()), {}};
            });
        }
        method("GetOutputs", "", "ao", {"outputs"}, [HandList](const Call& call, Analysis& object) {
            std::shared_ptr<CAutoVQSignalAnalysisFieldOutputCollection> outputs;
            const HRESULT result = object.get_Outputs(outputs);
            return Outcome{result, {HandList(call, outputs)}};
        });
        method("AddOutput", "o", "o", {"statistic", "output"}, [this](const Call& call, Analysis& object) {
            AutoObjectPtr statistic;
            const HRESULT resolved = Resolve(call, 0, statistic);
            if (Failed(resolved))
                return Outcome{resolved, {}};
            std::shared_ptr<CAutoVQSignalAnalysisFieldOutput> output;
            const HRESULT result = object.AddOutput(statistic.get(), output);
            return Outcome{result, {Path(Hand(call, output))}};
        });
        method("AddStatisticOutput", "iiib", "o",
               {"statistic", "tradeGroup", "modifier", "withCurrentPosition", "output"},
               [this](const Call& call, Analysis& object) {
                   std::shared_ptr<CAutoVQSignalAnalysisFieldOutput> output;
                   const HRESULT result = object.AddStatisticOutput(call.Arg(0).toInt(), call.Arg(1).toInt(),
                                                                    call.Arg(2).toInt(), call.Arg(3).toBool(), output);
                   return Outcome{result, {Path(Hand(call, output))}};
               });
        method("GetUseOriginalDataTradingSettings", "", "b", {"on"}, [](const Call&, Analysis& object) {
            bool on = false;
            const HRESULT result = object.get_UseOriginalDataTradingSettings(on);
            return Outcome{result, {on}};
        });
        method("SetUseOriginalDataTradingSettings", "b", "", {"on"}, [](const Call& call, Analysis& object) {
            return Outcome{object.put_UseOriginalDataTradingSettings(call.Arg(0).toBool()), {}};
        });
        Add(AutoClassId::kSignalAnalysisFieldOutput,
            {"GetName", "", "s", {"name"}, [](const Call& call) {
                 auto object = As<CAutoVQSignalAnalysisFieldOutput>(call.object);
                 std::string name;
                 if (object)
                     object->get_Name(name);
                 return Outcome{object ? S_OK : E_OBJECT_REQUIRED, {Text(name)}};
             }});
    }

    // Every handle can be let go of; a client that leaves the bus lets go of all of its own.
    for (const AutoClassEntry& entry : ObjectMap())
        if (IsFieldClass(entry.id) || entry.id == AutoClassId::kCalculationFieldInput ||
            entry.id == AutoClassId::kCommitteeFieldInput || entry.id == AutoClassId::kSignalAnalysisFieldOutput)
            Add(entry.id, {"Release", "", "", {}, [this](const Call& call) {
                               return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
                           }});

    // Series and groups hand out field objects.
    struct Owner {
        AutoClassId classId;
        bool series;
    };
    for (const Owner owner : {Owner{AutoClassId::kDataSeries, true}, Owner{AutoClassId::kGroup, false}}) {
        const bool series = owner.series;
        auto ids = [series](const Call& call) {
            return std::pair<long, long>(series ? call.id : 0, series ? 0 : call.id);
        };
        Add(owner.classId, {"GetFields", "", "ao", {"fields"}, [&host, ids, HandList](const Call& call) {
                                std::shared_ptr<CAutoVQFieldCollection> fields;
                                const auto [dataId, groupId] = ids(call);
                                const HRESULT result = GetOwnerFields(host, dataId, groupId, false, fields);
                                return Outcome{result, {HandList(call, fields)}};
                            }});
        Add(owner.classId, {"GetFieldNames", "", "as", {"names"}, [&host, ids](const Call& call) {
                                std::shared_ptr<CAutoVQFieldCollection> fields;
                                const auto [dataId, groupId] = ids(call);
                                HRESULT result = GetOwnerFields(host, dataId, groupId, false, fields);
                                std::vector<std::string> names;
                                if (Succeeded(result))
                                    result = fields->get_Names(names);
                                QStringList list;
                                for (const std::string& name : names)
                                    list.append(QString::fromStdString(name));
                                return Outcome{result, {list}};
                            }});
        Add(owner.classId, {"FindField", "s", "o", {"name", "field"}, [this, &host, ids](const Call& call) {
                                std::shared_ptr<CAutoVQFieldCollection> fields;
                                const auto [dataId, groupId] = ids(call);
                                HRESULT result = GetOwnerFields(host, dataId, groupId, false, fields);
                                CAutoVQFieldCollection::ItemPtr item;
                                if (Succeeded(result))
                                    result = fields->FindByName(ArgText(call.Arg(0)), item);
                                return Outcome{result, {Path(Hand(call, item))}};
                            }});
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
            if (!series && kind == CAutoVQField::kKindRawData)
                continue;
            const long code = kind;
            Add(owner.classId, {name, "", "o", {"field"}, [this, &host, ids, code](const Call& call) {
                                    std::shared_ptr<CAutoVQField> created;
                                    const auto [dataId, groupId] = ids(call);
                                    const HRESULT result = NewOwnerField(host, dataId, groupId, code, created);
                                    return Outcome{result, {Path(Hand(call, created))}};
                                }});
        }
        Add(owner.classId, {"NewField", "i", "o", {"kind", "field"}, [this, &host, ids](const Call& call) {
                                std::shared_ptr<CAutoVQField> created;
                                const auto [dataId, groupId] = ids(call);
                                const HRESULT result =
                                    NewOwnerFieldByKind(host, dataId, groupId, call.Arg(0).toInt(), created);
                                return Outcome{result, {Path(Hand(call, created))}};
                            }});
        Add(owner.classId, {"NewFieldOfKind", "i", "o", {"kind", "field"}, [this, &host, ids](const Call& call) {
                                std::shared_ptr<CAutoVQField> created;
                                const auto [dataId, groupId] = ids(call);
                                const HRESULT result =
                                    NewOwnerFieldOfKind(host, dataId, groupId, call.Arg(0).toInt(), created);
                                return Outcome{result, {Path(Hand(call, created))}};
                            }});
    }
    Add(AutoClassId::kDataSeries, {"GetRawFields", "", "ao", {"fields"}, [&host, HandList](const Call& call) {
                                       std::shared_ptr<CAutoVQFieldCollection> fields;
                                       const HRESULT result = GetOwnerFields(host, call.id, 0, true, fields);
                                       return Outcome{result, {HandList(call, fields)}};
                                   }});
    const std::pair<const char*, long> signalSlots[] = {
        {"PrimarySignal", 10}, {"SecondarySignal", 11}, {"ServiceSignal", 12}};
    for (const auto& [name, slot] : signalSlots) {
        const long which = slot;
        Add(AutoClassId::kDataSeries,
            {QStringLiteral("Get") + name, "", "o", {"field"}, [this, &host, which](const Call& call) {
                 std::shared_ptr<CAutoVQField> signal;
                 const HRESULT result = GetSeriesSignalField(host, call.id, which, signal);
                 return Outcome{result, {Path(Hand(call, signal))}};
             }});
        if (which == 12)
            continue;
        Add(AutoClassId::kDataSeries,
            {QStringLiteral("Set") + name, "o", "", {"field"}, [this, &host, which](const Call& call) {
                 AutoObjectPtr signal;
                 const HRESULT resolved = Resolve(call, 0, signal);
                 if (Failed(resolved))
                     return Outcome{resolved, {}};
                 return Outcome{PutSeriesSignalField(host, call.id, which, signal.get()), {}};
             }});
    }
}

} // namespace automation::dbus
