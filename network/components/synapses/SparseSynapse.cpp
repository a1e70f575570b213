/*
 * Keeps a sorted table of connections and runs over it in one fixed order, in which the running
 * position of a connection is also the index of its weight. Insert keeps the table sorted and free
 * of duplicates, and whatever changes the table then sizes the weights to its count. The stored
 * form is the table followed by the base class's weights, so reading rebuilds the table before the
 * weights.
 */
#include "network/components/synapses/SparseSynapse.h"

#include "network/components/NetworkError.h"
#include "network/components/data/Stream.h"

#include <algorithm>
#include <string>

namespace {

// Both bounds are inclusive. An empty range, such as 0 to -1 when a count is 0, rejects every
// value.
void CheckRange(int value, int low, int high, const char* what)
{
    if (value < low || value > high)
        throw network::DataError(std::string(what) + " out of range. Read " + std::to_string(value) +
                                 ", valid range is " + std::to_string(low) + "-" + std::to_string(high) + ".");
}

} // namespace

void SparseSynapse::AddConnection(int from, int to)
{
    // A connection inserted before others raises the weight index of all that follow it, so an
    // index must not be held across this call.
    Insert(from, to);
    ResizeWeights();
}

void SparseSynapse::Insert(int from, int to)
{
    // Finds the first row whose sender is not below from: with rows 1 and 4, sender 3 goes in
    // before 4, while sender 4 reuses its row.
    auto row =
        std::lower_bound(m_table.begin(), m_table.end(), from, [](const Row& r, int value) { return r.from < value; });
    if (row == m_table.end() || row->from != from)
        row = m_table.insert(row, Row{from, {}});
    auto it = std::lower_bound(row->to.begin(), row->to.end(), to);
    if (it == row->to.end() || *it != to)
        row->to.insert(it, to);
}

int SparseSynapse::GetConnectionCount() const
{
    int count = 0;
    for (const Row& row : m_table)
        count += static_cast<int>(row.to.size());
    return count;
}

void SparseSynapse::ResizeWeights()
{
    SetWeightCount(GetConnectionCount(), false);
    Synapse::ResizeWeights();
}

void SparseSynapse::Propagate()
{
    float* r = ReceiverFrame();
    if (!r || !m_current)
        return;
    const int receiverLimit = ReceiverLimit();
    const int senderLimit = std::min(m_outputCount, m_frameSize);
    int c = 0;
    for (const Row& row : m_table)
        for (int to : row.to) {
            // Connections outside the current limits are skipped, which covers a table that no
            // longer fits the counts.
            if (row.from < senderLimit && to < receiverLimit && c < GetWeightCount())
                r[to] += m_weights[static_cast<std::size_t>(c)] * m_current[row.from];
            // Counts skipped connections as well; otherwise each later connection would take the
            // weight of an earlier one.
            ++c;
        }
}

void SparseSynapse::ReadWeights(network::Stream& file, std::uint16_t version)
{
    const int rows = file.ReadInt();
    // One row per sender element at most, hence the output count as the limit.
    CheckRange(rows, 0, m_outputCount, "number of connections");
    std::vector<Row> table;
    for (int r = 0; r < rows; ++r) {
        Row row;
        row.from = file.ReadInt();
        CheckRange(row.from, 0, m_outputCount - 1, "\"from\" index");
        const int count = file.ReadInt();
        // A listed sender needs at least one receiver, so a row with none is refused.
        CheckRange(count, 1, m_inputCount, "number of \"to\" connections");
        for (int k = 0; k < count; ++k) {
            const int to = file.ReadInt();
            CheckRange(to, 0, m_inputCount - 1, "\"to\" index");
            row.to.push_back(to);
        }
        table.push_back(std::move(row));
    }
    // The table is replaced only once all of it has been read and checked.
    m_table.clear();
    // Going through Insert sorts the rows and drops repeats whatever their order in the stream,
    // which the binary searches depend on.
    for (const Row& row : table)
        for (int to : row.to)
            Insert(row.from, to);
    // Has to precede the base class's read, so that the weights are sized for the new table.
    SetWeightCount(GetConnectionCount(), false);
    Synapse::ReadWeights(file, version);
}

void SparseSynapse::WriteWeights(network::Stream& file)
{
    // The order of the numbers must match ReadWeights: the row count, then for each row its
    // sender, the number of receivers and the receivers.
    file.WriteInt(static_cast<int>(m_table.size()), "\n");
    for (const Row& row : m_table) {
        file.WriteInt(row.from, " ");
        file.WriteInt(static_cast<int>(row.to.size()), " ");
        for (int to : row.to)
            file.WriteInt(to, " ");
        file.Write("\n");
    }
    Synapse::WriteWeights(file);
}
