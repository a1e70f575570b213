/*
 * Keeps a zero-initialised float buffer with its row and column shape, and calls Deliver after
 * most changes to the contents. Configure sets the shape before Allocate checks the requested size
 * against it.
 */
#include "network/components/data/BufferedDataAccess.h"

#include "network/components/Random.h"

#include <algorithm>

void BufferedDataAccess::Release()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_data = nullptr;
    m_rows = m_columns = m_count = 0;
    Deliver();
}

void BufferedDataAccess::Allocate(int n)
{
    if (n <= 0 || n < m_rows * m_columns)
        return;
    m_count = n;
    // Old contents are lost even when the size stays the same, and pointers taken earlier may no
    // longer be valid.
    m_buffer.assign(static_cast<std::size_t>(n), 0.0f);
    m_data = m_buffer.data();
}

void BufferedDataAccess::Configure(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    Allocate(rows * columns);
}

void BufferedDataAccess::Fill(float value)
{
    if (m_data)
        std::fill(m_data, m_data + m_count, value);
    Deliver();
}

void BufferedDataAccess::CopyFrom(const float* source)
{
    if (m_data)
        std::copy(source, source + m_count, m_data);
    Deliver();
}

void BufferedDataAccess::CopyTo(float* destination)
{
    if (m_data)
        std::copy(m_data, m_data + m_count, destination);
    Deliver();
}

void BufferedDataAccess::Randomize(network::Random& random)
{
    const float r = m_randomRange;
    // Maps a drawn 0 to -r and 32767 to +r.
    const float factor = 2.0f * r / 32767.0f;
    for (int i = 0; m_data && i < m_count; ++i)
        m_data[i] = static_cast<float>(random.Next()) * factor - r;
    Deliver();
}

void BufferedDataAccess::Clear()
{
    // Unlike Fill, this does not call Deliver, so a caller can zero the buffer before accumulating
    // into it.
    if (m_data)
        std::fill(m_data, m_data + m_count, 0.0f);
}
