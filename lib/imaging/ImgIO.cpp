/*
 * Holds the size checks, the RGB allocation and the byte sources and destinations that codecs read
 * from and write to: a buffered file, a memory block, a buffered stream, a file written through a
 * temporary file, and a fixed memory buffer. Sources are made by the ImgOpen*Source functions and
 * freed by ImgCloseSource. Destinations are made by the ImgOpen*Dest functions and freed by
 * ImgCloseDest, which closes each one before deleting it. A writer that answers 0 bytes passes
 * through ImgWriterAnswer, which marks the destination abandoned so that closing a file
 * destination commits nothing.
 */
#include "ImgIO.h"

#include <platform/Exception.h>
#include <platform/Stream.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

bool ImgSizeIsAcceptable(uint64_t width, uint64_t height)
{
    // A zero side is refused. A picture one pixel high may be as wide as ImgMaxPixels, but no
    // wider.
    return width > 0 && height > 0 && width <= ImgMaxPixels && height <= ImgMaxPixels
           && width * height <= ImgMaxPixels;
}

// Example: 100 bytes at 4096 pixels per byte allow 409,600 pixels, so 640x640 passes and 641x640
// fails. Capping dataBytes at ImgMaxPixels keeps the product in range for any dataBytes.
bool ImgDataCanFill(uint64_t width, uint64_t height, uint64_t dataBytes, uint64_t maxPixelsPerByte)
{
    if (!ImgSizeIsAcceptable(width, height))
        return false;
    // Both sides stay below 2^64: width * height is at most ImgMaxPixels.
    return width * height <= std::min<uint64_t>(dataBytes, ImgMaxPixels) * maxPixelsPerByte;
}

HGLOBAL ImgAllocRGB(uint32_t width, uint32_t height)
{
    if (!ImgSizeIsAcceptable(width, height))
        return nullptr;
    // GPTR asks Windows for zeroed memory, so pixels a decoder never writes stay black; the answer
    // is null when the allocation fails.
    return GlobalAlloc(GPTR, size_t(width) * height * 3);
}

namespace {

// A file read through a buffer, so that codecs asking for a few bytes at a
// time do not make a system call each.
class FileSource : public ImgSourceObject
{
public:
    // A negative size from the stream counts as an empty file.
    explicit FileSource(std::unique_ptr<TFileStream> file)
        : m_file(std::move(file))
        , m_size(uint64_t(std::max<int64_t>(m_file->Size(), 0)))
    {
    }

    size_t read(void *buffer, size_t count) override
    {
        auto *out = static_cast<char *>(buffer);
        size_t done = 0;
        while (done < count) {
            // The buffer is refilled only once it is used up. A short file makes read return fewer
            // bytes than asked, not fail, so callers compare the count.
            if (m_next == m_buffer.size() && !fill())
                break;
            const size_t n = std::min(count - done, m_buffer.size() - m_next);
            std::memcpy(out + done, m_buffer.data() + m_next, n);
            m_next += n;
            done += n;
        }
        return done;
    }

    bool seek(uint64_t position) override
    {
        if (position > m_size)
            return false;
        // A position equal to the buffer's end keeps the buffer with m_next at its size, so the
        // next read calls fill, which starts reading exactly at that position.
        if (position >= m_bufferStart && position <= m_bufferStart + m_buffer.size()) {
            m_next = size_t(position - m_bufferStart);
            return true;
        }
        // Otherwise the buffer is emptied at the new position, and fill adds its length of 0 and
        // reads from there.
        m_bufferStart = position;
        m_buffer.clear();
        m_next = 0;
        return m_file->Seek(int64_t(position), soBeginning) == int64_t(position);
    }

    uint64_t position() const override { return m_bufferStart + m_next; }
    uint64_t size() const override { return m_size; }

private:
    bool fill()
    {
        constexpr int32_t ChunkBytes = 1 << 16;
        // Advancing the start by the old buffer's length keeps m_bufferStart + m_next equal to the
        // position across a refill.
        m_bufferStart += m_buffer.size();
        m_buffer.resize(ChunkBytes);
        m_next = 0;
        m_file->Seek(int64_t(m_bufferStart), soBeginning);
        const int32_t n = m_file->Read(m_buffer.data(), ChunkBytes);
        m_buffer.resize(size_t(std::max(n, 0)));
        return !m_buffer.empty();
    }

    std::unique_ptr<TFileStream> m_file;
    uint64_t m_size;
    std::vector<char> m_buffer;   // the file's bytes from m_bufferStart
    uint64_t m_bufferStart = 0;
    size_t m_next = 0;            // index in m_buffer of the position
};

class MemorySource : public ImgSourceObject
{
public:
    MemorySource(const void *buffer, uint32_t size) : m_bytes(static_cast<const char *>(buffer)), m_size(size) {}

    size_t read(void *buffer, size_t count) override
    {
        // seek refuses positions past m_size, so this subtraction cannot wrap.
        const size_t n = size_t(std::min<uint64_t>(count, m_size - m_position));
        if (n == 0)
            return 0;   // an empty source may have no buffer at all
        std::memcpy(buffer, m_bytes + m_position, n);
        m_position += n;
        return n;
    }

    bool seek(uint64_t position) override
    {
        if (position > m_size)
            return false;
        m_position = position;
        return true;
    }

