/*
 * Runs a separate help window that takes link handling out of the browser widget's hands: a
 * clicked anchor is sorted by its scheme, and ShowTopic checks the file before it replaces the
 * page on show.
 */
#include "app/frame/HelpViewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace app {

namespace {

constexpr int kViewerWidth = 700;
constexpr int kViewerHeight = 600;

} // namespace

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent)
{
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Orvanta Help"));
    resize(kViewerWidth, kViewerHeight);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A link such as "b.html#x" has an empty scheme, so it reaches the second test and is
        // resolved against the page on show.
        const QString scheme = url.scheme().toLower();
        if (scheme == "http" || scheme == "https")
            QDesktopServices::openUrl(url);
        else if (url.isRelative() || url.isLocalFile())
            setSource(source().resolved(url));
    });
}

bool HelpViewer::ShowTopic(const std::string& file, const std::string& anchor)
{
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile() || !info.isReadable())
        return false;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.empty())
        url.setFragment(QString::fromStdString(anchor));
    setSource(url);
    show();
    raise();
    return true;
}

} // namespace app
