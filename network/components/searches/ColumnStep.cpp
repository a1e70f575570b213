/*
 * Raises the forward weights of one column per call, using the dual's gradients and the inherited
 * step sizes, and empties those gradients at the end of a call even while disabled.
 */
#include "network/components/searches/ColumnStep.h"

#include "network/components/synapses/ModulatedFullSynapse.h"

#include <algorithm>

void ColumnStep::Update(NetComponent* forward)
{
    GradientSearch::Update(forward);
    float* g = Gradients();
    const int count = GradientCount();
    if (!m_disabled && forward) {
        const int a = forward->GetOutputCount();
        const int rows = forward->GetInputCount();
        auto* modulated = dynamic_cast<ModulatedFullSynapse*>(forward);
        const int limit = std::min({forward->GetWeightTotal(), count, m_weightCount});
        if (m_column < a) {
            float* w = forward->WeightAt(0);
            for (int i = 0; i < rows; ++i) {
                // Weights lie row after row, a to a row: with a = 3 and m_column = 1, b runs
                // through 1, 4 and 7. Once m_column reaches a, no weight changes until Start.
                const int b = i * a + m_column;
                if (b >= limit)
                    break;
                const float c = (1.0f - g[b]) * StepSizeAt(b);
                if (c + w[b] > 0.0f) {
                    w[b] = w[b] + c;
                    if (modulated && modulated->HasModulation())
                        modulated->Terms()[i] += c * modulated->Modulation()[b];
                }
            }
            ++m_column;
        }
    }
    std::fill(g, g + count, 0.0f);
}

void ColumnStep::Reset()
{
    m_column = 0;
    m_disabled = true;
    Step::Reset();
}
