/*
 * Answers each exemplar with its distance to, or inner product with, the weight rows, and while
 * recording copies exemplars into successive rows. A clear restarts recording at row 0 and
 * EndEpoch stops it, so rows are filled only in the epoch after a clear, and only with learning
 * on.
 */
#include "network/components/synapses/PrototypeUnsupervised.h"

#include <algorithm>
#include <cmath>

void PrototypeUnsupervised::Learn()
{
    if (!WeightsCoverCounts())
        return;
    // Once every row is taken, further exemplars are ignored.
    if (m_recording && m_row < m_inputCount && m_current) {
        float* row = Row(m_row);
        float scale = 1.0f;
        if (m_innerProduct) {
            float sum = 0.0f;
            for (int k = 0; k < m_outputCount; ++k)
                sum += m_current[k] * m_current[k];
            const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
            // Input (3, 4) has length 5 and is stored as (0.6, 0.8); an all-zero input is stored
            // as a zero row instead of dividing by zero.
            scale = length != 0.0f ? 1.0f / length : 0.0f;
        }
        for (int k = 0; k < m_outputCount; ++k)
            row[k] = m_innerProduct ? (scale != 0.0f ? m_current[k] * scale : 0.0f) : m_current[k];
        ++m_row;
    }
    NormalizeRows();
}

void PrototypeUnsupervised::Propagate()
{
    float* y = ReceiverFrame();
    if (!y || !m_current || !WeightsCoverCounts())
        return;
    const int receivers = ReceiverLimit();
    // As the sums add to the frame, y[i] is a plain distance or product only if the frame was zero
    // on entry.
    for (int i = 0; i < receivers; ++i) {
        const float* row = Row(i);
        if (m_innerProduct) {
            for (int k = 0; k < m_outputCount; ++k)
                y[i] += row[k] * m_current[k];
        } else {
            for (int k = 0; k < m_outputCount; ++k)
                y[i] += (row[k] - m_current[k]) * (row[k] - m_current[k]);
            y[i] = static_cast<float>(std::sqrt(static_cast<double>(y[i])));
        }
    }
    // Learning follows the answers, so an exemplar is compared with the row's former content, not
    // with its own copy.
    if (m_learning)
        Learn();
    DeliverWeightProbes();
}

void PrototypeUnsupervised::EndEpoch()
{
    m_recording = false;
    m_row = 0;
    Unsupervised::EndEpoch();
}

void PrototypeUnsupervised::ClearActivity()
{
    m_recording = true;
    m_row = 0;
    Unsupervised::ClearActivity();
}
