#pragma once

namespace foundation {

// Whether the calling thread holds any of the numbered global locks (AppServices::AcquireGlobalLock).
// Work that calls out of the program, such as automation events, is dropped while one is held.
bool HoldsAnyGlobalLock();

// Whether the calling thread's event loop lets only the user's input through now (the main thread
// under the progress window of an operation it runs itself). Calls from outside the program that
// arrive meanwhile are refused as busy, to be made again once the operation is over.
bool ServesInputOnly();
// Marks (or clears) the calling thread's input-only run.
void SetServesInputOnly(bool serving);

} // namespace foundation
