// The import log of a message's action is shown read-only as plain text, or its absence reported.

#include "AppTestFixture.h"

#include "app/messages/ImportLogViewer.h"

#include <QPlainTextEdit>

#include <fstream>

namespace apptest {
namespace {

TEST(ImportLogViewer, ShowsTheWorkDirectorysLogAsPlainTextOrReportsItMissing)
{
    const fs::path work = ScratchFolder("orvanta-log-");
    app::ScriptedDialogServices dialogs;
    EXPECT_EQ(app::ImportLogViewer::Open(work.string(), dialogs, nullptr), nullptr);
    ASSERT_EQ(dialogs.CountTitled("Viewer could not be opened."), 1);
    EXPECT_EQ(dialogs.Boxes().back().text, "The import log viewer could not be opened to view \"VQImport.log\".");

    const std::string log = "Imported <b>MSFT</b>\n2 rows skipped\n";
    std::ofstream(work / "VQImport.log", std::ios::binary) << log;
    dialogs.Clear();
    app::ImportLogViewer* viewer = app::ImportLogViewer::Open(work.string(), dialogs, nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->TextView()->isReadOnly());
    EXPECT_EQ(viewer->TextView()->toPlainText().toStdString(), log);
    delete viewer;
    fs::remove_all(work);
}

} // namespace
} // namespace apptest
