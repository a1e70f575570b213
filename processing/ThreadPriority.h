#pragma once

namespace processing {

// Lowers the calling thread's scheduling priority below that of the user interface (a higher
// nice value for this thread alone). Failure leaves the priority as it was.
void LowerCurrentThreadPriority();

} // namespace processing
