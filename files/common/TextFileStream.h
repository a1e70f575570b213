#pragma once

#include "foundation/text/CrLfStreamBuffer.h"

#include <memory>
#include <ostream>

namespace files {

// The function and quantiset files, and the text files that the quantiset import makes from them,
// are text files of the Windows kind: every line ends with CR LF. Their writers end each line with
// a line feed and write through this stream, which stores it as CR LF on the given stream; a
// given stream that converts already is used as it is, so that a function file written inside a
// quantiset file is not converted twice.
class TextFileStream {
public:
    explicit TextFileStream(std::ostream& out);
    // Flushes; a write that failed here fails the given stream as well.
    ~TextFileStream();
    TextFileStream(const TextFileStream&) = delete;
    TextFileStream& operator=(const TextFileStream&) = delete;

    std::ostream& Stream() { return m_buffer ? m_stream : m_out; }

private:
    std::ostream& m_out;
    std::unique_ptr<foundation::CrLfStreamBuffer> m_buffer;
    std::ostream m_stream;
};

} // namespace files
