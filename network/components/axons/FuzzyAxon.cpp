/*
 * Computes each output as a minimum over the inputs and remembers which input supplied it.
 * Reallocation sizes the parameter blocks and the winner table from the current counts, and
 * Activate then fills the outputs and the table that GetWinner reads.
 */
#include "network/components/axons/FuzzyAxon.h"

#include "network/components/SizeProduct.h"

// A parameter count below 1 is raised to 1.
FuzzyAxon::FuzzyAxon(network::NetContext& context, int parametersPerFunction)
    : Axon(context), m_parametersPerFunction(parametersPerFunction > 0 ? parametersPerFunction : 1)
{
}

void FuzzyAxon::Activate()
{
    const int n = m_outputCount;
    // The inputs are overwritten by the outputs, so they are read from a copy.
    m_inputs.assign(m_current, m_current + m_inputCount);
    const std::vector<float>& x = m_inputs;
    for (int i = 0; i < n; ++i) {
        float best = 0.0f;
        int winner = 0;
        for (int j = 0; j < m_inputCount; ++j) {
            // With 3 outputs and 2 parameters per function, output 1 and input 2 use block 1 + 2 x
            // 3 = 7, which starts at weight 14.
            const float value = Membership(x[j], WeightAt((i + j * n) * m_parametersPerFunction));
            // Input 0 sets the starting value; the strict comparison leaves ties with the lower
            // input index.
            if (j == 0 || value < best) {
                best = value;
                winner = j;
            }
        }
        m_current[i] = best;
        m_winners[static_cast<std::size_t>(i)] = winner;
    }
}

void FuzzyAxon::ReallocateActivity()
{
    SetWeightCount(network::SizeProduct(network::SizeProduct(m_inputCount, m_outputCount), m_parametersPerFunction),
                   false);
    m_winners.assign(static_cast<std::size_t>(m_outputCount), 0);
    Axon::ReallocateActivity();
}
