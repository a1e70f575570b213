// Decoding of the Prophet replies: quote lines, bar downloads, streamed lines and the merge of a
// streamed quote into the stored one.
#include "ProphetPeers.h"
#include "feeds/prophet/ProphetAuthClient.h"
#include "feeds/prophet/Security.h"

#include <gtest/gtest.h>

using namespace feeds;

namespace {

std::string BarHeader(const std::string& fields)
{
    return fields + "\n";
}

} // namespace

TEST(ProphetRecords, QuoteLinesByTheirFirstField)
{
    struct Case {
        const char* line;
        bool ok;
        int status;
        int items;
    };
    const Case cases[] = {
        {"FAILED InvalidKey|ACME", false, kReplyInvalidKey, 0},
        {"FAILED NoKey InvalidKey", false, kReplyNoKey, 0},
        {"FAILED ExpiredKey", false, kReplyExpiredKey, 0},
        {"FAILED", false, kReplyKeyFailure, 0},
        {"U|ACME", false, kReplyMalformed, 0},
        {"R|ACME|ACME.N|99|Acme", false, kReplyMalformed, 0}, // a type code that means nothing
        {"R|ACME|ACME.N|1|Acme", true, kReplyOk, 1},
    };
    for (const Case& c : cases) {
        CQuoteSecurity security(c.line);
        EXPECT_EQ(security.IsOk(), c.ok) << c.line;
        EXPECT_EQ(security.Status(), c.status) << c.line;
        EXPECT_EQ(security.ItemCount(), c.items) << c.line;
    }
}

TEST(ProphetRecords, QuoteLinePositionsCountNonEmptyFields)
{
    // Positions 5, 19, 21 and 24 are skipped; "||" does not count as a field.
    const std::string line = "R|ACME||ACME.N|1|Acme Corp|x|1700000000|10|12|9|11.5|0.5|12345|11.4|11.6|3|4|100|"
                             "7|y|U|z| 55| 2.5|w|1|2|3|4|5|7|6|8|9|42\r";
    CQuoteSecurity security(line);
    ASSERT_TRUE(security.IsOk());
    EXPECT_TRUE(security.IsRealtime());
    EXPECT_EQ(security.Symbol(), "ACME");
    EXPECT_EQ(security.VendorSymbol(), "ACME.N");
    EXPECT_EQ(security.Type(), kTypeStock);
    EXPECT_EQ(security.Name(), "Acme Corp");
    const CQuoteItem* q = security.Quote();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Time(), 1700000000);
    EXPECT_EQ(q->QuoteTime(), 1700000000);
    EXPECT_DOUBLE_EQ(q->Last(), 11.5);
    EXPECT_DOUBLE_EQ(q->Volume(), 12345);
    EXPECT_EQ(q->BidSize(), 3);
    EXPECT_EQ(q->Trades(), 7);
    EXPECT_EQ(q->TickDirection(), 'U');
    EXPECT_EQ(q->OpenInterest(), -1) << "a field that begins with a blank is not read";
    EXPECT_DOUBLE_EQ(q->Strike(), 0);
    EXPECT_DOUBLE_EQ(security.Fundamental(0), 1);
    EXPECT_DOUBLE_EQ(security.Fundamental(5), 6);
    EXPECT_DOUBLE_EQ(security.Fundamental(6), 7);
    EXPECT_EQ(security.FurtherValue(), 42);
}

TEST(ProphetRecords, BarDownloadsAreReadFromTheirRecords)
{
    const std::string records = BarRecord(1700000000, 0.123456f, 2, 0.5f, 1.5f, 5000000000LL, 0x100000007LL) +
                                BarRecord(1700000060, 1.5f, 3, 1, 2.25f, 10, 0);
    CBarSecurity two(BarHeader("@100|B80|FR|dAcme|sACME|t1") + records);
    ASSERT_TRUE(two.IsOk());
    EXPECT_TRUE(two.IsRealtime());
    EXPECT_EQ(two.Symbol(), "ACME");
    EXPECT_EQ(two.Type(), kTypeStock);
    ASSERT_EQ(two.ItemCount(), 2);
    const CMarketItem* first = two.GetItem(0);
    EXPECT_EQ(first->Time(), 1700000000);
    EXPECT_DOUBLE_EQ(first->Open(), 0.12346);
    EXPECT_DOUBLE_EQ(first->Last(), 1.5);
    EXPECT_DOUBLE_EQ(first->Volume(), 5000000000.0);
    EXPECT_EQ(first->OpenInterest(), 7) << "the low 32 bits";
    EXPECT_DOUBLE_EQ(two.GetItem(1)->Last(), 2.25);

    struct Case {
        std::string body;
        bool ok;
        int status;
        int items;
    };
    const Case cases[] = {
        {BarHeader("@101|B80|sACME") + records, false, 1, 0},
        {BarHeader("@100|B39|sACME") + records, false, 0, 0},
        {"@100|B80|sACME", false, 0, 0}, // no line feed
        // A count beyond the body reads only what the body holds.
        {BarHeader("@100|B2000000000|sACME") + records + "xyz", true, 0, 2},
    };
    for (const Case& c : cases) {
        CBarSecurity security(c.body);
        EXPECT_EQ(security.IsOk(), c.ok) << c.body.substr(0, 24);
        EXPECT_EQ(security.Status(), c.status) << c.body.substr(0, 24);
        EXPECT_EQ(security.ItemCount(), c.items) << c.body.substr(0, 24);
        EXPECT_LE(security.Capacity(), 2);
    }
}

