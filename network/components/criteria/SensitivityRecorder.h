#pragma once

#include "network/components/data/BufferedDataAccess.h"

#include <memory>

namespace network {

// Records how much a criterion's input moves over a series of perturbed exemplars measured
// against a baseline: the first exemplar of each series of R + 1 is the baseline, the next R add
// |y - baseline| into rows 0 .. R - 1. Finishing the series turns each column into percentages
// of its sum, keeps the raw values, and gives each row's share of the whole in the totals. The
// three matrices are the caller's objects or, when none is supplied, the recorder's own.
class SensitivityRecorder {
public:
    explicit SensitivityRecorder(int channels = 0);
    SensitivityRecorder(const SensitivityRecorder&) = delete;
    SensitivityRecorder& operator=(const SensitivityRecorder&) = delete;

    void SetChannels(int channels);
    // R < 1 counts as 1; missing matrices are created, all are sized.
    void SetRows(int rows);
    int GetRows() const { return m_rowCount; }
    // Starts (on) or finishes (off) a series.
    void SetRecording(bool on);
    bool IsRecording() const { return m_recording; }
    // One exemplar's output vector.
    void Record(const float* output);

    // Replace a matrix by the caller's object (not owned); none makes the recorder create its own.
    void SetSensitivityMatrix(BufferedDataAccess* matrix);
    void SetRawSensitivityMatrix(BufferedDataAccess* matrix);
    void SetSensitivityTotals(BufferedDataAccess* totals);
    BufferedDataAccess& Sensitivity() { return *m_sensitivitySlot.current; }
    BufferedDataAccess& RawSensitivity() { return *m_rawSlot.current; }
    BufferedDataAccess& Totals() { return *m_totalsSlot.current; }
    BufferedDataAccess& Baseline() { return m_baseline; }

private:
    struct Slot {
        std::unique_ptr<BufferedDataAccess> own;
        BufferedDataAccess* current = nullptr;
    };
    static void Replace(Slot& slot, BufferedDataAccess* matrix);
    void CreateMissing();
    void Size();
    void Finish();

    int m_channels = 0;
    int m_rowCount = 1;
    bool m_recording = false;
    int m_state = -1;
    BufferedDataAccess m_baseline;
    Slot m_sensitivitySlot;
    Slot m_rawSlot;
    Slot m_totalsSlot;
};

} // namespace network
