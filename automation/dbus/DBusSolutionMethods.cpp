// The quantiset application on the bus: its options, quantiset, inputs, resulting fields and data
// entries. Field objects and entries are handed out as handles of the client that asked.
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/dbus/DBusPaths.h"
#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/solutions/AutoVQSolutionApplier.h"
#include "automation/objects/solutions/AutoVQSolutionData.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace automation::dbus {

void DBusObjectTree::BuildSolutionObjects()
{
    // The SetDataSeries handler below captures this reference and so binds to the host itself, not
    // to a local copy; the host has to outlive the registered methods.
    AutomationHost& host = m_application.Host();
    using Applier = CAutoVQSolutionApplier;
    const Methods<Applier> applier(*this, {AutoClassId::kSolutionApplier}, MethodKind::kEdits);
    applier.GetSet("CreateRedundantFields", "value", &Applier::get_CreateRedundantFields,
                   &Applier::put_CreateRedundantFields);
    applier.GetSet("ReoptimizeFields", "value", &Applier::get_ReoptimizeFields, &Applier::put_ReoptimizeFields);
    applier.GetSet("UseDefaultFieldNames", "value", &Applier::get_UseDefaultFieldNames,
                   &Applier::put_UseDefaultFieldNames);
    applier.GetSet("UseSavedWeights", "value", &Applier::get_UseSavedWeights, &Applier::put_UseSavedWeights);
    // The quantiset goes out as a row, as does an entry's data series below; fields and entries
    // have no such path and are handed out as handles.
    applier.GetsRow("GetQuantiset", "quantiset", &Applier::get_Quantiset);
    applier.SetsObject("SetQuantiset", "quantiset", &Applier::put_Quantiset);
    applier.Hands("GetPrimaryField", "field", &Applier::get_PrimaryField);
    applier.HandsAll("GetResultingFields", "fields", &Applier::get_ResultingFields);
    applier.HandsAll("GetSolutionData", "entries", &Applier::get_SolutionData);
    applier.HandsAll("GetInputs", "inputs", &Applier::get_Inputs);

    using Entry = CAutoVQSolutionData;
    const Methods<Entry> entry(*this, {AutoClassId::kSolutionData}, MethodKind::kEdits);
    entry.Get("GetName", "name", &Entry::get_Name);
    entry.Get("GetPeriodType", "type", &Entry::get_PeriodType);
    entry.Get("GetPeriodMinutes", "minutes", &Entry::get_PeriodMinutes);
    entry.GetsRow("GetDataSeries", "series", &Entry::get_DataSeries);
    // Takes an object path ("o") and returns nothing but the result of put_DataSeries.
    entry("SetDataSeries", MethodKind::kEdits, "o", "", {"series"}, [&host](const Call& call, Entry& object) {
        // Only a data series path names a series; any other path is refused.
        AutoClassId classId{};
        long id = 0;
        const QString path = qvariant_cast<QDBusObjectPath>(call.Arg(0)).path();
        // An object path on the bus can't be empty or null, so the root path stands for "no
        // series" and clears the setting.
        if (path == QLatin1String("/"))
            return Outcome{object.put_DataSeries(nullptr), {}};
        // The class id is compared only after the parse has succeeded, and a well-formed path of
        // another row kind is refused like an unreadable one.
        if (!ParseObjectPath(path, classId, id) || classId != AutoClassId::kDataSeries)
            return Outcome{RefuseArgument("series", path.toStdString() + " is no data series path"), {}};
        // This object lives only until the handler returns; put_DataSeries gets a pointer that
        // must not be kept after the call.
        CAutoVQDataSeries series(host);
        series.SetID(id);
        return Outcome{object.put_DataSeries(&series), {}};
    });
    // Registered directly because the handler needs the message rather than the entry: the path
    // says which handle to drop and the sender's bus name whose handle it is.
    Add(AutoClassId::kSolutionData, MethodKind::kHands,
        {"Release", "", "", {}, [this](const Call& call) {
             return Outcome{m_handles.Release(call.message.path(), call.message.service()), {}};
         }});
}

} // namespace automation::dbus
