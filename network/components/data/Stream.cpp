/*
 * Wraps a C file handle for raw floats and for text numbers that do not depend on the locale. The
 * opening methods first close what was open, and m_owned records whether Close must close the
 * handle or just flush it. The number readers skip white space, collect a token of limited length,
 * push back the character that ended it and convert the token with from_chars. They set the
 * caller's value only when they answer Ok, and the throwing forms are built on them.
 */
#include "network/components/data/Stream.h"

#include "network/components/NetworkError.h"

#include <charconv>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace network {

namespace {

// No number this library reads or writes comes near these lengths.
constexpr std::size_t kMaxIntToken = 24;
constexpr std::size_t kMaxFloatToken = 64;

// The characters are listed because the answer of std::isspace can change with the locale.
bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Letters are let in so that exponents, inf and nan arrive whole, and so that "1.5x" is taken as
// one token and rejected instead of being read as 1.5.
bool IsFloatChar(int c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Stream::~Stream()
{
    Close();
}

bool Stream::Open(const std::string& path, bool reading)
{
    Close();
    if (path.empty())
        return false;
    if (reading) {
        m_file = std::fopen(path.c_str(), "rb");
    } else {
        // A file this library creates is readable by its owner only; an existing one keeps its mode.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_file = ::fdopen(fd, "wb");
            if (!m_file)
                ::close(fd);
        }
    }
    // A handle from this method belongs to the object, so Close will close it.
    m_owned = m_file != nullptr;
    return m_file != nullptr;
}

bool Stream::CreateNew(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode is set again: a umask that takes bits away must not leave the owner without write.
    if (::fchmod(fd, 0600) != 0 || !(m_file = ::fdopen(fd, "wb"))) {
        ::close(fd);
        ::unlink(path.c_str());
        // O_EXCL has already turned away an existing file, so the unlink removes just the one
        // created by this call. m_file is null here on either failure.
        return false;
    }
    m_owned = true;
    return true;
}

bool Stream::OpenTemporary()
{
    Close();
    m_file = std::tmpfile();
    m_owned = m_file != nullptr;
    return m_file != nullptr;
}

void Stream::AttachStandard(bool reading)
{
    Close();
    m_file = reading ? stdin : stdout;
    m_owned = false;
}

bool Stream::Close()
{
    if (!m_file)
        return true;
    // The error flag is read while the handle still exists. A write that failed earlier makes the
    // result false even if the last flush succeeds.
    bool ok = !std::ferror(m_file);
    if (m_owned)
        ok = (std::fclose(m_file) == 0) && ok;
    else
        ok = (std::fflush(m_file) == 0) && ok;
    // Clearing the handle makes a second Close, such as the destructor's, do nothing and answer
    // true.
    m_file = nullptr;
    m_owned = false;
    return ok;
}

bool Stream::HasError() const
{
    return m_file && std::ferror(m_file);
}

void Stream::Write(std::string_view text)
{
    if (m_file && !text.empty())
        std::fwrite(text.data(), 1, text.size(), m_file);
}

void Stream::WriteInt(int value, std::string_view suffix)
{
    // The longest int, -2147483648, takes 11 characters.
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Write(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    Write(suffix);
}

void Stream::WriteReal(double value, std::string_view suffix)
{
    // "%21.15e": 15 digits after the point, at least two exponent digits, right-aligned in 21.
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    // 1.5 gives "1.500000000000000e+00", which is exactly 21 characters, and a minus sign makes it
    // 22. Padding is for short results such as "inf", which gets 18 spaces.
    std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    if (length < 21)
        Write(std::string(21 - length, ' '));
    Write(std::string_view(buffer, length));
    Write(suffix);
}

std::size_t Stream::WriteRaw(const float* values, std::size_t count)
{
    return m_file ? std::fwrite(values, sizeof(float), count, m_file) : 0;
}

int Stream::Get()
{
    return m_file ? std::getc(m_file) : EOF;
}

void Stream::Unget(int c)
{
    // EOF is not pushed back, so the end flag stays set for AtEnd.
    if (c != EOF && m_file)
        std::ungetc(c, m_file);
}

bool Stream::SkipSpace()
{
    int c = Get();
    while (IsSpace(c))
        c = Get();
    if (c == EOF)
        return false;
    // The first character of the token goes back for the caller to read.
    Unget(c);
    return true;
}

Stream::Status Stream::TryReadInt(int& value)
{
    if (!SkipSpace())
        return Status::End;
    std::string token;
    int c = Get();
    if (c == '+' || c == '-') {
        // A plus sign is dropped because from_chars accepts only a minus.
        if (c == '-')
            token.push_back('-');
        c = Get();
    }
    while (IsDigit(c)) {
        if (token.size() >= kMaxIntToken) {
            // The rest of an overlong number is consumed, so the next read does not start in the
            // middle of it.
            while (IsDigit(c))
                c = Get();
            Unget(c);
            return Status::Malformed;
        }
        token.push_back(static_cast<char>(c));
        c = Get();
    }
    Unget(c);
    // An integer runs up to white space: "4.5" or "12abc" is corrupt data, not 4 or 12.
    if (c != EOF && !IsSpace(c))
        return Status::Malformed;
    int parsed = 0;
    auto result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    // This catches a lone sign, which leaves no digits to convert, and values that do not fit,
    // such as 2147483648.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        return Status::Malformed;
    value = parsed;
    return Status::Ok;
}

Stream::Status Stream::TryReadFloat(float& value)
{
    if (!SkipSpace())
        return Status::End;
    std::string token;
    int c = Get();
    while (IsFloatChar(c)) {
        if (token.size() >= kMaxFloatToken) {
            while (IsFloatChar(c))
                c = Get();
            Unget(c);
            return Status::Malformed;
        }
        token.push_back(static_cast<char>(c));
        c = Get();
    }
    Unget(c);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    // One leading plus is skipped since from_chars rejects it; "+" alone and "++1" are malformed.
    if (first != last && *first == '+')
        ++first;
    if (first == last || *first == '+')
        return Status::Malformed;
    float parsed = 0.0f;
    auto result = std::from_chars(first, last, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond single precision: round as a conversion from double does (to infinity or zero).
        double wide = 0.0;
        auto wideResult = std::from_chars(first, last, wide);
        // 1e39 is too large for a float but fits a double, so it goes on to become infinity. 1e400
        // fits neither and is malformed.
        if (wideResult.ec != std::errc() || wideResult.ptr != last)
            return Status::Malformed;
        value = static_cast<float>(wide);
        return Status::Ok;
    }
    if (result.ec != std::errc() || result.ptr != last)
        return Status::Malformed;
    value = parsed;
    return Status::Ok;
}

Stream::Status Stream::TryReadUnsigned(std::uint32_t& value)
{
    if (!SkipSpace())
        return Status::End;
    std::string token;
    int c = Get();
    while (IsDigit(c)) {
        if (token.size() >= kMaxIntToken) {
            while (IsDigit(c))
                c = Get();
            Unget(c);
            return Status::Malformed;
        }
        token.push_back(static_cast<char>(c));
        c = Get();
    }
    Unget(c);
    std::uint32_t parsed = 0;
    auto result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    // The token holds nothing but digits, so there is no need to check where the conversion
    // stopped. If the first character is not a digit, the token is empty and that character stays
    // unread.
    if (result.ec != std::errc() || token.empty())
        return Status::Malformed;
    value = parsed;
    return Status::Ok;
}

int Stream::ReadInt()
{
    int value = 0;
    switch (TryReadInt(value)) {
    case Status::Ok:
        return value;
    case Status::End:
        throw DataError("Unexpected end of data where an integer was expected.");
    default:
        throw DataError("Malformed integer in data.");
    }
}

float Stream::ReadFloat()
{
    float value = 0.0f;
    switch (TryReadFloat(value)) {
    case Status::Ok:
        return value;
    case Status::End:
        throw DataError("Unexpected end of data where a number was expected.");
    default:
        throw DataError("Malformed number in data.");
    }
}

bool Stream::ReadWord(std::string& word, std::size_t maxLength)
{
    word.clear();
    if (!SkipSpace())
        return false;
    int c = Get();
    while (c != EOF && !IsSpace(c)) {
        // With maxLength 3, "abcdef" is kept as "abcd", while the loop still consumes the rest of
        // the word.
        if (word.size() <= maxLength)
            word.push_back(static_cast<char>(c));
        c = Get();
    }
    Unget(c);
    return true;
}

bool Stream::SkipPast(char wanted)
{
    // Get answers bytes as 0 to 255, so the wanted character is converted to unsigned char; a
    // negative char would otherwise never match.
    for (int c = Get(); c != EOF; c = Get())
        if (c == static_cast<unsigned char>(wanted))
            return true;
    return false;
}

std::size_t Stream::ReadRaw(float* values, std::size_t count)
{
    // The result counts whole floats, so it is smaller than count when the file ends early.
    return m_file ? std::fread(values, sizeof(float), count, m_file) : 0;
}

void Stream::Rewind()
{
    if (m_file)
        std::rewind(m_file);
}

bool Stream::AtEnd() const
{
    // A closed stream counts as being at its end.
    return !m_file || std::feof(m_file);
}

bool Stream::Seek(long offset, int origin)
{
    return m_file && std::fseek(m_file, offset, origin) == 0;
}

long Stream::Tell() const
{
    return m_file ? std::ftell(m_file) : -1;
}

long Stream::Size()
{
    // The position is noted first because measuring moves to the end of the file. If it cannot be
    // restored, the answer is -1 even though the size was found.
    const long position = Tell();
    if (position < 0 || !Seek(0, SEEK_END))
        return -1;
    const long size = Tell();
    return Seek(position, SEEK_SET) ? size : -1;
}

} // namespace network
