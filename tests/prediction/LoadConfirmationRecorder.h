#pragma once

#include "prediction/PQNetwork.h"

#include <string>
#include <vector>

namespace predtest {

// Answers the load question for paths outside the topology folder and records it.
class LoadConfirmationRecorder : public prediction::LibraryLoadConfirmation {
public:
    bool ConfirmLibraryLoad(const std::string& path) override
    {
        m_asked.push_back(path);
        return m_answer;
    }
    std::vector<std::string> m_asked;
    bool m_answer = true;
};

} // namespace predtest
