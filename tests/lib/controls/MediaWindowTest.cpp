/*
 * Tests TMediaWindow against small AVI movies in the test host folder: a pattern movie from
 * WritePatternMovie for every test, and one with a tone that FFmpeg writes here. Each test opens a
 * movie by its path, then drives the window through its buttons or through Open, Play, Seek, Stop
 * and Close. It waits with ServeUntil for painting or for the Finished signal. showsFrame grabs
 * the painted picture and compares a few pixels with PatternRgb, so a frame is recognised by its
 * content. FramesPainted, Position and SoundFramesPlayed give the numbers the checks use.
 */
#include "../AviTestSupport.h"
#include "../../WindowThreadQueue.h"

#include <lib/controls/MediaWindow.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QScopeGuard>
#include <QSlider>
#include <QToolButton>

#include <cstdlib>

#include <sys/stat.h>

namespace {

constexpr int Width = 32;
constexpr int Height = 24;
constexpr int Frames = 10;
// Ten frames at ten a second make a one-second movie: Length is 10 * 1000 / 10 = 1000 ms, and the
// last frame starts at 900 ms.
constexpr int Rate = 10;

QString moviePath(const QString &name)
{
    // Files are written under TestHostFolder() but opened by the path TestWindowsPath builds from
    // the same name.
    return TestWindowsPath(name);
}

// Whether the window shows movie frame n: the pattern's pixels, within what
// the conversion to the screen's format may round.
bool showsFrame(TMediaWindow &window, int n)
{
    // The frame stands centred across the window, at its top.
    const QImage shown = window.grab(QRect(QPoint((window.width() - Width) / 2, 0), QSize(Width, Height))).toImage();
    // The expected bytes of frame n, three a pixel, rows from the top, as the index below reads
    // them.
    const Bytes rgb = PatternRgb(Width, Height, n);
    // The points are (1, 1), (16, 8) and (30, 22): near the top-left, inside, and near the
    // bottom-right of the 32 x 24 frame.
    for (const QPoint at : {QPoint(1, 1), QPoint(Width / 2, Height / 4 + 2), QPoint(Width - 2, Height - 2)}) {
        const uint8_t *pixel = &rgb[(size_t(at.y()) * Width + size_t(at.x())) * 3];
        const QRgb seen = shown.pixel(at);
        // Up to 3 per channel is allowed for rounding; a pattern red of 200 read back as 197 still
        // matches, 196 does not.
        if (std::abs(qRed(seen) - pixel[0]) > 3 || std::abs(qGreen(seen) - pixel[1]) > 3
            || std::abs(qBlue(seen) - pixel[2]) > 3)
            return false;
    }
    return true;
}

constexpr int SoundRate = 22050;

// A movie of uncompressed frames with one second of a mono
// 16-bit tone beside them, one sound packet a frame, written by FFmpeg.
void writeMovieWithSound(const std::string &hostPath)
{
    AVFormatContext *format = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, "avi", hostPath.c_str()), 0);
    AVStream *video = avformat_new_stream(format, nullptr);
    AVStream *sound = avformat_new_stream(format, nullptr);
    ASSERT_TRUE(video && sound);
    // The video is stored raw as 24-bit BGR rows, the layout of the DIB bytes written below.
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    video->codecpar->format = AV_PIX_FMT_BGR24;
    video->codecpar->width = Width;
    video->codecpar->height = Height;
    video->codecpar->bits_per_coded_sample = 24;
    // Video timestamps count frames (1/10 s); sound timestamps count samples (1/22050 s).
    video->time_base = AVRational{1, Rate};
    sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    sound->codecpar->sample_rate = SoundRate;
    sound->codecpar->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    sound->codecpar->bits_per_coded_sample = 16;
    // A block of 2 bytes is one 16-bit mono sample.
    sound->codecpar->block_align = 2;
    sound->time_base = AVRational{1, SoundRate};
    ASSERT_GE(avio_open(&format->pb, hostPath.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(format, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    ASSERT_TRUE(packet);
    // 22050 / 10 = 2205 samples a frame, so ten frames carry 22050 samples, one second of tone.
    const int samplesPerFrame = SoundRate / Rate;
    for (int n = 0; n < Frames; ++n) {
        Bytes dib = DibFromRgb(PatternRgb(Width, Height, n), Width, Height, 24);
        // A fresh buffer is needed each time because av_interleaved_write_frame takes the packet's
        // data and leaves the packet blank.
        ASSERT_GE(av_new_packet(packet, int(dib.size())), 0);
        std::copy(dib.begin(), dib.end(), packet->data);
        packet->stream_index = video->index;
        // With time_base 1/Rate the rescale leaves n as it is; it keeps the timestamp right if
        // avformat_write_header changed the stream's time_base.
        packet->pts = packet->dts = av_rescale_q(n, AVRational{1, Rate}, video->time_base);
        // Every raw frame is marked as a key frame.
        packet->flags |= AV_PKT_FLAG_KEY;
        ASSERT_GE(av_interleaved_write_frame(format, packet), 0);
        ASSERT_GE(av_new_packet(packet, samplesPerFrame * 2), 0);
        for (int i = 0; i < samplesPerFrame; ++i) {
            // A sawtooth that repeats every 50 samples, from -15000 up to 49 * 600 - 15000 =
            // 14400.
            const int16_t sample = int16_t((i % 50) * 600 - 15000);
            // Low byte first, as PCM_S16LE stores samples.
            packet->data[2 * i] = uint8_t(sample & 0xFF);
            packet->data[2 * i + 1] = uint8_t(uint16_t(sample) >> 8);
        }
        packet->stream_index = sound->index;
        // Frame n's sound packet starts at sample n * 2205.
        packet->pts = packet->dts = int64_t(n) * samplesPerFrame;
        packet->duration = samplesPerFrame;
        ASSERT_GE(av_interleaved_write_frame(format, packet), 0);
    }
    ASSERT_GE(av_write_trailer(format), 0);
    av_packet_free(&packet);
    // The trailer is written before the file is closed, and the file closed before the context is
    // freed.
    avio_closep(&format->pb);
    avformat_free_context(format);
}

class MediaWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts with a fresh movie.avi: 10 frames of 32 x 24 at 24 bits, 10 a second.
        WritePatternMovie("movie.avi", Width, Height, Frames, 24, Rate);
        window.resize(window.sizeHint());
        // Shown so that the window paints and grab reads real pixels.
        window.show();
    }

    TMediaWindow window;
};

