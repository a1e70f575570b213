#pragma once

class QLabel;
class QString;
class QWidget;

namespace app {

// The strips of the message and task lists: a bold title strip over the list, and a status strip
// that counts the rows or says the list is empty. White plain text on a dark ground.
enum class BannerKind { Title, Status };

QLabel* BannerLabel(const QString& text, BannerKind kind, QWidget* parent);

} // namespace app
