#include "app/messages/ImportLogViewer.h"

#include "app/services/DialogServices.h"
#include "foundation/text/StringHelpers.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <filesystem>

namespace app {

namespace {

// Room for a log line without wrapping.
constexpr int kViewerWidth = 720;
constexpr int kViewerHeight = 480;

} // namespace

ImportLogViewer::ImportLogViewer(const QString& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(kLogFileName));
    auto* layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setPlainText(text);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(kViewerWidth, kViewerHeight);
}

ImportLogViewer* ImportLogViewer::Open(const std::string& workDirectory, dialogs::DialogServices& dialogs,
                                       QWidget* parent)
{
    const std::filesystem::path path = std::filesystem::path(workDirectory) / kLogFileName;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.Tell(parent, "Viewer could not be opened.",
                     "The import log viewer could not be opened to view " + foundation::QuoteText(kLogFileName) + ".",
                     dialogs::DialogServices::Icon::Error);
        return nullptr;
    }
    auto* viewer = new ImportLogViewer(QString::fromUtf8(file.readAll()), parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    return viewer;
}

} // namespace app
