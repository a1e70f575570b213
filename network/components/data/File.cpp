/*
 * Moves one record of m_count values between the view's data and a stream at each transfer.
 * Writing can normalise into m_output first, which leaves the view's data raw, while reading fills
 * the data and then denormalises them in place. Text and standard streams hold formatted numbers,
 * and binary files hold raw floats.
 */
#include "network/components/data/File.h"

#include "network/components/NetworkError.h"

#include <cstdio>

File::File(const std::string& path, bool reading, int mode) : m_path(path), m_mode(mode), m_reading(reading)
{
    Open();
}

File::~File()
{
    Close();
}

bool File::Open()
{
    Close();
    bool opened = false;
    switch (m_mode) {
    case kText:
    case kBinary:
        // An empty path is answered with false and does not throw, and the stream is already
        // closed by then.
        if (m_path.empty())
            return false;
        opened = m_stream.Open(m_path, m_reading);
        break;
    case kStandard:
        m_stream.AttachStandard(m_reading);
        opened = true;
        break;
    default:
        break;
    }
    if (!opened)
        throw network::OpenError("Error: Unable to open file " + m_path + ".");
    return true;
}

bool File::Close()
{
    return m_stream.Close();
}

bool File::Reopen(bool reading, int mode)
{
    m_reading = reading;
    m_mode = mode;
    return Open();
}

void File::SetHoldMode(int flag)
{
    m_oneShot = flag;
    m_hold = flag != 0;
    m_active = true;
}

void File::SkipRecord()
{
    if (m_hold)
        m_stream.Seek(static_cast<long>(m_count) * 4, SEEK_CUR);
    else
        m_active = true;
}

void File::SetDither(int index, float amount)
{
    m_ditherIndex = index;
    m_ditherAmount = amount;
}

void File::TransferOnce(float* buffer)
{
    if (m_mode == kBinary) {
        if (m_reading)
            m_stream.ReadRaw(buffer, static_cast<std::size_t>(m_count));
        else
            m_stream.WriteRaw(buffer, static_cast<std::size_t>(m_count));
        return;
    }
    if (!m_reading) {
        for (int i = 0; i < m_count; ++i)
            m_stream.WriteReal(buffer[i], " ");
        m_stream.Write("\n");
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        float value = 0.0f;
        auto status = m_stream.TryReadFloat(value);
        if (status == network::Stream::Status::End) {
            // Wrap around to the start and read this value again; an empty stream has nothing.
            m_stream.Rewind();
            // A second End straight after the rewind means that the whole stream has no number in
            // it.
            status = m_stream.TryReadFloat(value);
            if (status == network::Stream::Status::End)
                throw network::DataError("Error: File " + m_path + " holds no data.");
        }
        if (status == network::Stream::Status::Malformed)
            throw network::DataError("Error: Malformed number in file " + m_path + ".");
        buffer[i] = value;
    }
}

void File::Transfer()
{
    if (!m_stream.IsOpen() || !m_active || !m_data)
        return;
    float* buffer = m_data;
    // Configuring with a data pointer changes m_count but not the coefficient arrays, so the two
    // counts can differ and must be compared before m_output is used.
    if (!m_reading && m_normalize && m_channelCount == m_count) {
        Normalize();
        buffer = m_output.data();
    }
    TransferOnce(buffer);
    // The end flag is set when a read runs into the end, not when a record stops exactly there.
    // With 3 values per record and a binary file of 7 floats, the third transfer gets one value,
    // rewinds and reads values 1 to 3 instead. A text file needs no second read because its values
    // wrap one by one.
    if (m_stream.AtEnd()) {
        m_stream.Rewind();
        // A record cut short by the end is read again whole from the start (once: a stream
        // shorter than one record would otherwise never finish).
        if (m_mode == kBinary || m_mode == kStandard)
            TransferOnce(buffer);
    }
    if (m_ditherIndex >= 0 && m_ditherIndex < m_count)
        buffer[m_ditherIndex] += m_ditherAmount;
    if (m_reading && m_normalize)
        Denormalize();
    if (m_hold) {
        // In a binary file a record of 10 values is 40 bytes, so stepping back 40 bytes makes the
        // next transfer meet the same record.
        const long back = static_cast<long>(m_count) * 4;
        if (!m_stream.Seek(-back, SEEK_CUR))
            m_stream.Rewind();
    } else if (m_oneShot) {
        m_active = false;
    }
}
