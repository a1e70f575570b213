// The service's request texts, the definition file's rules and the signed libraries of a download.

#include "FakeServiceServer.h"
#include "ServiceFixture.h"

#include "files/service/ServiceSignature.h"
#include "import/ImportServices.h"

#include <openssl/evp.h>

namespace servicetest {
namespace {

// Plus, ampersand, hash, space, percent, equals, question mark and line breaks are encoded, while
// the at sign and the dot stay as they are. The percent sign itself must be encoded, so "100%"
// becomes "100%25", or the receiver would decode it as the start of an escape.
TEST(ServiceRequestText, EscapesWhatWouldChangeTheQuery)
{
    EXPECT_EQ(CServiceManager::EscapeQueryValue("a+b@example.com"), "a%2Bb@example.com");
    EXPECT_EQ(CServiceManager::EscapeQueryValue("R&D #1"), "R%26D%20%231");
    EXPECT_EQ(CServiceManager::EscapeQueryValue("100%=x?\r\n"), "100%25%3Dx%3F%0D%0A");
}

// The code picks the sentence and the kind picks the label in brackets, except that code 5 with
// kind 3 also gets its own sentence about the password. A message is appended only when there is
// one: code 5, kind 5 and "gone" end in "(verification error=5, message=gone)".
TEST(ServiceRequestText, ErrorTextsByCodeAndKind)
{
    struct Case {
        int code;
        int kind;
        const char* message;
        bool armed;
        const char* text;
        bool unregistered;
    };
    const Case cases[] = {
        {6, 5, "", true, "Access for this machine to the Solution Service has been suspended. (verification error=6)",
         false},
        {4, 0, "", true,
         "Internal error. The Solution Service server could not process your request. (download error=4)", false},
        {5, 5, "gone", true,
         "This machine is not currently registered with the Solution Service. (verification error=5, message=gone)",
         true},
        {5, 3, "", true, "Either the e-mail address or the password is not recognized. (re-registration error=5)",
         false},
        {5, 4, "", false, "This machine is not currently registered with the Solution Service. (update error=5)",
         false},
        {2, 1, "", true, "The Solution Service could not download account information from server. (e-mail error=2)",
         false},
    };
    for (const Case& c : cases) {
        // The flag goes in and comes out through the same variable. Of the cases that pass it in
        // as true, only code 5 with kind 5 leaves it true; a flag passed in as false stays false
        // even when the sentence says the machine is not registered.
        bool flag = c.armed;
        EXPECT_EQ(CServiceManager::FormatServiceError(c.code, c.message, c.kind, flag), c.text);
        EXPECT_EQ(flag, c.unregistered) << c.text;
    }
}

// Refused are an empty path, an absolute one, a drive letter, and any segment that is empty, "."
// or "..", including the empty one after a trailing slash. Dots inside a name are allowed: "c..d"
// is not a parent folder.
TEST(ServiceRequestText, PathsStayBelowTheDownloadFolder)
{
    for (const char* path : {"", "/etc/passwd", "C:/x", "a/../b", "..", "a//b", "a/./b", "a/"})
        EXPECT_FALSE(CServiceManager::IsSafeServicePath(path)) << path;
    for (const char* path : {"MSFT", "Data/MSFT_Update", "a.b/c..d"})
        EXPECT_TRUE(CServiceManager::IsSafeServicePath(path)) << path;
}

class ServiceDefinitionTest : public ServiceFixture {
protected:
    // Writes the text as ss.def and reads it with a new manager, so nothing from an earlier call
    // carries over. Files and items taken from the previous manager must not be used after calling
    // this again.
    bool Read(const std::string& text)
    {
        fs::create_directories(m_host.m_downloadFolder);
        // The folder setting ends in a slash, as the file name is appended directly. The stream is
        // closed at the end of the statement, before the manager reads the file.
        std::ofstream(m_host.m_downloadFolder + "ss.def", std::ios::binary) << text;
        m_engine = std::make_unique<CServiceManager>(m_host);
        return m_engine->ReadDefinitionFile();
    }
    std::unique_ptr<CServiceManager> m_engine;
};

TEST_F(ServiceDefinitionTest, FormatLineAndRecords)
{
    const std::string version = "Version,,,\"V 2\",\n";
    struct Case {
        std::string text;
        bool ok;
        const char* error;
    };
    // Format 1 and a quoted 2 with spaces around it are accepted, 2.5 asks for a newer program,
    // and 0 or text is an internal error. Backslash paths that climb or start at the root are
    // refused. An unknown record after the Version line does no harm, but the same record before
    // it makes the file incomplete, as does having no Version line.
    const Case cases[] = {
        {"1\n" + version, true, ""},
        {" \"2\" \n" + version, true, ""},
        {"2.5\n" + version, false,
         "The definition file format has been updated. A more recent version of Orvanta is required to use the "
         "service."},
        {"0\n" + version, false, "Internal Error. The definition file contained incorrect information."},
        {"abc\n" + version, false, "Internal Error. The definition file contained incorrect information."},
        {"1\nNotes,Notes\\MSFT,,,\n" + version, false, "The definition file contained incorrect information."},
        {"1\nCompleteData,..\\x,,,\n" + version, false, "The definition file contained incorrect information."},
        {"1\nCompleteData,\\x,,,\n" + version, false, "The definition file contained incorrect information."},
        {"1\n" + version + "a,b,c,d\n", true, ""},
        {"1\na,b,c,d\n" + version, false,
         "The definition file is incomplete. This typically occurs while the service is being updated. Please try "
         "again in a few minutes."},
        {"1\nCompleteData,MSFT,,,\n", false,
         "The definition file is incomplete. This typically occurs while the service is being updated. Please try "
         "again in a few minutes."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text), c.ok) << c.text;
        EXPECT_EQ(m_engine->LastError(), c.error) << c.text;
    }
    // The last case of the table failed, so a good file is read again before asking for the tag.
    // The tag has the same form as the closing line of a download.
    ASSERT_TRUE(Read("1\n" + version));
    EXPECT_EQ(m_engine->VersionTag(), "VERSION: \"V 2\"");
}

// The key is the last path segment without its final seven characters, the length of "_Update",
// whatever they are: MSFT_Update gives MSFT and ABCDEFGHI gives AB. A name as short as ABC is kept
// whole. Backslashes in the path become slashes.
TEST_F(ServiceDefinitionTest, KeysOfUpdateRecords)
{
    ASSERT_TRUE(Read("1\nUpdateData,Data\\MSFT_Update,,1/2/2026,\nUpdateData,ABC,,1/2/2026,\n"
                     "UpdateData,ABCDEFGHI,,1/2/2026,\nVersion,,,1,\n"));
    ASSERT_EQ(m_engine->Files().size(), 3u);
    EXPECT_EQ(m_engine->Files()[0]->key, "MSFT");
    EXPECT_EQ(m_engine->Files()[0]->path, "Data/MSFT_Update");
    EXPECT_EQ(m_engine->Files()[1]->key, "ABC");
    EXPECT_EQ(m_engine->Files()[2]->key, "AB");
}

TEST_F(ServiceDefinitionTest, PlanOfANewTickerTakesTheCompleteFileOnly)
{
    // Both orders are tried because the choice must not depend on which record comes first. The
    // two records share the key MSFT, so they have to end up in one item and not two.
    for (const char* order : {"UpdateData,MSFT_Update,12/1/2026,12/16/2026,\nCompleteData,MSFT,,12/16/2026,\n",
                              "CompleteData,MSFT,,12/16/2026,\nUpdateData,MSFT_Update,12/1/2026,12/16/2026,\n"}) {
        ASSERT_TRUE(Read(std::string("1\n") + order + "Version,,,1,\n"));
        ASSERT_TRUE(m_engine->BuildItems(m_portfolio));
        ASSERT_EQ(m_engine->Items().size(), 1u);
        const CServiceItem& item = *m_engine->Items()[0];
        // The portfolio of the fixture was just created and this test adds no series to it, which
        // is what makes the ticker new.
        EXPECT_TRUE(item.newSeries && item.addToGroup && item.needData);
        ASSERT_NE(item.dataFile, nullptr);
        EXPECT_EQ(item.dataFile->kind, kServiceCompleteData) << order;
        EXPECT_EQ(item.GetStepCount(), 3);
    }
}

// A new ticker is named as the symbol database knows it on the portfolio's default exchange, and by
// its ticker when the database does not know it (or there is none).
TEST_F(ServiceDefinitionTest, ANewTickerIsNamedFromTheSymbolDatabase)
{
    // Knows only MSFT and notes the exchange of each request, so the test can check both the name
    // given and where it was looked up.
    struct Lookup : import::SymbolLookup {
        std::string LookupSymbol(const std::string& ticker, short&, long exchangeId, long) override
        {
            exchanges.push_back(exchangeId);
            return ticker == "MSFT" ? "Microsoft Corporation" : "";
        }
        bool LookupTradingSettings(short, const std::string&, long, CUDBDataTradingData&) override { return false; }
        std::vector<long> exchanges;
    } lookup;
    struct Case {
        const char* ticker;
        bool installed;
        const char* name;
    };
    const Case cases[] = {{"MSFT", true, "Microsoft Corporation"}, {"ZZZQ", true, "ZZZQ"}, {"MSFT", false, "MSFT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ticker) + (c.installed ? " with" : " without") + " a symbol database");
        import::SymbolLookup* previous = import::InstallSymbolLookup(c.installed ? &lookup : nullptr);
        lookup.exchanges.clear();
        ASSERT_TRUE(Read("1\nCompleteData," + std::string(c.ticker) + ",,12/16/2026,\nVersion,,,1,\n"));
        // The result is held until the previous lookup is back. A failing assertion leaves the
        // function at once, which would keep a pointer to the local lookup installed after it is
        // gone.
        const bool built = m_engine->BuildItems(m_portfolio);
        import::InstallSymbolLookup(previous);
        ASSERT_TRUE(built);
        ASSERT_EQ(m_engine->Items().size(), 1u);
        EXPECT_TRUE(m_engine->Items()[0]->newSeries);
        EXPECT_EQ(m_engine->Items()[0]->displayName, c.name);
        if (c.installed) {
            // Comparing with a list of one also proves that the database was asked exactly once
            // for the ticker.
            EXPECT_EQ(lookup.exchanges, std::vector<long>{m_portfolio.GetDefaultExchangeId()});
        }
    }
}

// A key pair of the test's own, the library and its signed download.
class SignedLibraryTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Each test makes a new Ed25519 pair. The private half stays in m_key for Sign, and the
        // public half goes to the host as 64 hex digits, so only what Sign produces can match the
        // publisher key.
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        ASSERT_EQ(EVP_PKEY_keygen_init(context), 1);
        ASSERT_EQ(EVP_PKEY_keygen(context, &m_key), 1);
        EVP_PKEY_CTX_free(context);
        unsigned char raw[32];
        // Passed as the size of the buffer and returned as the number of bytes written, here 32.
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &length);
        m_host.m_publisherKey = Hex(std::string(reinterpret_cast<char*>(raw), length));
    }
    void TearDown() override
    {
        EVP_PKEY_free(m_key);
        ServiceFixture::TearDown();
    }
    static std::string Hex(const std::string& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The unsigned type matters: with a signed char, a byte from 0x80 upwards would be
        // negative and the shift would index before the digits.
        for (unsigned char c : bytes)
            out += {digits[c >> 4], digits[c & 15]};
        return out;
    }
    std::string Sign(const std::string& message)
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named, and the message has to be signed in
        // one call and not in pieces.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(context);
        return Hex(std::string(reinterpret_cast<char*>(signature), length));
    }
    // A downloaded quantiset text with one embedded library; signature may be empty.
    std::string Download(const std::string& bytes, const std::string& signature, bool withEnd = true)
    {
        // The byte count stands on its own line and the library follows raw, with no line break
        // after it. For "library" the count is 7, and the next line starts right after the seventh
        // byte. The count is the only way to find the end, since the bytes may contain line
        // breaks.
        std::string text = "S_NAME: Q\r\nS_KLVDLL: lib.so\r\n" + std::to_string(bytes.size()) + "\r\n" + bytes;
        if (!signature.empty())
            text += "S_KLVDLL_SIG: " + signature + "\r\n";
        if (withEnd)
            text += "S_KLVDLL_END\r\n";
        // The closing version matches the Version record that Fetch writes into ss.def, which is
        // how a file counts as up to date.
        return text + "S_END\r\nVERSION: \"1\"\r\n";
    }
    bool Fetch(const std::string& body)
    {
        // Every request gets the same body. The route refers to body without copying it, which
        // holds because the server is destroyed, and its thread joined, before this function
        // returns.
        FakeServiceServer server([&](const std::string&) { return FakeServiceServer::Reply{200, {}, body, false}; });
        m_host.m_baseUrl = server.BaseUrl();
        fs::create_directories(m_host.m_downloadFolder);
        std::ofstream(m_host.m_downloadFolder + "ss.def") << "1\nVersion,,,1,\n";
        CServiceManager engine(m_host);
        EXPECT_TRUE(engine.ReadDefinitionFile());
        const bool ok = engine.DownloadServiceFile("Solutions/Q");
        // The error is copied out because the manager ends with this function.
        m_error = engine.LastError();
        return ok;
    }

    EVP_PKEY* m_key = nullptr;
    std::string m_error;
};

