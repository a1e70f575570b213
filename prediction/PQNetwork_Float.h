#pragma once

// The engine wrapper for a library that computes in single precision, as the shipped engine
// libraries do: values and arrays cross as floats.

#include "prediction/PQNetworkPrecision.h"

class PQNetwork_Float : public PQNetworkPrecision<float> {
public:
    PQNetwork_Float(const std::string& path, long long fieldId, const std::string& accessString, bool quiet)
        : PQNetworkPrecision<float>(path, fieldId, accessString, quiet)
    {
    }
};
