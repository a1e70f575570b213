/*
 * Builds a coloured strip as an ordinary label, owned by its parent widget, with the colours and
 * weight set on the label's own palette and font.
 */
#include "app/widgets/BannerLabel.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

namespace app {

namespace {
const QColor kTitleBack(95, 95, 95);
const QColor kStatusBack(95, 127, 95);
} // namespace

QLabel* BannerLabel(const QString& text, BannerKind kind, QWidget* parent)
{
    const bool title = kind == BannerKind::Title;
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Without this the label would leave its background unpainted and the Window colour set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, title ? kTitleBack : kStatusBack);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(title);
    label->setFont(font);
    return label;
}

} // namespace app
