/*
 * Cuts a text into tokens by moving one position forward through it; a run of delimiters counts as
 * one, so ",,a,b," gives "a", "b", then nothing on each later call.
 */
#include "feeds/prophet/StringTokenizer.h"

CStringTokenizer::CStringTokenizer(std::string text, char delimiter) : m_text(std::move(text)), m_delimiter(delimiter)
{
}

std::optional<std::string> CStringTokenizer::Next()
{
    while (m_position < m_text.size() && m_text[m_position] == m_delimiter)
        ++m_position;
    if (m_position >= m_text.size())
        return std::nullopt;
    const std::size_t end = m_text.find(m_delimiter, m_position);
    const std::size_t stop = end == std::string::npos ? m_text.size() : end;
    m_token = m_text.substr(m_position, stop - m_position);
    m_position = stop;
    return m_token;
}
