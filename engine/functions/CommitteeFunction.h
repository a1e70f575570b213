#pragma once

#include "engine/functions/OptimizableFunction.h"

#include <cstdint>
#include <memory>
#include <vector>

// Hold processing of a committee member (its input's [Processing] bits).
enum CommitteeHoldFlags : std::int32_t {
    kCommitteeHoldValue = 0x20,  // a new signal is held at a percentage of its value
    kCommitteeDecayValue = 0x40, // a new signal is held and decays by a percentage each bar
};

// A committee field: the weighted average of its member fields, bar by bar. Each input is one
// member with its weight ([Samples], 0 to 100) and hold processing ([Processing] bits 0x20 or 0x40
// with the percentage in [Processing Size]), so that a member delivering trading signals keeps
// contributing between its signals. The weights are what the genetic algorithm searches.
class CCommitteeFunction : public COptimizableFunction {
public:
    CCommitteeFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId);

    bool IsCommittee() const override { return true; }
    short GetLag() const override { return 0; }
    short GetLead() const override { return 0; }

    void ClearState(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs) override;
    void Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList& outputs, bool optimize) override;
    void Perform(const CNumericVector& inputs, CNumericVector& outputs) override;
    bool RestoreState(CUDBDatabase* database) override;
    bool SaveState(CUDBDatabase* database, bool overwrite) override;

    void AddGenes(engine::GeneticSearch& search) override;
    bool ApplyGenes(std::span<const float> genes, int& position) override;
    void WriteConstantsToInputs(CFunctionInputPtrList& inputs) override;

    int GetTotalWeight() const { return m_totalWeight; }
    short GetWeight(int member) const { return m_members.at(static_cast<std::size_t>(member)).weight; }

private:
    // One member in input-list order.
    struct Member {
        std::int32_t flags = 0;  // the input's hold-processing bits
        short percentage = 0;    // the hold processing's percentage
        short weight = 0;        // 0 to 100
        double lastSignal = 0.0; // the last value that counted as a new signal; 0 = none yet
        double heldValue = 0.0;  // what the member contributes on bars without a new signal
    };

    std::vector<Member> m_members;
    int m_totalWeight = 0;
};

namespace engine {
std::unique_ptr<CFunction> CreateCommitteeFunction(CUDBDatabase& database, const CUDBFieldsSet& row,
                                                   std::int32_t fieldId);
} // namespace engine