TEST_F(SignedLibraryTest, SignedLibraryKeepsItsBytesThroughTheCopy)
{
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. The length of 14 is given explicitly, as the text contains a zero byte that
    // would end it early.
    const std::string bytes("\x7f"
                            "ELF\r\n\0binary\n",
                            14);
    ASSERT_TRUE(Fetch(Download(bytes, Sign("lib.so\n" + bytes)))) << m_error;
    std::ifstream in(m_host.m_downloadFolder + "Solutions/Q", std::ios::binary);
    const std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text lines lose their carriage return, and the signature and version lines are dropped. The
    // count line keeps its carriage return and line feed, and the library's own line break and
    // zero byte are unchanged.
    EXPECT_EQ(copy, "S_NAME: Q\nS_KLVDLL: lib.so\n14\r\n" + bytes + "S_KLVDLL_END\nS_END\n");
}

TEST_F(SignedLibraryTest, UnsignedForeignOrUnendedLibrariesFailTheFileAndKeepTheLastGoodCopy)
{
    const std::string bytes = "library";
    // A good download comes first, so that there is a copy for the failing ones to damage.
    ASSERT_TRUE(Fetch(Download(bytes, Sign("lib.so\n" + bytes)))) << m_error;
    const std::string target = m_host.m_downloadFolder + "Solutions/Q";
    const auto read = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string good = read();
    ASSERT_FALSE(good.empty());

    const std::string dllFailed = "Solutions/Q: Internal Error. DLL processing failed.";
    // The library in this one is correctly signed, so the missing version line is the only thing
    // that can make it fail.
    const std::string withoutVersion = Download("other", Sign("lib.so\nother"));
    // The signed text is the library name, a line feed and the bytes. A signature made for
    // other.so over the same bytes therefore fails under the name lib.so, just like a missing one.
    const struct {
        const char* name;
        std::string body;
        std::string error;
    } cases[] = {
        {"unsigned", Download(bytes, ""), dllFailed},
        {"signed for another name", Download(bytes, Sign("other.so\n" + bytes)), dllFailed},
        {"without its end line", Download(bytes, Sign("lib.so\n" + bytes), false), dllFailed},
        {"without the version line", withoutVersion.substr(0, withoutVersion.find("VERSION:")),
         "Solutions/Q: The update file was not up-to-date. This typically occurs while the service is being "
         "updated. Please try again in a few minutes."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Fetch(c.body)) << c.name;
        EXPECT_EQ(m_error, c.error) << c.name;
        // The file that failed never replaced the good one, nor left a part of itself behind.
        EXPECT_EQ(read(), good) << c.name;
        // The suffix marks the file a download is written to before it takes the place of the
        // target.
        EXPECT_FALSE(fs::exists(target + "_NEW")) << c.name;
    }
}

} // namespace
} // namespace servicetest
