#pragma once

#include <QTextBrowser>

#include <string>

namespace app {

// Shows the program's help file (HTML) at a topic. Links inside the help stay in the viewer;
// web links go to the desktop's browser, every other link is ignored.
class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    // Opens the file at the anchor (empty: its top); false when the file cannot be read.
    bool ShowTopic(const std::string& file, const std::string& anchor);
};

} // namespace app
