#pragma once

// What the program calls at start-up, after the engine's services: installs the genetic search
// over the program's generational and steady-state genetic algorithms as the engine's factory, so
// that signal optimisation (post-processing) and the optimisation of fields run outside tests, and
// the prediction function as the creator of prediction fields, and the processing operations of
// prediction fields (training, reuse, optimisation, analyses) as the driver's.
// Calling it again changes nothing; RemovePredictionServices takes the factory back.
namespace prediction {

void InstallPredictionServices();
void RemovePredictionServices();

} // namespace prediction
