#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace dialogs {

// A number edit with the two arrows of a spin that only report clicks: the dialog steps and
// clamps the value itself, and checks the text when the edit loses the focus.
class StepEdit : public QWidget {
public:
    explicit StepEdit(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Up() const { return m_up; }
    QToolButton* Down() const { return m_down; }
    QString Text() const;
    void SetText(const QString& text);

    // Called with +1 for the up arrow and -1 for the down arrow.
    std::function<void(int delta)> onStep;
    // Called when the edit loses the focus or Return is pressed.
    std::function<void()> onLeave;

private:
    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace dialogs
