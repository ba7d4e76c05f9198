/*
 * Tests CAviFile, which writes uncompressed movies, reads frames back, reports stream information
 * and recompresses movies with a codec. Movies come from WritePatternMovie, whose frames follow
 * PatternRgb, and ReadOneFrame returns one frame's result, size, depth and RGB bytes for
 * comparison. Other tests cut, patch or replace the bytes on disk to check the error codes and
 * that a bad file yields no stray frame data. Writing and compressing must leave the old target
 * untouched until Close and no extra file in the folder, as TestFolderNames lists it. Compress
 * reports to a two-row TProgressPanel through CancellingProgress, which sets Cancelled after a
 * chosen number of Nudge calls.
 */
#include "AviTestSupport.h"

#include <lib/AviFile.h>
#include <lib/controls/ProgressPanel.h>

#include <gtest/gtest.h>

#include <QProgressBar>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace {

// Reads every frame in the order given and checks it against the pattern.
void expectFramesInOrder(CAviFile &avi, const std::vector<int> &order, int width, int height, int bits)
{
    // Each read must succeed with the movie's size and depth, and its pixels must equal pattern
    // frame n as StoredRgb gives it at that depth.
    for (const int n : order) {
        SCOPED_TRACE(n);
        const ReadBack read = ReadOneFrame(avi, n);
        ASSERT_EQ(read.result, aviSuccess);
        EXPECT_EQ(read.width, unsigned(width));
        EXPECT_EQ(read.height, unsigned(height));
        EXPECT_EQ(read.bits, unsigned(bits));
        EXPECT_EQ(read.rgb, StoredRgb(PatternRgb(width, height, n), bits));
    }
}

std::vector<int> framesForwards(int count)
{
    // Frame numbers 0 to count - 1 in order.
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// A progress row that can be told to cancel after so many steps, as a user
// pressing Cancel while the bar moves would.
class CancellingProgress : public TProgress
{
public:
    // A cancelAfter of -1 is never reached, since nudges counts from 1.
    CancellingProgress(TProgressPanel *panel, int cancelAfter) : TProgress(panel), m_cancelAfter(cancelAfter) {}

    void Nudge() override
    {
        ++nudges;
        // The base step runs first, so the step that cancels still moves the bar.
        TProgress::Nudge();
        // Only the exact count cancels; a cancelAfter of 0 never matches, so a test wanting a
        // cancel before any step sets Cancelled itself.
        if (nudges == m_cancelAfter)
            Cancelled = true;
    }

    int nudges = 0;

private:
    int m_cancelAfter;
};

std::unique_ptr<TProgressPanel> panelWithRows()
{
    auto panel = std::make_unique<TProgressPanel>();
    panel->AddBar(QStringLiteral("Saving:"));
    panel->AddBar(QStringLiteral("Compressing:"));
    // After SetItemIndex(1), the compress test expects the second bar, Compressing, to end full.
    panel->SetItemIndex(1);
    return panel;
}

AviCompressOptions optionsFor(const char *codec)
{
    // Only the codec is set; every other option keeps its default.
    AviCompressOptions options;
    options.codec = codec;
    return options;
}

} // namespace

