// The workspace file reader: the file is opened into a frame with two panes and two toolbars.
// Any file is taken or refused with an error; a tree that reads writes back to the same text.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/WorkspaceTree.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The process's application object: the test binary's own, or one made here for libFuzzer.
void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_workspace_file";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

std::unique_ptr<QMainWindow> MakeFrame()
{
    auto frame = std::make_unique<QMainWindow>();
    for (const char* pane : {"PortfolioView", "MessageView"}) {
        auto* dock = new QDockWidget(QString::fromLatin1(pane), frame.get());
        dock->setObjectName(QString::fromLatin1(pane));
        frame->addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
    for (const char* bar : {"Standard", "Processing"}) {
        auto* toolbar = frame->addToolBar(QString::fromLatin1(bar));
        toolbar->setObjectName(QString::fromLatin1(bar));
        for (int i = 0; i < 3; ++i) {
            auto* action = toolbar->addAction(QString::number(i));
            action->setObjectName(QString::fromLatin1(bar) + QString::number(i));
        }
    }
    return frame;
}

} // namespace

int fuzz::WorkspaceFile(const std::uint8_t* data, std::size_t size)
{
    EnsureApplication();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const WorkspaceNode tree = workspace::ReadTree(text);
        const std::string written = workspace::WriteTree(tree);
        Require(workspace::WriteTree(workspace::ReadTree(written)) == written);
    } catch (const WorkspaceFormatError&) {
    }
    const auto folder = FreshFolder("workspace");
    const std::string path = (folder / "BWVQWork.vqw").string();
    WriteBytes(path, text);
    {
        const auto frame = MakeFrame();
        try {
            workspace::OpenFile(*frame, path);
        } catch (const std::exception&) {
        }
    }
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::WorkspaceFile)
