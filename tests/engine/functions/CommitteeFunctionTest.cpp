// The committee function: weighted members with their hold processing, the weights as genes, and
// the members' memory kept between runs.

#include "FunctionTestFixture.h"

#include "engine/functions/CommitteeFunction.h"
#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionOutput.h"
#include "foundation/numeric/NumericVector.h"

using namespace functest;

namespace {

// One committee member in the terms Make writes into an input: weight goes to m_samples, hold to
// the processing flags, percentage to the processing size. With hold left at 0 the value is
// weighted as it comes, so weights 30 and 70 on 1.0 and -0.3 give 0.3 - 0.21 = 0.09.
struct MemberSetup {
    short weight;
    std::int32_t hold = 0; // kCommitteeHoldValue or kCommitteeDecayValue
    short percentage = 0;
};

class CommitteeFunctionTest : public FunctionTest {
protected:
    // Builds a function with one input per member. The field row is added once per test, so later
    // functions share its id and can read the state an earlier one saved. m_inputs is refilled on
    // each call and describes the latest function only.
    std::unique_ptr<CCommitteeFunction> Make(const std::vector<MemberSetup>& members)
    {
        if (m_field == 0)
            m_field = AddField(AddSeries(), "Committee", {.origin = 0x430});
        CUDBFieldsSet row(&m_db);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_field);
        row.Open();
        auto f = std::make_unique<CCommitteeFunction>(row, static_cast<std::int32_t>(m_field));
        m_inputs.clear();
        for (const MemberSetup& m : members) {
            auto input = std::make_unique<CFunctionInput>();
            input->m_samples = m.weight;
            input->m_processingFlags = m.hold;
            input->m_processingSize = m.percentage;
            m_inputs.AddTail(std::move(input));
        }
        f->Initialize(m_inputs, m_outputs, false);
        // Clearing belongs here, before a test calls RestoreState; done afterwards it would drop
        // the restored values.
        f->ClearState(m_inputs, m_outputs);
        return f;
    }
    // One output per bar of member values.
    static std::vector<double> Run(CCommitteeFunction& f, const std::vector<std::vector<double>>& bars)
    {
        std::vector<double> out;
        for (const auto& bar : bars) {
            // The input vector takes its size from the bar, so a bar must list one value per
            // member.
            CNumericVector in(static_cast<int>(bar.size())), o(1);
            for (int i = 0; i < static_cast<int>(bar.size()); ++i)
                in[i] = bar[static_cast<std::size_t>(i)];
            f.Perform(in, o);
            out.push_back(o[0]);
        }
        return out;
    }

    long m_field = 0;
    CFunctionInputPtrList m_inputs;
    CFunctionOutputPtrList m_outputs;
};

TEST_F(CommitteeFunctionTest, MembersAndHoldProcessing)
{
    struct Case {
        const char* name;
        std::vector<MemberSetup> members;
        std::vector<std::vector<double>> bars;
        std::vector<double> expected;
    } cases[] = {
        {"two members, no hold", {{30}, {70}}, {{1.0, -0.3}}, {0.09}},
        {"three signals",
         {{20}, {30}, {50}},
         {{1.0, -1.0, 0.5}, {0.3, -0.5, -1.0}},
         {(20 * 1.0 - 30 * 1.0 + 50 * 0.5) / 100, (20 * 0.3 - 30 * 0.5 - 50 * 1.0) / 100}},
        {"decay by 50 %", {{100, kCommitteeDecayValue, 50}}, {{1.0}, {0.0}, {0.0}}, {1.0, 0.5, 0.25}},
        {"hold 50 % of the value", {{100, kCommitteeHoldValue, 50}}, {{-1.0}, {0.1}, {0.1}}, {-1.0, -0.5, -0.5}},
        {"an exit value while long is no new signal", {{100, kCommitteeHoldValue, 100}}, {{1.0}, {0.3}}, {1.0, 1.0}},
        {"an exit value while short is", {{100, kCommitteeHoldValue, 100}}, {{-1.0}, {0.3}}, {-1.0, 0.3}},
        {"a missing member", {{50}, {50}}, {{1.0, M}}, {M}},
        {"no weights", {{0}, {0}}, {{1.0, 1.0}}, {M}},
    };
    // Decay halves the previous output on each 0 input: 1, 0.5, 0.25. Hold takes its percentage
    // from the signal once, so -1 at 50 % stays at -0.5 and is not halved again. One missing
    // member, or a weight total of 0, makes the whole output missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Make(c.members);
        const std::vector<double> out = Run(*f, c.bars);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << "bar " << i;
    }
}

TEST_F(CommitteeFunctionTest, WeightsAreGenes)
{
    auto f = Make({{30}, {70}});
    int position = 0;
    // The refused genome still consumes both genes and replaces the weights, which is why the next
    // run gives the missing value and not the result of 30 and 70.
    EXPECT_FALSE(f->ApplyGenes(std::vector<float>{0.0f, 0.0f}, position)) << "a genome of zeros";
    EXPECT_EQ(position, 2);
    EXPECT_DOUBLE_EQ(Run(*f, {{1.0, 1.0}})[0], M);
    position = 0;
    EXPECT_FALSE(f->ApplyGenes(std::vector<float>{37.9f}, position)) << "too short";
    position = 0;
    // ApplyGenes advances position, so it is set back before each call. Genes are cut to whole
    // weights, 37.9 to 37 and 62.2 to 62, and the total is the sum of the cut weights, 99.
    ASSERT_TRUE(f->ApplyGenes(std::vector<float>{37.9f, 62.2f}, position));
    EXPECT_EQ(f->GetWeight(0), 37);
    EXPECT_EQ(f->GetTotalWeight(), 99);
    f->WriteConstantsToInputs(m_inputs);
    EXPECT_EQ(m_inputs[0]->m_samples, 37);
    EXPECT_EQ(m_inputs[1]->m_samples, 62);
}

// The held and decayed values continue across a saved state.
TEST_F(CommitteeFunctionTest, StateContinuesTheHeldValues)
{
    CUDBFieldFunctionStateTable state(&m_db);
    const std::vector<MemberSetup> members = {{50, kCommitteeDecayValue, 50}, {50, kCommitteeHoldValue, 50}};
    auto whole = Make(members);
    // At the third bar the first member has decayed to 0.25 and the second holds -0.5, so the
    // output is (0.25 - 0.5) / 2 = -0.125. The inputs 0.0 and 0.1 alone cannot give that, so a
    // resumed run matches only if the memory came back.
    const auto unbroken = Run(*whole, {{1.0, -1.0}, {0.0, 0.1}, {0.0, 0.1}, {0.1, 1.0}});
    auto first = Make(members);
    Run(*first, {{1.0, -1.0}, {0.0, 0.1}});
    ASSERT_TRUE(first->SaveState(&m_db, false));
    auto second = Make(members);
    ASSERT_TRUE(second->RestoreState(&m_db));
    const auto resumed = Run(*second, {{0.0, 0.1}, {0.1, 1.0}});
    EXPECT_DOUBLE_EQ(resumed[0], unbroken[2]);
    EXPECT_DOUBLE_EQ(resumed[1], unbroken[3]);

    // Make reuses the field id, so this function finds the two-member state and must refuse it.
    auto larger = Make({{50}, {50}, {50}});
    EXPECT_FALSE(larger->RestoreState(&m_db)) << "two members' rows do not fill three";
}

} // namespace
