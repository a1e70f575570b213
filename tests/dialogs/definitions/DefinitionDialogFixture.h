#pragma once

// A work directory with the function database of the build's seed, a pool over it, and scripted
// boxes; nested dialogs are run by a script too (each queued step fills the dialog it is given
// and answers its result).

#include "BuildDir.h"
#include "ScriptedDialogs.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/definitions/DefinitionContext.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace definitions_dialogs_test {

namespace fs = std::filesystem;

class DefinitionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("orvanta-defdlg-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        fs::copy_file(testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb", m_dir / "BWVQMain.mdb");
        foundation::App().SetInstallDirectory(testsupport::BuildDataDir().string());
        foundation::App().SetWorkDirectory(m_dir.string());
        foundation::App().ClearMessages();
        m_pool = std::make_unique<CDatabaseManager>();
        m_db = m_pool->AcquireFunctionDatabase("TEST");
        ASSERT_NE(m_db, nullptr);
        m_context.pool = m_pool.get();
        m_context.dialogs = &m_dialogs;
        m_context.runModal = [this](QDialog& dialog) {
            m_nested.push_back(dialog.windowTitle().toStdString());
            if (m_steps.empty())
                return static_cast<int>(QDialog::Rejected);
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            return step(dialog);
        };
    }
    void TearDown() override
    {
        if (m_db)
            m_pool->ReleaseDatabase("TEST", m_db);
        m_pool.reset();
        fs::remove_all(m_dir);
    }

    // The next nested dialog is handled by step.
    void QueueDialog(std::function<int(QDialog&)> step) { m_steps.push_back(std::move(step)); }

    int Value(const std::string& sql, const std::vector<foundation::DbValue>& params = {})
    {
        CDaoRecordset set(m_db);
        set.m_filterParams = params;
        set.Open(kDaoReadOnly, sql);
        if (set.IsEOF())
            return 0;
        foundation::DbValue value;
        set.GetFieldValueByIndex(0, value);
        return value.HasValue() ? static_cast<int>(value.AsInt()) : 0;
    }

    fs::path m_dir;
    std::unique_ptr<CDatabaseManager> m_pool;
    CMDBDatabase* m_db = nullptr;
    dialogs::test::ScriptedDialogs m_dialogs;
    dialogs::DefinitionContext m_context;
    std::deque<std::function<int(QDialog&)>> m_steps;
    std::vector<std::string> m_nested; // titles of the nested dialogs run, in order
};

} // namespace definitions_dialogs_test
