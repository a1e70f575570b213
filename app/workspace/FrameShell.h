#pragma once

#include <string>

// What the workspace and the start-of-day tasks both ask of the main frame: whether it is up or
// hidden in the tray, the installation folder, and its boxes (through the dialog services). The
// frame implements it once; both hosts derive from it (virtually, so that one implementation
// serves a host with several roles).
class FrameShell {
public:
    enum class BoxIcon { Question, Information };

    virtual ~FrameShell() = default;

    virtual bool IsInterfaceReady() const = 0;
    virtual bool IsHiddenInTray() const = 0;
    // The installation folder, ending with "/".
    virtual std::string InstallDirectory() const = 0;

    virtual bool AskYesNo(const std::string& caption, const std::string& text, BoxIcon icon = BoxIcon::Question) = 0;
    virtual void Information(const std::string& caption, const std::string& text) = 0;
    virtual void Warning(const std::string& caption, const std::string& text) = 0;
};
