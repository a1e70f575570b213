/*
 * Accumulates absolute output movements against a baseline and turns them into percentages when
 * recording ends. SetRecording(true) clears the matrices, Record is then called once per exemplar,
 * and SetRecording(false) runs Finish, which delivers all three matrices. The slots are refilled
 * after each replacement, so the accessors can dereference them.
 */
#include "network/components/criteria/SensitivityRecorder.h"

#include <cmath>

namespace network {

SensitivityRecorder::SensitivityRecorder(int channels) : m_channels(channels)
{
    CreateMissing();
    Size();
}

void SensitivityRecorder::SetChannels(int channels)
{
    m_channels = channels;
    Size();
}

void SensitivityRecorder::Replace(Slot& slot, BufferedDataAccess* matrix)
{
    // Handing back the matrix already in use must not reset the slot, since that would delete the
    // recorder's own object. Null passes through and leaves the slot empty for CreateMissing.
    if (matrix == slot.current && matrix)
        return;
    slot.own.reset();
    slot.current = matrix;
}

void SensitivityRecorder::CreateMissing()
{
    for (Slot* slot : {&m_sensitivitySlot, &m_rawSlot, &m_totalsSlot})
        if (!slot->current) {
            slot->own = std::make_unique<BufferedDataAccess>();
            slot->current = slot->own.get();
        }
}

void SensitivityRecorder::Size()
{
    Sensitivity().Configure(m_rowCount, m_channels);
    RawSensitivity().Configure(m_rowCount, m_channels);
    Totals().Configure(m_rowCount, 1);
    m_baseline.Configure(m_channels, 1);
}

void SensitivityRecorder::SetRows(int rows)
{
    m_rowCount = rows < 1 ? 1 : rows;
    CreateMissing();
    Size();
}

void SensitivityRecorder::SetSensitivityMatrix(BufferedDataAccess* matrix)
{
    Replace(m_sensitivitySlot, matrix);
    CreateMissing();
    Size();
}

void SensitivityRecorder::SetRawSensitivityMatrix(BufferedDataAccess* matrix)
{
    Replace(m_rawSlot, matrix);
    CreateMissing();
    Size();
}

void SensitivityRecorder::SetSensitivityTotals(BufferedDataAccess* totals)
{
    Replace(m_totalsSlot, totals);
    CreateMissing();
    Size();
}

void SensitivityRecorder::SetRecording(bool on)
{
    // State -1 makes the next recorded vector the baseline.
    m_state = -1;
    CreateMissing();
    if (Sensitivity().GetCount() < m_rowCount * m_channels)
        Size();
    if (on) {
        m_recording = true;
        Sensitivity().Clear();
        RawSensitivity().Clear();
        Totals().Clear();
    } else {
        m_recording = false;
        Finish();
    }
}

void SensitivityRecorder::Record(const float* y)
{
    if (m_state < 0) {
        for (int i = 0; i < m_channels; ++i)
            *m_baseline.ElementAt(i) = y[i];
        m_state = 0;
        return;
    }
    // The state is the row to fill; with 3 channels, state 2 starts at element 6.
    float* row = Sensitivity().ElementAt(m_state * m_channels);
    for (int i = 0; i < m_channels; ++i)
        row[i] += std::fabs(y[i] - *m_baseline.ElementAt(i));
    // After the last row the next call takes a new baseline. With 2 rows, calls 1 and 4 are
    // baselines, and calls 5 and 6 add to the same rows as 2 and 3.
    if (++m_state >= m_rowCount)
        m_state = -1;
}

void SensitivityRecorder::Finish()
{
    float* s = Sensitivity().GetData();
    float* raw = RawSensitivity().GetData();
    float* totals = Totals().GetData();
    for (int i = 0; i < m_channels; ++i) {
        float columnSum = 0.0f;
        for (int r = 0; r < m_rowCount; ++r)
            columnSum += s[r * m_channels + i];
        // The raw value must be saved and added to the row total before the entry is overwritten.
        // A column holding 1 and 3 sums to 4 and becomes 25 and 75.
        for (int r = 0; r < m_rowCount; ++r) {
            float& entry = s[r * m_channels + i];
            totals[r] += entry;
            raw[r * m_channels + i] = entry;
            // A column that never moved has no share to give: it stays 0.
            entry = columnSum != 0.0f ? entry / (columnSum / 100.0f) : 0.0f;
        }
    }
    float totalSum = 0.0f;
    for (int r = 0; r < m_rowCount; ++r)
        totalSum += totals[r];
    // The totals come from raw movements, so channels that move more count more in a row's share.
    for (int r = 0; r < m_rowCount; ++r)
        totals[r] = totalSum != 0.0f ? totals[r] / (totalSum / 100.0f) : 0.0f;
    Sensitivity().Deliver();
    RawSensitivity().Deliver();
    Totals().Deliver();
}

} // namespace network
