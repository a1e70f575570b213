#pragma once

#include "platform/HttpClient.h"

#include <cstdint>
#include <string>

// Signs the user in and out at the Prophet login server and keeps the session key ("authkey")
// that every later request carries. The account, the licence and the key travel only in requests
// to that server (https) and never into a message.
class CProphetAuthClient {
public:
    static constexpr short kStatusOk = 0;
    static constexpr short kStatusFailed = 1;

    // loginUrl: the login server's address (https; http only to this machine, for tests).
    CProphetAuthClient(std::string license, std::int16_t partnerId, std::string loginUrl,
                       platform::HttpLimits limits = {});

    // 0 on success; afterwards AuthKey() and Message() tell the result. The application id
    // replaces the stored one.
    short Login(const std::string& user, const std::string& password, const std::string& applicationId);
    // True when the request went out; the key is then forgotten.
    bool Logout();

    const std::string& AuthKey() const { return m_authKey; }
    const std::string& Message() const { return m_message; }
    long LastHttpStatus() const { return m_lastHttpStatus; }

    // The value of one reply line "<tag>value</tag>", empty when the line holds no such element.
    static std::string ExtractXmlElement(const std::string& line, const std::string& tag);

private:
    bool SendRequest(const std::string& path, std::string& body);
    void ReadReply(const std::string& body, bool statusOnly);

    platform::HttpClient m_http;
    std::string m_loginUrl;
    std::string m_license;
    std::int16_t m_partnerId;
    std::string m_applicationId = "19";
    std::string m_user;
    std::string m_password;
    std::string m_userId; // always empty
    long m_lastHttpStatus = 500;
    short m_status = kStatusFailed;
    std::string m_message;
    std::string m_authKey;
};
