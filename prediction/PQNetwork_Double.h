#pragma once

// The engine wrapper for a library that computes in double precision (one exporting
// getVersionNumber): values and arrays cross as doubles.

#include "prediction/PQNetworkPrecision.h"

class PQNetwork_Double : public PQNetworkPrecision<double> {
public:
    PQNetwork_Double(const std::string& path, long long fieldId, const std::string& accessString, bool quiet)
        : PQNetworkPrecision<double>(path, fieldId, accessString, quiet)
    {
    }
};
