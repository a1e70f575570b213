// vqdll.h: what an Orvanta external-function library needs from the program.
//
// Orvanta loads the library (a shared object) and calls the exports named after the function
// prefix: <P>_Perform once per bar, and the memory, lag and set-up functions around it. Every
// export has C linkage and is marked VQ_EXPORT; the library is built with hidden visibility, so
// nothing else leaves it.
#pragma once

#include <cfloat>

// Marks a function as an export of the library.
#define VQ_EXPORT __attribute__((visibility("default")))

// The values of the current bar: the inputs in the definition's order, then the bar's date and
// time (days since 30 December 1899) when the definition asks for date information.
typedef const double* VQInputArray;

// Save and restore callbacks of the program: each call writes or reads one value of the saved
// state; pMemoryState is handed through unchanged. True when the value was written or read.
typedef bool (*VQMemorySaveFunctionPtr)(void* pMemoryState, double value);
typedef bool (*VQMemoryRestoreFunctionPtr)(void* pMemoryState, double& value);

// The value that means "no value" to the program.
const double VQ_Null = DBL_MIN;

// Results of an entry/exit system, and the levels at which the program reads them.
const double VQ_Signal_EnterLong = 1.0;
const double VQ_Signal_EnterShort = -1.0;
const double VQ_Signal_ExitLong = -0.3;
const double VQ_Signal_ExitShort = 0.3;
const double VQ_Signal_Hold = 0.0;
const double VQ_Threshold_EnterLong = 0.5;
const double VQ_Threshold_EnterShort = -0.5;
const double VQ_Threshold_ExitLong = -0.2;
const double VQ_Threshold_ExitShort = 0.2;

// A date and time as the program passes it: days since 30 December 1899, the fraction being the
// time of day.
struct COleDateTime {
    double m_dt;

    COleDateTime() : m_dt(0.0) {}
    COleDateTime(double value) : m_dt(value) {}
    COleDateTime& operator=(double value)
    {
        m_dt = value;
        return *this;
    }
    bool operator==(const COleDateTime& other) const { return m_dt == other.m_dt; }
    bool operator!=(const COleDateTime& other) const { return m_dt != other.m_dt; }
};