TEST(CAviFile, ErrorMessages)
{
    // Codes 5 and 7 share their text; 11 and -1 are outside the table and get the unknown message.
    const struct { int code; const char *text; } cases[] = {
        {0, "Success"},
        {1, "Failed to open AVI file"},
        {2, "Failed to create AVI stream"},
        {3, "Failed to get AVI format"},
        {4, "Failed to set AVI format"},
        {5, "Failed to read from AVI stream"},
        {6, "Failed to write to AVI stream"},
        {7, "Failed to read from AVI stream"},
        {8, "Failed to get AVI stream info"},
        {9, "Failed to open compression dialog"},
        {10, "Cancelled by user"},
        {11, "Unknown AVI error"},
        {-1, "Unknown AVI error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Casting a plain int lets out-of-range codes reach GetErrorMessage.
        EXPECT_STREQ(CAviFile::GetErrorMessage(TAviResult(c.code)), c.text);
    }
}

// Frames of every bit depth the writer takes, at widths whose rows need
// padding, read back exactly in order, backwards and at random.
TEST(CAviFile, FramesReadBackExactlyInAnyOrder)
{
    // Row bytes before padding: 9 x 3 = 27 and 7 x 2 = 14 need padding to 28 and 16, while 5 x 4 =
    // 20 is already a multiple of four.
    const struct { int width, height, bits; } formats[] = {{9, 7, 24}, {5, 3, 32}, {7, 4, 16}};
    constexpr int Frames = 10;
    for (const auto &f : formats) {
        SCOPED_TRACE(f.bits);
        const QString name = QStringLiteral("movie%1.avi").arg(f.bits);
        WritePatternMovie(name, f.width, f.height, Frames, f.bits);

        CAviFile avi;
        ASSERT_EQ(avi.OpenRead(TestPath(name)), aviSuccess);
        std::vector<int> order = framesForwards(Frames);
        expectFramesInOrder(avi, order, f.width, f.height, f.bits);
        std::reverse(order.begin(), order.end());
        expectFramesInOrder(avi, order, f.width, f.height, f.bits);
        // Seeding with the depth keeps each shuffle the same from run to run.
        std::mt19937 random(uint32_t(f.bits));
        for (int i = 0; i < 3; ++i) {
            std::shuffle(order.begin(), order.end(), random);
            expectFramesInOrder(avi, order, f.width, f.height, f.bits);
        }
        // Repeats and backward jumps read the same frame twice and go back to frame 0.
        expectFramesInOrder(avi, {4, 4, 5, 2, 9, 0, 0}, f.width, f.height, f.bits);
    }
}

TEST(CAviFile, FrameAndStreamInfoAgreeWithWhatWasWritten)
{
    // 9 x 7, six frames, 24 bits, rate 12, with a stream name.
    WritePatternMovie(QStringLiteral("info.avi"), 9, 7, 6, 24, 12, "Summer in the hills");
    CAviFile avi;
    ASSERT_EQ(avi.OpenRead(TestPath(QStringLiteral("info.avi"))), aviSuccess);

    BITMAPINFOHEADER header{};
    ASSERT_EQ(avi.GetFrameInfo(5, &header), aviSuccess);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 9);
    EXPECT_EQ(header.biHeight, 7);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    // Frames are stored uncompressed: compression 0 and an image size of the padded row bytes
    // times 7 rows.
    EXPECT_EQ(header.biCompression, 0u);
    EXPECT_EQ(header.biSizeImage, RowBytes(9, 24) * 7);

    AviStreamInfo info;
    ASSERT_EQ(avi.GetStreamInfo(&info), aviSuccess);
    EXPECT_EQ(info.type, AviFourCC("vids"));
    EXPECT_EQ(info.handler, 0u);
    // Scale 1 and rate 12 give twelve frames a second; length counts the six frames and the frame
    // rectangle is the picture size.
    EXPECT_EQ(info.scale, 1u);
    EXPECT_EQ(info.rate, 12u);
    EXPECT_EQ(info.start, 0u);
    EXPECT_EQ(info.length, 6u);
    EXPECT_EQ(info.frame, CRect(0, 0, 9, 7));
    EXPECT_STREQ(info.name, "Summer in the hills");
}

TEST(CAviFile, StreamNameIsCutTo63Characters)
{
    const std::string longName(100, 'n');
    WritePatternMovie(QStringLiteral("named.avi"), 4, 4, 1, 24, 10, longName.c_str());
    CAviFile avi;
    ASSERT_EQ(avi.OpenRead(TestPath(QStringLiteral("named.avi"))), aviSuccess);
    AviStreamInfo info;
    ASSERT_EQ(avi.GetStreamInfo(&info), aviSuccess);
    // Comparing through c_str stops at the terminator, so the name must hold exactly the first 63
    // characters.
    EXPECT_EQ(std::string(info.name.c_str()), longName.substr(0, 63));
}

