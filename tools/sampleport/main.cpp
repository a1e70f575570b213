// Builds the installation's sample data from fictitious series generated at build time:
//   <share>/Sample Data/<ticker>.csv  the bars as text files, for the import wizard;
//   <share>/Seed/BWVQPort.mdb         the sample portfolio a new work directory may start with,
//                                     those files imported into the groups "Stocks", "Indices"
//                                     and "FX" the way the program imports them.
// Usage: orvanta_sampleport <share folder>

#include "database/common/MarketType.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldInputEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "import/request/ImportRequest.h"
#include "tools/sampleport/SampleSeriesGenerator.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using sampleport::SampleSeriesGenerator;
using sampleport::SampleSeriesProfile;

namespace {

constexpr int kFirstYear = 2021;
constexpr int kLastYear = 2023;
constexpr const char* kSampleDataFolder = CMDBDatabase::kSampleDataFolder;
constexpr const char* kPortfolioFile = CMDBDatabase::kSamplePortfolioFileName;

// The sample series: fictitious names and tickers, each with the volatility of its kind.
const std::vector<SampleSeriesProfile> kSeries = {
    {"ACMX", "Acmex Tools (sample data)", "Stocks", 42.0, 0.019, 0.0004, 1200000, 2, 11},
    {"BRLN", "Berlanto Foods (sample data)", "Stocks", 87.5, 0.012, 0.0002, 650000, 2, 23},
    {"CYRD", "Cyradyne Systems (sample data)", "Stocks", 18.2, 0.028, 0.0006, 3400000, 2, 37},
    {"SMPX", "Sample Composite Index (sample data)", "Indices", 3150.0, 0.010, 0.0003, 250000000, 2, 41},
    {"SMPR", "Sample Small Caps Index (sample data)", "Indices", 1420.0, 0.014, 0.0002, 90000000, 2, 53},
    {"XSAXSB", "Sample Dollar / Sample Crown (sample data)", "FX", 1.1850, 0.005, 0.0, 0, 4, 67},
};
const std::vector<std::string> kGroups = {"Stocks", "Indices", "FX"};

// The bid/ask spread of the sample currency pair, in pips.
constexpr double kSampleSpreadPips = 2.0;

// The market the series of a sample group trade in.
MarketType MarketOfGroup(const std::string& group)
{
    if (group == "Indices")
        return kMarketIndexData;
    if (group == "FX")
        return kMarketForexSpot;
    return kMarketStockEtf;
}

// The program's services as a headless tool needs them: series locks always granted, no tasks.
class ToolServices : public foundation::AppServices {
public:
    int LockSeriesForRead(long long) override { return 0; }
    int LockSeriesForWrite(long long) override { return 0; }
    void UnlockSeriesForWrite(long long) override {}
};

// The tool's own two databases for the field model.
class ToolDatabases : public fieldmodel::DatabaseAccess {
public:
    ToolDatabases(CUDBDatabase& portfolio, CMDBDatabase& functions) : m_portfolio(portfolio), m_functions(functions) {}
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return &m_portfolio; }
    CMDBDatabase* AcquireFunctions(const std::string&) override { return &m_functions; }
    void Release(const std::string&, CKDBDatabase*) override {}

private:
    CUDBDatabase& m_portfolio;
    CMDBDatabase& m_functions;
};

// Built-in definitions of the seed that the sample fields use.
constexpr long kSimpleMovingAverage = 200;
constexpr long kRelativeStrengthIndex = 220;
constexpr long kMovingAverageCrossover = 300;
// The series' signal slot that its chart and signal lists show first.
constexpr long kPrimarySignalSlot = 10;
// Training passes of the sample prediction: enough to show a trained network, quick at a first start.
constexpr std::int32_t kPredictionEpochs = 50;
// The series whose close the sample prediction forecasts.
constexpr const char* kPredictedTicker = "SMPX";

// One argument of a sample field: a raw field of the series by name, or a constant.
struct FieldArgument {
    const char* field = nullptr;
    double constant = 0;
};

