/*
 * Adds the gated weighted sum and a per-element term to the receiver's frame, or zeroes the frame
 * while suppressed. The modulation and the terms are sized with the weights and share their row
 * layout. A clear turns suppression on and EndEpoch turns it off, so the first epoch after a clear
 * yields only zeros here.
 */
#include "network/components/synapses/ModulatedFullSynapse.h"

#include "network/components/SizeProduct.h"

#include <algorithm>

void ModulatedFullSynapse::ResizeWeights()
{
    FullSynapse::ResizeWeights();
    const auto count = static_cast<std::size_t>(network::SizeProduct(m_inputCount, m_outputCount));
    // An unchanged count keeps the modulation. A new one starts at zero, so only the terms reach
    // the receiver until Modulation() is written to.
    if (m_modulation.size() != count)
        m_modulation.assign(count, 0.0f);
    if (m_terms.size() != static_cast<std::size_t>(m_inputCount))
        m_terms.assign(static_cast<std::size_t>(m_inputCount), 0.1f);
}

void ModulatedFullSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current)
        return;
    const int inputs = ReceiverLimit();
    if (m_suppress) {
        // Overwrites instead of adding, so whatever was accumulated in these elements before is
        // lost too.
        std::fill(r, r + inputs, 0.0f);
        return;
    }
    // The weights, the modulation and the terms must cover the counts (a resize the size check
    // refused leaves them at the old size).
    int cells = 0;
    if (m_modulation.empty() || !network::CheckedProduct(m_inputCount, m_outputCount, cells) ||
        GetWeightCount() < cells || m_modulation.size() < static_cast<std::size_t>(cells) ||
        m_terms.size() < static_cast<std::size_t>(inputs))
        return;
    const int outputs = std::min(m_outputCount, m_frameSize);
    for (int j = 0; j < inputs; ++j) {
        // The row stride is the full m_outputCount even where the frame size limits the columns
        // used.
        const std::size_t row = static_cast<std::size_t>(j) * m_outputCount;
        for (int i = 0; i < outputs; ++i)
            r[j] += m_weights[row + i] * m_modulation[row + i] * m_current[i];
        // With a single sender element, w = 2, m = 0.5, x = 3 and a term of 0.1 add 3.1.
        r[j] += m_terms[static_cast<std::size_t>(j)];
    }
}

void ModulatedFullSynapse::ClearActivity()
{
    FullSynapse::ClearActivity();
    // The modulation isn't reset here and outlives a clear.
    std::fill(m_terms.begin(), m_terms.end(), 0.1f);
    m_suppress = true;
}
