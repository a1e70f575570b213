/*
 * Biases the winner search by how often each unit has won, with one frequency and one bias per
 * unit held in two exchangeable data objects. Learn makes a single pass that applies the old
 * biases, finds the winner, then refreshes biases and frequencies before the move hook runs.
 * Sizing, which follows each resize or exchange of an object, and clearing both put the history
 * back to equal shares.
 */
#include "network/components/synapses/ConscienceCompetitive.h"

void ConscienceCompetitive::Replace(Slot& slot, BufferedDataAccess* access)
{
    // Setting the current object again must be a no-op: if it is the own one, the reset below
    // would destroy it and leave current dangling.
    if (access && access == slot.current)
        return;
    slot.own.reset();
    slot.current = access;
    if (!access) {
        slot.own = std::make_unique<BufferedDataAccess>();
        slot.current = slot.own.get();
    }
}

void ConscienceCompetitive::SetFrequencyAccess(BufferedDataAccess* access)
{
    Replace(m_frequencies, access);
    SizeConscience();
}

void ConscienceCompetitive::SetBiasAccess(BufferedDataAccess* access)
{
    Replace(m_biases, access);
    SizeConscience();
}

void ConscienceCompetitive::SizeConscience()
{
    if (!m_frequencies.current)
        Replace(m_frequencies, nullptr);
    if (!m_biases.current)
        Replace(m_biases, nullptr);
    const int rows = m_receiver ? GridRows() : m_inputCount;
    const int columns = m_receiver ? GridColumns() : 1;
    m_frequencies.current->Configure(rows, columns);
    m_biases.current->Configure(rows, columns);
    m_biases.current->Clear();
    // At the equal share 1 / M the bias formula gives 0, so no unit starts with a handicap.
    if (m_inputCount > 0)
        m_frequencies.current->Fill(1.0f / static_cast<float>(m_inputCount));
}

void ConscienceCompetitive::ResizeWeights()
{
    StandardCompetitive::ResizeWeights();
    SizeConscience();
}

void ConscienceCompetitive::Learn()
{
    float* y = ReceiverFrame();
    BufferedDataAccess* f = m_frequencies.current;
    BufferedDataAccess* b = m_biases.current;
    const int M = m_inputCount;
    if (!y || M <= 0 || !f || !b || f->GetCount() < M || b->GetCount() < M)
        return;
    int winner = 0;
    for (int u = 0; u < M; ++u) {
        float& bias = *b->ElementAt(u);
        float& frequency = *f->ElementAt(u);
        if (m_metric == kInnerProduct) {
            y[u] = y[u] - bias;
            // y[winner] already carries its bias here, since winner is an earlier unit, so biased
            // values are compared with biased values.
            if (u == 0 || y[u] > y[winner])
                winner = u;
        } else {
            y[u] = y[u] + bias;
            if (u == 0 || y[u] < y[winner])
                winner = u;
        }
        // Uses the frequency from before this exemplar's win is counted. With M = 4 and gamma 0.3,
        // a frequency of 0.5 gives a bias of 0.3 and 0.25 gives 0; a rarer winner gets a negative
        // bias, which favours it.
        bias = m_gamma * (static_cast<float>(M) * frequency - 1.0f);
        // All frequencies decay by the factor 1 - beta and the winner then gains beta, so a total
        // of 1 stays 1 apart from rounding.
        frequency = frequency - m_beta * frequency;
    }
    *f->ElementAt(winner) += m_beta;
    f->Deliver();
    b->Deliver();
    m_winner = winner;
    if (m_external.IsSet())
        MoveWinnerExternal();
    else
        MoveWinner();
}

void ConscienceCompetitive::ClearActivity()
{
    StandardCompetitive::ClearActivity();
    if (m_inputCount > 0 && m_frequencies.current && m_biases.current) {
        m_biases.current->Fill(0.0f);
        m_frequencies.current->Fill(1.0f / static_cast<float>(m_inputCount));
    }
}
