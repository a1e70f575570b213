#include "files/service/ServiceAccount.h"

#include "files/service/ServiceHost.h"
#include "foundation/text/StringHelpers.h"

#include <cstdlib>

namespace {

constexpr char kTab = '\t';

bool isTrue(const std::string& token)
{
    return std::atol(token.c_str()) != 0;
}

} // namespace

std::string CServiceAccount::ToProfileText() const
{
    // The password's place stays empty: the keyring holds it.
    std::string text = "1";
    for (const std::string& part : {std::string(registered ? "1" : "0"), email, prefix, firstName, lastName, phone,
                                    std::string(notify ? "1" : "0"), std::string()})
        text += kTab + part;
    return foundation::ScrambleText(text);
}

void CServiceAccount::FromProfileText(const std::string& stored)
{
    registered = false;
    notify = true;
    if (stored.empty())
        return;
    std::string text = stored;
    foundation::ScrambleText(text);
    const auto token = [&](int i) { return foundation::GetToken(text, kTab, i); };
    registered = isTrue(token(1));
    email = token(2);
    prefix = token(3);
    firstName = token(4);
    lastName = token(5);
    phone = token(6);
    notify = isTrue(token(7));
}

void CServiceAccount::Load(files::ServiceHost& host)
{
    *this = CServiceAccount{};
    FromProfileText(host.GetProfileText(kProfileKey));
    std::string user;
    std::string secret;
    if (host.ReadServiceSecret(user, secret) && !secret.empty())
        password = secret;
    else
        host.SessionSecret(email, password);
}

bool CServiceAccount::Save(files::ServiceHost& host) const
{
    host.SetProfileText(kProfileKey, ToProfileText());
    if (host.WriteServiceSecret(email, password))
        return true;
    host.KeepSessionSecret(email, password);
    return password.empty();
}

bool CServiceAccount::IsEqual(const CServiceAccount& other) const
{
    return registered == other.registered && email == other.email && prefix == other.prefix &&
           firstName == other.firstName && lastName == other.lastName && phone == other.phone &&
           notify == other.notify && password == other.password;
}
