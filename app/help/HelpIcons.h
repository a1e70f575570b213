#pragma once

#include <QIcon>

namespace help {

// The help tree's icon of an image index (HelpIcon): a freedesktop theme icon, else the style's
// nearest standard icon; the blank image is an empty icon.
QIcon HelpTreeIcon(int index);

} // namespace help
