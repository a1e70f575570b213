#pragma once

// External access: outside code may take over the computation of a component, a gradient search,
// a control, a scheduler or a callback data access by handing it a record of plain function
// pointers. Nothing is loaded here: the caller supplies the functions and keeps whatever they
// use alive. The networks of the engine libraries never attach a record, and an object without
// one behaves exactly as its class describes.
//
// A record holds a compute function (its arguments depend on the kind of object, see the Call
// types below), a describe function, a deliver function and a state. The describe function is
// told the object's shape and returns the state to use from then on; when the state changes, the
// object hands the previous one to the deliver function (so that the caller may release it). The
// state is the caller's: it starts with an ExternalState, whose two fields a component reads and
// writes, and may carry anything further behind it. Every function also receives the user value
// given with the record (null when none was given).

class NetComponent;

namespace network {

// The common head of every state that a describe function returns.
struct ExternalState {
    // Set by a component to its extra weights, which follow its own in the same array; the
    // external side reads and writes them in place.
    float* extraWeights = nullptr;
    // How many extra weights the state asks the component for.
    int extraCount = 0;
};

// What a describe function is told about the object; each kind fills what it has.
struct ExternalShape {
    // An axon's rows and columns; a synapse's sender rows and columns; a control's or a
    // callback access's rows and columns.
    int rows = 0;
    int columns = 0;
    // A synapse's receiver rows and columns.
    int receiverRows = 0;
    int receiverColumns = 0;
    // A search's weight total; a scheduler's element count.
    int count = 0;
    // A step search: whether every weight has a step size of its own.
    bool individual = false;
    // A dual: the state of its forward twin's record (null when the twin has none).
    ExternalState* twinState = nullptr;
};

template <class Call, class Result> struct ExternalRecord {
    using ComputeFunction = Result (*)(ExternalState* state, Call& call, void* user);
    using DescribeFunction = ExternalState* (*)(ExternalState* state, const ExternalShape& shape, void* user);
    using DeliverFunction = void (*)(ExternalState* previous, void* user);

    ComputeFunction compute = nullptr;
    DescribeFunction describe = nullptr;
    DeliverFunction deliver = nullptr;
    ExternalState* state = nullptr;
};

// What a component's compute function is given. An axon computes its activation in place on
// frame; a synapse adds into other what it makes of frame; a criterion answers the exemplar's cost
// and leaves the error in frame; an unsupervised synapse moves its weights.
struct ComponentCall {
    enum class Kind {
        Axon,        // the activation, in place of the class's own
        Dual,        // a backpropagation dual axon: frame is the error, other the twin's frame
        Synapse,     // the propagation: frame is the sender's output, other the receiver's frame
        Criterion,   // the cost: frame is the network output, desired the desired output
        Learn,       // an unsupervised synapse's learning step after its propagation
        MoveWinner,  // a competitive synapse's move of the winner (winner set)
        MoveKohonen, // a Kohonen map's move of the winner's neighbourhood (winnerRow, winnerColumn, radius)
    };
    Kind kind = Kind::Axon;
    NetComponent* component = nullptr;
    float* frame = nullptr;
    int rows = 0;
    int columns = 0;
    float* other = nullptr;
    int otherRows = 0;
    int otherColumns = 0;
    // The component's own weights (biases, gains, mu, a synapse's matrix; a dual's gradient sums).
    float* weights = nullptr;
    int weightCount = 0;
    // A linear axon's beta (1 for the others).
    float beta = 1.0f;
    // A memory or context axon's memory frame (its activity one step earlier) and its taps.
    const float* memory = nullptr;
    int taps = 1;
    // A dual's forward twin: its state and weights.
    ExternalState* twinState = nullptr;
    const float* twinWeights = nullptr;
    int twinWeightCount = 0;
    // A criterion's desired output and pass flag (0 training, 1 cross validation).
    const float* desired = nullptr;
    int pass = 0;
    // An unsupervised synapse's learning rate; a competitive synapse's winner.
    float rate = 0.0f;
    int winner = 0;
    int winnerRow = 0;
    int winnerColumn = 0;
    int radius = 0;
};
using ComponentAccess = ExternalRecord<ComponentCall, float>;

// What a gradient search's compute function is given: the arrays of its rule, to update in
// place (the gradients are emptied afterwards by the search itself).
struct SearchCall {
    enum class Kind { Search, Step, Momentum, Quickprop, DeltaBarDelta };
    Kind kind = Kind::Search;
    float* weights = nullptr;
    int weightTotal = 0;
    float* gradients = nullptr;
    // One step size for all weights, or one per weight when individualStepSizes is set.
    float* stepSizes = nullptr;
    bool individualStepSizes = false;
    float momentum = 0.0f; // the first momentum entry
    float* previousUpdates = nullptr;
    // One momentum (a growth factor in Quickprop) for all weights, or one per weight when
    // individualMomentums is set.
    float* momentums = nullptr;
    bool individualMomentums = false;
    float maximumGrowth = 0.0f;
    float* previousGradients = nullptr; // delta bar in DeltaBarDelta
    float decrement = 0.0f;
    float increment = 0.0f;
    float smoothing = 0.0f;
};
using SearchAccess = ExternalRecord<SearchCall, void>;

// What a control's test function is given; it answers whether the control acts.
struct ControlCall {
    const float* values = nullptr; // the delivered data, or the smoothed values of a threshold control
    int count = 0;
    int rows = 0;
    int columns = 0;
    float threshold = 0.0f;
    bool below = false;
    int testMode = 0;
};
using ControlExternalAccess = ExternalRecord<ControlCall, bool>;

// What a scheduler's schedule function is given: the viewed values, to change in place.
struct ScheduleCall {
    float* values = nullptr;
    int count = 0;
    float factor = 0.0f;
};
using ScheduleAccess = ExternalRecord<ScheduleCall, void>;

// What a callback data access's transfer function is given: the data to fill or to take.
struct TransferCall {
    float* data = nullptr;
    int rows = 0;
    int columns = 0;
};
using TransferAccess = ExternalRecord<TransferCall, void>;

// A record as an object holds it: one of its own (attached from functions) or one of the
// caller's (set), with the user value. Describing stores the state the describe function returns.
template <class Record> class ExternalLink {
public:
    bool IsSet() const { return m_record != nullptr; }
    Record* Get() const { return m_record; }
    void* User() const { return m_user; }
    ExternalState* State() const { return m_record ? m_record->state : nullptr; }

    // The caller's record (kept by the caller), or null to drop the record.
    void Set(Record* record) { m_record = record; }
    // A record of the object's own from the given parts.
    void Attach(const Record& parts, void* user)
    {
        m_own = parts;
        m_record = &m_own;
        m_user = user;
    }
    void SetUser(void* user) { m_user = user; }

    // Calls the describe function (when there is one) and keeps the state it returns.
    void Describe(const ExternalShape& shape)
    {
        if (m_record && m_record->describe)
            m_record->state = m_record->describe(m_record->state, shape, m_user);
    }
    // A null state (none before the first describe) is not delivered.
    void Deliver(ExternalState* previous) const
    {
        if (previous && m_record && m_record->deliver)
            m_record->deliver(previous, m_user);
    }
    bool CanCompute() const { return m_record && m_record->compute; }

    // Describes again through fetch (the owner's FetchExternalData, which classes override) and
    // hands a replaced state to deliver; a state still in use is not handed back.
    template <class Fetch, class Hand> void Refresh(Fetch fetch, Hand deliver)
    {
        if (!m_record)
            return;
        ExternalState* previous = State();
        fetch();
        if (State() != previous)
            deliver(previous);
    }

private:
    Record* m_record = nullptr;
    Record m_own;
    void* m_user = nullptr;
};

} // namespace network