TEST(ProphetRecords, StreamedLinesInBothForms)
{
    CStreamingSecurity index("IDX:SPX|C:4500.5|PC:4490|V:-1|B:-1|R:TRUE|N:S&P");
    ASSERT_TRUE(index.IsOk());
    EXPECT_EQ(index.Symbol(), "SPX");
    EXPECT_EQ(index.Type(), kTypeIndex);
    EXPECT_TRUE(index.RFlag());
    ASSERT_NE(index.Quote(), nullptr);
    EXPECT_DOUBLE_EQ(index.Quote()->Change(), 10.5);
    EXPECT_DOUBLE_EQ(index.Quote()->Bid(), 0) << "-1 reads as 0";

    CStreamingSecurity early("IDX:SPX|PC:4490|C:4500.5");
    EXPECT_DOUBLE_EQ(early.Quote()->Change(), -4490) << "the previous close before the last subtracts from 0";

    CStreamingSecurity letters("ACME|c11.5|v1200|t1700000000|B3|A4|q1700000001");
    ASSERT_TRUE(letters.IsOk());
    EXPECT_EQ(letters.Symbol(), "ACME");
    EXPECT_DOUBLE_EQ(letters.Quote()->Last(), 11.5);
    EXPECT_EQ(letters.Quote()->AskSize(), 4);
    EXPECT_EQ(letters.TickCount(), 0u);

    CStreamingSecurity tick("ACME|s11.75:300:1:1700000002:9|c99");
    ASSERT_TRUE(tick.IsOk());
    EXPECT_EQ(tick.ItemCount(), 0) << "a tick record carries no quote";
    CTick t;
    ASSERT_TRUE(tick.PopTick(t));
    EXPECT_DOUBLE_EQ(t.price, 11.75);
    EXPECT_EQ(t.size, 300);
    EXPECT_EQ(t.time, 1700000002);

    struct Case {
        const char* line;
        int status;
    };
    const Case bad[] = {{"ACME|s11.75:300:1:1700000002", kReplyMalformed},
                        {"UNK:XYZ|C:1", kReplyMalformed},
                        {"ACME|cabc", kReplyException},
                        {"STO:ACME|C:1x", kReplyException}};
    for (const Case& c : bad) {
        CStreamingSecurity record(c.line);
        EXPECT_FALSE(record.IsOk()) << c.line;
        EXPECT_EQ(record.Status(), c.status) << c.line;
        EXPECT_EQ(record.ItemCount(), 0) << c.line;
    }
}

TEST(ProphetRecords, MergeTakesWhatWasSent)
{
    QuoteFields stored;
    stored.last = 10;
    stored.volume = 1000;
    stored.bid = 9.9;

    QuoteFields nothing; // every value "not sent"
    EXPECT_FALSE(CSecurity::MergeQuote(stored, nothing));
    EXPECT_DOUBLE_EQ(stored.volume, 1000) << "a volume of -1 never changes the stored one";

    QuoteFields up;
    up.last = 10.5;
    up.volume = 1300;
    EXPECT_TRUE(CSecurity::MergeQuote(stored, up));
    EXPECT_EQ(stored.tickDirection, 'U');
    EXPECT_DOUBLE_EQ(stored.change, 0.5);
    EXPECT_EQ(stored.tradeSize, 300) << "the volume difference is the trade size";
    EXPECT_DOUBLE_EQ(stored.bid, 9.9);

    QuoteFields sameVolume;
    sameVolume.volume = 1300;
    EXPECT_TRUE(CSecurity::MergeQuote(stored, sameVolume)) << "a sent volume counts as a change";
}

TEST(ProphetRecords, LoginReplyElements)
{
    EXPECT_EQ(CProphetAuthClient::ExtractXmlElement("<authkey>K1</authkey>", "authkey"), "K1");
    EXPECT_EQ(CProphetAuthClient::ExtractXmlElement("<status>0</status>", "status"), "0");
    EXPECT_EQ(CProphetAuthClient::ExtractXmlElement("  <status>0</status>", "status"), "");
    EXPECT_EQ(CProphetAuthClient::ExtractXmlElement("<status></status>", "status"), "");
}
