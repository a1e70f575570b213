#pragma once

#include <string>

namespace prediction {

// What loading a prediction library showed: whether it loaded, whether a network could be created
// in it, the status (0 ok, 1 not loaded, 2 binding or creation failed), the capability level (-1
// a required function is missing, 0 recall only, 1 learning with best-weights and
// cross-validation control, 2 every function of the program's own engine libraries) and the
// created network's input and output counts.
struct EngineLibraryProbe {
    bool loaded = false;
    bool hasNetwork = false;
    int status = 1;
    int capability = -1;
    int inputs = 0;
    int outputs = 0;
};

// Loads the library through PQNetwork (an engine library of the topology folder, or another path
// only after the installed LibraryLoadConfirmation agreed; refused: status 1), finds its exports,
// creates a network of the kind its capability allows with the engine libraries' access string,
// reads the network's sizes, then destroys the network and frees the library. Nothing of it stays
// loaded.
EngineLibraryProbe ProbeEngineLibrary(const std::string& path);

} // namespace prediction
