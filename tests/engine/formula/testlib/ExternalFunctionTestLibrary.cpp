// An external-function library as a user would build it from the generated template, with one
// export prefix per kind of library the binder must cope with.

#include <cfloat>
#include <initializer_list>
#include <stdexcept>

namespace {

struct Memory {
    double lag = 0;          // what _GetLag answers (the first set-up value)
    double restored = 0;     // the sum of the values read back
    bool sawMissing = false; // a read that failed gave the missing value
};

using ReadValue = unsigned char (*)(void*, double*);
using WriteValue = unsigned char (*)(void*, double);

int performCalls = 0;
int freeCalls = 0;

} // namespace

extern "C" {

// "Sum": every export. The value is the sum of the first two inputs plus what was restored (and
// 1000 when a restore ran out of values).
double Sum_Perform(const double* inputs, void* memory)
{
    const auto* m = static_cast<Memory*>(memory);
    return inputs[0] + inputs[1] + (m ? m->restored + (m->sawMissing ? 1000 : 0) : 0);
}
// The block form: bar by bar what Sum_Perform gives.
int Sum_PerformBlock(const double* const* runs, const double* values, int count, int bars, double* out, void* memory)
{
    for (int bar = 0; bar < bars; ++bar) {
        double inputs[2] = {0, 0};
        for (int i = 0; i < 2 && i < count; ++i)
            inputs[i] = runs[i] ? runs[i][bar] : values[i];
        out[bar] = Sum_Perform(inputs, memory);
    }
    return 1;
}
unsigned char Sum_CreateMemory(const double* setup, void** memory)
{
    auto* m = new Memory;
    m->lag = setup ? setup[0] : 0;
    *memory = m;
    return 1;
}
void Sum_ReleaseMemory(void* memory)
{
    delete static_cast<Memory*>(memory);
}
void Sum_ClearMemory(void* memory)
{
    static_cast<Memory*>(memory)->restored = 0;
}
int Sum_GetLag(void* memory)
{
    return static_cast<int>(static_cast<Memory*>(memory)->lag);
}
int Sum_GetLead(void*)
{
    return 2;
}
void Sum_SaveMemory(void*, WriteValue write, void* context)
{
    for (double v : {1.0, 2.0, 3.0})
        write(context, v);
}
unsigned char Sum_RestoreMemory(void* memory, ReadValue read, void* context)
{
    auto* m = static_cast<Memory*>(memory);
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        if (!read(context, &v)) {
            m->sawMissing = v == DBL_MIN;
            return 0;
        }
        m->restored += v;
    }
    return 1;
}
unsigned char Sum_InitializeDLL()
{
    return 1;
}
void Sum_FreeDLL() {}

// "Plain": a value function alone.
double Plain_Perform(const double* inputs, void*)
{
    return inputs[0] * 2;
}

// "BadInit": its set-up fails.
double BadInit_Perform(const double*, void*)
{
    return 0;
}
unsigned char BadInit_InitializeDLL()
{
    return 0;
}
void BadInit_FreeDLL()
{
    ++freeCalls;
}

// "Throw": every other call throws.
double Throw_Perform(const double* inputs, void*)
{
    if (performCalls++ % 2 == 0)
        throw std::runtime_error("Throw_Perform failed on purpose.");
    return inputs[0];
}

int Throw_PerformBlock(const double* const*, const double*, int, int bars, double* out, void*)
{
    if (bars > 0)
        out[0] = 42.0; // written before the failure: must not survive it
    throw std::runtime_error("Throw_PerformBlock failed on purpose.");
}

// "NoValue": set-up without a value function.
unsigned char NoValue_InitializeDLL()
{
    return 1;
}
void NoValue_FreeDLL()
{
    ++freeCalls;
}

// "Counted": set-up and clean-up both, with the number of clean-ups for the test to read.
double Counted_Perform(const double* inputs, void*)
{
    return inputs[0];
}
unsigned char Counted_InitializeDLL()
{
    return 1;
}
void Counted_FreeDLL()
{
    ++freeCalls;
}
int Counted_FreeCalls()
{
    return freeCalls;
}

} // extern "C"
