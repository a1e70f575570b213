#pragma once

class CDatabaseManager;

namespace engine {

// What the program calls at start-up, once its connection pool exists and before the first
// portfolio is opened: installs everything the engine provides to the layers below it - the
// calculation function as the creator of calculation fields, the calculation functions' access to
// the function database through the pool ("CF:I"), and the services the portfolio upgrade borrows
// (pooled function and symbol databases, program-wide settings, the definition check), and the
// display-format look-up of definition lines over the pool, and the signal analysis the portfolio runs
// at once when a series' default trading style changes.
//
// Calling it again with the same pool changes nothing; with another pool the services move to
// that pool. The pool is borrowed: call RemoveEngineServices before it is destroyed.
void InstallEngineServices(CDatabaseManager& pool);

// Takes back what InstallEngineServices installed over the pool (the function database access, the
// upgrade services and the format look-up); the calculation function stays registered. Nothing
// when none is installed.
void RemoveEngineServices();

} // namespace engine
