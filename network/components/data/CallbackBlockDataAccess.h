#pragma once

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/data/CallbackDataAccess.h"

#include <memory>

// A callback view that fetches a block of records at a time: the host's transfer function fills
// an inner buffer of block-records rows x (this view's count) columns, and each transfer then
// hands out the next record of the block, asking the host for a new block once every record of
// the last one has been handed out. For hosts whose data come cheaper in bulk.
class CallbackBlockDataAccess : public CallbackDataAccess {
public:
    CallbackBlockDataAccess();

    bool IsBlockAccess() const override { return true; }
    void Transfer() override;
    void Configure(float* data, int rows, int columns) override;
    void Configure(int rows, int columns) override;

    // The inner buffer: the caller's (kept by the caller), or null for one of the view's own. It is
    // sized at once, and the next transfer fetches a new block.
    void SetBlock(BufferedDataAccess* block);
    BufferedDataAccess* GetBlock() const { return m_block; }
    // Records per block (at least 1); the next transfer fetches a new block.
    void SetBlockRecords(int records);
    int GetBlockRecords() const { return m_records; }

private:
    void SizeBlock();

    std::unique_ptr<BufferedDataAccess> m_ownBlock;
    BufferedDataAccess* m_block = nullptr;
    int m_records = 1;
    // The next record of the block to hand out; m_records when a new block is needed.
    int m_position = 1;
};
