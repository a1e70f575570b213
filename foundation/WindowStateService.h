#pragma once

namespace foundation {

// What the lower layers ask of the main window: whether it is up, shows its docking panes or hides
// in the tray, and the offer of newly added toolbar buttons. Headless: no main window, never
// ready, never hidden.
class WindowStateService {
public:
    virtual ~WindowStateService() = default;

    virtual bool IsInterfaceReady() const { return false; }
    virtual bool HasDockingPanes() const { return false; }
    virtual bool IsHiddenInTray() const { return false; }
    virtual void RequestNewToolbarButtons() { m_offerNewToolbarButtons = true; }
    bool NewToolbarButtonsRequested() const { return m_offerNewToolbarButtons; }
    void ClearNewToolbarButtonsRequest() { m_offerNewToolbarButtons = false; }

private:
    bool m_offerNewToolbarButtons = false;
};

} // namespace foundation
