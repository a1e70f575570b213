#include "automation/server/AutomationObjectMap.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace automation {

const std::vector<AutoClassEntry>& ObjectMap()
{
    static const std::vector<AutoClassEntry> map = {
        {AutoClassId::kAlertField, "CAutoVQAlertField", "Orvanta.VQAlertField", "c103da18-02fb-4a2d-a8fa-85179b0768b3",
         "IAutoVQAlertField", "365d2246-24ea-4e3f-b88f-21fbc048a07d", Aggregation::Refused, "AlertField"},
        {AutoClassId::kApplication, "COrvantaApp", "Orvanta.VQApplication", "7529f0b8-8c95-47e2-9187-3d66fd32c16e",
         "IAutoVQApplication", "72ad4860-7c08-4d60-bff6-60929b2bb6ea", Aggregation::Ignored, "Application"},
        {AutoClassId::kCalculationField, "CAutoVQCalculationField", "Orvanta.VQCalculationField",
         "872311a2-8888-4bb4-b0f7-591932997cde", "IAutoVQCalculationField", "d3db831d-1ded-4920-a6f6-9c0f232f5a56",
         Aggregation::Refused, "CalculationField"},
        {AutoClassId::kCalculationFieldInput, "CAutoVQCalculationFieldInput", "Orvanta.VQCalculationFieldInput",
         "95ab7a59-c0b4-4ab6-9c1f-1d03934d6773", "IAutoVQCalculationFieldInput", "d053145f-e90c-4849-b94f-d3143e9ba876",
         Aggregation::Refused, "CalculationFieldInput"},
        {AutoClassId::kCommitteeField, "CAutoVQCommitteeField", "Orvanta.VQCommitteeField",
         "8469588b-a3d5-4382-b577-c5f1524a4f37", "IAutoVQCommitteeField", "635af200-b5ec-42b2-a47b-cce27a17a6d2",
         Aggregation::Refused, "CommitteeField"},
        {AutoClassId::kCommitteeFieldInput, "CAutoVQCommitteeFieldInput", "Orvanta.VQCommitteeFieldInput",
         "4d194bcf-facd-4330-9077-41fdadac467d", "IAutoVQCommitteeFieldInput", "2b0e9c25-6b01-4f29-8878-0fb7cbf2c2dd",
         Aggregation::Refused, "CommitteeFieldInput"},
        {AutoClassId::kCommonSignalAnalysis, "CAutoVQCommonSignalAnalysis", "Orvanta.VQCommonSignalAnalysis",
         "d8a4dcda-fc9b-440b-9f67-0f517110789d", "IAutoVQCommonSignalAnalysis", "b461be60-812a-42b8-b05e-d99e6df7f0bc",
         Aggregation::Accepted, "CommonSignalAnalysis"},
        {AutoClassId::kCommonSignalAnalysisCollection, "CAutoVQCommonSignalAnalysisCollection",
         "Orvanta.VQCommonSignalAnalysisCollection", "ac10fc8c-b3b5-4322-bbc4-6bd272b45226",
         "IAutoVQCommonSignalAnalysisCollection", "da472d2f-cd3b-4125-95e6-98bd66de5800", Aggregation::Accepted,
         "CommonSignalAnalysisCollection"},
        {AutoClassId::kConstants, "CAutoVQConstants", "Orvanta.VQConstants", "dd4d3202-f297-43b3-9bc3-75c2d073dffc",
         "IAutoVQConstants", "bd924c97-c87e-4d68-b4ef-b992a839798c", Aggregation::Accepted, "Constants"},
        {AutoClassId::kDataSeries, "CAutoVQDataSeries", "Orvanta.VQDataSeries", "51841795-3e14-4e77-b365-825fb3ac84a4",
         "IAutoVQDataSeries", "3c9ae89e-ddba-44d1-b704-79032dcdc9b4", Aggregation::Accepted, "DataSeries"},
        {AutoClassId::kDataSeriesCollection, "CAutoVQDataSeriesCollection", "Orvanta.VQDataSeriesCollection",
         "756fa512-16c1-4541-a457-3c37776dafff", "IAutoVQDataSeriesCollection", "3b321956-3f99-4061-bf93-984411a901b3",
         Aggregation::Accepted, "DataSeriesCollection"},
        {AutoClassId::kEntryExitSystemField, "CAutoVQEntryExitSystemField", "Orvanta.VQEntryExitSystemField",
         "7c792fc3-79c1-491f-b67f-40ebb6aea7ca", "IAutoVQEntryExitSystemField", "29f68477-74d8-4702-9c80-fb2c4ad58730",
         Aggregation::Refused, "EntryExitSystemField"},
        {AutoClassId::kExchange, "CAutoVQExchange", "Orvanta.VQExchange", "a143bde1-015a-4b39-83f8-45cf1f9a0491",
         "IAutoVQExchange", "bf7ca04e-654f-4ce2-a61d-c258fdb9971b", Aggregation::Accepted, "Exchange"},
        {AutoClassId::kExchangeCollection, "CAutoVQExchangeCollection", "Orvanta.VQExchangeCollection",
         "8a9aedb9-ebf6-4ed1-b900-670fcb29a75c", "IAutoVQExchangeCollection", "3900461e-0df4-40c2-a636-37abca3d7138",
         Aggregation::Accepted, "ExchangeCollection"},
        {AutoClassId::kField, "CAutoVQField", "Orvanta.VQField", "07b5c010-ae1e-4bb3-95f0-c498e985b46b", "IAutoVQField",
         "6cc333d8-24d1-4be8-9c6e-b612b668201a", Aggregation::Refused, "Field"},
        {AutoClassId::kFieldCollection, "CAutoVQFieldCollection", "Orvanta.VQFieldCollection",
         "55275ac6-4d7e-4dbf-9dde-a580d5ec23c5", "IAutoVQFieldCollection", "c11b16d8-9774-43b0-a3dc-6bd387f6cc8d",
         Aggregation::Accepted, "FieldCollection"},
        {AutoClassId::kCalculationFieldInputCollection, "CAutoVQCalculationFieldInputCollection",
         "Orvanta.VQCalculationFieldInputCollection", "7c8beb11-5dfa-42ef-9da7-9a62bcd1f128",
         "IAutoVQCalculationFieldInputCollection", "afa06201-197e-4cdf-ac07-fa3ee9c38df7", Aggregation::Accepted,
         "CalculationFieldInputCollection"},
        {AutoClassId::kCommitteeFieldInputCollection, "CAutoVQCommitteeFieldInputCollection",
         "Orvanta.VQCommitteeFieldInputCollection", "059974c8-c41d-4313-9b93-922d99f80faf",
         "IAutoVQCommitteeFieldInputCollection", "7285ba51-51c0-469c-b8f0-3f22841d6224", Aggregation::Accepted,
         "CommitteeFieldInputCollection"},
        {AutoClassId::kPredictionFieldInputCollection, "CAutoVQPredictionFieldInputCollection",
         "Orvanta.VQPredictionFieldInputCollection", "aee39d9c-78b4-4ed9-a8ae-7526e6520258",
         "IAutoVQPredictionFieldInputCollection", "465d5fe3-73ee-4372-af16-e37723ba2de5", Aggregation::Accepted,
         "PredictionFieldInputCollection"},
        {AutoClassId::kPredictionFieldOutputCollection, "CAutoVQPredictionFieldOutputCollection",
         "Orvanta.VQPredictionFieldOutputCollection", "0eedade5-4421-4e1f-a12f-8ff55da13ac4",
         "IAutoVQPredictionFieldOutputCollection", "56213416-33ab-42fa-ba1c-f5bbe1acdc5f", Aggregation::Accepted,
         "PredictionFieldOutputCollection"},
        {AutoClassId::kSignalAnalysisFieldOutputCollection, "CAutoVQSignalAnalysisFieldOutputCollection",
         "Orvanta.VQSignalAnalysisFieldOutputCollection", "12b24666-ef26-4461-89e5-3c9f2d6e243b",
         "IAutoVQSignalAnalysisFieldOutputCollection", "31d3a601-a2a7-4e9a-b8b5-10f6c716a10a", Aggregation::Accepted,
         "SignalAnalysisFieldOutputCollection"},
        {AutoClassId::kFunction, "CAutoVQFunction", "Orvanta.VQFunction", "93d411aa-702e-4dfb-95a9-ae72c521af3c",
         "IAutoVQFunction", "ccf8eada-17e2-4c7f-b4e2-d4254abf118c", Aggregation::Accepted, "Function"},
        {AutoClassId::kFunctionCollection, "CAutoVQFunctionCollection", "Orvanta.VQFunctionCollection",
         "363545e1-1210-4d30-9ed5-7ba0b9205023", "IAutoVQFunctionCollection", "4ee39fad-b0b1-4fbe-b137-c753f9a05418",
         Aggregation::Accepted, "FunctionCollection"},
        {AutoClassId::kGeneticSettings, "CAutoVQGeneticSettings", "Orvanta.VQGeneticSettings",
         "089da4bd-b57e-412e-ad9e-08f76a67f42c", "IAutoVQGeneticSettings", "5b819f82-ef43-41b4-a954-b8def3c771b3",
         Aggregation::Accepted, "GeneticSettings"},
        {AutoClassId::kGroup, "CAutoVQGroup", "Orvanta.VQGroup", "4a573b2d-b0e3-4c0f-872d-85efe774c9b4", "IAutoVQGroup",
         "d2d7ec25-df62-4afd-a712-bfd9b6185a49", Aggregation::Accepted, "Group"},
        {AutoClassId::kGroupCollection, "CAutoVQGroupCollection", "Orvanta.VQGroupCollection",
         "e5f891f4-36f9-415a-b289-fb377d72431c", "IAutoVQGroupCollection", "b8952b98-b7ae-4055-886a-a421fa1396de",
         Aggregation::Accepted, "GroupCollection"},
        {AutoClassId::kOptimalSignalField, "CAutoVQOptimalSignalField", "Orvanta.VQOptimalSignalField",
         "09b6f8d7-7c81-4165-8fb7-2344e5889485", "IAutoVQOptimalSignalField", "aeb87235-8dd9-4eb7-87ad-28c54b7f4294",
         Aggregation::Refused, "OptimalSignalField"},
        {AutoClassId::kOptimizableField, "CAutoVQOptimizableField", "Orvanta.VQOptimizableField",
         "572f12c0-3ff6-4048-a2e2-2e2702791309", "IAutoVQOptimizableField", "c989d00b-3941-45b2-b256-07a3bb08ddb2",
         Aggregation::Refused, "OptimizableField"},
        {AutoClassId::kOptimizableFunction, "CAutoVQOptimizableFunction", "Orvanta.VQOptimizableFunction",
         "506a031e-46d2-4333-82dc-df187c638b16", "IAutoVQOptimizableFunction", "c2a97cad-c1ae-4ee6-8d0b-f28f2917ad79",
         Aggregation::Refused, "OptimizableFunction"},
        {AutoClassId::kPredictionAnalysis, "CAutoVQPredictionAnalysis", "Orvanta.VQPredictionAnalysis",
         "822cb0f3-bf4f-449b-89c5-000b41ca3cbd", "IAutoVQPredictionAnalysis", "72056964-e5a6-4e89-bbd0-8b7da9a32402",
         Aggregation::Accepted, "PredictionAnalysis"},
        {AutoClassId::kPredictionField, "CAutoVQPredictionField", "Orvanta.VQPredictionField",
         "5df31be5-1917-4ca7-ac55-10138f9cda8d", "IAutoVQPredictionField", "d0a4ef5c-f129-4ead-86a8-9b7a7df5b01f",
         Aggregation::Refused, "PredictionField"},
        {AutoClassId::kPredictionFieldInput, "CAutoVQPredictionFieldInput", "Orvanta.VQPredictionFieldInput",
         "c74cd1fb-c469-4c65-82e2-9424113c403e", "IAutoVQPredictionFieldInput", "ca752b06-240c-4fbd-b778-affc6c1740ec",
         Aggregation::Refused, "PredictionFieldInput"},
        {AutoClassId::kPredictionFieldOutput, "CAutoVQPredictionFieldOutput", "Orvanta.VQPredictionFieldOutput",
         "535ec202-962a-4484-9a16-a6282ba22f9d", "IAutoVQPredictionFieldOutput", "f0b60010-3e78-46b4-b5c4-f9e2e93a639a",
         Aggregation::Refused, "PredictionFieldOutput"},
        {AutoClassId::kRawDataField, "CAutoVQRawDataField", "Orvanta.VQRawDataField",
         "d2deb7bf-c239-49d9-a694-03baa5a879b7", "IAutoVQRawDataField", "547da755-c565-43d6-9f75-fb6d2681b4ba",
         Aggregation::Refused, "RawDataField"},
        {AutoClassId::kSignalAnalysis, "CAutoVQSignalAnalysis", "Orvanta.VQSignalAnalysis",
         "d4f82d27-0651-4c53-aa06-14c919e8cbcb", "IAutoVQSignalAnalysis", "59e0f669-192d-4ae1-a498-45d04397394f",
         Aggregation::Accepted, "SignalAnalysis"},
        {AutoClassId::kSignalAnalysisBar, "CAutoVQSignalAnalysisBar", "Orvanta.VQSignalAnalysisBar",
         "88c38e01-8755-4bc5-8cca-0cf3537cd7f8", "IAutoVQSignalAnalysisBar", "a2473ae2-ea45-4cd9-8af6-135030e9bc23",
         Aggregation::Accepted, "SignalAnalysisBar"},
        {AutoClassId::kSignalAnalysisBarCollection, "CAutoVQSignalAnalysisBarCollection",
         "Orvanta.VQSignalAnalysisBarCollection", "45b3a241-bc4f-459c-892d-3c308740626b",
         "IAutoVQSignalAnalysisBarCollection", "2f560447-14e9-4ec0-9966-c85a2080c078", Aggregation::Accepted,
         "SignalAnalysisBarCollection"},
        {AutoClassId::kSignalAnalysisField, "CAutoVQSignalAnalysisField", "Orvanta.VQSignalAnalysisField",
         "f1c751d4-4f78-4117-b9bd-3883555b8941", "IAutoVQSignalAnalysisField", "2daf53c5-d2d6-494f-86ad-33a483b887dd",
         Aggregation::Refused, "SignalAnalysisField"},
        {AutoClassId::kSignalAnalysisFieldOutput, "CAutoVQSignalAnalysisFieldOutput",
         "Orvanta.VQSignalAnalysisFieldOutput", "3ce4bd9a-9246-4744-9a67-3749b967cf4b",
         "IAutoVQSignalAnalysisFieldOutput", "673973d3-d76a-4d77-af83-d455c314fcd1", Aggregation::Refused,
         "SignalAnalysisFieldOutput"},
        {AutoClassId::kSignalAnalysisTrade, "CAutoVQSignalAnalysisTrade", "Orvanta.VQSignalAnalysisTrade",
         "372855f0-f518-450e-9127-292aabc8f4f0", "IAutoVQSignalAnalysisTrade", "b7b79586-fbca-41bb-8efd-e2c44cb1242b",
         Aggregation::Accepted, "SignalAnalysisTrade"},
        {AutoClassId::kSignalAnalysisTradeCollection, "CAutoVQSignalAnalysisTradeCollection",
         "Orvanta.VQSignalAnalysisTradeCollection", "fae27ed7-bdcd-4d5b-ae40-4fdda8262aa2",
         "IAutoVQSignalAnalysisTradeCollection", "feb12241-dbff-4d10-8d58-7ae79b610c19", Aggregation::Accepted,
         "SignalAnalysisTradeCollection"},
        {AutoClassId::kSolutionApplier, "CAutoVQSolutionApplier", "Orvanta.VQSolutionApplier",
         "c11b3654-f765-4eb6-906d-13b1609eb2c2", "IAutoVQSolutionApplier", "71264cac-dfa9-4470-a82b-4e3e4642c895",
         Aggregation::Refused, "SolutionApplier"},
        {AutoClassId::kSolutionData, "CAutoVQSolutionData", "Orvanta.VQSolutionData",
         "c0c2f92e-8bf1-4964-b1ea-c47f25914687", "IAutoVQSolutionData", "31929e98-1d4c-4533-bd95-6130bc01cbf8",
         Aggregation::Accepted, "SolutionData"},
        {AutoClassId::kSolutionDataCollection, "CAutoVQSolutionDataCollection", "Orvanta.VQSolutionDataCollection",
         "7e673136-d7c8-475f-ade1-452686150d26", "IAutoVQSolutionDataCollection",
         "f5405cbf-267e-4c9b-8d59-9e3f6baff481", Aggregation::Accepted, "SolutionDataCollection"},
        {AutoClassId::kTradingStyle, "CAutoVQTradingStyle", "Orvanta.VQTradingStyle",
         "75babee0-86de-4303-8cd4-80d5f1ff791a", "IAutoVQTradingStyle", "5842301f-f1de-423e-9739-448e0d70354c",
         Aggregation::Accepted, "TradingStyle"},
        {AutoClassId::kTradingStyleCollection, "CAutoVQTradingStyleCollection", "Orvanta.VQTradingStyleCollection",
         "2c730cfa-ac16-4f31-88a4-d3bbc66d5158", "IAutoVQTradingStyleCollection",
         "281cab6d-cd2b-4093-bf6d-87e4c425500b", Aggregation::Accepted, "TradingStyleCollection"},
    };
    return map;
}

const AutoClassEntry& ClassEntry(AutoClassId id)
{
    return ObjectMap()[static_cast<std::size_t>(static_cast<int>(id) - 1)];
}

const AutoClassEntry* FindClass(const std::string& progIdOrClassId)
{
    std::string key = foundation::Lower(progIdOrClassId);
    if (key.size() == 38 && key.front() == '{' && key.back() == '}')
        key = key.substr(1, 36);
    for (const AutoClassEntry& entry : ObjectMap())
        if (key == foundation::Lower(entry.progId) || key == foundation::Lower(VersionedProgId(entry)) ||
            key == entry.classId)
            return &entry;
    return nullptr;
}

std::string VersionedProgId(const AutoClassEntry& entry)
{
    return std::string(entry.progId) + (entry.id == AutoClassId::kApplication ? ".4" : ".1");
}

std::string DisplayName(const AutoClassEntry& entry)
{
    return std::string("VQ") + entry.pathSegment + " Class";
}

std::string InterfaceName(AutoClassId id)
{
    return std::string(kInterfacePrefix) + ClassEntry(id).pathSegment;
}

} // namespace automation
