#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

class QAudioOutput;
class QCheckBox;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QTimer;
class QVideoFrame;
class QVideoSink;

namespace help {
// Paints the frames of the video, scaled into its rectangle.
class VideoSurface;
} // namespace help

// Plays one help video with pause, restart, a position slider, the position text and an
// automatic close at the end.
class CVideoDialog : public QDialog {
    Q_OBJECT

public:
    enum PlayState : int { kClosed = 0, kStopped = 1, kPaused = 2, kRunning = 3 };
    // Why a video could not be opened.
    enum OpenFailure : int {
        kOpenNoRenderer = 1, // the file cannot be rendered
        kOpenNoSupport = 2,  // the multimedia system is missing or failed
        kOpenNoPath = 3,     // nothing to play
    };
    static constexpr int kSliderRange = 1000;
    static constexpr int kSliderPage = 100;
    static constexpr int kSliderTick = 10;
    static constexpr int kRefreshMilliseconds = 500;

    // error null: a message box on the dialog's owner.
    CVideoDialog(QWidget* owner, const QString& path,
                 std::function<void(const QString& caption, const QString& text)> error = nullptr);
    ~CVideoDialog() override;

    // "m:ss / m:ss" from milliseconds, truncated to whole seconds.
    static QString FormatPosition(qint64 currentMs, qint64 durationMs);
    // The message box text of a failure.
    static QString FailureText(int failure);

    int GetPlayState() const { return m_playState; }
    bool IsOpen() const { return m_playState != kClosed; }
    QPushButton* PauseButton() const { return m_pause; }
    QLabel* StatusText() const { return m_status; }
    QCheckBox* AutoClose() const { return m_autoClose; }

    void TogglePause();
    void Restart();
    // The position text and slider, as the refresh timer sets them.
    void Refresh();

private:
    bool OpenVideo();
    void Fail(int failure);
    void CloseVideo();
    void SetPlayState(int state);
    void OnSliderReleased();
    void OnFrame(const QVideoFrame& frame);

    QString m_path;
    std::function<void(const QString&, const QString&)> m_error;
    int m_playState = kClosed;
    int m_lastSliderSet = -1; // the slider position the dialog last set; -1 none
    bool m_sized = false;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    help::VideoSurface* m_surface = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_restart = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_autoClose = nullptr;
    QTimer* m_timer = nullptr;
};