TEST_F(MediaWindowTest, OpensAtTheFirstFrameWithTheMoviesSizeAndLength)
{
    // Before Open there is nothing to play, so the play button starts disabled.
    EXPECT_FALSE(window.PlayButton->isEnabled());
    QSize notified;
    // SizeChanged is expected during Open and must carry the new sizeHint.
    QObject::connect(&window, &TMediaWindow::SizeChanged, [&](QSize size) { notified = size; });
    ASSERT_TRUE(window.Open(moviePath("movie.avi")));
    EXPECT_EQ(window.MovieSize(), QSize(Width, Height));
    EXPECT_EQ(window.FrameCount(), Frames);
    EXPECT_EQ(window.Length(), Frames * 1000 / Rate);
    EXPECT_EQ(notified, window.sizeHint());
    // The hint stacks the movie's 24 rows over the control bar: the play button's height plus 4.
    EXPECT_EQ(window.sizeHint().height(), Height + window.PlayButton->sizeHint().height() + 4);
    EXPECT_TRUE(window.PlayButton->isEnabled());
    EXPECT_FALSE(window.IsPlaying());
    window.resize(window.sizeHint());
    // Waits for the first painted frame so that showsFrame grabs a picture rather than an empty
    // window.
    ASSERT_TRUE(ServeUntil([&] { return window.FramesPainted() == 1; }));
    EXPECT_TRUE(showsFrame(window, 0));
}

// A sample that plays by itself shows its picture alone, at the window's top.
TEST_F(MediaWindowTest, WithoutTheBarOnlyThePictureShows)
{
    window.SetControlBarVisible(false);
    ASSERT_TRUE(window.Open(moviePath("movie.avi")));
    EXPECT_EQ(window.sizeHint(), QSize(Width, Height));
    EXPECT_FALSE(window.PlayButton->isVisible());
    EXPECT_FALSE(window.PositionSlider->isVisible());
    window.resize(window.sizeHint());
    ASSERT_TRUE(ServeUntil([&] { return window.FramesPainted() == 1; }));
    EXPECT_TRUE(showsFrame(window, 0));
}

TEST_F(MediaWindowTest, PlaysEveryFrameInOrderToTheEnd)
{
    ASSERT_TRUE(window.Open(moviePath("movie.avi")));
    window.resize(window.sizeHint());
    bool finished = false;
    std::vector<int64_t> positions;
    QObject::connect(&window, &TMediaWindow::Finished, [&] { finished = true; });
    // The first paint is waited for before Play, so a final count of Frames means each frame was
    // painted once.
    ASSERT_TRUE(ServeUntil([&] { return window.FramesPainted() == 1; }));
    window.PlayButton->click();
    EXPECT_TRUE(window.IsPlaying());
    int64_t painted = window.FramesPainted();
    ASSERT_TRUE(ServeUntil([&] {
        // A position is kept only when a new frame was painted, so positions holds one entry per
        // frame painted during play.
        if (window.FramesPainted() != painted) {
            painted = window.FramesPainted();
            positions.push_back(window.Position());
        }
        return finished;
    }));
    EXPECT_FALSE(window.IsPlaying());
    // Play stops on the last frame's start, (10 - 1) * 1000 / 10 = 900 ms, not at Length.
    EXPECT_EQ(window.Position(), (Frames - 1) * 1000 / Rate);
    EXPECT_TRUE(showsFrame(window, Frames - 1));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(window.FramesPainted(), Frames) << "every frame once";
    EXPECT_EQ(window.PositionSlider->value(), window.Position());

    // Play at the end starts again from the first frame.
    window.PlayButton->click();
    // Under 500 ms after more than Frames paints means the early frames were painted again.
    ASSERT_TRUE(ServeUntil([&] { return window.Position() < 500 && window.FramesPainted() > Frames; }));
    window.Stop();
}

