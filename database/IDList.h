#pragma once

#include <vector>

// A list of row ids (fields, series, groups) in the order they were found. Operations that add to
// one say whether they skip ids it holds already.
using CIDList = std::vector<long>;
