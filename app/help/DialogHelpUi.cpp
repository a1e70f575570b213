/*
 * Shows help errors, the help menu and videos as modal dialogs behind the HelpUi interface. The
 * object keeps a reference to the manager and must not outlive it. A topic picked in the menu goes
 * to PlayHelpVideo along with this same object.
 */
#include "app/help/HelpContextManager.h"
#include "app/help/HelpMenuDialog.h"
#include "app/help/VideoDialog.h"

#include <QMessageBox>

namespace {

// The help's boxes and dialogs on screen.
class DialogHelpUi : public HelpUi {
public:
    explicit DialogHelpUi(CHelpContextManager& manager) : m_manager(manager) {}

    void ShowError(QWidget* owner, const std::string& caption, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, owner);
        // Otherwise Qt guesses the format and could render text that looks like markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    void RunHelpMenu(QWidget* owner, const CHelpContext* context, const CHelpEntry* root, bool welcome) override
    {
        // The callback is needed to construct the dialog, so it reaches the dialog through this
        // pointer; until that is set, the owner stands in as parent.
        CHelpMenuDialog* dialogPointer = nullptr;
        CHelpMenuDialog dialog(owner, context, root, welcome, [this, &dialogPointer, owner](const CHelpEntry& topic) {
            PlayHelpVideo(dialogPointer != nullptr ? static_cast<QWidget*>(dialogPointer) : owner, topic,
                          m_manager.VideoDirectory(), *this);
        });
        dialogPointer = &dialog;
        dialog.exec();
    }

    void RunVideo(QWidget* owner, const std::string& path) override
    {
        CVideoDialog dialog(owner, QString::fromStdString(path));
        if (dialog.IsOpen())
            dialog.exec();
    }

private:
    CHelpContextManager& m_manager;
};

} // namespace

std::unique_ptr<HelpUi> MakeDialogHelpUi(CHelpContextManager& manager)
{
    return std::make_unique<DialogHelpUi>(manager);
}
