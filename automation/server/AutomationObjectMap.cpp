/*
 * Turns one static table of rows into a shared list of class entries and answers look-ups from it
 * by id, ProgID or class id. ObjectMap builds the list on its first call, passing each row through
 * EntryOf, and returns the same vector from then on. ClassEntry indexes that vector by enumerator
 * value while FindClass scans it, so ClassEntry depends on the order of the rows and FindClass
 * does not.
 */
#include "automation/server/AutomationObjectMap.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace automation {

namespace {

// A class of the map as it is written down: its path segment names it everywhere else
// ("CAutoVQ<segment>", "Orvanta.VQ<segment>", "IAutoVQ<segment>").
struct ClassRow {
    // Must match the row's place in the table, counted from 1, because ClassEntry turns an id into
    // an index without comparing it to the entry it finds.
    AutoClassId id;
    // Points at a string literal, so the pointer copied into AutoClassEntry::pathSegment stays
    // valid for the whole run.
    const char* segment;
    // FindClass lowers the caller's text but compares this one as written, so an upper-case letter
    // here would make the class impossible to find by its class id.
    const char* classId;     // lower-case UUID text
    const char* interfaceId; // lower-case UUID text
    Aggregation outer;
};

// Expands a row into a full entry. The segment "Field" gives the class name CAutoVQField and the
// interface name IAutoVQField, while "Application" gives COrvantaApp and IAutoVQApplication: the
// exception touches className alone. The ProgID is left without a version, which VersionedProgId
// adds.
AutoClassEntry EntryOf(const ClassRow& row)
{
    const std::string segment = row.segment;
    return {.id = row.id,
            // The application's class keeps the name of the program's application object.
            .className = row.id == AutoClassId::kApplication ? "COrvantaApp" : "CAutoVQ" + segment,
            .progId = "Orvanta.VQ" + segment,
            .classId = row.classId,
            .interfaceName = "IAutoVQ" + segment,
            .interfaceId = row.interfaceId,
            .outer = row.outer,
            .pathSegment = row.segment};
}

} // namespace