// The field of that name of a series (groupId 0) or of a group (dataId 0); 0 when none.
long FieldOf(CUDBDatabase& db, long dataId, long groupId, const std::string& name)
{
    CUDBFieldsSet set(&db);
    set.SetFilterTwoIds(CUDBFieldsTable::kDataID, dataId, CUDBFieldsTable::kGroupID, groupId);
    set.Open(kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext())
        if (set.m_name == name)
            return set.m_fieldID;
    return 0;
}

// A field of the series computed by a definition of the seed, saved as the field dialog saves
// one; its first computation is left to the program. The new field's id, 0 when it failed.
long AddComputedField(CUDBDatabase& db, long dataId, bool system, long definitionId, const std::string& name,
                      const std::vector<FieldArgument>& arguments, std::string& error)
{
    CFieldEdit edit;
    if (!edit.Load(&db, 0, dataId, 0, 0)) {
        error = "no field can be made for series " + std::to_string(dataId);
        return 0;
    }
    if (system)
        edit.ConvertToEntryExitSystem();
    else
        edit.ConvertToCalculation();
    edit.SetFunctionDefID(definitionId, true);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        edit.SetCurrentInput(static_cast<int>(i));
        if (arguments[i].field)
            edit.SetCurrentInputField(FieldOf(db, dataId, 0, arguments[i].field));
        else if (CFieldInputEdit* input = edit.GetCurrentInput())
            input->SetConstantValue(arguments[i].constant);
    }
    if (CFieldOutputEdit* output = edit.GetCurrentOutput()) {
        output->m_name = name;
        output->m_nameChanged = true;
    }
    if (!edit.IsReadyToSave() || !edit.Save(0, kSaveAlways | kSaveNoOwnTask, &db)) {
        error = "the field " + name + " of series " + std::to_string(dataId) + " could not be saved";
        return 0;
    }
    return edit.GetPrimaryOutputFieldID(false);
}

// A small prediction of the series' close from its close and RSI: the plain perceptron, trained
// briefly at the first start. The new field's id, 0 when it failed.
long AddPrediction(CUDBDatabase& db, long dataId, const std::string& name, std::string& error)
{
    CFieldEdit edit;
    if (!edit.Load(&db, 0, dataId, 0, 0)) {
        error = "no prediction can be made for series " + std::to_string(dataId);
        return 0;
    }
    edit.ConvertToPrediction();
    edit.SetOutputDefinitionFieldID(FieldOf(db, dataId, 0, "Close"));
    for (const char* input : {"Close", "RSI 14"})
        edit.AddInput(FieldOf(db, dataId, 0, input), input, 0, 1, 1, 0);
    edit.m_epochs = kPredictionEpochs;
    edit.m_geneticTrainingOn = false;
    // Trained on the first two years, after the RSI has its first value; the last year is left
    // for judging the network on bars it did not learn from.
    edit.m_optimizationStart = foundation::DateTime(kFirstYear, 3, 1);
    edit.m_optimizationEnd = foundation::DateTime(kLastYear - 1, 12, 31);
    if (CFieldOutputEdit* output = edit.GetCurrentOutput()) {
        output->m_name = name;
        output->m_nameChanged = true;
    }
    if (!edit.IsReadyToSave() || !edit.Save(0, kSaveAlways | kSaveNoOwnTask, &db)) {
        error = "the prediction " + name + " could not be saved";
        return 0;
    }
    return edit.GetPrimaryOutputFieldID(false);
}

bool WriteText(const fs::path& path, const std::string& text)
{
    const fs::path temp = path.string() + ".building";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.good())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

