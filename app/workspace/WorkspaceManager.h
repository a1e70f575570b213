#pragma once

#include "app/workspace/WorkspaceTree.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QToolBar;

// Writes and reads the frame's workspace: placement, docking panes and toolbars (with their
// buttons) in the workspace file. The docking and toolbar layout itself is the main window's own
// saved state; the "DockState" node lists the panes for readers of the file.
namespace workspace {

inline constexpr const char* kWorkspaceFileName = "BWVQWork.vqw";
inline constexpr const char* kSeedFileName = "BWVQSeed.vqw";
// Present in the work directory while a workspace is being put into the frame: found at the next
// start, it says that the last start did not get through its workspace.
inline constexpr const char* kStartMarkerFileName = "BWVQWork.loading";
// A workspace file this large or larger is taken as corrupted and not read.
inline constexpr std::int64_t kCorruptSize = 50001;
// Version stamp of the main window's saved state.
inline constexpr int kStateVersion = 1;

// Puts the buttons into the toolbar in this order (null: a separator).
void SetToolbarActions(QToolBar& toolbar, const std::vector<QAction*>& order);

// The checksum written with the placement and layout: Qt's restore of a damaged state can crash or
// hang the program, so only a state that matches it is handed to Qt.
std::string StateChecksum(const std::string& geometry, const std::string& state);

// The frame's layout as a tree. storeMaximized: the frame is recorded maximised whatever its
// state (the help layout's temporary size); a minimised frame is never recorded minimised.
WorkspaceNode CaptureFrame(const QMainWindow& frame, bool storeMaximized);
// Puts the frame into the layout of the tree; throws WorkspaceFormatError when the tree does
// not hold a layout the frame accepts or its layout does not match the checksum written with it.
void ApplyFrame(QMainWindow& frame, const WorkspaceNode& root);

// Writes the workspace to a temporary file beside the path and renames it over the path, so a
// failed save keeps the old file; throws std::runtime_error on failure.
void SaveFile(const QMainWindow& frame, const std::string& path, bool storeMaximized);
// Reads the file into the frame; throws on a missing, oversized or unreadable file.
void OpenFile(QMainWindow& frame, const std::string& path);

} // namespace workspace
