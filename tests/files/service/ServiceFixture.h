/*
 * Gives the service tests a complete environment in a temporary folder of their own. SetUp
 * installs the fake application services, builds and opens the two databases, and then hands them
 * to the host, through which the service code reaches accounts, settings, folders and keys. Tests
 * change the host's public members to set up a situation and read them afterwards to see what was
 * stored or shown. TearDown checks that the host's accesses were released before it takes
 * everything down again.
 */
#pragma once

// A work directory with a portfolio and a function database, application services that grant
// series locks, and a service host whose profile, keyring and settings are plain maps.

#include "FilesFixture.h"
#include "database/portfolio/UDBDatabase.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"
#include "foundation/AppServices.h"
#include "support/FakeServices.h"
#include "support/RecordingMainThreadCheck.h"
#include "support/RecordingPortfolioAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace servicetest {

namespace fs = std::filesystem;
using filestest::SourceDir;

class TestServiceHost : public files::ServiceHost,
                        public testsupport::RecordingMainThreadCheck,
                        public testsupport::RecordingPortfolioAccess {
public:
    // The fixture owns this database and lends the same one for each request, so releasing it has
    // nothing to do.
    CMDBDatabase* AcquireFunctions(const std::string&) override { return m_functions; }
    void ReleaseFunctions(const std::string&, CMDBDatabase*) override {}
    // Reading an unknown key gives an empty text and also leaves an empty entry in the map, which
    // matters to a test that looks at the size of m_profile.
    std::string GetProfileText(const std::string& key) override { return m_profile[key]; }
    void SetProfileText(const std::string& key, const std::string& value) override { m_profile[key] = value; }
    bool ReadServiceSecret(std::string& email, std::string& password) override
    {
        email = m_secretUser;
        password = m_secret;
        // An empty password counts as nothing stored. Both output texts are overwritten in either
        // case.
        return !m_secret.empty();
    }
    bool WriteServiceSecret(const std::string& email, const std::string& password) override
    {
        // A refused write leaves the earlier user and password as they were.
        if (m_noKeyring)
            return false;
        m_secretUser = email;
        m_secret = password;
        return true;
    }
    std::string GetSetting(const std::string& key, const std::string& defaultValue) override
    {
        // Unlike the profile, a missing setting gives the caller's default and adds no entry,
        // while a setting stored as empty text is returned as empty.
        const auto found = m_settings.find(key);
        return found == m_settings.end() ? defaultValue : found->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override { m_settings[key] = value; }
    std::string BaseUrl() override { return m_baseUrl; }
    std::string DownloadFolder() override { return m_downloadFolder; }
    std::string MachineValue(char which) override { return std::string("m") + which; }
    std::string PublisherKey() override { return m_publisherKey; }
    void ShowError(const std::string& text, bool) override { m_errorsShown.push_back(text); }

    CMDBDatabase* m_functions = nullptr;
    std::map<std::string, std::string> m_profile;
    std::string m_secretUser;
    std::string m_secret;
    std::map<std::string, std::string> m_settings;
    std::string m_baseUrl;
    std::string m_downloadFolder;
    std::string m_publisherKey;
    std::vector<std::string> m_errorsShown;
    bool m_noKeyring = false; // the desktop has no keyring: nothing can be stored in it
};

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random name keeps test runs at the same time out of each other's folders.
        m_root = fs::temp_directory_path() / ("orvanta-service-" + std::to_string(rd()) + std::to_string(rd()));
        m_work = m_root / "work";
        fs::create_directories(m_work);
        // The services and their work directory are in place before a database is opened, and the
        // previous ones are kept for TearDown to put back.
        m_previous = foundation::InstallAppServices(&m_services);
        m_services.SetWorkDirectory(m_work.string() + "/");
        std::string error;
        // Builds the function database file from the seed in the source tree. It has to succeed
        // first, because OpenExisting below expects the file to be there.
        ASSERT_TRUE(database::MDBSeedBuilder::Build((SourceDir() / "database/functiondb/seed").string(),
                                                    (m_work / "BWVQMain.mdb").string(), error))
            << error;
        m_functions.OpenExisting();
        ASSERT_EQ(m_functions.GetStatus(), kKDBOpen) << m_functions.GetFailureReason();
        m_portfolio.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        ASSERT_EQ(m_portfolio.GetStatus(), kKDBOpen) << m_portfolio.GetFailureReason();
        m_host.portfolio = &m_portfolio;
        m_host.m_functions = &m_functions;
        m_host.m_downloadFolder = (m_root / "download").string() + "/";
    }
    void TearDown() override
    {
        // Checked while the databases are still open. They are then closed before the services go
        // and before the folder with their files is removed.
        EXPECT_TRUE(m_host.AllReleased());
        EXPECT_EQ(m_host.strayReleases, 0);
        m_portfolio.Close();
        m_functions.Close();
        foundation::InstallAppServices(m_previous);
        fs::remove_all(m_root);
    }

    std::vector<std::string> Messages(int type) const
    {
        std::vector<std::string> out;
        for (const auto& m : m_services.Messages())
            if (m.type == type)
                out.push_back(m.text);
        return out;
    }
    // Gives one line per row with the columns separated by a bar, so two columns 1 and MSFT read
    // "1|MSFT" and no rows give an empty text.
    std::string Rows(const std::string& sql)
    {
        std::string out;
        auto statement = m_portfolio.Connection()->Prepare(sql);
        while (statement->Step()) {
            for (int c = 0; c < statement->ColumnCount(); ++c)
                out += (c ? "|" : "") + std::string(statement->ColumnText(c));
            out += "\n";
        }
        return out;
    }
    // True when the keyring took the password.
    bool Register()
    {
        CServiceAccount account;
        account.registered = true;
        account.email = "ann@example.com";
        account.password = "pw.1";
        // With m_noKeyring set, the host refuses the password, and the result tells the caller so.
        return account.Save(m_host);
    }

    fs::path m_root;
    fs::path m_work;
    testsupport::FakeServices m_services;
    foundation::AppServices* m_previous = nullptr;
    CMDBDatabase m_functions;
    CUDBDatabase m_portfolio;
    TestServiceHost m_host;
};

} // namespace servicetest
