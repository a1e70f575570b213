// The samples of a prediction field as comma-separated text files for the separate network
// product: one header line naming the exported columns, one line per sample.

#include "prediction/PredictionFunction.h"

#include "database/portfolio/UDBDatabase.h"
#include "engine/functions/FunctionInput.h"
#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/StringHelpers.h"

#include <fstream>
#include <set>

namespace {

constexpr int kExportTaskSteps = 3;
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kSetNames[] = {"Training Set", "Cross Validation Set", "Testing Set"};
constexpr const char* kSetSuffixes[] = {"", "_CrossVal.", "_Testing."};

enum ExportResult : int { kExported = 0, kCancelled = 1, kNotPossible = 2, kFileFailed = 3 };

// A name not yet used in the header: the name itself, else name_2, name_3, ...
std::string uniqueName(const std::string& name, std::set<std::string>& used)
{
    std::string candidate = name;
    for (int n = 2; used.count(candidate); ++n)
        candidate = name + "_" + std::to_string(n);
    used.insert(candidate);
    return candidate;
}

} // namespace

std::array<std::string, CPredictionFunction::kSubsetCount>
CPredictionFunction::ExportFilePaths(const std::string& basePath)
{
    const auto slash = basePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1);
    const std::string name = basePath.substr(folder.size());
    const auto dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return {basePath, folder + base + kSetSuffixes[1] + extension, folder + base + kSetSuffixes[2] + extension};
}

int CPredictionFunction::ExportNetworkDataFiles(const std::string& basePath)
{
    if (!m_settingsReady || !m_inputList)
        return kNotPossible;
    foundation::AppServices& app = foundation::App();
    foundation::TaskScope parent(
        GetTask() ? app.AddTask(GetTask(), kTaskExporting, "Data For Pellumin", kExportTaskSteps) : 0);
    const auto paths = ExportFilePaths(basePath);

    // One flag per network column (exported or not) and the header, from the input list.
    std::vector<bool> exported;
    std::string header;
    std::set<std::string> used;
    for (const auto& input : *m_inputList) {
        if (input->IsCondition())
            continue;
        for (int k = 0; k < input->m_samples; ++k) {
            const bool desired = input->m_order < 0;
            if (!desired && input->IsDisabled()) {
                if (!m_excludeDisabledInputs)
                    exported.push_back(false);
                continue;
            }
            if (!desired)
                exported.push_back(true);
            if (desired && input->IsDisabled())
                continue;
            std::string name = input->m_name;
            if (input->m_dataId != GetDataId() && GetDatabase())
                name = GetDatabase()->GetSeriesTicker(input->m_dataId) + ": " + name;
            if (input->m_processingFlags & kInputChange)
                name = "C/" + name;
            else if (input->m_processingFlags & kInputPercentChange)
                name = "%C/" + name;
            if (desired)
                name = "Desired " + name;
            else if (k != 0 || input->m_lead != 0)
                name += " Lag " + std::to_string(k - input->m_lead);
            foundation::ReplaceSeparatorsWithUnderscore(name);
            header += (header.empty() ? "" : ",") + uniqueName(name, used);
        }
    }
    exported.resize(static_cast<std::size_t>(m_networkInputs), false);

    int result = kExported;
    for (int t = 0; t < kSubsetCount && result == kExported; ++t) {
        const SampleSubset& subset = m_samples[static_cast<std::size_t>(t)];
        const int n = subset.counters[kSamplesAccepted];
        foundation::TaskScope task(parent ? app.AddTask(parent, kTaskExporting, kSetNames[t], n) : 0);
        if (n == 0) {
            app.DeleteFileIfExists(paths[static_cast<std::size_t>(t)]);
            continue;
        }
        std::ofstream file(paths[static_cast<std::size_t>(t)], std::ios::binary | std::ios::trunc);
        if (!file) {
            app.ReportFileException(paths[static_cast<std::size_t>(t)], "cannot be opened for writing");
            result = kFileFailed;
            task.Fail();
            break;
        }
        file << header << kLineEnd;
        const auto value = [&](bool input, std::size_t at) {
            if (m_doublePrecision)
                return input ? subset.inputDoubles[at] : subset.desiredDoubles[at];
            return static_cast<double>(input ? subset.inputFloats[at] : subset.desiredFloats[at]);
        };
        for (int s = 0; s < n; ++s) {
            if (task && app.ShouldTaskStop(task, true)) {
                result = kCancelled;
                break;
            }
            std::string line;
            for (int c = 0; c < m_networkInputs; ++c) {
                if (!exported[static_cast<std::size_t>(c)])
                    continue;
                line += (line.empty() ? "" : ",") +
                        foundation::FormatDoubleFull(value(true, static_cast<std::size_t>(s) * m_networkInputs + c));
            }
            for (int j = 0; j < m_outputCount; ++j)
                line += (line.empty() ? "" : ",") +
                        foundation::FormatDoubleFull(value(false, static_cast<std::size_t>(s) * m_outputCount + j));
            file << line << kLineEnd;
            if (task)
                app.AdvanceTaskProgress(task, 1);
        }
        file.close();
        if (!file) {
            app.ReportFileException(paths[static_cast<std::size_t>(t)], "could not be written");
            result = kFileFailed;
        }
        if (result != kExported)
            task.Fail();
    }
    if (result == kCancelled)
        for (const auto& path : paths)
            app.DeleteFileIfExists(path);
    parent.Complete(result != kExported);
    return result;
}