TEST_F(MediaWindowTest, SeekShowsTheFrameAtThatTime)
{
    ASSERT_TRUE(window.Open(moviePath("movie.avi")));
    window.resize(window.sizeHint());
    // Frames out of order, forward and back, including the last and the first.
    for (const int frame : {5, 2, 9, 0}) {
        SCOPED_TRACE(frame);
        // Frame 5 is at 5 * 1000 / 10 = 500 ms; the wait needs both the position and the painted
        // pixels to match.
        window.Seek(frame * 1000 / Rate);
        ASSERT_TRUE(ServeUntil([&] { return window.Position() == frame * 1000 / Rate && showsFrame(window, frame); }));
    }
    EXPECT_FALSE(window.IsPlaying()) << "a seek does not start playing";
}

// Only movies of a plain file: no playlist or other file can be opened
// through one.
TEST_F(MediaWindowTest, RefusesWhatIsNoMovieItPlays)
{
    struct Row
    {
        const char *name;
        QByteArray content;
    };
    // The .avi and .mpg names do not decide: a text file, an empty file and two list files are
    // each expected to fail Open.
    const Row rows[] = {
        {"text.avi", "not a movie"},
        {"empty.mpg", ""},
        {"list.avi", "ffconcat version 1.0\nfile 'movie.avi'\n"},
        {"list.mpg", "#EXTM3U\n#EXTINF:1,\nmovie.avi\n"},
    };
    for (const Row &row : rows) {
        WriteHostFile(TestHostFolder() + "/" + row.name, row.content);
        EXPECT_FALSE(window.Open(moviePath(row.name))) << row.name;
        // After each failed Open no movie may be open and the play button must be disabled.
        EXPECT_FALSE(window.IsOpen());
        EXPECT_EQ(window.MovieSize(), QSize());
        EXPECT_FALSE(window.PlayButton->isEnabled());
    }
    // A missing file fails as well.
    EXPECT_FALSE(window.Open(moviePath("missing.avi")));
    // A FIFO is no file: opening it must neither block nor succeed.
    ASSERT_EQ(::mkfifo((TestHostFolder() + "/pipe.avi").c_str(), 0600), 0);
    EXPECT_FALSE(window.Open(moviePath("pipe.avi")));
}

// The sound plays through the device to its end, beside the frames; where no
// device opens the movie plays silent. ALSA's "null" device takes the sound
// on any machine.
TEST_F(MediaWindowTest, PlaysTheSoundWhereADeviceOpensAndSilentWhereNone)
{
    writeMovieWithSound(TestHostFolder() + "/sound.avi");
    // SetSoundDevice is called on the class, so the setting outlives the window; the guard
    // restores "default" even when an assertion returns early.
    const auto restoreDevice = qScopeGuard([] { TMediaWindow::SetSoundDevice("default"); });
    struct Row
    {
        const char *device;
        bool sound;
    };
    for (const Row row : {Row{"null", true}, Row{"no-such-device", false}}) {
        SCOPED_TRACE(row.device);
        TMediaWindow::SetSoundDevice(row.device);
        ASSERT_TRUE(window.Open(moviePath("sound.avi")));
        window.resize(window.sizeHint());
        EXPECT_EQ(window.HasSound(), row.sound);
        EXPECT_EQ(window.FrameCount(), Frames);
        bool finished = false;
        // finished is local to each row, so the connection is removed before the row ends; a
        // leftover one would write to a variable that no longer exists.
        const QMetaObject::Connection ended =
            QObject::connect(&window, &TMediaWindow::Finished, [&] { finished = true; });
        window.Play();
        ASSERT_TRUE(ServeUntil([&] { return finished; }));
        QObject::disconnect(ended);
        EXPECT_EQ(window.Position(), (Frames - 1) * 1000 / Rate) << "the frames played to the end";
        // The bar is 22050 * 99 / 100 = 21829 samples played, waited for after Finished.
        if (row.sound)
            EXPECT_TRUE(ServeUntil([&] { return window.SoundFramesPlayed() >= uint64_t(SoundRate) * 99 / 100; }))
                << window.SoundFramesPlayed() << " of " << SoundRate;
        else
            EXPECT_EQ(window.SoundFramesPlayed(), 0u);
        // Each row closes the movie before the next Open with the other device.
        window.Close();
    }
}

TEST_F(MediaWindowTest, CloseWhilePlayingEndsTheMovie)
{
    ASSERT_TRUE(window.Open(moviePath("movie.avi")));
    window.Play();
    // Close comes straight after Play, with no events served between them, and must still stop
    // playing and reset the count and the buttons.
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_FALSE(window.IsPlaying());
    EXPECT_EQ(window.FrameCount(), 0);
    EXPECT_FALSE(window.StopButton->isEnabled());
}

} // namespace
