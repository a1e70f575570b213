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

TEST(CrLfStreamBuffer, RawBytesPassUnchangedBetweenTextLines)
{
    const std::string bytes("\x7f"
                            "ELF\n\r\n\0tail\n",
                            13);
    std::stringbuf target;
    CrLfStreamBuffer lines(&target);
    std::ostream out(&lines);
    out << "S_KLVDLL: net.so\n13\n";
    // The bytes may come in several writes.
    EXPECT_TRUE(CrLfStreamBuffer::WriteRaw(out, bytes.data(), 5));
    EXPECT_TRUE(CrLfStreamBuffer::WriteRaw(out, bytes.data() + 5, static_cast<std::streamsize>(bytes.size() - 5)));
    out << "S_KLVDLL_END\n";
    out << "next\n";
    EXPECT_EQ(target.str(), "S_KLVDLL: net.so\r\n13\r\n" + bytes + "S_KLVDLL_END\r\nnext\r\n");

    // On a stream that does not convert, the bytes are written as they are too.
    std::ostringstream plain;
    EXPECT_TRUE(CrLfStreamBuffer::WriteRaw(plain, bytes.data(), static_cast<std::streamsize>(bytes.size())));
    EXPECT_EQ(plain.str(), bytes);

    // Raw bytes cut short by a full target fail the stream.
    ShortTarget full(3);
    CrLfStreamBuffer fullLines(&full);
    std::ostream fullOut(&fullLines);
    EXPECT_FALSE(CrLfStreamBuffer::WriteRaw(fullOut, bytes.data(), 5));
    EXPECT_TRUE(fullOut.bad());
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
