#include "engine/formula/SlidingWindow.h"

#include <cmath>

namespace engine {

void SlidingWindow::Reserve(int capacity)
{
    m_values.reserve(capacity);
    if (m_kind == kHighest || m_kind == kLowest)
        m_queue.reserve(capacity);
}

void SlidingWindow::clear()
{
    m_oldest = 0;
    m_newest = -1;
    m_missing = m_nan = 0;
    m_sum.Clear();
    m_queueHead = m_queueSize = 0;
    m_newestTrue = m_newestMissing = kNone;
}

bool SlidingWindow::rebuild(const ValueRing& ring, int column, int firstLag, int n)
{
    if (n <= 0 || firstLag < 0 || n > ring.Rows() - firstLag || !ring.HasColumn(column)) {
        m_valid = false;
        return false;
    }
    m_length = n;
    m_values.resize(n);
    if (m_kind == kHighest || m_kind == kLowest)
        m_queue.resize(n);
    clear();
    int i = n;
    ring.Scan(column, firstLag, n, [&](double v) {
        m_values[--i] = v;
        return true;
    });
    for (double v : m_values)
        add(v);
    m_column = column;
    m_firstLag = firstLag;
    m_valid = true;
    m_epoch = ring.Epoch();
    m_pushes = ring.Pushes();
    return true;
}

void SlidingWindow::add(double value)
{
    ++m_newest;
    if (foundation::IsMissing(value)) {
        ++m_missing;
        m_newestMissing = m_newest;
        return;
    }
    switch (m_kind) {
    case kSum:
        m_sum.Add(value);
        return;
    case kTruth:
        if (value != 0.0)
            m_newestTrue = m_newest;
        return;
    case kHighest:
    case kLowest:
        break;
    }
    if (std::isnan(value)) {
        ++m_nan;
        return;
    }
    const int capacity = m_length;
    // The window's oldest candidate has just left with the value that made room (see remove).
    while (m_queueSize > 0) {
        const int back = (m_queueHead + m_queueSize - 1) % capacity;
        const double candidate = m_queue[back].value;
        // Equal values give way to the newer one: ties go to the newest.
        if (m_kind == kHighest ? candidate > value : candidate < value)
            break;
        --m_queueSize;
    }
    m_queue[(m_queueHead + m_queueSize) % capacity] = {m_newest, value};
    ++m_queueSize;
}

void SlidingWindow::remove(double value)
{
    // The leaving value is the one m_length values before the one about to arrive.
    if (foundation::IsMissing(value)) {
        --m_missing;
        return;
    }
    switch (m_kind) {
    case kSum:
        m_sum.Subtract(value);
        return;
    case kTruth:
        return; // the newest true and missing values are looked up by their sequence
    case kHighest:
    case kLowest:
        break;
    }
    if (std::isnan(value)) {
        --m_nan;
        return;
    }
    const std::int64_t leavingSequence = m_newest + 1 - m_length;
    if (m_queueSize > 0 && m_queue[m_queueHead].sequence <= leavingSequence) {
        if (++m_queueHead == m_length)
            m_queueHead = 0;
        --m_queueSize;
    }
}

} // namespace engine
