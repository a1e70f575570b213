#pragma once

// What the tables that walk the sheets share of the user's hand on a page.

#include <QApplication>
#include <QWidget>

namespace sheettest {

// The page's first control that takes a click's focus, as the user's click into the page gives it.
inline void FocusInto(QWidget* page)
{
    if (!page || (QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget())))
        return;
    for (QWidget* child : page->findChildren<QWidget*>())
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::ClickFocus)) {
            child->setFocus(Qt::MouseFocusReason);
            return;
        }
    page->setFocus(Qt::MouseFocusReason);
}

} // namespace sheettest
