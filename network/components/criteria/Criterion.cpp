/*
 * Fires the last component and keeps its costs per pass. Activate fetches the desired values, has
 * the cost computed and accumulated, and only then forms the error, because both steps work on the
 * same m_current. ComputeEpochCost turns the sum into a mean for the pass that m_pass names, and
 * SetCrossValidationPass sets the training sums aside for a cross-validation pass and brings them
 * back. CheckBestCost judges a cost handed in by the caller and keeps its own best, apart from the
 * best training cost.
 */
#include "network/components/criteria/Criterion.h"

#include "network/components/ElementLoops.h"
#include "network/components/NetContext.h"
#include "network/components/NetworkError.h"
#include "network/components/data/DataAccess.h"

#include <algorithm>
#include <cmath>

Criterion::Criterion(network::NetContext& context) : Axon(context) {}

Criterion::~Criterion() = default;

bool Criterion::CostWanted() const
{
    return m_checkEnabled || m_epochCostProbe || m_exemplarCostProbe || m_statistics.AnyProbe();
}

void Criterion::SetEpochCostProbe(DataAccess* probe)
{
    m_epochCostProbe = probe;
    if (probe)
        probe->Configure(&m_costSum, 1, 1);
}

void Criterion::SetExemplarCostProbe(DataAccess* probe)
{
    m_exemplarCostProbe = probe;
    if (probe)
        probe->Configure(&m_exemplarCost, 1, 1);
}

void Criterion::Activate()
{
    // While recording, neither cost nor error is formed, so the activity keeps the network output
    // and the pass counters stand still.
    if (m_sensitivity.IsRecording()) {
        m_sensitivity.Record(m_current);
        return;
    }
    if (m_desiredAccess)
        m_desiredAccess->Deliver();
    // The exemplar is counted only together with its cost. When nobody wants the cost the count
    // stays 0, and ComputeEpochCost answers the cost stored earlier.
    if (CostWanted()) {
        ++m_exemplarCount;
        ComputeCost();
    }
    ComputeError();
}

void Criterion::ComputeExternally()
{
    if (m_sensitivity.IsRecording()) {
        m_sensitivity.Record(m_current);
        return;
    }
    if (m_desiredAccess)
        m_desiredAccess->Deliver();
    ++m_exemplarCount;
    network::ComponentCall call = ExternalCall(network::ComponentCall::Kind::Criterion);
    call.frame = m_current;
    call.rows = m_rows;
    call.columns = m_columns;
    call.other = m_current;
    call.otherRows = m_rows;
    call.otherColumns = m_columns;
    call.desired = m_desired.data();
    call.pass = m_pass;
    m_exemplarCost = ComputeThroughRecord(call);
    // The qualified call skips a subclass's ComputeCost, which would put its own cost in place of
    // the record's, and runs just the accumulation.
    Criterion::ComputeCost();
}

void Criterion::ComputeCost()
{
    if (m_pass == 0 && m_costScale && m_costScaleSize > 0) {
        // The position can be set from outside, so one beyond the table starts again at 0. A table
        // of 1 and 2 weights the training exemplars 1, 2, 1, 2; cross-validation neither uses nor
        // advances it.
        if (m_costScalePosition < 0 || m_costScalePosition >= m_costScaleSize)
            m_costScalePosition = 0;
        m_exemplarCost *= m_costScale[m_costScalePosition];
        if (++m_costScalePosition >= m_costScaleSize)
            m_costScalePosition = 0;
    }
    // The sum takes the undivided cost and the probe the cost per output. With 4 outputs, exemplar
    // costs of 2 and 6 show as 0.5 and 1.5, and the epoch cost is 8 / (4 * 2) = 1.
    m_costSum += m_exemplarCost;
    m_exemplarCost /= static_cast<float>(m_outputCount);
    if (m_exemplarCostProbe)
        m_exemplarCostProbe->Deliver();
    // The probe views this member, so it can be zeroed only after the delivery.
    m_exemplarCost = 0.0f;
    m_statistics.Accumulate(m_desired.data(), m_current);
}

