#pragma once

#include <mutex>
#include <vector>

namespace processing {

// Sound events of the messages, numbered as the sound scheme numbers them.
enum MessageSoundEvent : int {
    kSoundInformation = 0,
    kSoundWarning = 1,
    kSoundError = 2,
    kSoundProcessingComplete = 3,
    kSoundNewAlert = 4,
};

// Plays the sound of a message event; the program implements it with its sound scheme.
class MessageSoundPlayer {
public:
    virtual ~MessageSoundPlayer() = default;
    virtual void PlayEventSound(int soundEvent) = 0;
};

// Records the events asked for, in order (tests and headless runs).
class RecordingSoundPlayer : public MessageSoundPlayer {
public:
    void PlayEventSound(int soundEvent) override
    {
        std::lock_guard lock(m_mutex);
        m_played.push_back(soundEvent);
    }
    std::vector<int> Played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_played.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_played;
};

} // namespace processing
