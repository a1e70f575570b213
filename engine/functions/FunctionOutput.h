#pragma once

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFunctionInput;
class CUDBDatabase;
class CUDBFieldsSet;
class CUDBSeriesSet;
class CUDBSeriesSetPtrList;

// One output column of a function: the field whose column is written, with its processing range
// and, for a prediction, the desired output it is paired with.
class CFunctionOutput {
public:
    // From the output field's "Fields" row.
    explicit CFunctionOutput(const CUDBFieldsSet& row);
    // A "Date" output of a data series (used to run inner functions over that series).
    explicit CFunctionOutput(std::int32_t dataId);
    CFunctionOutput(const CFunctionOutput&) = delete;
    CFunctionOutput& operator=(const CFunctionOutput&) = delete;

    // Name "<error>", order 1, ids 0, both dates null, everything else 0.
    void Reset();
    // Pairs a prediction output with its desired-output input: order = minus the input's order,
    // the input's field and name, lag = the input's processing size.
    void BindDesiredInput(const CFunctionInput& input);
    // Re-reads the output row; true when it exists and has no pending update.
    bool Validate(CUDBDatabase* database);

    std::string GetObjectName() const { return m_name; }
    CUDBSeriesSet* GetSeriesLink() const { return m_series; }
    void SetSeriesLink(CUDBSeriesSet* series) { m_series = series; }

    short m_order = 1;
    std::string m_name;
    short m_columnIndex = 0;
    std::int32_t m_fieldId = 0;
    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    foundation::DateTime m_processingStart = foundation::DateTime::Null();
    foundation::DateTime m_processingEnd = foundation::DateTime::Null();
    std::int32_t m_desiredFieldId = 0;
    std::string m_desiredName;
    short m_lag = 0;
    short m_indexOffset = 0;
    std::uint32_t m_pending = 0;
    std::uint32_t m_alertMark = 0;
    std::uint32_t m_signal = 0;

private:
    CUDBSeriesSet* m_series = nullptr; // not owned; set while a run lasts
};

// The outputs of one function; the first is the primary output, whose series drives the bar
// loop. The list owns its outputs.
class CFunctionOutputPtrList {
public:
    CFunctionOutputPtrList();
    ~CFunctionOutputPtrList();
    CFunctionOutputPtrList(const CFunctionOutputPtrList&) = delete;
    CFunctionOutputPtrList& operator=(const CFunctionOutputPtrList&) = delete;

    std::size_t size() const { return m_outputs.size(); }
    bool empty() const { return m_outputs.empty(); }
    CFunctionOutput* operator[](std::size_t i) const
    {
        assert(i < m_outputs.size());
        return m_outputs[i].get();
    }
    CFunctionOutput* AddTail(std::unique_ptr<CFunctionOutput> output);
    void clear() { m_outputs.clear(); }
    auto begin() const { return m_outputs.begin(); }
    auto end() const { return m_outputs.end(); }

    // Creates the driving set of the primary output's series (lag 0, stepping) as the list's
    // first set, then links every output to the set of its series and lag, selecting its column
    // (by the desired name with byDesiredName). A FunctionSeriesResult (FunctionInput.h).
    int OpenOutputSeries(CUDBDatabase* database, CUDBSeriesSetPtrList& seriesList, bool byDesiredName,
                         foundation::TaskHandle task);
    void ClearSeriesLinks();
    // Field id of the first output with a pending update; 0 when none.
    std::int32_t FindPendingOutput() const;

private:
    std::vector<std::unique_ptr<CFunctionOutput>> m_outputs;
};
