/*
 * Runs HttpClient and CYahooSource against loopback peers to check three results: a TLS failure
 * whose message gives away nothing of the URL, a body cut off at its cap, and a split-adjusted
 * price history. The TLS test makes its own authority and server certificate in memory, so it
 * needs no files and no change to the system's store. The history test goes the whole way from CSV
 * text through the download to the finished bars.
 */
#include "FakePeer.h"
#include "FeedTestSource.h"
#include "feeds/yahoo/YahooSource.h"
#include "platform/HttpClient.h"

#include <asio/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

using foundation::DateTime;
using namespace feeds;

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// A certificate for the name, signed by the issuer (itself when no issuer is given).
Cert MakeCertificate(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority)
{
    Cert cert(X509_new(), X509_free);
    // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), authority ? 1 : 2);
    // Valid from an hour ago to an hour ahead, so the dates are not what makes the client refuse
    // it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // The subject must be set by now, because a self-signed certificate takes its own subject as
    // the issuer's name.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer ? issuer : cert.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    // The server's alternative name is the address the client connects to, so the host name
    // matches and the unknown authority is left as the reason for failure.
    const char* extensions[][2] = {{"basicConstraints", authority ? "critical,CA:TRUE" : "CA:FALSE"},
                                   {"subjectAltName", authority ? "DNS:Test Authority" : "IP:127.0.0.1"}};
    for (const auto& e : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores a copy, so the original is freed here.
        X509_EXTENSION_free(ext);
    }
    // Signed last, since the signature covers all the fields and extensions set above.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

// A TLS peer on 127.0.0.1 whose certificate comes from an authority made here, which no system
// store knows. It answers one request when the client goes on after the handshake.
struct TlsPeer {
    TlsPeer()
        : caKey(EVP_EC_gen("P-256"), EVP_PKEY_free), serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free),
          ca(MakeCertificate("Test Authority", caKey.get(), nullptr, nullptr, true)),
          server(MakeCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), false)),
          context(asio::ssl::context::tls_server), peer([this](asio::ip::tcp::socket& s) {
              // The stream holds only a reference to the socket, which belongs to the FakePeer.
              asio::ssl::stream<asio::ip::tcp::socket&> tls(s, context);
              asio::error_code error;
              tls.handshake(asio::ssl::stream_base::server, error);
              handshakeFailed = static_cast<bool>(error);
              if (!error)
                  asio::write(tls, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")), error);
          })
    {
    }
    // Call this before a client connects: the peer accepts from construction on, but a handshake
    // has no certificate to offer until then. The authority is duplicated because
    // SSL_CTX_add_extra_chain_cert takes ownership of what it gets, while the other two calls add
    // references of their own.
    void Configure()
    {
        SSL_CTX_use_certificate(context.native_handle(), server.get());
        SSL_CTX_use_PrivateKey(context.native_handle(), serverKey.get());
        SSL_CTX_add_extra_chain_cert(context.native_handle(), X509_dup(ca.get()));
    }
    // Members are built in this order: the server's certificate needs the authority and its key,
    // and the peer's thread uses the context. Being last, the peer is also destroyed first, which
    // joins its thread while the context still exists.
    Key caKey;
    Key serverKey;
    Cert ca;
    Cert server;
    asio::ssl::context context;
    bool handshakeFailed = false;
    FakePeer peer;
};

std::string HttpReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// The error has to name the host and port, so that a user can tell which connection failed, but no
// part of the path or query, which may hold a token.
TEST(HttpDoneWhen, ACertificateFromAnUnknownAuthorityFailsNamingTheConnectionNotTheUrl)
{
    TlsPeer tls;
    tls.Configure();
    const std::string port = std::to_string(tls.peer.Port());
    platform::HttpResponse response;
    EXPECT_FALSE(platform::HttpClient().Get("https://127.0.0.1:" + port + "/history/table.csv?token=s3cret", response));
    EXPECT_TRUE(response.body.empty());
    EXPECT_NE(response.error.find("certificate"), std::string::npos) << response.error;
    EXPECT_NE(response.error.find("127.0.0.1:" + port), std::string::npos) << response.error;
    for (const char* secret : {"history", "table.csv", "token", "s3cret"})
        EXPECT_EQ(response.error.find(secret), std::string::npos) << response.error;
}

