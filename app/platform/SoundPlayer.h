#pragma once

#include <memory>
#include <string>

namespace app {

// Plays the sound files of the message events.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the file and returns at once; a file that cannot be played stays silent.
    virtual void Play(const std::string& path) = 0;
};

// QSoundEffect (WAV files), one effect kept per file once loaded.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void Play(const std::string& path) override;

private:
    struct Effects;
    std::unique_ptr<Effects> m_effects;
};

} // namespace app
