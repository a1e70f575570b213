// The genetic algorithms' fitness callbacks: they find the calling thread's function, stop the
// run on request or on the function's own stop conditions, and otherwise evaluate the genome.

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "engine/functions/FieldFitnessCallbacks.h"
#include "engine/functions/Function.h"
#include "engine/functions/ThreadCallbackContext.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/NumericVector.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The fake installed for the test's scope; a user's stop is one of its stop requests.
class StopServices : public testsupport::FakeServices {
public:
    // Installing hands back the services that were active before, and the destructor puts them
    // back, so scopes of this kind have to end in reverse order of their start.
    StopServices() { m_previous = foundation::InstallAppServices(this); }
    ~StopServices() override { foundation::InstallAppServices(m_previous); }

private:
    foundation::AppServices* m_previous;
};

// A prediction whose genetic state the test sets directly.
class FakePrediction : public CFunction, public engine::PredictionFitnessTarget {
public:
    explicit FakePrediction(const CUDBFieldsSet& row) : CFunction(row, 1) {}
    bool IsPrediction() const override { return true; }
    short GetLag() const override { return 0; }
    short GetLead() const override { return 0; }
    void ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&) override {}
    void Initialize(CFunctionInputPtrList&, CFunctionOutputPtrList&, bool) override {}
    void Perform(const CNumericVector&, CNumericVector&) override {}

    void ReportGeneticProgress() override { ++m_progressReports; }
    // The sum gives a result the test can predict: 1 + 2 + 0.5 = 3.5, which float holds exactly,
    // so it can be compared with EXPECT_EQ.
    float EvaluateGeneticCandidate(std::span<const float> genes) override
    {
        ++m_evaluated;
        float sum = 0;
        for (float g : genes)
            sum += g;
        return sum;
    }
    // Differs from both the 0 of a missing target and the 3.5 of an evaluated genome, so the
    // returned number tells which path the callback took.
    float GetWorstFitness() const override { return -1000.0f; }
    bool IsNoImprovementStop() const override { return m_noImprovement; }
    int GetGeneticGeneration() const override { return m_generation; }
    // Reads the counter that EvaluateGeneticCandidate raises, so a preset value stands for
    // candidates evaluated before the call.
    int GetCandidatesEvaluated() const override { return m_evaluated; }
    int GetFirstCandidateError() const override { return m_firstError; }

    int m_progressReports = 0;
    int m_evaluated = 0;
    int m_generation = 0;
    int m_firstError = 0;
    bool m_noImprovement = false;
};

// A function that is neither a prediction nor optimisable.
class PlainFunction : public CFunction {
public:
    explicit PlainFunction(const CUDBFieldsSet& row) : CFunction(row, 1) {}
    short GetLag() const override { return 0; }
    short GetLead() const override { return 0; }
    void ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&) override {}
    void Initialize(CFunctionInputPtrList&, CFunctionOutputPtrList&, bool) override {}
    void Perform(const CNumericVector&, CNumericVector&) override {}
};

class FitnessCallbacks : public ::testing::Test {
protected:
    // Declared before m_row, which takes its address; members are built in this order and
    // destroyed in reverse.
    CUDBDatabase m_db;
    CUDBFieldsSet m_row{&m_db};
    StopServices m_services;
    const std::vector<float> m_genome{1.0f, 2.0f, 0.5f};
};

// With no usable target there is no worst fitness to ask for, so the expected result is a plain 0
// together with the stop flag.
TEST_F(FitnessCallbacks, WithoutAFunctionOfTheRightKindBothStopWithZero)
{
    PlainFunction plain(m_row);
    FakePrediction prediction(m_row);
    struct Case {
        const char* name;
        foundation::TaskHandle task;
        CFunction* function;
        // Choose which of the two callbacks run for the case; a prediction with a valid task is
        // left out of the prediction callback because it would be evaluated there.
        bool prediction, optimizable;
    };
    // Task 0 counts as no registration even with a real prediction beside it, as the third case
    // shows.
    for (const auto& c : std::vector<Case>{{"nothing registered", 0, nullptr, true, true},
                                           {"plain function", 7, &plain, true, true},
                                           {"prediction without a task", 0, &prediction, true, false},
                                           {"prediction to the optimisation callback", 7, &prediction, false, true}}) {
        engine::ThreadCallbackScope scope(c.task, c.function);
        bool stop = false;
        if (c.prediction) {
            EXPECT_EQ(PredictionFunctionFitnessCallback(m_genome, stop), 0.0f) << c.name;
            EXPECT_TRUE(stop) << c.name;
        }
        if (c.optimizable) {
            // The prediction callback has just left the flag true; without the reset the next
            // check could pass though nothing was written.
            stop = false;
            EXPECT_EQ(OptimizableFunctionFitnessCallback(m_genome, stop), 0.0f) << c.name;
            EXPECT_TRUE(stop) << c.name;
        }
    }
    // The prediction is shared by all cases, so one check after the loop covers both rejections.
    EXPECT_EQ(prediction.m_evaluated, 0);
}

