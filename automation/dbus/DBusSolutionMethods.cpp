// The quantiset application on the bus: its options, quantiset, inputs, resulting fields and data
// entries. Field objects and entries are handed out as handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/AutoVQDataSeries.h"
#include "automation/objects/AutoVQFieldCollection.h"
#include "automation/objects/AutoVQFieldInputs.h"
#include "automation/objects/AutoVQFunction.h"
#include "automation/objects/AutoVQSolutionApplier.h"
#include "automation/objects/AutoVQSolutionData.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

namespace {

template <typename Object> std::shared_ptr<Object> As(const AutoObjectPtr& object)
{
    return std::dynamic_pointer_cast<Object>(object);
}

QVariant Path(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

} // namespace

void DBusObjectTree::BuildSolutionObjects()
{
    AutomationHost& host = m_application.Host();
    using Applier = CAutoVQSolutionApplier;
    auto applier = [this](const char* name, const char* in, const char* out, QStringList args,
                          std::function<Outcome(const Call&, Applier&)> run) {
        Add(AutoClassId::kSolutionApplier, {name, in, out, args, [run](const Call& call) {
                                                auto object = As<Applier>(call.object);
                                                return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                                            }});
    };
    auto list = [this](const Call& call, const auto& collection) {
        QList<QDBusObjectPath> paths;
        if (collection)
            for (const auto& item : collection->Items())
                paths.append(QDBusObjectPath(Hand(call, item)));
        return QVariant::fromValue(paths);
    };
    const std::pair<const char*, std::pair<HRESULT (Applier::*)(bool&), HRESULT (Applier::*)(bool)>> options[] = {
        {"CreateRedundantFields", {&Applier::get_CreateRedundantFields, &Applier::put_CreateRedundantFields}},
        {"ReoptimizeFields", {&Applier::get_ReoptimizeFields, &Applier::put_ReoptimizeFields}},
        {"UseDefaultFieldNames", {&Applier::get_UseDefaultFieldNames, &Applier::put_UseDefaultFieldNames}},
        {"UseSavedWeights", {&Applier::get_UseSavedWeights, &Applier::put_UseSavedWeights}}};
    for (const auto& [name, pair] : options) {
        const auto [get, put] = pair;
        applier(qPrintable(QStringLiteral("Get") + name), "", "b", {"value"}, [get](const Call&, Applier& object) {
            bool value = false;
            const HRESULT result = (object.*get)(value);
            return Outcome{result, {value}};
        });
        applier(qPrintable(QStringLiteral("Set") + name), "b", "", {"value"}, [put](const Call& call, Applier& object) {
            return Outcome{(object.*put)(call.Arg(0).toBool()), {}};
        });
    }
    applier("GetQuantiset", "", "o", {"quantiset"}, [](const Call&, Applier& object) {
        std::shared_ptr<CAutoVQFunction> quantiset;
        const HRESULT result = object.get_Quantiset(quantiset);
        return Outcome{result, {Path(ObjectPath(quantiset.get()))}};
    });
    applier("SetQuantiset", "o", "", {"quantiset"}, [this](const Call& call, Applier& object) {
        AutoObjectPtr quantiset;
        const HRESULT resolved = Resolve(call, 0, quantiset);
        if (Failed(resolved))
            return Outcome{resolved, {}};
        return Outcome{object.put_Quantiset(quantiset.get()), {}};
    });
    applier("GetPrimaryField", "", "o", {"field"}, [this](const Call& call, Applier& object) {
        std::shared_ptr<CAutoVQField> field;
        const HRESULT result = object.get_PrimaryField(field);
        return Outcome{result, {Path(Hand(call, field))}};
    });
    applier("GetResultingFields", "", "ao", {"fields"}, [list](const Call& call, Applier& object) {
        std::shared_ptr<CAutoVQFieldCollection> fields;
        const HRESULT result = object.get_ResultingFields(fields);
        return Outcome{result, {list(call, fields)}};
    });
    applier("GetSolutionData", "", "ao", {"entries"}, [list](const Call& call, Applier& object) {
        std::shared_ptr<CAutoVQSolutionDataCollection> entries;
        const HRESULT result = object.get_SolutionData(entries);
        return Outcome{result, {list(call, entries)}};
    });
    applier("GetInputs", "", "ao", {"inputs"}, [list](const Call& call, Applier& object) {
        std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
        const HRESULT result = object.get_Inputs(inputs);
        return Outcome{result, {list(call, inputs)}};
    });

    using Entry = CAutoVQSolutionData;
    auto entry = [this](const char* name, const char* in, const char* out, QStringList args,
                        std::function<Outcome(const Call&, Entry&)> run) {
        Add(AutoClassId::kSolutionData, {name, in, out, args, [run](const Call& call) {
                                             auto object = As<Entry>(call.object);
                                             return object ? run(call, *object) : Outcome{E_OBJECT_REQUIRED, {}};
                                         }});
    };
    entry("GetName", "", "s", {"name"}, [](const Call&, Entry& object) {
        std::string name;
        const HRESULT result = object.get_Name(name);
        return Outcome{result, {QString::fromStdString(name)}};
    });
    entry("GetPeriodType", "", "i", {"type"}, [](const Call&, Entry& object) {
        long type = 0;
        const HRESULT result = object.get_PeriodType(type);
        return Outcome{result, {QVariant::fromValue(static_cast<qint32>(type))}};
    });
    entry("GetPeriodMinutes", "", "n", {"minutes"}, [](const Call&, Entry& object) {
        short minutes = 0;
        const HRESULT result = object.get_PeriodMinutes(minutes);
        return Outcome{result, {QVariant::fromValue(static_cast<qint16>(minutes))}};
    });
    entry("GetDataSeries", "", "o", {"series"}, [](const Call&, Entry& object) {
        std::shared_ptr<CAutoVQDataSeries> series;
        const HRESULT result = object.get_DataSeries(series);
        return Outcome{result, {Path(ObjectPath(series.get()))}};
    });
    entry("SetDataSeries", "o", "", {"series"}, [&host](const Call& call, Entry& object) {
        // Only a data series path names a series; any other path is refused.
        AutoClassId classId{};
        long id = 0;
        const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
        if (path == QLatin1String("/"))
            return Outcome{object.put_DataSeries(nullptr), {}};
        if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kDataSeries)
            return Outcome{E_INVALIDARG, {}};
        CAutoVQDataSeries series(host);
        series.SetID(id);
        return Outcome{object.put_DataSeries(&series), {}};
    });
    Add(AutoClassId::kSolutionData,
        {"Release", "", "", {}, [this](const Call& call) {
             return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
         }});
}

} // namespace automation::dbus
