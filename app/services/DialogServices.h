#pragma once

#include "dialogs/common/DialogServices.h"

#include <string>

namespace app {

// The one interface of boxes and choosers, declared where the shared dialogs can reach it.
using DialogServices = dialogs::DialogServices;

// The program's dialogs: QMessageBox with plain text, QFileDialog. A box is a notice or a modal
// box by DialogServices::IsNotice.
class QtDialogServices : public DialogServices {
public:
    Answer AskUser(QWidget* parent, const std::string& title, const std::string& text, Icon icon,
                   Buttons buttons) override;
    std::string ChooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder) override;
    std::vector<std::string> ChooseOpenFiles(QWidget* parent, const std::string& title, const std::string& folder,
                                             const std::string& filter) override;
    std::string ChooseOpenFile(QWidget* parent, const std::string& title, const std::string& folder,
                               const std::string& filter) override;
    std::string ChooseSaveFile(QWidget* parent, const std::string& title, const std::string& path,
                               const std::string& filter) override;
};

} // namespace app