TEST_F(FitnessCallbacks, PredictionEvaluatesUntilAStopConditionHolds)
{
    struct Case {
        const char* name;
        bool userStop, noImprovement;
        int generation, evaluatedBefore, firstError;
        // Expected flag, which also selects the expected fitness and whether the evaluation count
        // rises.
        bool stop;
    };
    // A first-candidate error stops the run only in generation 0 with exactly one candidate
    // evaluated: error 3 stops at count 1, but not at count 2 or in generation 1.
    for (const auto& c : std::vector<Case>{
             {"first candidate", false, false, 0, 0, 0, false},
             {"second candidate after a clean first", false, false, 0, 1, 0, false},
             {"second candidate after a failed first", false, false, 0, 1, 3, true},
             {"third candidate after a failed first", false, false, 0, 2, 3, false},
             {"later generation keeps going", false, false, 1, 1, 3, false},
             {"no improvement for too long", false, true, 4, 10, 0, true},
             {"user asked to stop", true, false, 2, 5, 0, true},
         }) {
        // A fresh object for each case starts the progress count at zero, so the check for one
        // report holds per case.
        FakePrediction prediction(m_row);
        prediction.m_generation = c.generation;
        prediction.m_evaluated = c.evaluatedBefore;
        prediction.m_firstError = c.firstError;
        prediction.m_noImprovement = c.noImprovement;
        // The fake outlives the loop's cases, so a request left by an earlier one would stop those
        // after it.
        m_services.stopRequested.clear();
        if (c.userStop)
            m_services.stopRequested.insert(7);
        engine::ThreadCallbackScope scope(7, &prediction);

        // Starts as the opposite of the expected value, so the callback has to write false as well
        // as true.
        bool stop = !c.stop;
        const float fitness = PredictionFunctionFitnessCallback(m_genome, stop);
        EXPECT_EQ(stop, c.stop) << c.name;
        EXPECT_EQ(fitness, c.stop ? -1000.0f : 3.5f) << c.name;
        // Stopping comes before evaluation: a count of 5 stays 5 on a user stop, while 0 becomes 1
        // for the first candidate.
        EXPECT_EQ(prediction.m_evaluated, c.evaluatedBefore + (c.stop ? 0 : 1)) << c.name;
        // Progress is reported once per call, also when the call ends in a stop.
        EXPECT_EQ(prediction.m_progressReports, 1) << c.name;
    }
}

// Each thread finds its own entry: a second registration replaces the first, another thread finds
// none, and unregistering (also where nothing was registered) leaves the thread without one.
TEST(ThreadCallbackContextTest, EntriesBelongToTheirThread)
{
    int marker = 0; // a function address that is only compared, never called
    CFunction* const function = reinterpret_cast<CFunction*>(&marker);
    engine::UnregisterThreadCallbackContext(); // nothing registered: no change
    engine::RegisterThreadCallbackContext(3, nullptr);
    engine::RegisterThreadCallbackContext(4, function);
    foundation::TaskHandle task = 0;
    CFunction* found = nullptr;
    engine::GetThreadCallbackContext(task, found);
    EXPECT_EQ(task, 4) << "registration replaces";
    EXPECT_EQ(found, function);
    // The immediate join keeps the locals captured by reference alive and ends the lookup before
    // this thread unregisters.
    std::thread([&] {
        // Non-empty start values show that a lookup without an entry clears both arguments instead
        // of leaving them alone.
        foundation::TaskHandle other = 3;
        CFunction* otherFunction = function;
        engine::GetThreadCallbackContext(other, otherFunction);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(otherFunction, nullptr);
    }).join();
    engine::UnregisterThreadCallbackContext();
    // Both variables still hold 4 and the marker from the first lookup, so the zero and null below
    // must come from this call.
    engine::GetThreadCallbackContext(task, found);
    EXPECT_EQ(task, 0);
    EXPECT_EQ(found, nullptr);
}

} // namespace
