#pragma once

#include <optional>
#include <string>

// Splits a text at a delimiter into its non-empty runs, in order.
class CStringTokenizer {
public:
    CStringTokenizer(std::string text, char delimiter);
    std::optional<std::string> Next();

private:
    std::string m_text;
    char m_delimiter;
    std::size_t m_position = 0;
    std::string m_token;
};
