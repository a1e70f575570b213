/*
 * Hands out fixed numbers through getters shaped like those of the other automation objects, so
 * the same binding code can publish them. The object holds no state: each value getter copies a
 * compile-time constant through Store and succeeds.
 */
#pragma once

#include "automation/objects/AutoVQObject.h"

#include <cfloat>
#include <climits>

namespace automation {

// The special numbers of field values as read-only properties: the missing-value mark, the
// largest long, and the signal values and thresholds the trade simulation reads.
class CAutoVQConstants : public CAutoVQObject {
public:
    // DBL_MIN is the smallest positive normal double (about 2.2e-308), not the most negative one,
    // so a test for "less than zero" doesn't find it.
    static constexpr double kEmptyValue = DBL_MIN;
    // INT_MAX rather than LONG_MAX, since a long travels on the bus as 32 bits and a larger value
    // would be cut.
    static constexpr long kMaxLong = INT_MAX;
    static constexpr double kSignalLong = 1.0;
    static constexpr double kSignalExitShort = 0.3;
    static constexpr double kSignalNone = 0.0;
    static constexpr double kSignalExitLong = -0.3;
    static constexpr double kSignalShort = -1.0;
    // The four thresholds separate the five signals: 0.3 lies between 0.2 and 0.5, 0.0 between
    // -0.2 and 0.2. Changing a signal or a threshold must keep this order.
    static constexpr double kLongThreshold = 0.5;
    static constexpr double kExitShortThreshold = 0.2;
    static constexpr double kExitLongThreshold = -0.2;
    static constexpr double kShortThreshold = -0.5;

    AutoClassId ClassId() const override { return AutoClassId::kConstants; }
    long BoundId() const override { return 0; }

    HRESULT get_EmptyValue(double& value) const { return Store(value, kEmptyValue); }
    HRESULT get_MaxLong(long& value) const { return Store(value, kMaxLong); }
    HRESULT get_SignalLong(double& value) const { return Store(value, kSignalLong); }
    HRESULT get_SignalExitShort(double& value) const { return Store(value, kSignalExitShort); }
    HRESULT get_SignalNone(double& value) const { return Store(value, kSignalNone); }
    HRESULT get_SignalExitLong(double& value) const { return Store(value, kSignalExitLong); }
    HRESULT get_SignalShort(double& value) const { return Store(value, kSignalShort); }
    HRESULT get_LongThreshold(double& value) const { return Store(value, kLongThreshold); }
    HRESULT get_ExitShortThreshold(double& value) const { return Store(value, kExitShortThreshold); }
    HRESULT get_ExitLongThreshold(double& value) const { return Store(value, kExitLongThreshold); }
    HRESULT get_ShortThreshold(double& value) const { return Store(value, kShortThreshold); }
    HRESULT Reserved() const { return S_OK; }

private:
    // Both parameters share T, so a getter whose type differs from its constant's doesn't compile.
    template <typename T> static HRESULT Store(T& out, T value)
    {
        out = value;
        return S_OK;
    }
};

} // namespace automation
