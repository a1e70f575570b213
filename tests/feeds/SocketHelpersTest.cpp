/*
 * Checks the line socket and the streaming connection against a FakePeer on the loopback address,
 * and the tokenizer on plain strings. The peer's lambda scripts what is sent and when, so its
 * pauses decide how the text is split between receives. Return codes matter as much as the text:
 * they tell a whole line, a wait that ran out and a closed connection apart.
 */
#include "FakePeer.h"
#include "feeds/prophet/LineSocket.h"
#include "feeds/prophet/StreamingConnection.h"
#include "feeds/prophet/StringTokenizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(LineSocket, LinesAreWholeWhateverTheReceivesAndLineEnds)
{
    FakePeer peer([](asio::ip::tcp::socket& s) {
        FakePeer::Write(s, "first li");
        FakePeer::Pause(100);
        FakePeer::Write(s, "ne\r\nsecond\nthi");
        FakePeer::Pause(1500); // longer than the reader's one-second wait
        FakePeer::Write(s, "rd\n0123456789");
        FakePeer::Pause(100);
    });
    CLineSocket socket("127.0.0.1", peer.Port());
    ASSERT_TRUE(socket.Connect());
    char line[8];
    char big[64];
    // The result counts the line end as one, whether it is \r\n or \n: 10 characters + 1 = 11.
    EXPECT_EQ(socket.ReadLine(big, sizeof big, 5), 11);
    EXPECT_STREQ(big, "first line");
    EXPECT_EQ(socket.ReadLine(big, sizeof big, 5), 7);
    EXPECT_STREQ(big, "second");
    EXPECT_EQ(socket.ReadLine(big, sizeof big, 1), 0); // "thi" waits for its end
    EXPECT_STREQ(big, "");
    EXPECT_EQ(socket.ReadLine(big, sizeof big, 5), 6);
    EXPECT_STREQ(big, "third");
    // A line longer than the buffer comes in pieces of capacity - 1.
    EXPECT_EQ(socket.ReadLine(line, sizeof line, 5), 7);
    // A full piece has no line end to count, so 7 characters give 7.
    EXPECT_STREQ(line, "0123456");
    EXPECT_EQ(socket.ReadLine(line, sizeof line, 5), -1); // "789" and then the peer closed
}

TEST(LineSocket, UnresolvedHostsAndRefusedPortsDoNotConnect)
{
    // Cannot be an IPv4 address, as no part of one may exceed 255.
    CLineSocket bad("999.1.1.1", 80);
    EXPECT_FALSE(bad.IsResolved());
    EXPECT_FALSE(bad.Connect());
    unsigned short port = 0;
    {
        // The peer supplies a port that accepts; after the block the peer is gone and the same
        // port refuses.
        FakePeer closed([](asio::ip::tcp::socket&) {});
        port = closed.Port();
        CLineSocket once("127.0.0.1", port);
        ASSERT_TRUE(once.Connect());
    }
    CLineSocket refused("127.0.0.1", port);
    EXPECT_TRUE(refused.IsResolved());
    EXPECT_FALSE(refused.Connect());
    EXPECT_EQ(refused.Send("x", 1), -1);
}

TEST(StreamingConnection, PostsTheRequestAndStreamsTheReplyLines)
{
    std::string head;
    std::string body;
    FakePeer peer([&](asio::ip::tcp::socket& s) {
        head = FakePeer::ReadRequest(s, 5, body);
        FakePeer::Write(s, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nQ,ACME,10.5\r\n");
        FakePeer::Pause(100);
    });
    CStreamingConnection connection("127.0.0.1", peer.Port());
    connection.AddHeader("Host: 127.0.0.1");
    connection.AddHeader("X-Evil: a\r\nInjected: b"); // refused: one header is one line
    ASSERT_TRUE(connection.SendRequest("/stream", "hello", 5));
    std::string line;
    // The reply's status line and headers are consumed first, so the first line read is data.
    EXPECT_TRUE(connection.ReadLine(line, 5));
    EXPECT_EQ(line, "Q,ACME,10.5");
    EXPECT_FALSE(connection.ReadLine(line, 5));
    // A failed read on an opened connection empties the text, unlike on the never opened one in
    // the next test.
    EXPECT_EQ(line, "");
    EXPECT_EQ(head, "POST /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(body, "hello");
}

TEST(StreamingConnection, NotOpenLeavesTheTextAlone)
{
    CStreamingConnection connection("127.0.0.1", 1);
    std::string line = "kept";
    EXPECT_FALSE(connection.ReadLine(line, 1));
    EXPECT_EQ(line, "kept");
    EXPECT_FALSE(connection.SendText("x"));
}

TEST(StringTokenizer, YieldsOnlyTheNonEmptyRunsInOrder)
{
    // Leading, doubled and trailing separators each border an empty run, which Next skips.
    CStringTokenizer tokens(",a,,b,c,", ',');
    std::vector<std::string> seen;
    while (auto token = tokens.Next())
        seen.push_back(*token);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    CStringTokenizer empty("", ',');
    EXPECT_FALSE(empty.Next().has_value());
}
