#include "feeds/prophet/ProphetAuthClient.h"

#include <charconv>

namespace {

constexpr std::size_t kMaxMessageLength = 255;
const char* const kNotSent = "Unable to send request.";

std::string withoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

CProphetAuthClient::CProphetAuthClient(std::string license, std::int16_t partnerId, std::string loginUrl,
                                       platform::HttpLimits limits)
    : m_http(limits), m_loginUrl(withoutTrailingSlash(std::move(loginUrl))), m_license(std::move(license)),
      m_partnerId(partnerId)
{
}

std::string CProphetAuthClient::ExtractXmlElement(const std::string& line, const std::string& tag)
{
    const std::string open = "<" + tag + ">";
    if (line.rfind(open, 0) != 0)
        return {};
    const long length = static_cast<long>(line.size()) - 2 * static_cast<long>(tag.size()) - 5;
    if (length <= 0)
        return {};
    return line.substr(open.size(), static_cast<std::size_t>(length));
}

bool CProphetAuthClient::SendRequest(const std::string& path, std::string& body)
{
    m_message.clear();
    m_lastHttpStatus = 500;
    if (!platform::HttpClient::IsAllowedUrl(m_loginUrl + "/")) {
        m_message = "The Prophet login server is not set.";
        return false;
    }
    platform::HttpRequest request;
    request.headers = {"User-Agent: ProphetConnect/4.0", "User-Id:" + m_userId, "Product-Build:1",
                       "Product-License:" + m_license};
    platform::HttpResponse response;
    if (!m_http.Get(m_loginUrl + path, request, response)) {
        // The client's text names the connection's problem, never the address (it holds the account).
        m_message = response.error.empty() ? kNotSent : response.error.substr(0, kMaxMessageLength);
        return false;
    }
    m_lastHttpStatus = response.status;
    if (response.status != 200) {
        m_message = "HTTP status: " + std::to_string(response.status) + ". " + kNotSent;
        return false;
    }
    body = std::move(response.body);
    return true;
}

void CProphetAuthClient::ReadReply(const std::string& body, bool statusOnly)
{
    std::size_t position = 0;
    while (position < body.size()) {
        const std::size_t newline = body.find('\n', position);
        std::string line = body.substr(position, newline == std::string::npos ? std::string::npos : newline - position);
        position = newline == std::string::npos ? body.size() : newline + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("<status>", 0) == 0) {
            // A status that is not a number is not a success.
            const std::string value = ExtractXmlElement(line, "status");
            short status = kStatusFailed;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), status);
            m_status = ec == std::errc() && end == value.data() + value.size() ? status : kStatusFailed;
        } else if (!statusOnly && line.rfind("<authkey>", 0) == 0) {
            m_authKey = ExtractXmlElement(line, "authkey");
        } else if (!statusOnly && line.rfind("<message>", 0) == 0) {
            m_message = ExtractXmlElement(line, "message").substr(0, kMaxMessageLength);
        }
    }
}

short CProphetAuthClient::Login(const std::string& user, const std::string& password, const std::string& applicationId)
{
    using platform::HttpClient;
    m_status = kStatusFailed;
    m_message.clear();
    m_authKey.clear();
    m_user = user;
    m_password = password;
    m_applicationId = applicationId;
    std::string path = "/AuthServlet?action=login&appId=" + HttpClient::EncodeQueryValue(m_applicationId) +
                       "&partnerId=" + std::to_string(m_partnerId) +
                       "&license=" + HttpClient::EncodeQueryValue(m_license);
    if (!m_user.empty())
        path += "&username=" + HttpClient::EncodeQueryValue(m_user) +
                "&password=" + HttpClient::EncodeQueryValue(m_password);
    std::string body;
    if (!SendRequest(path, body))
        return m_status;
    ReadReply(body, false);
    if (m_status == kStatusOk && m_authKey.empty()) {
        // Signed in without a session key is not signed in.
        m_status = kStatusFailed;
        if (m_message.empty())
            m_message = "The Prophet service sent no session key.";
    }
    if (m_status != kStatusOk)
        m_authKey.clear();
    return m_status;
}

bool CProphetAuthClient::Logout()
{
    using platform::HttpClient;
    if (m_authKey.empty())
        return false;
    const std::string path = "/AuthServlet?action=logout&appId=" + HttpClient::EncodeQueryValue(m_applicationId) +
                             "&authkey=" + HttpClient::EncodeQueryValue(m_authKey);
    std::string body;
    m_status = kStatusFailed;
    if (!SendRequest(path, body))
        return false;
    ReadReply(body, true);
    m_authKey.clear();
    return true;
}
