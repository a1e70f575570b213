// The Prophet web clients against fake servers on this machine: sign-in, quotes and bar downloads.
#include "ProphetPeers.h"
#include "feeds/prophet/ProphetAuthClient.h"
#include "feeds/prophet/ProphetDataClient.h"

#include <gtest/gtest.h>

using namespace feeds;

namespace {

std::string LoginReply(const std::string& lines)
{
    return HttpOk(lines);
}

} // namespace

// The encoding matters for the password: an unencoded & would end the parameter early, and a bare
// % would be read as the start of an escape. So p&ss=w%rd travels as p%26ss%3Dw%25rd, and the
// space in the user name as %20.
TEST(ProphetAuthClient, SignsInWithAnEncodedAccountAndKeepsTheKey)
{
    // Both requests, login and logout, get the same reply; the client still drops its key at the
    // logout.
    HttpPeer peer([](const SeenRequest&) { return LoginReply("<status>0</status>\n<authkey>KEY-1</authkey>\n"); }, 2);
    CProphetAuthClient client(kToken, 82, peer.Url());
    ASSERT_EQ(client.Login("trader one", "p&ss=w%rd", "19"), 0) << client.Message();
    EXPECT_EQ(client.AuthKey(), "KEY-1");
    EXPECT_TRUE(client.Logout());
    EXPECT_EQ(client.AuthKey(), "");

    const std::vector<SeenRequest> seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Line(), std::string("GET /AuthServlet?action=login&appId=19&partnerId=82&license=") + kToken +
                                  "&username=trader%20one&password=p%26ss%3Dw%25rd HTTP/1.1");
    EXPECT_NE(seen[0].head.find("\r\nUser-Agent: ProphetConnect/4.0\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("\r\nUser-Id:\r\n"), std::string::npos) << "sent, empty";
    EXPECT_NE(seen[0].head.find(std::string("\r\nProduct-License:") + kToken + "\r\n"), std::string::npos);
    // The logout names the session by its key, so the request has to be built before the key is
    // cleared.
    EXPECT_EQ(seen[1].Line(), "GET /AuthServlet?action=logout&appId=19&authkey=KEY-1 HTTP/1.1");
}

TEST(ProphetAuthClient, RefusedAndBrokenSignIns)
{
    struct Case {
        std::string reply;
        const char* message;
    };
    // The first two rows do carry a key, yet it must not be kept, as no readable status of 0 comes
    // with it. Where the reply gives no reason of its own, the message stays empty.
    const Case cases[] = {
        {LoginReply("  <status>0</status>\n  <authkey>K</authkey>\n"), ""}, // indented lines count for nothing
        {LoginReply("<status>ok</status>\n<authkey>K</authkey>\n"), ""},    // a status that is no number
        {LoginReply("<status>0</status>\n"), "The Prophet service sent no session key."},
        {LoginReply("<status>3</status>\n<message>Unknown user</message>\n"), "Unknown user"},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "HTTP status: 500. Unable to send request."},
    };
    for (const Case& c : cases) {
        // The handler holds the row by reference, which is sound because the peer ends with this
        // round of the loop.
        HttpPeer peer([&c](const SeenRequest&) { return c.reply; }, 1);
        CProphetAuthClient client(kToken, 82, peer.Url());
        EXPECT_NE(client.Login("", "", "19"), 0) << c.reply;
        EXPECT_EQ(client.AuthKey(), "");
        EXPECT_EQ(client.Message(), c.message);
        ASSERT_EQ(peer.Requests().size(), 1u);
        EXPECT_EQ(peer.Requests()[0].Line().find("username"), std::string::npos) << "no account, no parameters";
    }
    // Plain http goes nowhere but to this machine.
    CProphetAuthClient remote(kToken, 82, "http://login.example.com");
    EXPECT_NE(remote.Login("u", "p", "19"), 0);
    EXPECT_FALSE(remote.Message().empty());
}

// Compares whole paths, so the order of the parameters is checked as well as their encoding, as in
// K&1 becoming K%261.
TEST(ProphetDataClient, BarRequestsNameTheirOptions)
{
    CProphetDataClient client("https://data.example", kToken, "https://stream.example");
    client.SetAuthKey("K&1");
    // Times go in as seconds and out as milliseconds: 1700000000 becomes 1700000000000. The flags
    // are 64 + 4 and give four options at the end of the path.
    EXPECT_EQ(client.BarPath("BRK B", 1700000000, 1700086400, 5, 68, "19", ""),
              "/servlet/SPX?tag&bars&start=1700000000000&end=1700086400000&interval=5&authKey=K%261&symbol=BRK%20B"
              "&appID=19&noPadding&chronOrder&compress=zlib&noBarSoFar");
    // A small start such as 30 is a number of days and is written as 30D. The extra text x=1 goes
    // between the appID and the options. These flags share no bit with the 68 above, and none of
    // its four options appear.
    EXPECT_EQ(client.BarPath("ACME", 30, 0, 1440, 1 | 2 | 32 | 128, "19", "x=1"),
              "/servlet/SPX?tag&bars&start=30D&end=0&interval=1440&authKey=K%261&symbol=ACME&appID=19&x=1"
              "&includeAH&adjustTimestamps");
}

