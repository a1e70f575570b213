// The requests to the service's script and the downloads of its files: plain GETs whose answers
// come back in reply header fields.

#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "platform/HttpClient.h"

#include <charconv>
#include <fstream>

namespace {

constexpr const char* kScript = "solutionservice.asp?func=";

const char* KindWord(int kind)
{
    static const char* const kWords[] = {"download",        "e-mail", "registration",
                                         "re-registration", "update", "verification"};
    return kind >= 0 && kind <= 5 ? kWords[kind] : "request";
}

// A return code is a decimal number; anything else is not an answer the program understands.
bool ReadReturnCode(const std::string& text, int& code)
{
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, code);
    return error == std::errc() && next == end && !text.empty();
}

} // namespace

std::string CServiceManager::EscapeQueryValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '#':
            out += "%23";
            break;
        case '%':
            out += "%25";
            break;
        case '&':
            out += "%26";
            break;
        case '+':
            out += "%2B";
            break;
        // Characters that would end or break the request line travel encoded too.
        case ' ':
            out += "%20";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case '=':
            out += "%3D";
            break;
        case '?':
            out += "%3F";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

int CServiceManager::OpenRequest(const std::string& url, platform::HttpResponse& reply, bool download)
{
    platform::HttpLimits limits;
    limits.connectSeconds = 30;
    limits.totalSeconds = download ? 1800 : 120;
    limits.lowSpeedSeconds = 60;
    platform::HttpRequest request;
    request.keepGoing = [this] { return !m_stopRequested.load(); };
    if (m_baseUrl.empty() || !platform::HttpClient::IsAllowedUrl(url))
        return kCodeNoServer;
    platform::HttpClient client(limits);
    if (!client.Get(url, request, reply))
        return reply.status == 0 ? kCodeNoServer : kCodeBadReply;
    return reply.status >= 200 && reply.status <= 299 ? 0 : kCodeBadReply;
}

int CServiceManager::AccountRequest(const std::string& url, const std::vector<std::string>& fields,
                                    std::vector<std::string>& values, std::string& message)
{
    platform::HttpResponse reply;
    const int opened = OpenRequest(url, reply, false);
    if (opened != 0)
        return opened;
    std::string text;
    int code = 0;
    if (!reply.Header("ReturnCode", text) || !ReadReturnCode(text, code))
        return kCodeBadReply;
    if (reply.Header("Message", text))
        message = text;
    if (code != 0)
        return code;
    for (const std::string& field : fields) {
        if (!reply.Header(field, text))
            return kCodeBadReply;
        values.push_back(text);
    }
    return 0;
}

int CServiceManager::RequestPasswordEmail(const std::string& email, std::string& message)
{
    std::vector<std::string> values;
    return AccountRequest(m_baseUrl + kScript + "emailpassword&ea=" + EscapeQueryValue(email), {}, values, message);
}

int CServiceManager::RegisterExistingUser(const std::string& email, const std::string& password, const std::string& sn,
                                          const std::string& pl, const std::string& ed, std::string& prefix,
                                          std::string& firstName, std::string& lastName, std::string& phone,
                                          std::string& notifyText, std::string& message)
{
    const std::string url = m_baseUrl + kScript + "registerexistinguser&ea=" + EscapeQueryValue(email) +
                            "&pw=" + EscapeQueryValue(password) + "&sn=" + sn + "&pl=" + pl + "&ed=" + ed;
    std::vector<std::string> values;
    const int code =
        AccountRequest(url, {"Prefix", "FirstName", "LastName", "PhoneNumber", "NotifyOfUpdates"}, values, message);
    // Fields read before a missing one are handed back.
    std::string* targets[] = {&prefix, &firstName, &lastName, &phone, &notifyText};
    for (size_t i = 0; i < values.size(); ++i)
        *targets[i] = values[i];
    return code;
}

int CServiceManager::RegisterNewUser(const std::string& prefix, const std::string& firstName,
                                     const std::string& lastName, const std::string& email, const std::string& phone,
                                     const std::string& notifyText, const std::string& sn, const std::string& pl,
                                     const std::string& ed, std::string& password, std::string& message)
{
    const std::string url = m_baseUrl + kScript + "registernewuser&pr=" + EscapeQueryValue(prefix) +
                            "&fn=" + EscapeQueryValue(firstName) + "&ln=" + EscapeQueryValue(lastName) +
                            "&ea=" + EscapeQueryValue(email) + "&pn=" + EscapeQueryValue(phone) + "&nu=" + notifyText +
                            "&sn=" + sn + "&pl=" + pl + "&ed=" + ed;
    std::vector<std::string> values;
    const int code = AccountRequest(url, {"Password"}, values, message);
    if (code == 0)
        password = values.front();
    return code;
}

