/*
 * Copies the twin's error into its own activity, limited to the smaller of the two sizes, and
 * leaves the activity unchanged while the twin has none.
 */
#include "network/components/criteria/BackCriterion.h"

#include <algorithm>

void BackCriterion::Activate()
{
    if (!m_twin || !m_twin->ActivityAt(0))
        return;
    const float* error = m_twin->ActivityAt(0);
    const int n = std::min(m_outputCount, m_twin->GetFrameSize());
    for (int i = 0; i < n; ++i)
        m_current[i] = error[i];
}