// The portfolio of the sample series, built in work (an empty folder); false with the reason.
bool BuildPortfolio(const fs::path& work, const std::map<std::string, std::vector<std::string>>& files,
                    std::string& error)
{
    foundation::App().SetWorkDirectory(work.string() + "/");
    CUDBDatabase db;
    db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
    if (db.GetStatus() != kKDBOpen) {
        error = "the portfolio could not be created: " + db.GetFailureReason();
        return false;
    }
    long root = 0;
    {
        CUDBGroupsSet set(&db);
        set.SetFilterId(CUDBGroupsTable::kParentID, 0);
        set.Open(kDaoReadOnly);
        if (!set.IsEOF())
            root = set.m_groupID;
    }
    for (const std::string& group : kGroups) {
        const long groupId = db.AddGroup(group, root);
        if (groupId == 0) {
            error = "the group " + group + " could not be added";
            return false;
        }
        CImportRequest request(groupId, &db);
        if (!request.CreateForFiles(files.at(group), false, 0)) {
            error = "the files of " + group + " could not be imported: " + request.GetFirstError();
            return false;
        }
        request.SetState(kRequestReady);
        request.Run(0);
    }
    // The series are named after the file; give them their names, which say they are samples.
    for (const SampleSeriesProfile& profile : kSeries) {
        CUDBDataSet set(&db);
        set.SetFilterEquals(CUDBDataSet::kTicker, foundation::DbValue(profile.ticker));
        set.Open();
        if (set.IsEOF()) {
            error = "the series " + profile.ticker + " was not imported";
            return false;
        }
        set.Edit();
        set.m_name = profile.name;
        set.Update();
        const long dataId = set.m_dataId;
        set.Close();
        // Each series trades as what it is, with every figure its market needs, so that the
        // fields made below are computed with complete settings.
        CUDBDataTradingData trading;
        trading.Clear();
        trading.m_marketType = MarketOfGroup(profile.group);
        if (trading.m_marketType == kMarketForexSpot) {
            // A pip is the last decimal of the pair's quotes; the spread is a major pair's.
            trading.m_minPriceMovement = std::pow(10.0, -profile.decimals);
            trading.m_bidAskSpread = kSampleSpreadPips;
        }
        if (!trading.IsComplete()) {
            error = "the trading settings of " + profile.ticker + " are incomplete";
            return false;
        }
        (void)db.SetSeriesDataTrading(dataId, trading, true);
    }
    // Every series gets the indicators a chart shows; each stock a crossover system.
    CMDBDatabase functions;
    functions.OpenExisting();
    if (functions.GetStatus() != kKDBOpen) {
        error = "the seed function database could not be opened: " + functions.GetFailureReason();
        return false;
    }
    ToolDatabases access(db, functions);
    fieldmodel::DatabaseAccess* previous = fieldmodel::InstallDatabaseAccess(&access);
    bool ok = true;
    for (const SampleSeriesProfile& profile : kSeries) {
        const long dataId = db.FindOrAddSeries(profile.ticker, foundation::kPeriodDaily, false);
        ok = ok &&
             AddComputedField(db, dataId, false, kSimpleMovingAverage, "SMA 20", {{"Close"}, {nullptr, 20}}, error);
        ok = ok &&
             AddComputedField(db, dataId, false, kRelativeStrengthIndex, "RSI 14", {{"Close"}, {nullptr, 14}}, error);
        if (profile.ticker == kPredictedTicker)
            ok = ok && AddPrediction(db, dataId, "Close Prediction", error);
        if (profile.group == "Stocks") {
            const long system = ok ? AddComputedField(db, dataId, true, kMovingAverageCrossover, "MA Crossover 10/30",
                                                      {{"Close"}, {nullptr, 10}, {nullptr, 30}}, error)
                                   : 0;
            ok = ok && system != 0;
            // The stock's chart marks the system's trades.
            if (ok)
                db.SetSeriesSignalField(kPrimarySignalSlot, dataId, system);
        }
        // Its notes say what it is.
        CUDBNotesSet notes(&db);
        notes.Open();
        notes.AddNew();
        notes.m_dataId = static_cast<std::int32_t>(dataId);
        notes.m_dateTime = foundation::DateTime(kLastYear, 12, 31);
        notes.m_text = "Sample data: a fictitious series, generated by a seeded random walk for trying the program "
                       "out. These are not market prices.";
        notes.Update();
    }
    fieldmodel::InstallDatabaseAccess(previous);
    functions.Close();
    // The columns of the new fields, as the program's data manager adds them, so that the file
    // ships complete: only the first computation is left to the program.
    for (const SampleSeriesProfile& profile : kSeries) {
        const long dataId = db.FindOrAddSeries(profile.ticker, foundation::kPeriodDaily, false);
        CUDBSeriesTable table(&db, dataId, 0);
        if (!table.OpenOrCreate(false, 0)) {
            error = "the bars of " + profile.ticker + " are missing";
            return false;
        }
        CUDBFieldsSet fields(&db);
        fields.SetFilterTwoIds(CUDBFieldsTable::kDataID, dataId, CUDBFieldsTable::kGroupID, 0);
        fields.Open();
        for (; !fields.IsEOF(); fields.MoveNext()) {
            if (fields.m_pendingUpdateType != kPendingAdd)
                continue;
            if (!table.HasField(fields.m_name) && !table.AddFieldColumn(fields.m_name, kFieldTypeValue)) {
                error = "the column " + fields.m_name + " of " + profile.ticker + " could not be added";
                return false;
            }
            fields.Edit();
            fields.m_pendingUpdateType = 0;
            fields.m_pendingUpdateName.clear();
            fields.Update();
        }
        fields.Close();
        table.Close();
        // Each computed field of a market that needs tick figures keeps the settings it is
        // computed with, the series' own, as the trading page stores them after a recalculation.
        CUDBDataTradingData trading;
        if (!db.GetDataTrading(trading, dataId, 0) || !trading.IsComplete() ||
            trading.m_marketType != kMarketForexSpot)
            continue;
        CUDBFieldsSet computed(&db);
        computed.SetFilterTwoIds(CUDBFieldsTable::kDataID, dataId, CUDBFieldsTable::kGroupID, 0);
        computed.Open(kDaoReadOnly);
        for (; !computed.IsEOF(); computed.MoveNext()) {
            if ((computed.m_originFlags & kOriginRawData) || !(computed.m_originFlags & kOriginPrimaryOutput))
                continue;
            CUDBDataTradingSet row(&db);
            row.Open();
            row.AddNew();
            row.m_fieldId = computed.m_fieldID;
            row.m_dataId = 0;
            row.StoreData(trading);
            row.Update();
        }
    }
    // The portfolio grid shows the close and the indicators of each group's series.
    std::vector<long> groups = {root};
    for (const std::string& group : kGroups)
        groups.push_back(db.FindOrAddChildGroup(root, group, true, false));
    for (const long groupId : groups)
        for (const char* name : {"Close", "SMA 20", "RSI 14", "MA Crossover 10/30"})
            if (const long fieldId = FieldOf(db, 0, groupId, name))
                (void)db.AddFieldToGroupDisplay(groupId, fieldId, false);
    db.Close();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <share folder>\n", argv[0]);
        return 2;
    }
    ToolServices services;
    foundation::InstallAppServices(&services);

    const fs::path share(argv[1]);
    const fs::path data = share / kSampleDataFolder;
    std::error_code ec;
    fs::create_directories(data, ec);
    fs::create_directories(share / "Seed", ec);
    std::map<std::string, std::vector<std::string>> files;
    for (const SampleSeriesProfile& profile : kSeries) {
        const fs::path path = data / (profile.ticker + ".csv");
        const auto bars = SampleSeriesGenerator::Generate(profile, kFirstYear, kLastYear);
        if (!WriteText(path, SampleSeriesGenerator::ToText(profile, bars))) {
            std::fprintf(stderr, "sampleport: cannot write %s\n", path.c_str());
            return 1;
        }
        files[profile.group].push_back(path.string());
    }

    // Built in a scratch work directory and moved into place whole.
    const fs::path work = share / "Seed" / ".sampleport-work";
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    // The field model reads the definitions from the work directory's function database.
    fs::copy_file(share / CMDBDatabase::kSeedFolder / CMDBDatabase::kSeedFileName, work / "BWVQMain.mdb", ec);
    std::string error;
    const bool built = !ec && BuildPortfolio(work, files, error);
    if (ec)
        error = "cannot copy the seed function database: " + ec.message();
    foundation::InstallAppServices(nullptr);
    if (built) {
        fs::rename(work / kPortfolioFile, share / "Seed" / kPortfolioFile, ec);
        if (ec)
            error = "cannot place the portfolio: " + ec.message();
    }
    fs::remove_all(work);
    if (!built || ec) {
        std::fprintf(stderr, "sampleport: %s\n", error.c_str());
        return 1;
    }
    fs::permissions(share / "Seed" / kPortfolioFile,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return 0;
}