TEST(CAviFile, FramesOutsideTheStreamAndClosedFilesAnswerTheirCodes)
{
    CAviFile avi;
    // Before any open, reads answer aviNoFrameReader and both info calls fail with their own
    // codes.
    EXPECT_EQ(ReadOneFrame(avi, 0).result, aviNoFrameReader);
    BITMAPINFOHEADER header{};
    AviStreamInfo info;
    EXPECT_EQ(avi.GetFrameInfo(0, &header), aviGetFormatFailed);
    EXPECT_EQ(avi.GetStreamInfo(&info), aviStreamInfoFailed);

    WritePatternMovie(QStringLiteral("three.avi"), 4, 4, 3);
    ASSERT_EQ(avi.OpenRead(TestPath(QStringLiteral("three.avi"))), aviSuccess);
    // A 3-frame movie has frames 0 to 2; 3, 4, -1 and 2^30 fail as aviGetFormatFailed and leave
    // every output of ReadBack empty or zero.
    for (const int frame : {3, 4, -1, 1 << 30}) {
        SCOPED_TRACE(frame);
        const ReadBack read = ReadOneFrame(avi, frame);
        EXPECT_EQ(read.result, aviGetFormatFailed);
        EXPECT_TRUE(read.rgb.empty());
        EXPECT_EQ(read.width, 0u);
        EXPECT_EQ(read.height, 0u);
        EXPECT_EQ(read.bits, 0u);
        EXPECT_EQ(avi.GetFrameInfo(frame, &header), aviGetFormatFailed);
    }
    // The last frame still reads, so the failures above left the reader usable.
    EXPECT_EQ(ReadOneFrame(avi, 2).result, aviSuccess);

    // After Close the object answers as if never opened.
    EXPECT_EQ(avi.Close(), aviSuccess);
    EXPECT_EQ(ReadOneFrame(avi, 0).result, aviNoFrameReader);
    EXPECT_EQ(avi.GetStreamInfo(&info), aviStreamInfoFailed);
}

