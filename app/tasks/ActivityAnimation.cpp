/*
 * Draws a picture that moves from left to right over a row of dots and starts again at the left.
 * Open loads the picture and starts a timer; each tick advances the frame counter and asks for a
 * repaint, and paintEvent derives the position from the frame and the current width. The clip,
 * picture and frame are the only state between the two.
 */
#include "app/tasks/ActivityAnimation.h"

#include "app/widgets/SimpleSvg.h"

#include <QFile>
#include <QPainter>
#include <QTimer>

#include <algorithm>

// The resources of a static library are linked only when asked for by name.
static void LoadActivityClips()
{
    // The macro declares a function, so this call must stay outside any namespace or the link
    // fails.
    Q_INIT_RESOURCE(Activity);
}

namespace app {

namespace {

constexpr int kFrames = 24;  // one journey of the picture along the track
constexpr int kFrameMs = 80; // about two seconds a journey
constexpr int kPictureSize = 28;
constexpr int kHeight = 32;
constexpr int kWidth = 205;
constexpr int kDotSpacing = 12;
constexpr int kDotRadius = 2;

} // namespace

ActivityAnimation::ActivityAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    LoadActivityClips();
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

QSize ActivityAnimation::sizeHint() const
{
    return {kWidth, kHeight};
}

void ActivityAnimation::Open(ActivityClip clip)
{
    // Opening the clip already playing must not restart its journey; after Stop the same clip
    // begins again at frame 0.
    if (clip == m_clip && (clip == kClipNone || IsPlaying()))
        return;
    m_clip = clip;
    m_frame = 0;
    m_picture = QPixmap();
    if (clip == kClipNone) {
        Stop();
        return;
    }
    QFile file(ActivityClipPicture(clip));
    if (file.open(QIODevice::ReadOnly))
        m_picture = widgets::RenderSimpleSvg(file.readAll(), kPictureSize);
    m_timer->start();
    update();
}

void ActivityAnimation::Stop()
{
    m_timer->stop();
    // Clip, picture and frame are kept, so a stopped clip stays painted where it stood until
    // another is opened.
    update();
}

bool ActivityAnimation::IsPlaying() const
{
    return m_timer->isActive();
}

void ActivityAnimation::paintEvent(QPaintEvent*)
{
    if (m_clip == kClipNone)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int track = height() / 2;
    const int travel = std::max(width() - kPictureSize, 1);
    // Dividing by kFrames - 1 lets the last frame reach the right edge: at width 205 the travel is
    // 177, so frame 12 gives x = 92 and frame 23 gives 177.
    const int x = travel * m_frame / (kFrames - 1);
    // The way already gone is dotted, the way ahead faint.
    for (int dot = kDotSpacing / 2; dot < width(); dot += kDotSpacing) {
        const QColor colour = dot < x ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPoint(dot, track), kDotRadius, kDotRadius);
    }
    if (!m_picture.isNull())
        painter.drawPixmap(x, (height() - kPictureSize) / 2, m_picture);
}

} // namespace app
