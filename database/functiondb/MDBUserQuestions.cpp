/*
 * Holds one process-wide pointer, swapped and read atomically, so a thread that gets it also sees
 * the object behind it fully built.
 */
#include "database/functiondb/MDBUserQuestions.h"

#include <atomic>

namespace database {

namespace {
std::atomic<MDBUserQuestions*> g_questions{nullptr};
}

MDBUserQuestions* InstallMDBUserQuestions(MDBUserQuestions* questions)
{
    return g_questions.exchange(questions, std::memory_order_acq_rel);
}

MDBUserQuestions* GetMDBUserQuestions()
{
    return g_questions.load(std::memory_order_acquire);
}

} // namespace database
