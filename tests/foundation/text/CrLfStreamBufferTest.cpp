#include "foundation/text/CrLfStreamBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

using foundation::CrLfStreamBuffer;

namespace {

// A target that takes only so many bytes, as a full disk does.
class ShortTarget : public std::streambuf {
public:
    explicit ShortTarget(std::streamsize room) : m_room(room) {}
    const std::string& str() const { return m_text; }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const auto put = std::min(count, m_room);
        m_room -= put;
        m_text.append(text, static_cast<std::size_t>(put));
        return put;
    }
    int_type overflow(int_type c) override
    {
        if (m_room == 0)
            return traits_type::eof();
        --m_room;
        m_text.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::streamsize m_room;
    std::string m_text;
};

TEST(CrLfStreamBuffer, EveryLineFeedIsStoredAsCrLfWhateverWritesIt)
{
    struct Case {
        std::string written;
        std::string stored;
    };
    const Case cases[] = {
        {"", ""},
        {"no line end", "no line end"},
        {"one\n", "one\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\nb\n\nc", "a\r\nb\r\n\r\nc"},
        // A carriage return already in the text is kept as it is: the buffer adds, never removes.
        {"lone\r cr\r\n", "lone\r cr\r\r\n"},
    };
    for (const auto& c : cases) {
        std::stringbuf target;
        CrLfStreamBuffer lines(&target);
        std::ostream out(&lines);
        out.write(c.written.data(), static_cast<std::streamsize>(c.written.size()));
        EXPECT_EQ(target.str(), c.stored) << c.written;

        // Character by character (put) and formatted output give the same bytes.
        std::stringbuf byChar;
        CrLfStreamBuffer charLines(&byChar);
        std::ostream charOut(&charLines);
        for (const char ch : c.written)
            charOut.put(ch);
        EXPECT_EQ(byChar.str(), c.stored) << c.written;
    }
    std::stringbuf target;
    CrLfStreamBuffer lines(&target);
    std::ostream out(&lines);
    out << "END OF SOLUTION" << '\n' << 42 << std::endl;
    EXPECT_EQ(target.str(), "END OF SOLUTION\r\n42\r\n");
}

TEST(CrLfStreamBuffer, CountedBytesPassUnchangedBetweenTextLines)
{
    const std::string bytes("\x7f" "ELF\n\r\n\0tail\n", 13);
    std::stringbuf target;
    CrLfStreamBuffer lines(&target);
    std::ostream out(&lines);
    out << "S_KLVDLL: net.so\n";
    lines.ExpectCountedBytes();
    // The count line may arrive in pieces and the bytes in several writes.
    out << "1" << "3\n";
    out.write(bytes.data(), 5);
    out.write(bytes.data() + 5, static_cast<std::streamsize>(bytes.size() - 5));
    out << "S_KLVDLL_END\n";
    lines.StopExpectingCountedBytes();
    out << "next\n";
    EXPECT_EQ(target.str(), "S_KLVDLL: net.so\r\n13\r\n" + bytes + "S_KLVDLL_END\r\nnext\r\n");

    // Lines before the count line are text; a line that is not only digits is not a count.
    std::stringbuf block;
    CrLfStreamBuffer blockLines(&block);
    std::ostream blockOut(&blockLines);
    blockLines.ExpectCountedBytes();
    blockOut << "   DLLFLAGS: 12\n   DLLNAME: 7\n12x\n\nFUNCTIONDLL_CODEBEGIN\n3\na\nbFUNCTIONDLL_CODEEND\n\n";
    blockLines.StopExpectingCountedBytes();
    EXPECT_EQ(block.str(), "   DLLFLAGS: 12\r\n   DLLNAME: 7\r\n12x\r\n\r\nFUNCTIONDLL_CODEBEGIN\r\n3\r\na\nb"
                           "FUNCTIONDLL_CODEEND\r\n\r\n");
}

TEST(CrLfStreamBuffer, TextResumesWhenTheCountNeverComesOrTheBytesStopShort)
{
    // No count line before the stop: the later digits are text again.
    std::stringbuf target;
    CrLfStreamBuffer lines(&target);
    std::ostream out(&lines);
    lines.ExpectCountedBytes();
    out << "   DLLNAME: missing\n\n";
    lines.StopExpectingCountedBytes();
    out << "5\nab\ncd\n";
    EXPECT_EQ(target.str(), "   DLLNAME: missing\r\n\r\n5\r\nab\r\ncd\r\n");

    // Bytes cut short by a failed copy do not leave the following text raw.
    std::stringbuf cut;
    CrLfStreamBuffer cutLines(&cut);
    std::ostream cutOut(&cutLines);
    cutLines.ExpectCountedBytes();
    cutOut << "10\nab\n";
    cutLines.StopExpectingCountedBytes();
    cutOut << "x\n";
    EXPECT_EQ(cut.str(), "10\r\nab\nx\r\n");
}

TEST(CrLfStreamBuffer, AFullTargetFailsTheStream)
{
    for (const std::streamsize room : {0, 3, 4, 5}) {
        ShortTarget target(room);
        CrLfStreamBuffer lines(&target);
        std::ostream out(&lines);
        out << "abc\ndef";
        EXPECT_TRUE(out.bad()) << room;
        EXPECT_EQ(target.str(), std::string("abc\r\n").substr(0, static_cast<std::size_t>(room))) << room;
    }
}

} // namespace
