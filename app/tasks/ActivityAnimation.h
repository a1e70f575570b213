#pragma once

#include "app/tasks/ActivityClips.h"

#include <QPixmap>
#include <QWidget>

class QTimer;

namespace app {

// The animation control of the detail dialog: plays the clip of the current kind of work, its
// picture travelling along a track, until it is stopped or another clip is opened.
class ActivityAnimation : public QWidget {
public:
    explicit ActivityAnimation(QWidget* parent = nullptr);

    // Opens and plays the clip (kClipNone: stops and shows nothing).
    void Open(ActivityClip clip);
    void Stop();
    ActivityClip Clip() const { return m_clip; }
    bool IsPlaying() const;
    int Frame() const { return m_frame; }
    // Whether the clip's picture could be drawn.
    bool HasPicture() const { return !m_picture.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActivityClip m_clip = kClipNone;
    QPixmap m_picture;
    QTimer* m_timer = nullptr;
    int m_frame = 0;
};

} // namespace app