TEST(HttpDoneWhen, ABodyOverTheCapIsRefusedAndNothingBeyondItKept)
{
    const std::string body(64 * 1024, 'x');
    // The body is captured by reference and therefore declared before the peer, whose destructor
    // waits for the script to end.
    FakePeer peer([&body](asio::ip::tcp::socket& s) {
        std::string request;
        FakePeer::ReadRequest(s, 0, request);
        FakePeer::Write(s, HttpReply(body));
    });
    platform::HttpLimits limits;
    limits.maxBodyBytes = 1000;
    platform::HttpResponse response;
    EXPECT_FALSE(
        platform::HttpClient(limits).Get("http://127.0.0.1:" + std::to_string(peer.Port()) + "/big.csv", response));
    EXPECT_EQ(response.error, "The reply is larger than allowed.");
    // A partial body may remain after the failure, but at most 1000 of the 65536 bytes sent.
    EXPECT_LE(response.body.size(), limits.maxBodyBytes);
}

TEST(HttpDoneWhen, ACsvHistoryDownloadWithATwoForOneSplitDeliversTheAdjustedBars)
{
    // Newest first, as the server sends it: a 2:1 split between 3 and 4 February; the adjusted
    // close halves the prices before it.
    const std::string csv = "Date,Open,High,Low,Close,Volume,Adj Close\n"
                            "2026-02-06,21,22,20,21,2000,21\n"
                            "2026-02-05,20,21,19,20,1800,20\n"
                            "2026-02-04,20,21,19,20,2200,20\n"
                            "2026-02-03,40,42,38,40,1000,20\n"
                            "2026-02-02,38,40,36,38,900,19\n";
    FakePeer peer([&csv](asio::ip::tcp::socket& s) {
        std::string request;
        FakePeer::ReadRequest(s, 0, request);
        FakePeer::Write(s, HttpReply(csv));
    });
    CYahooSource source("http://127.0.0.1:" + std::to_string(peer.Port()) + "/");
    CDataSourceCallbacks callbacks;
    callbacks.streamUpdate = callbacks.streamingBarDataReady =
        callbacks.historicalBarDataReady = [](CDataSource*, long) {};
    callbacks.requestProgress = [](long, float) {};
    callbacks.message = [](short, long, const std::string&, const std::string&) {};
    ASSERT_EQ(source.Initialise("", "", 1, 1, 1, 2026, callbacks), kOk);
    CHistoryRequestArgs request = DailyRequest(11, DateTime(2026, 2, 2), DateTime(2026, 2, 6));
    request.ticker = "ACME";
    // This source has no test override of ResolveZone, so the made-up zone name from StockWeek is
    // replaced by a real Windows one.
    request.exchange.zoneName = "Eastern Standard Time";
    ASSERT_EQ(source.RequestHistory(request), kOk);
    // Read without waiting: the test expects the download to be finished when RequestHistory
    // returns.
    const CHistoryRequest* history = source.FindHistory(11);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->received, 5);
    // The source keeps the oldest bars' scale and lifts the newer ones by the split ratio, so the
    // series has no jump at the split; volumes stay as sent.
    const double closes[] = {42, 40, 40, 40, 38};
    const double highs[] = {44, 42, 42, 42, 40};
    const double volumes[] = {2000, 1800, 2200, 1000, 900};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(history->bars[i].close, closes[i]) << i;
        EXPECT_DOUBLE_EQ(history->bars[i].high, highs[i]) << i;
        EXPECT_DOUBLE_EQ(history->bars[i].volume, volumes[i]) << i;
    }
}
