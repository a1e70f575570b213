/*
 * Plays one video file in a dialog with pause, restart and seek controls. The constructor builds
 * the widgets and then opens the video; from there the player's signals drive the play state, the
 * sink delivers frames to the painted surface, and a timer updates the time and the slider. The
 * kClosed state makes the controls and the timer do nothing. Failures go through Fail, which
 * closes the video, reports the reason and queues the closing of the dialog.
 */
#include "app/help/VideoDialog.h"
#include "foundation/time/TimeUnits.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace help {

class VideoSurface : public QWidget {
public:
    // The size the surface starts with until the video says its own.
    static constexpr int kInitialSide = 100;

    explicit VideoSurface(QWidget* parent) : QWidget(parent)
    {
        setMinimumSize(kInitialSide, kInitialSide);
        // Qt no longer clears the background for this widget, so paintEvent must fill the whole
        // area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The video's own cursor inside the picture.
        setCursor(Qt::PointingHandCursor);
    }

    void SetFrame(const QImage& image)
    {
        // QImage shares its pixels, so keeping the frame is cheap; update only schedules a
        // repaint, and several frames may end in one.
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_image.isNull())
            return;
        // The picture is fitted and centred with black bars around it: a 200 by 100 frame on a 400
        // by 400 surface is drawn 400 by 200, starting 100 down.
        const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace help

namespace {
constexpr int kTwoDigits = 10;
// Share of the screen a large video may take.
constexpr double kScreenShare = 0.8;

// Rounds down to whole seconds and pads them to two digits: 65000 gives "1:05". Minutes are not
// split into hours, so one hour reads "60:00".
QString FormatTime(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / foundation::kMillisecondsPerSecond;
    const qint64 minutes = seconds / foundation::kSecondsPerMinute;
    const qint64 rest = seconds % foundation::kSecondsPerMinute;
    return QString::number(minutes) + QLatin1Char(':') + (rest < kTwoDigits ? QStringLiteral("0") : QString()) +
           QString::number(rest);
}
} // namespace

QString CVideoDialog::FormatPosition(qint64 currentMs, qint64 durationMs)
{
    return FormatTime(currentMs) + QStringLiteral(" / ") + FormatTime(durationMs);
}

QString CVideoDialog::FailureText(int failure)
{
    const QString advice =
        QStringLiteral("This can occur on computers where the multimedia components of the desktop\n"
                       "are not installed or significantly out-of-date.\n\n"
                       "To view the Video Help, please install the multimedia back end and the video\n"
                       "codecs of your distribution with its package manager.");
    switch (failure) {
    case kOpenNoRenderer:
        return QStringLiteral("Video support not available for movie files.\n\n") + advice;
    case kOpenNoSupport:
        return QStringLiteral("Video support could not be initialized.\n\n") + advice;
    // An empty path, kOpenNoPath, also ends up here.
    default:
        return QStringLiteral("An unexpected error has occurred.\n\nPlease contact Brelwick technical\nsupport to "
                              "report this problem.");
    }
}

CVideoDialog::CVideoDialog(QWidget* owner, const QString& path,
                           std::function<void(const QString&, const QString&)> error)
    : QDialog(owner), m_path(path), m_error(std::move(error))
{
    setWindowTitle(QStringLiteral("Orvanta Video Help"));
    auto* layout = new QVBoxLayout(this);
    m_surface = new help::VideoSurface(this);
    layout->addWidget(m_surface, 1);

    auto* row = new QHBoxLayout;
    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_restart = new QPushButton(QStringLiteral("Restart"), this);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, kSliderRange);
    m_slider->setPageStep(kSliderPage);
    m_slider->setTickInterval(kSliderTick);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_status = new QLabel(QStringLiteral("Status"), this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_autoClose = new QCheckBox(QStringLiteral("Auto-Close at End"), this);
    m_autoClose->setChecked(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // The framework's standard help command; the dialog leaves it to the frame.
    auto* helpButton = new QPushButton(QStringLiteral("Help"), this);
    // The list needs its explicit type because the widgets are of different classes. Only the
    // slider stretches when the dialog gets wider.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_pause, m_restart, m_slider, m_status, m_autoClose, close, helpButton})
        row->addWidget(widget, widget == m_slider ? 1 : 0);
    layout->addLayout(row);

    connect(m_pause, &QPushButton::clicked, this, &CVideoDialog::TogglePause);
    connect(m_restart, &QPushButton::clicked, this, &CVideoDialog::Restart);
    // Seeking waits for the release, so dragging does not seek at every step, and the values that
    // Refresh sets do not seek either.
    connect(m_slider, &QSlider::sliderReleased, this, &CVideoDialog::OnSliderReleased);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &CVideoDialog::Refresh);

    if (owner != nullptr)
        move(owner->frameGeometry().center() - rect().center());
    // Comes last because a failure in here already uses the timer, and the player's handlers use
    // the buttons and the check box. The result is not needed: Fail has queued the closing by
    // then.
    OpenVideo();
}

CVideoDialog::~CVideoDialog()
{
    // Must run while the members still exist: the player is a child object and is deleted only
    // later, by the base class.
    CloseVideo();
}

bool CVideoDialog::OpenVideo()
{
    if (m_path.isEmpty()) {
        Fail(kOpenNoPath);
        return false;
    }
    m_player = new QMediaPlayer(this);
    if (!m_player->isAvailable()) {
        Fail(kOpenNoSupport);
        return false;
    }
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CVideoDialog::OnFrame);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        // Fail sets kClosed, so a further error does not bring up a second message.
        if (error == QMediaPlayer::NoError || m_playState == kClosed)
            return;
        Fail(error == QMediaPlayer::FormatError || error == QMediaPlayer::ResourceError ? kOpenNoRenderer
                                                                                        : kOpenNoSupport);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (m_playState == kClosed)
            return;
        // The state shown follows what the player reports; the buttons only ask it to change.
        SetPlayState(state == QMediaPlayer::PlayingState  ? kRunning
                     : state == QMediaPlayer::PausedState ? kPaused
                                                          : kStopped);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            Fail(kOpenNoRenderer);
        } else if (status == QMediaPlayer::EndOfMedia) {
            m_player->stop();
            SetPlayState(kStopped);
            // Queued so that the dialog closes after the player's signal has returned.
            if (m_autoClose->isChecked())
                QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
        }
    });
    m_player->setSource(QUrl::fromLocalFile(m_path));
    // The state must not be kClosed when play is called, or the handler above would drop the
    // change to running.
    m_playState = kStopped;
    m_player->play();
    m_timer->start();
    return true;
}