int CServiceManager::UpdateRegisteredUser(const std::string& oldEmail, const std::string& password,
                                          const std::string& sn, const std::string& prefix,
                                          const std::string& firstName, const std::string& lastName,
                                          const std::string& newEmail, const std::string& phone,
                                          const std::string& notifyText, std::string& message)
{
    const std::string url = m_baseUrl + kScript + "updateregistereduser&oea=" + EscapeQueryValue(oldEmail) +
                            "&pw=" + EscapeQueryValue(password) + "&sn=" + sn + "&pr=" + EscapeQueryValue(prefix) +
                            "&fn=" + EscapeQueryValue(firstName) + "&ln=" + EscapeQueryValue(lastName) +
                            "&nea=" + EscapeQueryValue(newEmail) + "&pn=" + EscapeQueryValue(phone) +
                            "&nu=" + notifyText;
    std::vector<std::string> values;
    return AccountRequest(url, {}, values, message);
}

int CServiceManager::VerifyUser(const std::string& email, const std::string& password, const std::string& sn,
                                const std::string& pl, const std::string& ed, std::string& message)
{
    const std::string url = m_baseUrl + kScript + "verifyuser&ea=" + EscapeQueryValue(email) +
                            "&pw=" + EscapeQueryValue(password) + "&sn=" + sn + "&pl=" + pl + "&ed=" + ed;
    std::vector<std::string> values;
    return AccountRequest(url, {}, values, message);
}

int CServiceManager::DownloadFile(const std::string& name, const std::string& localPath, std::string& message)
{
    platform::HttpResponse reply;
    const int opened = OpenRequest(m_baseUrl + name, reply, true);
    if (opened != 0)
        return opened;
    std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        message = "The file " + localPath + " could not be written.";
        return kCodeFileWrite;
    }
    out.write(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
    out.close();
    if (!out) {
        message = "general exception";
        return kCodeFileWrite;
    }
    return 0;
}

std::string CServiceManager::FormatServiceError(int code, const std::string& message, int kind, bool& unregistered)
{
    const bool armed = unregistered;
    unregistered = false;
    std::string text;
    switch (code) {
    case 1:
        text = "The Solution Service server could not be contacted.";
        break;
    case 2:
        text = kind == kKindDownload ? "The Solution Service could not download a file from server."
                                     : "The Solution Service could not download account information from server.";
        break;
    case 3:
        text = "This e-mail address has already been registered with the Solution Service.";
        break;
    case 4:
        if (kind != kKindDownload) {
            text = "This e-mail address is not currently registered with the Solution Service.";
            break;
        }
        text = "Internal error. The Solution Service server could not process your request.";
        break;
    case 5:
        if (kind == kKindReregistration) {
            text = "Either the e-mail address or the password is not recognized.";
        } else {
            text = "This machine is not currently registered with the Solution Service.";
            unregistered = armed;
        }
        break;
    case 6:
        text = "Access for this machine to the Solution Service has been suspended.";
        break;
    case 14:
        text = "Text being sent to the Solution Service is too long to be processed.";
        break;
    default:
        text = "Internal error. The Solution Service server could not process your request.";
        break;
    }
    text += std::string(" (") + KindWord(kind) + " error=" + std::to_string(code);
    if (!message.empty())
        text += ", message=" + message;
    return text + ")";
}

bool CServiceManager::ReportServiceError(int code, const std::string& message, int kind)
{
    bool unregistered = true;
    const std::string text = FormatServiceError(code, message, kind, unregistered);
    ShowServiceError(text, code);
    return unregistered;
}

void CServiceManager::ShowServiceError(const std::string& text, int code, bool overFrame)
{
    if (!m_host.IsMainThread())
        return;
    std::string shown = text;
    if (code == kCodeNoServer || code == kCodeBadReply)
        shown += "\n\nThis problem may be caused by your Internet connection not being available\n"
                 "or due to the Solution Service server momentarily being offline.\n\n"
                 "After confirming that your Internet connection is working, please try again.\n"
                 "If you continue to receive this error for over an hour, please contact\n"
                 "Brelwick technical support for assistance.";
    m_host.ShowError(shown, overFrame);
}
