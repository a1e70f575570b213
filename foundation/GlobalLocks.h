#pragma once

// The numbers of the application's global locks (foundation::AppServices::AcquireGlobalLock).
// A thread holding one takes only higher-numbered ones after it, so the order below is the order
// in which they are taken.
enum GlobalLock : int {
    kLockFunctionState = 0, // the saved function state of the fields
    kLockNetworkFiles = 1,  // the network weight files
    kLockFunctionCache = 15,
};