    uint64_t position() const override { return m_position; }
    uint64_t size() const override { return m_size; }

private:
    const char *m_bytes;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Writes through a buffer into a stream that outlives it.
class StreamDest : public ImgDestObject
{
public:
    explicit StreamDest(TStream &stream) : m_stream(stream) {}

    bool write(const void *buffer, size_t count) override
    {
        const auto *bytes = static_cast<const char *>(buffer);
        if (m_failed)
            return false;
        // Example: with 60,000 bytes buffered, a write of 10,000 would pass 65,536, so the buffer
        // is flushed first and the 10,000 are then buffered. A write of 65,536 bytes or more goes
        // straight to the stream.
        if (m_buffer.size() + count > BufferBytes && !flush())
            return false;
        if (count >= BufferBytes) {
            m_failed = !writeOut(bytes, count);
        } else {
            m_buffer.insert(m_buffer.end(), bytes, bytes + count);
        }
        if (!m_failed)
            m_written += count;
        return !m_failed;
    }

    uint64_t written() const override { return m_written; }
    bool close() override { return flush(); }

private:
    static constexpr size_t BufferBytes = 1 << 16;

    bool writeOut(const char *bytes, size_t count)
    {
        while (count > 0) {
            // The stream's Write takes a 32-bit count, so larger blocks go out in pieces of at
            // most INT32_MAX bytes.
            const int32_t n = int32_t(std::min<size_t>(count, INT32_MAX));
            if (m_stream.Write(bytes, n) != n)
                return false;
            bytes += n;
            count -= size_t(n);
        }
        return true;
    }

    bool flush()
    {
        // Once a write has failed, m_failed stays set, and every later write and close fails too.
        if (!m_failed && !m_buffer.empty())
            m_failed = !writeOut(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return !m_failed;
    }

    TStream &m_stream;
    std::vector<char> m_buffer;
    uint64_t m_written = 0;
    bool m_failed = false;
};

// A file written by temporary file and rename: committed on close only when
// something was written and no writer failed.
class FileDest : public StreamDest
{
public:
    explicit FileDest(std::unique_ptr<TSafeFileStream> file) : StreamDest(*file), m_file(std::move(file)) {}

    void abandon() override { m_abandoned = true; }

    bool close() override
    {
        // An empty file is never committed, so a writer that produced nothing leaves no file
        // behind.
        if (m_abandoned || !StreamDest::close() || written() == 0)
            return false;
        try {
            m_file->Commit();
            return true;
        } catch (const Exception &) {
            return false;
        }
    }

private:
    // Destroyed without a commit, it removes its temporary file.
    std::unique_ptr<TSafeFileStream> m_file;
    bool m_abandoned = false;
};

class MemoryDest : public ImgDestObject
{
public:
    MemoryDest(void *buffer, uint32_t size) : m_bytes(static_cast<char *>(buffer)), m_size(size) {}

    bool write(const void *buffer, size_t count) override
    {
        // m_written never exceeds m_size, so the room left cannot wrap; a write that does not fit
        // copies nothing.
        if (count > m_size - m_written)
            return false;
        std::memcpy(m_bytes + m_written, buffer, count);
        m_written += count;
        return true;
    }

    uint64_t written() const override { return m_written; }
    bool close() override { return true; }

private:
    char *m_bytes;
    uint64_t m_size;
    uint64_t m_written = 0;
};

} // namespace

HIMGSRC ImgOpenFileSource(const char *fileName)
{
    try {
        return new FileSource(std::make_unique<TFileStream>(QString::fromUtf8(fileName), fmOpenRead | fmShareDenyWrite));
    } catch (const Exception &) {
        return nullptr;
    }
}

HIMGSRC ImgOpenMemorySource(const void *buffer, uint32_t size)
{
    if (!buffer && size > 0)
        return nullptr;
    return new MemorySource(buffer, size);
}

BOOL ImgCloseSource(HIMGSRC source)
{
    // Deleting null does nothing, and the answer is FALSE for a null source.
    delete source;
    return source != nullptr;
}

HIMGDEST ImgOpenFileDest(const char *fileName)
{
    try {
        return new FileDest(std::make_unique<TSafeFileStream>(QString::fromUtf8(fileName), TLinkPolicy::FollowLinks));
    } catch (const Exception &) {
        return nullptr;
    }
}

HIMGDEST ImgOpenStreamDest(TStream &stream)
{
    return new StreamDest(stream);
}

HIMGDEST ImgOpenMemoryDest(void *buffer, uint32_t size)
{
    if (!buffer && size > 0)
        return nullptr;
    return new MemoryDest(buffer, size);
}

BOOL ImgCloseDest(HIMGDEST destination)
{
    if (!destination)
        return FALSE;
    // The close result is kept before the delete, because the delete also frees the destination's
    // stream.
    const bool closed = destination->close();
    delete destination;
    return closed;
}

uint32_t ImgWriterAnswer(HIMGDEST destination, uint32_t bytes)
{
    if (bytes == 0 && destination)
        destination->abandon();
    return bytes;
}

BOOL ImgSeek(HIMGSRC source, int32_t offset, int32_t origin)
{
    if (!source)
        return FALSE;
    // Origin 1 counts from the current position, 2 from the end, and any other value from the
    // start. Example: size 1000, origin 2, offset -10 gives 990; a negative result is refused
    // here, and one past the end is refused by seek.
    const int64_t base = origin == 1 ? int64_t(source->position()) : origin == 2 ? int64_t(source->size()) : 0;
    const int64_t position = base + offset;
    return position >= 0 && source->seek(uint64_t(position));
}