// The vector is not changed after it is built and lives until the program ends, so callers may
// keep references and pointers to its entries.
const std::vector<AutoClassEntry>& ObjectMap()
{
    // Rows stand in the order of AutoClassId with no gaps: kField is 15 and sits in the fifteenth
    // row, index 14. A new class goes at the end with the next number; a row slipped into the
    // middle would make ClassEntry return a neighbour's entry for the ids after it.
    static const ClassRow rows[] = {
        {AutoClassId::kAlertField, "AlertField", "c103da18-02fb-4a2d-a8fa-85179b0768b3",
         "365d2246-24ea-4e3f-b88f-21fbc048a07d", Aggregation::Refused},
        {AutoClassId::kApplication, "Application", "7529f0b8-8c95-47e2-9187-3d66fd32c16e",
         "72ad4860-7c08-4d60-bff6-60929b2bb6ea", Aggregation::Ignored},
        {AutoClassId::kCalculationField, "CalculationField", "872311a2-8888-4bb4-b0f7-591932997cde",
         "d3db831d-1ded-4920-a6f6-9c0f232f5a56", Aggregation::Refused},
        {AutoClassId::kCalculationFieldInput, "CalculationFieldInput", "95ab7a59-c0b4-4ab6-9c1f-1d03934d6773",
         "d053145f-e90c-4849-b94f-d3143e9ba876", Aggregation::Refused},
        {AutoClassId::kCommitteeField, "CommitteeField", "8469588b-a3d5-4382-b577-c5f1524a4f37",
         "635af200-b5ec-42b2-a47b-cce27a17a6d2", Aggregation::Refused},
        {AutoClassId::kCommitteeFieldInput, "CommitteeFieldInput", "4d194bcf-facd-4330-9077-41fdadac467d",
         "2b0e9c25-6b01-4f29-8878-0fb7cbf2c2dd", Aggregation::Refused},
        {AutoClassId::kCommonSignalAnalysis, "CommonSignalAnalysis", "d8a4dcda-fc9b-440b-9f67-0f517110789d",
         "b461be60-812a-42b8-b05e-d99e6df7f0bc", Aggregation::Accepted},
        {AutoClassId::kCommonSignalAnalysisCollection, "CommonSignalAnalysisCollection",
         "ac10fc8c-b3b5-4322-bbc4-6bd272b45226", "da472d2f-cd3b-4125-95e6-98bd66de5800", Aggregation::Accepted},
        {AutoClassId::kConstants, "Constants", "dd4d3202-f297-43b3-9bc3-75c2d073dffc",
         "bd924c97-c87e-4d68-b4ef-b992a839798c", Aggregation::Accepted},
        {AutoClassId::kDataSeries, "DataSeries", "51841795-3e14-4e77-b365-825fb3ac84a4",
         "3c9ae89e-ddba-44d1-b704-79032dcdc9b4", Aggregation::Accepted},
        {AutoClassId::kDataSeriesCollection, "DataSeriesCollection", "756fa512-16c1-4541-a457-3c37776dafff",
         "3b321956-3f99-4061-bf93-984411a901b3", Aggregation::Accepted},
        {AutoClassId::kEntryExitSystemField, "EntryExitSystemField", "7c792fc3-79c1-491f-b67f-40ebb6aea7ca",
         "29f68477-74d8-4702-9c80-fb2c4ad58730", Aggregation::Refused},
        {AutoClassId::kExchange, "Exchange", "a143bde1-015a-4b39-83f8-45cf1f9a0491",
         "bf7ca04e-654f-4ce2-a61d-c258fdb9971b", Aggregation::Accepted},
        {AutoClassId::kExchangeCollection, "ExchangeCollection", "8a9aedb9-ebf6-4ed1-b900-670fcb29a75c",
         "3900461e-0df4-40c2-a636-37abca3d7138", Aggregation::Accepted},
        {AutoClassId::kField, "Field", "07b5c010-ae1e-4bb3-95f0-c498e985b46b", "6cc333d8-24d1-4be8-9c6e-b612b668201a",
         Aggregation::Refused},
        {AutoClassId::kFieldCollection, "FieldCollection", "55275ac6-4d7e-4dbf-9dde-a580d5ec23c5",
         "c11b16d8-9774-43b0-a3dc-6bd387f6cc8d", Aggregation::Accepted},
        {AutoClassId::kCalculationFieldInputCollection, "CalculationFieldInputCollection",
         "7c8beb11-5dfa-42ef-9da7-9a62bcd1f128", "afa06201-197e-4cdf-ac07-fa3ee9c38df7", Aggregation::Accepted},
        {AutoClassId::kCommitteeFieldInputCollection, "CommitteeFieldInputCollection",
         "059974c8-c41d-4313-9b93-922d99f80faf", "7285ba51-51c0-469c-b8f0-3f22841d6224", Aggregation::Accepted},
        {AutoClassId::kPredictionFieldInputCollection, "PredictionFieldInputCollection",
         "aee39d9c-78b4-4ed9-a8ae-7526e6520258", "465d5fe3-73ee-4372-af16-e37723ba2de5", Aggregation::Accepted},
        {AutoClassId::kPredictionFieldOutputCollection, "PredictionFieldOutputCollection",
         "0eedade5-4421-4e1f-a12f-8ff55da13ac4", "56213416-33ab-42fa-ba1c-f5bbe1acdc5f", Aggregation::Accepted},
        {AutoClassId::kSignalAnalysisFieldOutputCollection, "SignalAnalysisFieldOutputCollection",
         "12b24666-ef26-4461-89e5-3c9f2d6e243b", "31d3a601-a2a7-4e9a-b8b5-10f6c716a10a", Aggregation::Accepted},
        {AutoClassId::kFunction, "Function", "93d411aa-702e-4dfb-95a9-ae72c521af3c",
         "ccf8eada-17e2-4c7f-b4e2-d4254abf118c", Aggregation::Accepted},
        {AutoClassId::kFunctionCollection, "FunctionCollection", "363545e1-1210-4d30-9ed5-7ba0b9205023",
         "4ee39fad-b0b1-4fbe-b137-c753f9a05418", Aggregation::Accepted},
        {AutoClassId::kGeneticSettings, "GeneticSettings", "089da4bd-b57e-412e-ad9e-08f76a67f42c",
         "5b819f82-ef43-41b4-a954-b8def3c771b3", Aggregation::Accepted},
        {AutoClassId::kGroup, "Group", "4a573b2d-b0e3-4c0f-872d-85efe774c9b4", "d2d7ec25-df62-4afd-a712-bfd9b6185a49",
         Aggregation::Accepted},
        {AutoClassId::kGroupCollection, "GroupCollection", "e5f891f4-36f9-415a-b289-fb377d72431c",
         "b8952b98-b7ae-4055-886a-a421fa1396de", Aggregation::Accepted},
        {AutoClassId::kOptimalSignalField, "OptimalSignalField", "09b6f8d7-7c81-4165-8fb7-2344e5889485",
         "aeb87235-8dd9-4eb7-87ad-28c54b7f4294", Aggregation::Refused},
        {AutoClassId::kOptimizableField, "OptimizableField", "572f12c0-3ff6-4048-a2e2-2e2702791309",
         "c989d00b-3941-45b2-b256-07a3bb08ddb2", Aggregation::Refused},
        {AutoClassId::kOptimizableFunction, "OptimizableFunction", "506a031e-46d2-4333-82dc-df187c638b16",
         "c2a97cad-c1ae-4ee6-8d0b-f28f2917ad79", Aggregation::Refused},
        {AutoClassId::kPredictionAnalysis, "PredictionAnalysis", "822cb0f3-bf4f-449b-89c5-000b41ca3cbd",
         "72056964-e5a6-4e89-bbd0-8b7da9a32402", Aggregation::Accepted},
        {AutoClassId::kPredictionField, "PredictionField", "5df31be5-1917-4ca7-ac55-10138f9cda8d",
         "d0a4ef5c-f129-4ead-86a8-9b7a7df5b01f", Aggregation::Refused},
        {AutoClassId::kPredictionFieldInput, "PredictionFieldInput", "c74cd1fb-c469-4c65-82e2-9424113c403e",
         "ca752b06-240c-4fbd-b778-affc6c1740ec", Aggregation::Refused},
        {AutoClassId::kPredictionFieldOutput, "PredictionFieldOutput", "535ec202-962a-4484-9a16-a6282ba22f9d",
         "f0b60010-3e78-46b4-b5c4-f9e2e93a639a", Aggregation::Refused},
        {AutoClassId::kRawDataField, "RawDataField", "d2deb7bf-c239-49d9-a694-03baa5a879b7",
         "547da755-c565-43d6-9f75-fb6d2681b4ba", Aggregation::Refused},
        {AutoClassId::kSignalAnalysis, "SignalAnalysis", "d4f82d27-0651-4c53-aa06-14c919e8cbcb",
         "59e0f669-192d-4ae1-a498-45d04397394f", Aggregation::Accepted},
        {AutoClassId::kSignalAnalysisBar, "SignalAnalysisBar", "88c38e01-8755-4bc5-8cca-0cf3537cd7f8",
         "a2473ae2-ea45-4cd9-8af6-135030e9bc23", Aggregation::Accepted},
        {AutoClassId::kSignalAnalysisBarCollection, "SignalAnalysisBarCollection",
         "45b3a241-bc4f-459c-892d-3c308740626b", "2f560447-14e9-4ec0-9966-c85a2080c078", Aggregation::Accepted},
        {AutoClassId::kSignalAnalysisField, "SignalAnalysisField", "f1c751d4-4f78-4117-b9bd-3883555b8941",
         "2daf53c5-d2d6-494f-86ad-33a483b887dd", Aggregation::Refused},
        {AutoClassId::kSignalAnalysisFieldOutput, "SignalAnalysisFieldOutput", "3ce4bd9a-9246-4744-9a67-3749b967cf4b",
         "673973d3-d76a-4d77-af83-d455c314fcd1", Aggregation::Refused},
        {AutoClassId::kSignalAnalysisTrade, "SignalAnalysisTrade", "372855f0-f518-450e-9127-292aabc8f4f0",
         "b7b79586-fbca-41bb-8efd-e2c44cb1242b", Aggregation::Accepted},
        {AutoClassId::kSignalAnalysisTradeCollection, "SignalAnalysisTradeCollection",
         "fae27ed7-bdcd-4d5b-ae40-4fdda8262aa2", "feb12241-dbff-4d10-8d58-7ae79b610c19", Aggregation::Accepted},
        {AutoClassId::kSolutionApplier, "SolutionApplier", "c11b3654-f765-4eb6-906d-13b1609eb2c2",
         "71264cac-dfa9-4470-a82b-4e3e4642c895", Aggregation::Refused},
        {AutoClassId::kSolutionData, "SolutionData", "c0c2f92e-8bf1-4964-b1ea-c47f25914687",
         "31929e98-1d4c-4533-bd95-6130bc01cbf8", Aggregation::Accepted},
        {AutoClassId::kSolutionDataCollection, "SolutionDataCollection", "7e673136-d7c8-475f-ade1-452686150d26",
         "f5405cbf-267e-4c9b-8d59-9e3f6baff481", Aggregation::Accepted},
        {AutoClassId::kTradingStyle, "TradingStyle", "75babee0-86de-4303-8cd4-80d5f1ff791a",
         "5842301f-f1de-423e-9739-448e0d70354c", Aggregation::Accepted},
        {AutoClassId::kTradingStyleCollection, "TradingStyleCollection", "2c730cfa-ac16-4f31-88a4-d3bbc66d5158",
         "281cab6d-cd2b-4093-bf6d-87e4c425500b", Aggregation::Accepted},
    };
    // The initialiser of a local static runs once, on the first call, and the language makes other
    // threads wait until it has finished. The lambda needs no capture because rows is static too.
    static const std::vector<AutoClassEntry> map = [] {
        std::vector<AutoClassEntry> entries;
        for (const ClassRow& row : rows)
            entries.push_back(EntryOf(row));
        return entries;
    }();
    return map;
}

