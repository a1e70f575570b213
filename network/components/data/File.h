#pragma once

#include "network/components/data/NormalizingDataAccess.h"
#include "network/components/data/Stream.h"

#include <string>

// A data-access view that moves the data it is shown to or from a file, record by record: text
// (mode 0), raw floats (mode 1) or the standard streams (mode 2). Reading wraps around at the end
// of the file, so a short file is read cyclically.
class File : public NormalizingDataAccess {
public:
    enum Mode { kText = 0, kBinary = 1, kStandard = 2 };

    // No stream: empty path, binary, reading, active.
    File() = default;
    // Opens the stream at once; throws network::OpenError when it cannot be opened.
    File(const std::string& path, bool reading, int mode);
    ~File() override;

    // Opens the stream (closing one that is open). Answers false for an empty path in the file
    // modes; throws network::OpenError when the stream cannot be opened or the mode is unknown.
    bool Open();
    bool Close();
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }
    bool Reopen(bool reading, int mode);
    // Hold: the same record is transferred again each time; both hold and one-shot follow flag.
    void SetHoldMode(int flag);
    void SkipRecord();
    void SetDither(int index, float amount);
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }

    void Transfer() override;

private:
    // Reads or writes one record of count values.
    void TransferOnce(float* buffer);

    network::Stream m_stream;
    std::string m_path;
    int m_mode = kBinary;
    bool m_reading = true;
    bool m_active = true;
    bool m_hold = false;
    int m_oneShot = 0;
    int m_ditherIndex = -1;
    float m_ditherAmount = 0.1f;
};
