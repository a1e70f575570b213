#include "app/platform/SecretStore.h"

#include "platform/WriteScopeMark.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace app {

namespace {

constexpr const char* kKeyringService = "Orvanta";

// QtKeychain jobs are asynchronous; the callers want an answer, so each job runs in a local loop.
bool RunJob(QKeychain::Job& job)
{
    // The wait is an event loop: with a write scope open a call served in it would meet the lock
    // this thread holds. Refused instead; the caller reports the keyring as unavailable.
    if (!platform::OpenWriteScopes().empty())
        return false;
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

bool KeychainSecretStore::Write(const std::string& key, const std::string& secret)
{
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(secret));
    return RunJob(job);
}

bool KeychainSecretStore::Read(const std::string& key, std::string& secret)
{
    QKeychain::ReadPasswordJob job(kKeyringService);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    if (!RunJob(job))
        return false;
    secret = job.textData().toStdString();
    return true;
}

bool KeychainSecretStore::Remove(const std::string& key)
{
    QKeychain::DeletePasswordJob job(kKeyringService);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(key));
    return RunJob(job);
}

} // namespace app