// Enumerators count from 1 and the vector from 0, so kAlertField (1) reads index 0 and
// kTradingStyleCollection (46) reads index 45. operator[] makes no range check: id must be a
// declared enumerator, and a number cast from elsewhere has to be checked before the call.
const AutoClassEntry& ClassEntry(AutoClassId id)
{
    return ObjectMap()[static_cast<std::size_t>(static_cast<int>(id) - 1)];
}

// Tries the entries in map order against their plain ProgID, versioned ProgID and class id, and
// returns the first match. The result points into the shared map, so the caller must not delete
// it. A version has to match exactly: the application's ProgID ending in ".1" finds nothing.
const AutoClassEntry* FindClass(const std::string& progIdOrClassId)
{
    std::string key = foundation::Lower(progIdOrClassId);
    // A UUID is 36 characters, 38 with its braces. Text with only one brace stays as it is and
    // matches no entry. The length test comes first, so front() and back() are not called on an
    // empty string.
    if (key.size() == 38 && key.front() == '{' && key.back() == '}')
        key = key.substr(1, 36);
    for (const AutoClassEntry& entry : ObjectMap())
        if (key == foundation::Lower(entry.progId) || key == foundation::Lower(VersionedProgId(entry)) ||
            key == entry.classId)
            return &entry;
    return nullptr;
}

// FindClass calls this for the entries it scans, so a changed suffix also changes which versioned
// names it accepts.
std::string VersionedProgId(const AutoClassEntry& entry)
{
    return std::string(entry.progId) + (entry.id == AutoClassId::kApplication ? ".4" : ".1");
}

// The application has no exception here as it has in className: its text is "VQApplication Class".
std::string DisplayName(const AutoClassEntry& entry)
{
    return std::string("VQ") + entry.pathSegment + " Class";
}

// This is the D-Bus name and differs from the entry's interfaceName: kGroup gives kInterfacePrefix
// followed by "Group", where interfaceName is "IAutoVQGroup". The id goes through ClassEntry and
// has the same limits.
std::string InterfaceName(AutoClassId id)
{
    return std::string(kInterfacePrefix) + ClassEntry(id).pathSegment;
}

} // namespace automation
