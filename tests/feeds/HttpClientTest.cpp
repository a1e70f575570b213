/*
 * Checks which URLs HttpClient accepts and what Get reports for an error status, an oversized body
 * and a redirect to another host. Each exchange runs over a real loopback socket against a
 * FakePeer that sends one canned reply from its own thread.
 */
#include "platform/HttpClient.h"
#include "FakePeer.h"

#include <gtest/gtest.h>

namespace {

// A peer that answers one request with the given reply and records the request's head.
FakePeer::Script Reply(std::string reply, std::string* head = nullptr)
{
    // The head is stored before the reply goes out, so it is complete once Get has the reply. The
    // string it points to must outlive the peer.
    return [reply = std::move(reply), head](asio::ip::tcp::socket& s) {
        std::string body;
        const std::string h = FakePeer::ReadRequest(s, 0, body);
        if (head)
            *head = h;
        FakePeer::Write(s, reply);
    };
}

std::string Local(const FakePeer& peer, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(peer.Port()) + path;
}

} // namespace

TEST(HttpClient, OnlyHttpsOrTheLoopbackAddressIsFetched)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a.csv", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://example.com/a.csv", false},
        {"ftp://example.com/a", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::HttpClient::IsAllowedUrl(c.url), c.allowed) << c.url;
    // Get applies the same rule itself and explains the refusal in the error text.
    platform::HttpResponse response;
    EXPECT_FALSE(platform::HttpClient().Get("http://example.com/", response));
    EXPECT_FALSE(response.error.empty());
}

TEST(HttpClient, GetsTheBodyAndTheStatus)
{
    std::string head;
    FakePeer peer(Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnope!", &head));
    platform::HttpResponse response;
    // A 404 still makes Get return true: the result tells whether a reply was received, not
    // whether its status is good.
    ASSERT_TRUE(platform::HttpClient().Get(Local(peer, "/table.csv?s=ACME"), response)) << response.error;
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "nope!");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(head.rfind("GET /table.csv?s=ACME HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpClient, ALongerBodyThanTheCapFails)
{
    FakePeer peer(Reply("HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n01234567890123456789"));
    platform::HttpLimits limits;
    limits.maxBodyBytes = 10;
    platform::HttpResponse response;
    EXPECT_FALSE(platform::HttpClient(limits).Get(Local(peer, "/"), response));
    EXPECT_FALSE(response.error.empty());
}

TEST(HttpClient, RedirectsToAnotherHostAreNotFollowed)
{
    // Both names mean this machine and pass IsAllowedUrl, so what makes Get fail is the change of
    // host.
    FakePeer peer(
        Reply("HTTP/1.1 302 Found\r\nLocation: http://localhost:1/elsewhere\r\nContent-Length: 0\r\nConnection: "
              "close\r\n\r\n"));
    platform::HttpResponse response;
    EXPECT_FALSE(platform::HttpClient().Get(Local(peer, "/"), response));
    EXPECT_NE(response.error.find("redirected"), std::string::npos);
}
