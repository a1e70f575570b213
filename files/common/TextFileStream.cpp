/*
 * Puts a converting buffer in front of the given stream's own buffer and reports a failed write
 * back when it is destroyed.
 */
#include "files/common/TextFileStream.h"

namespace files {

TextFileStream::TextFileStream(std::ostream& out) : m_out(out), m_stream(nullptr)
{
    if (out.rdbuf() != nullptr && dynamic_cast<foundation::CrLfStreamBuffer*>(out.rdbuf()) == nullptr) {
        m_buffer = std::make_unique<foundation::CrLfStreamBuffer>(out.rdbuf());
        // Built on a null buffer, m_stream starts out bad; setting the buffer also clears that
        // state.
        m_stream.rdbuf(m_buffer.get());
        m_stream.imbue(out.getloc());
    }
}

TextFileStream::~TextFileStream()
{
    if (!m_buffer)
        return;
    m_stream.flush();
    if (!m_stream.good()) {
        try {
            m_out.setstate(std::ios::badbit);
        } catch (...) { // NOLINT(bugprone-empty-catch): the given stream's own exception mask; its state is set
        }
    }
}

} // namespace files
