/*
 * Keeps a chain of views on one array, where geometry, data pointers and deliveries reach this
 * view first and then the next.
 */
#include "network/components/data/DataAccess.h"

void DataAccess::SetDataAndDeliver(float* data)
{
    m_data = data;
    Transfer();
    if (m_next)
        m_next->SetDataAndDeliver(data);
}

void DataAccess::Deliver()
{
    Transfer();
    if (m_next)
        m_next->Deliver();
}

void DataAccess::Configure(float* data, int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    m_count = rows * columns;
    m_data = data;
    // Setting the same next view again passes the new geometry on, so the fields above must be
    // stored first.
    SetNext(m_next);
}

void DataAccess::SetNext(DataAccess* next)
{
    m_next = next;
    if (m_next)
        m_next->Configure(m_data, m_rows, m_columns);
}

void DataAccess::CopyGeometry(const DataAccess& other)
{
    m_data = other.m_data;
    m_rows = other.m_rows;
    m_columns = other.m_columns;
    m_count = other.m_count;
}
