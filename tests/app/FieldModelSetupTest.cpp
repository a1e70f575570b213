// The field edit model is put in place for the portfolio and the engine, and taken out again.

#include "app/FieldModelSetup.h"

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/FieldEditModel.h"
#include "engine/functions/FieldFunctionEdit.h"
#include "fieldmodel/FieldModelInstall.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldModelSetup, InstallsTheModelForThePortfolioAndTheEngineAndRemovesIt)
{
    CDatabaseManager pool;
    {
        // The inner block bounds the setup's lifetime: the checks after it run once its destructor
        // has. The edits made inside are declared later, so they are destroyed while the model is
        // still in place, and the pool outlives them all.
        app::FieldModelSetup setup(pool);
        auto edit = database::CreateFieldEdit();
        EXPECT_NE(dynamic_cast<fieldmodel::PortfolioFieldEdit*>(edit.get()), nullptr);
        auto function = engine::CreateFieldFunctionEdit();
        ASSERT_NE(function, nullptr);
        function->ResetToDefaults();
        EXPECT_EQ(function->GetCurrentInput(), nullptr) << "a fresh edit has no inputs";
        EXPECT_EQ(function->GetPrimaryOutputFieldID(), 0);
        EXPECT_NE(fieldmodel::GetDatabaseAccess(), nullptr);
        // Fatal on null, because the next line calls through the pointer.
        ASSERT_NE(fieldmodel::GetLibraryProber(), nullptr);
        EXPECT_FALSE(fieldmodel::GetLibraryProber()->Probe("/no/such/library.so").loaded);
    }
    // The cast also yields null for a null edit, so this accepts either no edit or one of another
    // type; the engine's factory below must return null itself.
    EXPECT_EQ(dynamic_cast<fieldmodel::PortfolioFieldEdit*>(database::CreateFieldEdit().get()), nullptr);
    EXPECT_EQ(engine::CreateFieldFunctionEdit(), nullptr);
    EXPECT_EQ(fieldmodel::GetDatabaseAccess(), nullptr);
    EXPECT_EQ(fieldmodel::GetLibraryProber(), nullptr);
}

} // namespace
