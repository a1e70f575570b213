#pragma once

namespace foundation {

// Whether the calling thread holds any of the numbered global locks (AppServices::AcquireGlobalLock).
// Work that calls out of the program, such as automation events, is dropped while one is held.
bool HoldsAnyGlobalLock();

} // namespace foundation