void CVideoDialog::Fail(int failure)
{
    // Closing comes first because the message box runs its own event loop, in which the timer and
    // the player would otherwise go on.
    CloseVideo();
    const QString caption = QStringLiteral("Video Help Not Available");
    const QString text = FailureText(failure);
    if (m_error) {
        m_error(caption, text);
    } else {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parentWidget());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // Fail can run inside the constructor, before the dialog is shown; the queued call waits for
    // the event loop to close it.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Can be called again: Fail closes the video and the destructor closes it once more, possibly
// without a player.
void CVideoDialog::CloseVideo()
{
    if (m_timer != nullptr)
        m_timer->stop();
    m_playState = kClosed;
    if (m_player != nullptr) {
        // Disconnecting before the stop keeps the resulting state change from reaching the
        // handlers of a closed or half-destroyed dialog.
        m_player->disconnect(this);
        m_player->stop();
    }
    m_path.clear();
}

void CVideoDialog::SetPlayState(int state)
{
    m_playState = state;
    m_pause->setText(state == kPaused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    // With the video stopped only Restart starts it again from the buttons.
    m_pause->setEnabled(state != kStopped);
}

void CVideoDialog::TogglePause()
{
    if (m_player == nullptr || m_playState == kClosed)
        return;
    if (m_playState == kRunning)
        m_player->pause();
    else
        m_player->play();
}

void CVideoDialog::Restart()
{
    if (m_player == nullptr || m_playState == kClosed)
        return;
    m_player->stop();
    m_player->setPosition(0);
    // A value of -1 switches off the comparison in Refresh, so the next tick sets the slider
    // again.
    m_lastSliderSet = -1;
    m_player->play();
}

void CVideoDialog::OnSliderReleased()
{
    if (m_player == nullptr || m_playState == kClosed)
        return;
    // Playback pauses around the seek and resumes only if it was running, so a paused video stays
    // paused at the new place.
    const bool running = m_playState == kRunning;
    if (running)
        m_player->pause();
    const qint64 duration = m_player->duration();
    // Multiplying before dividing keeps the precision: the middle of the slider in a video of
    // 120000 ms gives 60000. An unknown duration of 0 gives position 0.
    m_player->setPosition(static_cast<qint64>(m_slider->value()) * duration / kSliderRange);
    m_lastSliderSet = -1;
    if (running)
        m_player->play();
}

void CVideoDialog::Refresh()
{
    if (m_player == nullptr || m_playState == kClosed)
        return;
    const qint64 position = m_player->position();
    const qint64 duration = m_player->duration();
    m_status->setText(FormatPosition(position, duration));
    // A stream without a duration leaves the slider where it is.
    if (duration <= 0 || m_slider->isSliderDown())
        return;
    if (m_lastSliderSet >= 0 && m_slider->value() != m_lastSliderSet)
        return; // the user has moved it
    // The same order of operations as in the seek; dividing first would give 0 until the very end
    // of the video.
    m_lastSliderSet = static_cast<int>(position * kSliderRange / duration);
    m_slider->setValue(m_lastSliderSet);
}

void CVideoDialog::OnFrame(const QVideoFrame& frame)
{
    // A frame that cannot be converted gives a null image, and the last picture stays on the
    // surface.
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    if (!m_sized) {
        // Fit the dialog to the video once, within the screen.
        m_sized = true;
        QSize size = image.size();
        // Width and height are limited separately: on a 1920 by 1080 screen area the limit is 1536
        // by 864, so a 4000 by 600 video gets 1536 by 600. The surface keeps the proportions when
        // it paints.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() * kScreenShare);
        // Set as a minimum so that adjustSize grows the dialog around it; the user can still
        // enlarge it but not go below.
        m_surface->setMinimumSize(size);
        adjustSize();
    }
    m_surface->SetFrame(image);
}