// A frame of the wrong size is refused and leaves the movie as it was.
TEST(CAviFile, FrameOfTheWrongSizeAnswers6AndKeepsTheMovieReadable)
{
    constexpr int Width = 6;
    constexpr int Height = 5;
    CAviFile avi;
    const BITMAPINFOHEADER format = FrameFormat(Width, Height);
    ASSERT_EQ(avi.OpenWrite(TestPath(QStringLiteral("sizes.avi")), &format, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviSuccess);
    const Bytes first = DibFromRgb(PatternRgb(Width, Height, 0), Width, Height, 24);
    const Bytes second = DibFromRgb(PatternRgb(Width, Height, 1), Width, Height, 24);
    // tooLong has four more bytes than a frame, so the sizes tried, one short, four long and zero,
    // are all read from a buffer big enough for each.
    const Bytes tooLong(first.size() + 4, 0x55);
    int32_t written = -1;
    ASSERT_EQ(avi.WriteFrame(first.data(), uint32_t(first.size()), &written), aviSuccess);
    for (const uint32_t size : {uint32_t(first.size() - 1), uint32_t(first.size() + 4), 0u}) {
        SCOPED_TRACE(size);
        written = -1;
        EXPECT_EQ(avi.WriteFrame(tooLong.data(), size, &written), aviWriteFailed);
        // A refused write sets the written count to 0.
        EXPECT_EQ(written, 0);
    }
    // A null frame is refused too; after all these the second good frame is still taken, giving a
    // two-frame movie that reads back in reverse.
    EXPECT_EQ(avi.WriteFrame(nullptr, uint32_t(first.size()), nullptr), aviWriteFailed);
    ASSERT_EQ(avi.WriteFrame(second.data(), uint32_t(second.size()), nullptr), aviSuccess);
    ASSERT_EQ(avi.Close(), aviSuccess);

    ASSERT_EQ(avi.OpenRead(TestPath(QStringLiteral("sizes.avi"))), aviSuccess);
    AviStreamInfo info;
    ASSERT_EQ(avi.GetStreamInfo(&info), aviSuccess);
    EXPECT_EQ(info.length, 2u);
    expectFramesInOrder(avi, {1, 0}, Width, Height, 24);
}

TEST(CAviFile, WriteFrameWithoutAMovieAnswers6)
{
    CAviFile avi;
    // 48 bytes with no movie open; written is still set to 0.
    const Bytes frame(48, 0);
    int32_t written = -1;
    EXPECT_EQ(avi.WriteFrame(frame.data(), uint32_t(frame.size()), &written), aviWriteFailed);
    EXPECT_EQ(written, 0);
}

// Every way OpenWrite can fail answers its code, and neither the target nor
// a temporary file is left behind.
TEST(CAviFile, OpenWriteRefusesWhatItCannotWrite)
{
    // with copies FrameFormat(8, 8) and applies one change to it.
    const auto with = [](auto change) {
        BITMAPINFOHEADER format = FrameFormat(8, 8);
        change(format);
        return format;
    };
    // A rate of 0 or less fails when the stream is made; each bad format fails when it is set,
    // including 16384 x 16385, which is 2^28 + 16384 pixels, and a width of 32768.
    const struct { const char *what; BITMAPINFOHEADER format; int rate; TAviResult result; } cases[] = {
        {"rate 0", FrameFormat(8, 8), 0, aviCreateStreamFailed},
        {"rate below 0", FrameFormat(8, 8), -5, aviCreateStreamFailed},
        {"8 bits", FrameFormat(8, 8, 8), 10, aviSetFormatFailed},
        {"compressed", with([](auto &f) { f.biCompression = AviFourCC("cvid"); }), 10, aviSetFormatFailed},
        {"no width", FrameFormat(0, 8), 10, aviSetFormatFailed},
        {"top-down", FrameFormat(8, -8), 10, aviSetFormatFailed},
        {"two planes", with([](auto &f) { f.biPlanes = 2; }), 10, aviSetFormatFailed},
        {"header size", with([](auto &f) { f.biSize = 12; }), 10, aviSetFormatFailed},
        {"image bytes", with([](auto &f) { f.biSizeImage = 100; }), 10, aviSetFormatFailed},
        {"over 2^28 pixels", FrameFormat(16384, 16385), 10, aviSetFormatFailed},
        {"wider than 32767", FrameFormat(32768, 2), 10, aviSetFormatFailed},
    };
    WriteHostFile(HostPath(QStringLiteral("old.avi")), "the old movie");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CAviFile avi;
        EXPECT_EQ(avi.OpenWrite(TestPath(QStringLiteral("old.avi")), &c.format, "", "DIB ", c.rate,
                                TLinkPolicy::FollowLinks), c.result);
        // After a failed OpenWrite nothing is open to write into.
        EXPECT_EQ(avi.WriteFrame("x", 1, nullptr), aviWriteFailed);
        avi.Close();
        // old.avi keeps its bytes and the folder holds nothing else, so a failure leaves no
        // partial output.
        EXPECT_EQ(ReadHostFile(HostPath(QStringLiteral("old.avi"))), QByteArray("the old movie"));
        EXPECT_EQ(TestFolderNames(), std::set<std::string>{"old.avi"});
    }
    CAviFile avi;
    // A null format is refused like a bad one, and a target folder that does not exist gives
    // aviOpenFailed.
    EXPECT_EQ(avi.OpenWrite(TestPath(QStringLiteral("old.avi")), nullptr, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviSetFormatFailed);
    const BITMAPINFOHEADER format = FrameFormat(8, 8);
    EXPECT_EQ(avi.OpenWrite(TestPath(QStringLiteral("missing\\new.avi")), &format, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviOpenFailed);
    // The largest picture a frame may hold is still taken.
    const BITMAPINFOHEADER largest = FrameFormat(16384, 16384);
    EXPECT_EQ(avi.OpenWrite(TestPath(QStringLiteral("large.avi")), &largest, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviSuccess);
}

// Until Close, a movie being written leaves the old file as it was.
TEST(CAviFile, MovieReplacesTheOldFileOnlyWhenClosed)
{
    const std::string host = HostPath(QStringLiteral("replace.avi"));
    WriteHostFile(host, "the old movie");
    CAviFile avi;
    const BITMAPINFOHEADER format = FrameFormat(4, 4);
    ASSERT_EQ(avi.OpenWrite(TestPath(QStringLiteral("replace.avi")), &format, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviSuccess);
    const Bytes frame = DibFromRgb(PatternRgb(4, 4, 0), 4, 4, 24);
    ASSERT_EQ(avi.WriteFrame(frame.data(), uint32_t(frame.size()), nullptr), aviSuccess);
    // A written frame is not yet in the target; Close puts a RIFF file there and leaves no other
    // file.
    EXPECT_EQ(ReadHostFile(host), QByteArray("the old movie"));
    ASSERT_EQ(avi.Close(), aviSuccess);
    EXPECT_EQ(ReadHostFile(host).left(4), QByteArray("RIFF"));
    EXPECT_EQ(TestFolderNames(), std::set<std::string>{"replace.avi"});
}

// A discarded movie, as after a cancel, leaves the old file and nothing beside it.
TEST(CAviFile, DiscardedMovieKeepsTheOldFile)
{
    const std::string host = HostPath(QStringLiteral("keep.avi"));
    WriteHostFile(host, "the old movie");
    CAviFile avi;
    const BITMAPINFOHEADER format = FrameFormat(4, 4);
    ASSERT_EQ(avi.OpenWrite(TestPath(QStringLiteral("keep.avi")), &format, "", "DIB ", 10,
                            TLinkPolicy::FollowLinks), aviSuccess);
    const Bytes frame = DibFromRgb(PatternRgb(4, 4, 0), 4, 4, 24);
    ASSERT_EQ(avi.WriteFrame(frame.data(), uint32_t(frame.size()), nullptr), aviSuccess);
    // Discard then Close still succeeds, and the old file and the folder are as before.
    avi.Discard();
    EXPECT_EQ(avi.Close(), aviSuccess);
    EXPECT_EQ(ReadHostFile(host), QByteArray("the old movie"));
    EXPECT_EQ(TestFolderNames(), std::set<std::string>{"keep.avi"});
}

TEST(CAviFile, FilesThatAreNoMoviesAnswer1)
{
    const QuietDebugOutput quiet;
    WriteHostFile(HostPath(QStringLiteral("text.avi")), "just some text, not a movie at all");
    WriteHostFile(HostPath(QStringLiteral("empty.avi")), QByteArray());
    // A RIFF file of another kind.
    WriteHostFile(HostPath(QStringLiteral("sound.avi")), QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(24, '\0'));
    std::filesystem::create_directory(HostPath(QStringLiteral("folder.avi")));
    // Text, an empty file, another RIFF kind, a folder and a missing name each fail to open, and
    // afterwards reads and stream info answer as for a closed file.
    for (const char *name : {"text.avi", "empty.avi", "sound.avi", "folder.avi", "missing.avi"}) {
        SCOPED_TRACE(name);
        CAviFile avi;
        EXPECT_EQ(avi.OpenRead(TestPath(QString::fromUtf8(name))), aviOpenFailed);
        EXPECT_EQ(ReadOneFrame(avi, 0).result, aviNoFrameReader);
        AviStreamInfo info;
        EXPECT_EQ(avi.GetStreamInfo(&info), aviStreamInfoFailed);
    }
}

// A movie cut at every length opens or not, but never reads past its end; each
// frame it still holds whole reads back as it was written.
TEST(CAviFile, TruncatedMovieAnswersCodesAndKeepsWholeFrames)
{
    const QuietDebugOutput quiet;
    constexpr int Width = 3;
    constexpr int Height = 2;
    constexpr int Frames = 4;
    WritePatternMovie(QStringLiteral("whole.avi"), Width, Height, Frames);
    const QByteArray whole = ReadHostFile(HostPath(QStringLiteral("whole.avi")));
    // A frame chunk is an 8-byte chunk header plus the padded 3-pixel row bytes times 2;
    // firstFrame is where the first 00db chunk id starts.
    const qsizetype frameChunk = 8 + qsizetype(RowBytes(Width, 24) * Height);
    const qsizetype firstFrame = whole.indexOf("00db");
    ASSERT_GT(firstFrame, 0);

    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteHostFile(HostPath(QStringLiteral("cut.avi")), whole.left(length));
        CAviFile avi;
        const TAviResult opened = avi.OpenRead(TestPath(QStringLiteral("cut.avi")));
        // Once the cut file holds the whole first chunk it must open; shorter files may open or
        // fail, but only with aviOpenFailed.
        if (length >= firstFrame + frameChunk) {
            ASSERT_EQ(opened, aviSuccess);
        }
        if (opened != aviSuccess) {
            EXPECT_EQ(opened, aviOpenFailed);
            continue;
        }
        for (int n = Frames - 1; n >= -1; --n) {
            const ReadBack read = ReadOneFrame(avi, n);
            // Frames lie one after another from firstFrame, so frame n is whole when the length
            // reaches firstFrame + frameChunk * (n + 1); for n = 0 that is one chunk. Frame -1
            // never reads.
            if (length >= firstFrame + frameChunk * (n + 1) && n >= 0) {
                EXPECT_EQ(read.result, aviSuccess) << n;
                EXPECT_EQ(read.rgb, PatternRgb(Width, Height, n)) << n;
            } else {
                // Either failure code is allowed, with no bytes returned.
                EXPECT_TRUE(read.result == aviReadFailed || read.result == aviGetFormatFailed) << n;
                EXPECT_TRUE(read.rgb.empty());
            }
        }
    }
}

// Headers that lie about sizes and counts are refused or read safely.
TEST(CAviFile, DamagedHeadersAreReadSafely)
{
    const QuietDebugOutput quiet;
    WritePatternMovie(QStringLiteral("good.avi"), 4, 3, 2, 24, 10, "");
    const QByteArray good = ReadHostFile(HostPath(QStringLiteral("good.avi")));
    // Overwrites four bytes at offset, lowest byte first.
    const auto patched = [&good](qsizetype offset, uint32_t value) {
        QByteArray bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char(value >> (8 * i));
        return bytes;
    };
    // The offsets fit this 4 x 3, two-frame movie with an empty name; firstFrame locates the first
    // frame chunk for the chunk-size lie.
    const qsizetype firstFrame = good.indexOf("00db");
    // Frames of more pixels than any picture may have are refused; any other
    // lie may open, but nothing is read or allocated past what the file holds.
    const struct { const char *what; QByteArray bytes; bool refused; } cases[] = {
        {"width 2^27", patched(176, 1 << 27), true},
        {"height 2^27", patched(180, 1 << 27), true},
        {"negative width", patched(176, uint32_t(-4)), true},
        {"width 65536", patched(176, 65536), false},
        {"frame count in the main header", patched(48, 0x7FFFFFFF), false},
        {"frame count in the stream header", patched(140, 0x7FFFFFFF), false},
        {"stream format size", patched(168, 0x7FFFFFF0), false},
        {"stream list size", patched(92, 0xFFFFFFF0), false},
        {"header list size", patched(16, 0xFFFFFFF0), false},
        {"RIFF size", patched(4, 0xFFFFFFF0), false},
        {"frame chunk size", patched(firstFrame + 4, 0x7FFFFFF0), false},
        {"rate 0", patched(132, 0), false},
        {"scale 0", patched(128, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(HostPath(QStringLiteral("bad.avi")), c.bytes);
        CAviFile avi;
        const TAviResult opened = avi.OpenRead(TestPath(QStringLiteral("bad.avi")));
        if (c.refused) {
            EXPECT_EQ(opened, aviOpenFailed);
            continue;
        }
        // A lie that is not refused may still fail to open; the test then has nothing more to
        // check.
        if (opened != aviSuccess)
            continue;
        AviStreamInfo info;
        EXPECT_EQ(avi.GetStreamInfo(&info), aviSuccess);
        // Frames 1000 and 0x7FFFFFFE lie past the two written frames; any read that succeeds must
        // give exactly width x height x 3 bytes, and a failed one none.
        for (const int n : {0, 1, 2, 1000, 0x7FFFFFFE}) {
            const ReadBack read = ReadOneFrame(avi, n);
            if (read.result == aviSuccess) {
                EXPECT_EQ(read.rgb.size(), size_t(read.width) * read.height * 3);
            } else {
                EXPECT_TRUE(read.rgb.empty());
            }
        }
    }
}

// A compressed movie with frames between its key frames gives the same
// picture for a frame whatever order the frames are read in.
TEST(CAviFile, ExactFramesOfACompressedMovieInAnyOrder)
{
    constexpr int Width = 32;
    constexpr int Height = 24;
    constexpr int Frames = 12;
    WritePatternMovie(QStringLiteral("source.avi"), Width, Height, Frames);
    CAviFile avi;
    AviCompressOptions options = optionsFor("mpeg4");
    // Key frames every 5 frames and quality 90 for the chosen codec, so most frames depend on
    // earlier ones.
    options.keyFrameEvery = 5;
    options.quality = 90;
    ASSERT_EQ(avi.Compress(TestPath(QStringLiteral("source.avi")), TestPath(QStringLiteral("mpeg4.avi")), &options,
                           nullptr),
              aviSuccess);

    ASSERT_EQ(avi.OpenRead(TestPath(QStringLiteral("mpeg4.avi"))), aviSuccess);
    std::vector<Bytes> inOrder;
    for (int n = 0; n < Frames; ++n) {
        const ReadBack read = ReadOneFrame(avi, n);
        ASSERT_EQ(read.result, aviSuccess);
        inOrder.push_back(read.rgb);
        // Nearer its own picture than any other: no frame is taken for its neighbour.
        const double own = MeanError(read.rgb, PatternRgb(Width, Height, n));
        for (int other = 0; other < Frames; ++other) {
            if (other != n) {
                EXPECT_LT(own, MeanError(read.rgb, PatternRgb(Width, Height, other))) << n << " " << other;
            }
        }
    }
    // A pass shuffled with seed 7, then extra jumps back and forth, must give the same bytes as
    // the in-order pass for every frame.
    std::vector<int> order = framesForwards(Frames);
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    order.insert(order.end(), {11, 3, 4, 9, 8, 7, 0, 6});
    for (const int n : order) {
        SCOPED_TRACE(n);
        const ReadBack read = ReadOneFrame(avi, n);
        ASSERT_EQ(read.result, aviSuccess);
        EXPECT_EQ(read.rgb, inOrder[size_t(n)]);
    }
}

TEST(CAviFile, CompressReportsEachPercentOnceAndOneStepMore)
{
    WritePatternMovie(QStringLiteral("seven.avi"), 8, 8, 7);
    const std::unique_ptr<TProgressPanel> panel = panelWithRows();
    // -1 never cancels.
    CancellingProgress progress(panel.get(), -1);
    const AviCompressOptions options = optionsFor("huffyuv");
    CAviFile avi;
    ASSERT_EQ(avi.Compress(TestPath(QStringLiteral("seven.avi")), TestPath(QStringLiteral("out.avi")), &options,
                           &progress),
              aviSuccess);
    // Seven frames still give 101 nudges, one per percent and one more, and the bar ends at its
    // maximum.
    EXPECT_EQ(progress.nudges, 101);
    EXPECT_EQ(panel->GetBar(1)->value(), panel->GetBar(1)->maximum());
}

// A cancel at any point leaves the old target byte for byte and no
// temporary file beside it.
TEST(CAviFile, CancelledCompressionKeepsTheOldTarget)
{
    WritePatternMovie(QStringLiteral("source.avi"), 8, 8, 5);
    const QByteArray oldTarget("an old movie the user wants to keep");
    const std::unique_ptr<TProgressPanel> panel = panelWithRows();
    // 0 cancels before the first step, because Cancelled is set beforehand; 1, 40 and 100 cancel
    // at that nudge.
    for (const int cancelAfter : {0, 1, 40, 100}) {
        SCOPED_TRACE(cancelAfter);
        WriteHostFile(HostPath(QStringLiteral("target.avi")), oldTarget);
        CancellingProgress progress(panel.get(), cancelAfter);
        progress.Cancelled = cancelAfter == 0;
        const AviCompressOptions options = optionsFor("mjpeg");
        CAviFile avi;
        EXPECT_EQ(avi.Compress(TestPath(QStringLiteral("source.avi")), TestPath(QStringLiteral("target.avi")),
                               &options, &progress),
                  aviCancelled);
        // Each cancel returns aviCancelled with the old target byte for byte and only source and
        // target in the folder.
        EXPECT_EQ(ReadHostFile(HostPath(QStringLiteral("target.avi"))), oldTarget);
        EXPECT_EQ(TestFolderNames(), (std::set<std::string>{"source.avi", "target.avi"}));
    }
}

TEST(CAviFile, CompressFailuresAnswerTheirCodes)
{
    WritePatternMovie(QStringLiteral("source.avi"), 8, 8, 2);
    WriteHostFile(HostPath(QStringLiteral("text.avi")), "not a movie");
    const AviCompressOptions good = optionsFor("mjpeg");
    const AviCompressOptions unknown = optionsFor("no such codec");
    const AviCompressOptions none;
    // A missing or non-movie source gives aviOpenFailed, an unknown or absent codec or null
    // options aviCreateStreamFailed, and a missing target folder aviWriteFailed.
    const struct {
        const char *what;
        const char *source;
        const char *target;
        const AviCompressOptions *options;
        TAviResult result;
    } cases[] = {
        {"missing source", "missing.avi", "out.avi", &good, aviOpenFailed},
        {"source no movie", "text.avi", "out.avi", &good, aviOpenFailed},
        {"unknown codec", "source.avi", "out.avi", &unknown, aviCreateStreamFailed},
        {"no codec chosen", "source.avi", "out.avi", &none, aviCreateStreamFailed},
        {"no options", "source.avi", "out.avi", nullptr, aviCreateStreamFailed},
        {"target folder missing", "source.avi", "missing\\out.avi", &good, aviWriteFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CAviFile avi;
        EXPECT_EQ(avi.Compress(TestPath(QString::fromUtf8(c.source)), TestPath(QString::fromUtf8(c.target)),
                               c.options, nullptr),
                  c.result);
        // After each failure only the two inputs remain, so no output or temporary file is left.
        EXPECT_EQ(TestFolderNames(), (std::set<std::string>{"source.avi", "text.avi"}));
    }
}
