/*
 * Overwrites the outputs with d times y and, while recording, copies the desired vector into the
 * next column of the target's modulation matrix. ClearActivity starts the recording again at
 * column 0.
 */
#include "network/components/criteria/L2RecordingCriterion.h"

#include "network/components/synapses/ModulatedFullSynapse.h"

#include <algorithm>

void L2RecordingCriterion::ComputeError()
{
    const float* d = m_desired.data();
    for (int i = 0; i < m_outputCount; ++i)
        m_current[i] = d[i] * m_current[i];
    if (!m_recording || !m_target || !m_target->HasModulation())
        return;
    const int columns = m_target->GetOutputCount();
    if (m_column < columns) {
        const int rows = std::min(m_target->GetInputCount(), m_outputCount);
        float* modulation = m_target->Modulation();
        // The matrix is row-major: with 4 columns and m_column 2, channel 1 lands at index 6.
        for (int j = 0; j < rows; ++j)
            modulation[static_cast<std::size_t>(j) * columns + m_column] = d[j];
    }
    ++m_column;
}

void L2RecordingCriterion::EndEpoch()
{
    m_recording = false;
    m_column = 0;
    L2Criterion::EndEpoch();
}

void L2RecordingCriterion::ClearActivity()
{
    m_recording = true;
    m_column = 0;
    L2Criterion::ClearActivity();
}