TEST(ProphetDataClient, DownloadsInflatesAndDecodesBars)
{
    // The number after B is the size of the records in bytes: 80 for the two here, 40 for a single
    // one in the test of bad replies. The last price comes from the fifth argument of BarRecord.
    const std::string plain = "@100|B80|sACME\n" + BarRecord(1700000000, 1, 2, 0.5f, 1.5f, 100, 0) +
                              BarRecord(1700086400, 1.5f, 3, 1, 2.5f, 200, 0);
    HttpPeer peer([&](const SeenRequest&) { return ZlibBarReply(plain); }, 2);
    CProphetDataClient client(peer.Url(), kToken, "https://stream.example");
    client.SetAuthKey("KEY");
    ASSERT_TRUE(
        client.RequestBarsByPeriod("ACME,XYZ", 1700000000, 1700086400, 1, kBarsChronological | kBarsZlib, "19", ""))
        << client.ErrorText();
    ASSERT_EQ(client.SecurityCount(), 2) << "one download per symbol";
    // Selecting a security also puts the current item on its first bar, which is why Last can be
    // read before any NextItem.
    CSecurity* first = client.SelectSecurity(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsOk());
    EXPECT_DOUBLE_EQ(client.CurrentItem()->Last(), 1.5);
    ASSERT_TRUE(client.NextItem());
    EXPECT_DOUBLE_EQ(client.CurrentItem()->Last(), 2.5);
    EXPECT_FALSE(client.NextItem());
    EXPECT_EQ(client.SelectSecurity(2), nullptr);
    const std::vector<SeenRequest> seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The period 1 is translated, not sent as it stands: the path asks for interval 10080, which
    // is 7 times 1440.
    EXPECT_NE(seen[0].Line().find("&interval=10080&"), std::string::npos);
    EXPECT_NE(seen[1].Line().find("&symbol=XYZ&"), std::string::npos);
    EXPECT_NE(seen[0].head.find("\r\nAccept-Encoding: deflate\r\n"), std::string::npos);
}

TEST(ProphetDataClient, BadBarRepliesFailWithTheirReason)
{
    // Valid data, so the rows that use it fail because of their headers and not because of the
    // body.
    const std::string plain = "@100|B40|sACME\n" + BarRecord(1700000000, 1, 2, 0.5f, 1.5f, 100, 0);
    const std::string deflated = Deflated(plain);
    struct Case {
        std::string reply;
        const char* error;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + deflated, "Couldn't read Content-Length header"},
        {HttpOk(deflated), "Can't read Uncompressed-Size header"},
        {HttpOk(deflated, "Uncompressed-Size: 999999999999\r\n"), "Couldn't allocate inflate buffer"},
        // The body inflates to more than announced: the inflate stops at the announced size.
        {HttpOk(deflated, "Uncompressed-Size: 10\r\n"), "uncompress failed"},
        {HttpOk("garbage", "Uncompressed-Size: 100\r\n"), "uncompress failed"},
        {"HTTP/1.1 403 No\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "HTTP status: 403"},
    };
    // Every failure must give its own reason and leave the list of securities empty, so no
    // half-read download can be selected.
    for (const Case& c : cases) {
        HttpPeer peer([&c](const SeenRequest&) { return c.reply; }, 1);
        CProphetDataClient client(peer.Url(), kToken, "https://stream.example");
        EXPECT_FALSE(client.RequestBars("ACME", 1, 2, 1, kBarsZlib, "19", "")) << c.error;
        EXPECT_EQ(client.ErrorText(), c.error);
        EXPECT_EQ(client.SecurityCount(), 0);
    }
}

// A failed symbol still takes its place in the list, so the entries stay in the order of the
// symbols asked for: ACME at 0 and the refused XYZ at 1 with its status.
TEST(ProphetDataClient, QuoteRepliesBecomeTheQuoteList)
{
    HttpPeer peer(
        [](const SeenRequest&) { return HttpOk("R|ACME|ACME.N|1|Acme|x|1700000000|10|12|9|11\nFAILED InvalidKey\n"); },
        1);
    CProphetDataClient client(peer.Url(), kToken, "https://stream.example");
    client.SetAuthKey("KEY");
    ASSERT_TRUE(client.RequestQuotes("ACME,XYZ", true, "19"));
    EXPECT_EQ(client.LastSymbols(), "ACME,XYZ");
    ASSERT_EQ(client.SecurityCount(), 2);
    int index = -1;
    // The search finds the entry by ACME.N, the second name in the reply, though ACME was asked
    // for, and sets index to its position.
    EXPECT_EQ(client.FindSecurity("ACME.N", index), client.SecurityAt(0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(client.SecurityAt(1)->Status(), kReplyInvalidKey);
    // The comma between the symbols is sent as it is, and one request covers both symbols, unlike
    // the bar downloads.
    EXPECT_EQ(peer.Requests()[0].Line(),
              "GET /servlet/PC?translate&quote=ACME,XYZ&authKey=KEY&appID=19&fundamental HTTP/1.1");
}
