/*
 * Serves records one at a time out of a block that the host fills in bulk. Configuring the view,
 * changing the block or changing its record count resizes the block and marks it used up. The next
 * transfer then calls the host, and later ones only copy: with 3 records per block, transfers 1, 4
 * and 7 call it.
 */
#include "network/components/data/CallbackBlockDataAccess.h"

#include <algorithm>

CallbackBlockDataAccess::CallbackBlockDataAccess()
{
    SetBlock(nullptr);
}

void CallbackBlockDataAccess::SetBlock(BufferedDataAccess* block)
{
    if (!block) {
        m_ownBlock = std::make_unique<BufferedDataAccess>();
        m_block = m_ownBlock.get();
    } else if (block != m_block) {
        // Skipped for the block already in use, so handing back the view's own block does not free
        // it.
        m_ownBlock.reset();
        m_block = block;
    }
    SizeBlock();
}

void CallbackBlockDataAccess::SetBlockRecords(int records)
{
    m_records = std::max(records, 1);
    SizeBlock();
}

void CallbackBlockDataAccess::SizeBlock()
{
    m_position = m_records;
    if (m_block && m_count > 0)
        m_block->Configure(m_records, m_count);
}

void CallbackBlockDataAccess::Configure(float* data, int rows, int columns)
{
    CallbackDataAccess::Configure(data, rows, columns);
    SizeBlock();
}

void CallbackBlockDataAccess::Configure(int rows, int columns)
{
    CallbackDataAccess::Configure(rows, columns);
    SizeBlock();
}

void CallbackBlockDataAccess::Transfer()
{
    const float* block = m_block ? m_block->GetData() : nullptr;
    if (!m_data || !block || m_block->GetCount() < m_records * m_count)
        return;
    if (m_position >= m_records) {
        TransferThroughRecord(m_block->GetData(), m_records, m_count);
        m_position = 0;
    }
    // With 4 columns, record 2 starts at float 8 of the block.
    std::copy_n(block + static_cast<std::ptrdiff_t>(m_position) * m_count, m_count, m_data);
    ++m_position;
    if (m_normalize)
        Denormalize();
}
