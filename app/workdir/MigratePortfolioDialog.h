#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks what to do with a work directory whose databases an older version made: copy it and
// convert the copy, back it up and convert it, convert it as it is, or pick another folder.
// The answer is the chosen index (kAnswerCopy ... kAnswerSelectOther) or kAnswerCancel.
class CMigratePortfolioDialog : public QDialog {
public:
    enum Answer : int {
        kAnswerCopy = 0,
        kAnswerBackup = 1,
        kAnswerConvert = 2,
        kAnswerSelectOther = 3,
        kAnswerCancel = 4,
    };
    static constexpr int kChoiceCount = 4;
    // The dialog's help topic (the framework's dialog topics start at 0x20000).
    static constexpr unsigned long kHelpContext = 0x20000 + 621;

    explicit CMigratePortfolioDialog(const std::string& folder, QWidget* parent = nullptr);

    // What the Help button opens (the topic id is kHelpContext).
    // Without one the button stands disabled, as where no help file is installed.
    void SetHelpHandler(std::function<void(unsigned long)> handler);

    QRadioButton* Choice(int index) const { return m_choices.at(static_cast<std::size_t>(index)); }
    QLineEdit* FolderField() const { return m_folder; }
    // The answer after the dialog closed.
    int GetAnswer() const;

private:
    QLineEdit* m_folder = nullptr;
    std::array<QRadioButton*, kChoiceCount> m_choices{};
    std::function<void(unsigned long)> m_help;
    QPushButton* m_helpButton = nullptr;
};