float Criterion::ComputeEpochCost(bool withStatistics, bool reset)
{
    if (m_exemplarCount > 0) {
        const float c = m_costSum / static_cast<float>(m_outputCount * m_exemplarCount);
        if (m_pass == 1) {
            m_crossValidationCost = c;
            if (reset)
                m_costSum = c;
            // The flag was raised by a training pass that set a new best, so this is the
            // cross-validation cost belonging to those weights. If training reaches 0.3 and the
            // next cross-validation gives 0.35, then 0.35 is kept even if a later pass gives less.
            if (m_newBest) {
                m_newBest = false;
                m_crossValidationCostAtBest = c;
            }
        } else {
            m_trainingCost = c;
            if (reset)
                m_costSum = c;
            // The replacement lies above the initial best of 1e9, so a diverged pass cannot become
            // the best one.
            if (m_trainingCost < 0.0f || std::isnan(m_trainingCost))
                m_trainingCost = 1e10f;
            if (m_trainingCost < m_bestTrainingCost) {
                m_newBest = true;
                m_bestTrainingCost = m_trainingCost;
            }
        }
        if (withStatistics)
            m_statistics.EndPass(m_exemplarCount);
    }
    if (m_useBestValues) {
        m_crossValidationCost = m_crossValidationCostAtBest;
        m_trainingCost = m_bestTrainingCost;
        m_costSum = m_pass == 1 ? m_crossValidationCost : m_trainingCost;
    }
    // The probe reads the cost sum, which now holds the epoch cost.
    if (withStatistics && m_exemplarCount > 0 && m_epochCostProbe)
        m_epochCostProbe->Deliver();
    // Zeroing waits until the probe has read the epoch cost out of the sum.
    if (reset) {
        m_costSum = 0.0f;
        m_exemplarCount = 0;
    }
    return m_pass == 1 ? m_crossValidationCost : m_trainingCost;
}

float Criterion::SetCrossValidationPass(int flag)
{
    float result = 0.0f;
    if (flag) {
        m_savedExemplarCount = m_exemplarCount;
        m_savedCostSum = m_costSum;
        m_statistics.SaveAccumulators();
        m_exemplarCount = 0;
        m_costSum = 0.0f;
    } else {
        // This must run while m_pass is still 1, or the result would be stored as the training
        // cost; the training sums come back only after it has reset the counters.
        result = ComputeEpochCost(true, true);
        m_exemplarCount = m_savedExemplarCount;
        m_costSum = m_savedCostSum;
        m_statistics.RestoreAccumulators();
    }
    m_pass = flag;
    return result;
}

bool Criterion::CheckBestCost(float cost, bool force)
{
    if (!m_checkEnabled || m_pass == 1)
        return false;
    ++m_checkCounter;
    // The interval, a rise or the caller's force makes the check due. A rise is looked for only
    // when the interval has not come round, and an equal cost counts as one.
    bool trigger = m_checkCounter >= m_checkInterval;
    bool rose = false;
    if (!trigger && m_checkOnRise) {
        rose = cost >= m_previousCost;
        trigger = rose;
    }
    trigger = trigger || force;
    // Between checks this holds the latest cost; once a check is due it goes back to 1e9.
    m_pendingCost = trigger ? 1e9f : cost;
    m_previousCost = cost;
    if (!trigger)
        return false;
    // A cost of zero or below is not accepted as a best one, and a NaN fails both comparisons.
    const bool result = cost < m_bestCost && cost > 1e-20f;
    if (result)
        m_bestCost = cost;
    // A rise leaves the counter running, so the interval still comes round.
    if (!rose)
        m_checkCounter = 0;
    return result;
}

void Criterion::SetDesiredAccess(DataAccess* access)
{
    m_desiredAccess = access;
    if (access)
        access->Configure(m_desired.data(), m_rows, m_columns);
}

void Criterion::EndEpoch()
{
    m_savedExemplarCount = 0;
    m_savedCostSum = 0.0f;
}

void Criterion::ClearActivity()
{
    // The best cost of CheckBestCost is not among these and survives the clearing.
    m_previousCost = m_bestTrainingCost = m_crossValidationCostAtBest = 1e9f;
    m_savedCostSum = 0.0f;
    m_costSum = 0.0f;
    m_checkCounter = 0;
    m_exemplarCount = 0;
    m_savedExemplarCount = 0;
    m_statistics.Clear(m_context);
    {
        network::QuietScope quiet(m_context);
        if (m_epochCostProbe)
            m_epochCostProbe->Deliver();
        if (m_exemplarCostProbe)
            m_exemplarCostProbe->Deliver();
    }
    Axon::ClearActivity();
}

void Criterion::StepActivityForward()
{
    network::ClearFrame(m_desired.data(), static_cast<int>(m_desired.size()));
    Axon::StepActivityForward();
}

void Criterion::RandomizeWeights()
{
    Axon::RandomizeWeights();
    m_bestTrainingCost = m_crossValidationCostAtBest = 1e9f;
}

void Criterion::CheckShape(const Shape& shape) const
{
    if (!m_statistics.CanHold(shape.rows * shape.columns))
        throw network::DataError("Number of criterion outputs out of range for its confusion matrix. Read " +
                                 std::to_string(shape.rows * shape.columns) + ", valid range is 1-" +
                                 std::to_string(network::CriterionStatistics::kMaxConfusionClasses) + ".");
}

void Criterion::ReallocateActivity()
{
    Axon::ReallocateActivity();
    // The assignment may move the buffer, so the desired access is configured again with the new
    // address.
    m_desired.assign(static_cast<std::size_t>(m_outputCount), 0.0f);
    if (m_desiredAccess)
        m_desiredAccess->Configure(m_desired.data(), m_rows, m_columns);
    m_statistics.Resize(m_outputCount, m_rows, m_columns);
    m_sensitivity.SetChannels(m_inputCount);
}
