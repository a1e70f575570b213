/*
 * Builds a line edit with two small arrow buttons and passes clicks and the end of editing on as
 * onStep and onLeave. It keeps no number of its own: the owner reads Text, works out the new value
 * and writes it back with SetText.
 */
#include "dialogs/optimisation/StepEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace dialogs {

StepEdit::StepEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_up, m_down})
        arrow->setFixedSize(16, 11);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit);
    row->addLayout(arrows);
    // An unset callback is skipped, because calling an empty std::function throws.
    connect(m_up, &QToolButton::clicked, this, [this] {
        if (onStep)
            onStep(1);
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        if (onStep)
            onStep(-1);
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (onLeave)
            onLeave();
    });
}

QString StepEdit::Text() const
{
    return m_edit->text();
}

void StepEdit::SetText(const QString& text)
{
    // Setting the text does not emit editingFinished, so onLeave may call this without being
    // called again.
    m_edit->setText(text);
}

} // namespace dialogs
