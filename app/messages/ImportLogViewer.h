#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace dialogs {
class DialogServices;
}

namespace app {

// The import log of the work directory ("VQImport.log") shown read-only as plain text, beside
// the program rather than in an outside editor: nothing outside Orvanta is started for it.
class ImportLogViewer : public QDialog {
public:
    static constexpr const char* kLogFileName = "VQImport.log";

    ImportLogViewer(const QString& text, QWidget* parent);
    QPlainTextEdit* TextView() const { return m_text; }

    // Opens the viewer (modeless, deleted when closed) over the work directory's log; a log that
    // cannot be read is reported in a box and no viewer opens (answer null).
    static ImportLogViewer* Open(const std::string& workDirectory, dialogs::DialogServices& dialogs, QWidget* parent);

private:
    QPlainTextEdit* m_text = nullptr;
};

} // namespace app
