#pragma once

class CFunction;
class CFunctionInputPtrList;
class CFunctionOutputPtrList;
class CUDBDatabase;

namespace engine {

// Codes 1600 and 1664 (variant) for an optimisable function: the signal thresholds and trading
// settings of each bound output searched by the genetic algorithm against a trade simulation of the
// output's series, the best kept in the field's inputs (and private style) with its optimisation
// periods, and the code cleared so that the field goes on with its recalculation. A processing
// result; 13 when no genetic search could be set up (the message posted), 9 when stopped (the best
// genome found so far applied, the code left pending).
int PostprocessField(CUDBDatabase& database, CFunction* function, CFunctionInputPtrList& inputs,
                     CFunctionOutputPtrList& outputs, bool variant);

} // namespace engine
