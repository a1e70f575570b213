// The D-Bus methods of the data series and group objects that move bars and values: the arrays
// of the object model cross the bus as flat arrays (values row by row, one value per name).
#include "automation/dbus/DBusObjectTree.h"

#include "automation/app/AutoVQApplication.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQGroup.h"

#include <QDBusObjectPath>
#include <QList>

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace automation::dbus {

namespace {

// The texts become UTF-8 in the order given. A value that holds no string list yields an empty
// vector, not an error.
std::vector<std::string> Texts(const QVariant& value)
{
    std::vector<std::string> texts;
    for (const QString& text : value.toStringList())
        texts.push_back(text.toStdString());
    return texts;
}

QVariant Doubles(const std::vector<double>& values)
{
    QList<double> list(static_cast<qsizetype>(values.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(list.data(), values.data(), values.size() * sizeof(double));
    return QVariant::fromValue(std::move(list));
}

QVariant Names(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return list;
}

// A bus argument as a parameter of the object model's type takes it.
template <typename T> T FromBus(const QVariant& value)
{
    // Lists of names need their own branch, since Texts does that conversion; other parameter
    // types go through DBusValue.
    if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return Texts(value);
    else
        return DBusValue<T>::From(value);
}

// The method called on the object with the call's arguments, in order, as its parameters.
template <typename Object, typename... Params>
HRESULT CallWithArgs(Object& object, HRESULT (Object::*method)(Params...), const auto& call)
{
    return [&]<std::size_t... Index>(std::index_sequence<Index...>)
    {
        // Each parameter is read from the bus argument at the same position. For a method taking
        // (const std::string&, double) this expands to FromBus<std::string>(Arg(0)),
        // FromBus<double>(Arg(1)); decay removes the const and the reference. The temporaries live
        // until the method returns, so reference parameters stay valid during the call. The
        // signature string registered for the method must list the same arguments in the same
        // order.
        return (object.*method)(FromBus<std::decay_t<Params>>(call.Arg(static_cast<int>(Index)))...);
    }
    (std::index_sequence_for<Params...>{});
}

// Adds the whole alignment instead of rounding up, which can only give more than the exact size: 9
// bytes aligned to 4 need 12 and are counted as 13.
qint64 Padded(qint64 size, qint64 alignment)
{
    return size + alignment;
}

} // namespace

// Estimates the bytes an answer takes on the bus without marshalling it. Types with no branch of
// their own count as a flat 16 bytes whatever they hold, so a new array type in an answer needs
// its own branch here.
qint64 DBusObjectTree::MarshalledSize(const QVariantList& values)
{
    qint64 size = 0;
    for (const QVariant& value : values) {
        switch (value.metaType().id()) {
        case QMetaType::QString:
            // A bus string has a 4-byte length before it and a zero byte after it, hence the 5.
            // "abc" counts as 3 + 5 + 4 = 12. The length is taken from the UTF-8 form because the
            // bus counts bytes, not UTF-16 units.
            size += Padded(value.toString().toUtf8().size() + 5, 4);
            break;
        case QMetaType::QStringList:
            size += 8;
            for (const QString& text : value.toStringList())
                size += Padded(text.toUtf8().size() + 5, 4);
            break;
        default:
            // The ids of these list types are not compile-time constants, so they cannot be case
            // labels and are compared here. Three doubles count as 8 + 24 + 8 = 40 bytes.
            if (value.metaType() == QMetaType::fromType<QList<double>>())
                size += Padded(8 + 8 * qint64(value.value<QList<double>>().size()), 8);
            else if (value.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>())
                for (const QDBusObjectPath& path : value.value<QList<QDBusObjectPath>>())
                    size += Padded(path.path().size() + 5, 4);
            else
                size += 16;
        }
    }
    return size;
}

// Registers the methods in three shapes: those that answer a result alone go through `calls`, the
// bulk reads through `bounded` and `answer`, and the file imports through lambdas of their own
// that carry back a refusal text.
void DBusObjectTree::BuildSeriesValues()
{
    AutomationHost& host = m_application.Host();
    const auto series = RowMaker<CAutoVQDataSeries, &CAutoVQDataSeries::SetID>(host);
    const auto group = RowMaker<CAutoVQGroup, &CAutoVQGroup::SetID>(host);
    auto arg = [](const Call& call, int index) { return call.Arg(index).toDouble(); };
    // The run of a method that answers its result alone: the method called on the row object that
    // `make` makes from the path's id, with the call's arguments.
    const auto calls = [](auto make, auto method) {
        // Both are captured by value because the lambda is stored in the tree and runs long after
        // this function has returned.
        return [make, method](const Call& call) {
            // The object is made afresh from the id for each call and lives only until the result
            // is known.
            auto object = make(call.id);
            return Outcome{CallWithArgs(object, method, call), {}};
        };
    };

    const auto DS = AutoClassId::kDataSeries;
    // The "d" stands for the single double of AddDate. Nothing here compares the string with the
    // C++ parameters, so the two must be changed together.
    Add(DS, MethodKind::kWrites, {"AddDate", "d", "", {"date"}, calls(series, &CAutoVQDataSeries::AddDate)});
    Add(DS, MethodKind::kWrites,
        {"AddDateWithStockData",
         "dddddd",
         "",
         {"date", "open", "high", "low", "close", "volume"},
         calls(series, &CAutoVQDataSeries::AddDateWithStockData)});
    Add(DS, MethodKind::kWrites,
        {"AddDateWithFuturesData",
         "ddddddd",
         "",
         {"date", "open", "high", "low", "close", "volume", "openInterest"},
         calls(series, &CAutoVQDataSeries::AddDateWithFuturesData)});
    // A read is refused before it is done when its answer could not cross the bus.
    auto bounded = [this, series](long id) {
        CAutoVQDataSeries object = series(id);
        // The byte limit becomes a number of doubles: 80000 bytes allow 10000 values. m_replyLimit
        // is read at each call, so a changed limit holds from the next read on.
        object.SetValueLimit(static_cast<std::size_t>(m_replyLimit) / sizeof(double));
        return object;
    };
    auto answer = [](HRESULT result, QVariantList values) {
        // Running out of the value limit must not look like a plain memory failure, so
        // E_OUTOFMEMORY is answered as LimitsExceeded and the values are dropped. Any other result
        // keeps its own code.
        return result == E_OUTOFMEMORY ? LimitsExceeded() : Outcome{result, std::move(values)};
    };
    Add(DS, MethodKind::kReads,
        {"GetData",
         "asdd",
         "adad",
         {"names", "start", "end", "dates", "values"},
         [bounded, answer, arg](const Call& call) {
             // Counted before a single name is converted.
             if (call.Arg(0).toStringList().size() > static_cast<qsizetype>(CAutoVQDataSeries::kMaxNamesPerRead))
                 return Outcome{E_INVALIDARG,
                                {},
                                QStringLiteral("names: more than %1 names").arg(CAutoVQDataSeries::kMaxNamesPerRead)};
             SeriesValues values;
             // The names are converted only here, after the count check. The object from `bounded`
             // is a temporary that lasts for this statement; the data stays in `values`.
             const HRESULT result = bounded(call.id).GetData(Texts(call.Arg(0)), arg(call, 1), arg(call, 2), values);
             return answer(result, {Doubles(values.dates), Doubles(values.values)});
         }});
    // Serves reads that share one member signature. The names are part of the answer because the
    // client did not choose them and needs them to split the flat values into rows. The outer
    // lambda may capture by reference since it is used only inside this function; the stored inner
    // one copies.
    auto listed = [&](const char* name, HRESULT (CAutoVQDataSeries::*read)(double, double, SeriesValues&,
                                                                           std::vector<std::string>&) const) {
        Add(DS, MethodKind::kReads,
            {name,
             "dd",
             "adadas",
             {"start", "end", "dates", "values", "names"},
             [bounded, answer, arg, read](const Call& call) {
                 SeriesValues values;
                 std::vector<std::string> names;
                 const HRESULT result = (bounded(call.id).*read)(arg(call, 0), arg(call, 1), values, names);
                 return answer(result, {Doubles(values.dates), Doubles(values.values), Names(names)});
             }});
    };
    listed("GetAllData", &CAutoVQDataSeries::GetAllData);
    listed("GetRawData", &CAutoVQDataSeries::GetRawData);
    Add(DS, MethodKind::kWrites,
        {"SetRawFieldValue",
         "sdd",
         "",
         {"field", "date", "value"},
         calls(series, &CAutoVQDataSeries::SetRawFieldValue)});

    // The exports of both kinds of object.
    auto exports = [&](AutoClassId classId, auto make) {
        using Object = decltype(make(0L));
        // Object comes from decltype, which does not run make(0L). The data is not part of the
        // answer, so the reply limit is not applied.
        Add(classId, MethodKind::kReads,
            {"ExportAllData", "sdd", "", {"file", "start", "end"}, calls(make, &Object::ExportAllData)});
        // "sasdd" is four arguments, not five: "as" is one list of strings, which FromBus passes
        // to Texts.
        Add(classId, MethodKind::kReads,
            {"ExportData", "sasdd", "", {"file", "names", "start", "end"}, calls(make, &Object::ExportData)});
        Add(classId, MethodKind::kReads,
            {"ExportRawData", "sdd", "", {"file", "start", "end"}, calls(make, &Object::ExportRawData)});
    };
    exports(DS, series);
    const auto G = AutoClassId::kGroup;
    exports(G, group);

    // The six arguments are "i", "as", "i", "i", "d" and "d", read by position.
    Add(G, MethodKind::kWrites,
        {"ImportFromDataSource",
         "iasiidd",
         "",
         {"sourceType", "tickers", "periodKind", "minutes", "start", "end"},
         calls(group, &CAutoVQGroup::ImportFromDataSource)});
    // A refused file's reason is the error's text, as the wizard's box would show it.
    Add(G, MethodKind::kWrites, {"ImportDataFromFile", "sb", "", {"file", "overwrite"}, [group](const Call& call) {
                                     // `calls` does not fit here: the method has a third parameter
                                     // that is filled by the callee and has no counterpart among
                                     // the bus arguments.
                                     auto object = group(call.id);
                                     std::string refusal;
                                     const HRESULT result = object.ImportDataFromFile(
                                         DBusValue<std::string>::From(call.Arg(0)), call.Arg(1).toBool(), &refusal);
                                     return Outcome{result, {}, QString::fromStdString(refusal)};
                                 }});
    Add(G, MethodKind::kWrites, {"ImportDataFromFiles", "asb", "", {"files", "overwrite"}, [group](const Call& call) {
                                     auto object = group(call.id);
                                     std::string refusal;
                                     const HRESULT result =
                                         object.ImportDataFromFiles(Texts(call.Arg(0)), call.Arg(1).toBool(), &refusal);
                                     // The text is attached whatever the result is, and stays
                                     // empty if the method wrote none.
                                     return Outcome{result, {}, QString::fromStdString(refusal)};
                                 }});
    Add(G, MethodKind::kWrites,
        {"UpdateData", "bi", "", {"updateAll", "barsBack"}, calls(group, &CAutoVQGroup::UpdateData)});
}

} // namespace automation::dbus
