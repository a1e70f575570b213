#include "app/platform/SoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

#include <map>

namespace app {

struct QtSoundPlayer::Effects {
    std::map<std::string, std::unique_ptr<QSoundEffect>> byFile;
};

QtSoundPlayer::QtSoundPlayer() : m_effects(std::make_unique<Effects>()) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::Play(const std::string& path)
{
    auto& effect = m_effects->byFile[path];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    effect->play();
}

} // namespace app
