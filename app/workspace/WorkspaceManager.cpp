/*
 * Turns the main frame's placement, panes and toolbar buttons into a tree of named entries and
 * back, and moves that tree to and from disk. Saving runs from CaptureFrame through WriteTree into
 * a temporary file that replaces the old one at commit. Loading runs from a size check through
 * ReadTree to ApplyFrame, which verifies and decodes the layout before it touches the frame and
 * undoes its changes when Qt refuses part of it. Failures leave both directions as exceptions.
 */
#include "app/workspace/WorkspaceManager.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QSaveFile>
#include <QScreen>
#include <QToolBar>
#include <QWidgetAction>

namespace workspace {

// Hashes the Base64 texts as they stand in the file, so they can be checked before anything is
// decoded. Base64 as written here has no line breaks, so the newline marks the boundary: "ab" with
// "c" and "a" with "bc" give different sums. Changing this form makes existing workspace files
// fail the check.
std::string StateChecksum(const std::string& geometry, const std::string& state)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(geometry));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::fromStdString(state));
    return hash.result().toHex().toStdString();
}

namespace {

constexpr const char* kFrameNode = "Frame";
constexpr const char* kDockStateNode = "DockState";
constexpr const char* kToolbarsNode = "Toolbars";
constexpr const char* kSeparatorName = "-";
constexpr const char* kChecksumEntry = "Checksum";

std::string ToBase64(const QByteArray& bytes)
{
    return bytes.toBase64().toStdString();
}

// By default Qt skips characters that are not Base64 and returns whatever is left; the abort
// option turns them into an error. Empty text decodes to empty bytes without an error.
QByteArray FromBase64(const std::string& text)
{
    auto result =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw WorkspaceFormatError("The workspace file holds a damaged window state.");
    return *result;
}

std::string IndexedName(const char* prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

// Writes each toolbar's buttons as one comma-separated list of action names, with "-" for a
// separator: open, separator, save becomes "open,-,save". ApplyFrame also uses it to remember the
// buttons it may have to put back.
void CaptureToolbars(const QMainWindow& frame, WorkspaceNode& root)
{
    WorkspaceNode& node = root.Ensure(kToolbarsNode);
    const auto toolbars = frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    node.SetInt("Count", toolbars.size());
    int index = 0;
    for (const QToolBar* toolbar : toolbars) {
        WorkspaceNode& bar = node.Ensure(IndexedName("Toolbar-", index++));
        bar.Set("Name", toolbar->objectName().toStdString());
        // isVisibleTo tells whether the toolbar would show with the frame, so a frame that is
        // itself hidden does not turn every entry to 0.
        bar.SetInt("Visible", toolbar->isVisibleTo(&frame) ? 1 : 0);
        std::string buttons;
        for (const QAction* action : toolbar->actions()) {
            const std::string name = action->isSeparator() ? kSeparatorName : action->objectName().toStdString();
            // ApplyToolbars finds actions by name and splits the list at commas, so an unnamed
            // action could not be found again and a comma would break one name into two.
            if (name.empty() || name.find(',') != std::string::npos)
                continue;
            if (!buttons.empty())
                buttons += ',';
            buttons += name;
        }
        bar.Set("Buttons", buttons);
    }
}

// Puts each named toolbar's buttons back in their saved order; a toolbar whose list names an
// action the frame no longer has keeps the buttons it was built with.
void ApplyToolbars(QMainWindow& frame, const WorkspaceNode& root)
{
    const WorkspaceNode* node = root.Child(kToolbarsNode);
    // A tree without toolbar entries is accepted and the buttons stay as they are.
    if (node == nullptr)
        return;
    const auto actions = frame.findChildren<QAction*>();
    for (const auto& bar : node->Children()) {
        const QString name = QString::fromStdString(bar->Get("Name"));
        auto* toolbar = name.isEmpty() ? nullptr : frame.findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
        // A missing list leaves the toolbar alone, whereas a list that is present but empty clears
        // it.
        if (toolbar == nullptr || !bar->Has("Buttons"))
            continue;
        // The full order is gathered before the toolbar is touched, so an unknown name halfway
        // through cannot leave it partly rebuilt.
        std::vector<QAction*> order;
        bool complete = true;
        const QString list = QString::fromStdString(bar->Get("Buttons"));
        for (const QString& button : list.split(',', Qt::SkipEmptyParts)) {
            if (button == QLatin1String(kSeparatorName)) {
                // Null stands for a separator in SetToolbarActions.
                order.push_back(nullptr);
                continue;
            }
            QAction* found = nullptr;
            // If several actions share a name, the first one found is used.
            for (QAction* action : actions)
                if (action->objectName() == button && !action->isSeparator()) {
                    found = action;
                    break;
                }
            if (found == nullptr) {
                complete = false;
                break;
            }
            order.push_back(found);
        }
        if (complete)
            SetToolbarActions(*toolbar, order);
    }
}

// ApplyFrame does not read this node; the panes are restored from the frame's "State" entry, so
// changing values here does not move a pane.
void CaptureDockState(const QMainWindow& frame, WorkspaceNode& root)
{
    WorkspaceNode& node = root.Ensure(kDockStateNode);
    const auto docks = frame.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
    node.SetInt("Bars", docks.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        node.SetInt("ScreenCX", screen->size().width());
        node.SetInt("ScreenCY", screen->size().height());
    }
    int index = 0;
    for (const QDockWidget* dock : docks) {
        WorkspaceNode& bar = node.Ensure(IndexedName("Bar-", index++));
        bar.Set("Name", dock->objectName().toStdString());
        // simplified turns line breaks and runs of blanks into single spaces, which keeps the
        // title on one line.
        bar.Set("Title", dock->windowTitle().simplified().toStdString());
        bar.SetInt("Visible", dock->isVisibleTo(&frame) ? 1 : 0);
        bar.SetInt("Floating", dock->isFloating() ? 1 : 0);
        // dockWidgetArea takes a non-const pointer although it only looks the pane up.
        bar.SetInt("Area", static_cast<int>(frame.dockWidgetArea(const_cast<QDockWidget*>(dock))));
    }
}

} // namespace

void SetToolbarActions(QToolBar& toolbar, const std::vector<QAction*>& order)
{
    // actions() returns a copy of the list, so removing while looping is sound. Removing does not
    // delete an action, which is why the same pointers can be added again below.
    for (QAction* action : toolbar.actions())
        toolbar.removeAction(action);
    for (QAction* action : order) {
        if (action == nullptr) {
            toolbar.addSeparator();
            continue;
        }
        toolbar.addAction(action);
        // Taking a widget's action out hid the widget (a toolbar's list box); back in its place
        // it is shown again.
        if (qobject_cast<QWidgetAction*>(action) != nullptr)
            if (QWidget* widget = toolbar.widgetForAction(action))
                widget->show();
    }
}

WorkspaceNode CaptureFrame(const QMainWindow& frame, bool storeMaximized)
{
    WorkspaceNode root;
    WorkspaceNode& node = root.Ensure(kFrameNode);
    const std::string geometry = ToBase64(frame.saveGeometry());
    const std::string state = ToBase64(frame.saveState(kStateVersion));
    node.Set("Geometry", geometry);
    node.Set("State", state);
    // Taken over the same two strings that are stored, as ApplyFrame recomputes it from those
    // entries.
    node.Set(kChecksumEntry, StateChecksum(geometry, state));
    // Kept apart from the geometry because storeMaximized can differ from the state Qt has just
    // recorded there.
    const bool maximized = storeMaximized || frame.windowState().testFlag(Qt::WindowMaximized);
    node.SetInt("Maximized", maximized ? 1 : 0);
    CaptureDockState(frame, root);
    CaptureToolbars(frame, root);
    return root;
}

void ApplyFrame(QMainWindow& frame, const WorkspaceNode& root)
{
    const WorkspaceNode* node = root.Child(kFrameNode);
    if (node == nullptr || !node->Has("State"))
        throw WorkspaceFormatError("The workspace file holds no window layout.");
    if (node->Get(kChecksumEntry) != StateChecksum(node->Get("Geometry"), node->Get("State")))
        throw WorkspaceFormatError("The workspace file's window layout does not match its checksum.");
    // Both texts are decoded before the frame changes, so damage found here needs no undoing.
    const QByteArray geometry = FromBase64(node->Get("Geometry"));
    const QByteArray state = FromBase64(node->Get("State"));
    // A refused file leaves the frame as it was, buttons and panes alike.
    WorkspaceNode before;
    // Taken before the first change, in the same tree form as a file, so that ApplyToolbars can
    // play it back.
    CaptureToolbars(frame, before);
    const QByteArray geometryBefore = frame.saveGeometry();
    const QByteArray stateBefore = frame.saveState(kStateVersion);
    // A frame is placed only where it is not already: a window manager may shift a shown window
    // placed anew (by its title bar), and the shifted place would be stored with the next save.
    const auto place = [&frame](const QByteArray& placement) {
        return frame.saveGeometry() == placement || frame.restoreGeometry(placement);
    };
    // Undoes the steps in the order they are applied: buttons, placement, then the state that
    // arranges the toolbars. It always throws, so the code after a call to it does not run.
    const auto refuse = [&](const char* what) {
        ApplyToolbars(frame, before);
        place(geometryBefore);
        frame.restoreState(stateBefore, kStateVersion);
        throw WorkspaceFormatError(what);
    };
    // Buttons first: the saved state then places the toolbars that hold them.
    ApplyToolbars(frame, root);
    // An empty placement is no error; the frame then stays where it is and only the layout is
    // restored.
    if (!geometry.isEmpty() && !place(geometry))
        refuse("The workspace file holds a damaged window placement.");
    // restoreState also returns false when the state was saved under another version number, so
    // raising kStateVersion makes older files end here.
    if (!frame.restoreState(state, kStateVersion))
        refuse("The workspace file holds a damaged pane and toolbar layout.");
    // Done last so that the stored entry decides over what the geometry brought. Only the
    // maximised flag changes, others such as minimised stay, and a missing entry counts as not
    // maximised.
    Qt::WindowStates windowState = frame.windowState();
    windowState.setFlag(Qt::WindowMaximized, node->GetInt("Maximized", 0) != 0);
    frame.setWindowState(windowState);
}

void SaveFile(const QMainWindow& frame, const std::string& path, bool storeMaximized)
{
    const std::string text = WriteTree(CaptureFrame(frame, storeMaximized));
    QSaveFile file(QString::fromStdString(path));
    // With the fallback Qt would write straight into the target when it cannot create a temporary
    // file, and a failure would then cost the old workspace. Without it, open fails instead.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write (a full disk) shows in the count: a buffered save file
    // lets a short flush pass and would rename a truncated file over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        // The cause is read before cancelWriting, which can change the file's error. A short write
        // may come without an error, hence the text of its own.
        const std::string cause =
            file.error() != QFileDevice::NoError ? file.errorString().toStdString() : std::string("the disk is full");
        file.cancelWriting();
        throw std::runtime_error(cause);
    }
    // The old file is replaced only here; until then it is intact.
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void OpenFile(QMainWindow& frame, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // The limit itself is refused: 50000 bytes pass, 50001 do not. LoadWorkspace checks only the
    // user's file, so this is the check that covers the seed.
    if (file.size() >= kCorruptSize)
        throw WorkspaceFormatError("The workspace file is too large.");
    // Reads at most 50001 bytes. A full read means the file is over the limit after all, for
    // instance because it grew after its size was taken.
    const QByteArray bytes = file.read(kCorruptSize);
    if (bytes.size() >= kCorruptSize)
        throw WorkspaceFormatError("The workspace file is too large.");
    // The text is parsed completely before ApplyFrame starts, so a parse error leaves the frame
    // unchanged.
    ApplyFrame(frame, ReadTree(bytes.toStdString()));
}

} // namespace workspace
