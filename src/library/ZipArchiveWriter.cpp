/*
 * Streams a ZIP archive to an output: each entry's local header and body go out at once, while its
 * central directory record gathers in memory. finish() then appends those records and the end
 * record. A failed entry clears ok, which stays false and makes finish() report failure too.
 * Offsets count from the target's position at construction, so the archive may follow other data.
 * The compressor and its output buffer are shared by the entries and reused from one to the next.
 */
#include "library/ZipArchiveWriter.h"

#include <zlib.h>

namespace qdk_midi
{
namespace
{
constexpr juce::uint32 local_header_signature = 0x04034b50;
constexpr juce::uint32 directory_signature = 0x02014b50;
constexpr juce::uint32 end_signature = 0x06054b50;
constexpr short version_made_by = 0x0014;
constexpr short version_needed = 10;
// Bit 11 of the flags tells readers that the entry name is UTF-8.
constexpr short utf8_names_flag = 1 << 11;
constexpr short method_stored = 0;
constexpr short method_deflated = 8;
// Negative window bits make zlib emit bare deflate data without its own header and trailer, as a
// ZIP entry requires.
constexpr int raw_deflate_window_bits = -MAX_WBITS;
constexpr int deflate_memory_level = 8;

struct Entry_Record
{
    juce::uint32 crc = 0, compressed_size = 0, size = 0;
    short method = method_stored;
    juce::Time time;
    juce::String name;

    /** The part the local header and the directory entry share. */
    void write_flags_and_sizes (juce::OutputStream& out) const
    {
        out.writeShort (version_needed);
        out.writeShort (utf8_names_flag);
        out.writeShort (method);
        out.writeShort ((short) (time.getSeconds() + (time.getMinutes() << 5) + (time.getHours() << 11)));
        // Packed as day, month from bit 5 and years since 1980 from bit 9. getMonth() counts from
        // 0, hence the + 1: 15 March 2024 gives 15 + (3 << 5) + (44 << 9) = 22639.
        out.writeShort ((short) (time.getDayOfMonth() + ((time.getMonth() + 1) << 5) + ((time.getYear() - 1980) << 9)));
        out.writeInt ((int) crc);
        out.writeInt ((int) compressed_size);
        out.writeInt ((int) size);
        // sizeInBytes() counts the terminating null, which is not written with the name.
        out.writeShort ((short) (name.toUTF8().sizeInBytes() - 1));
        out.writeShort (0); // no extra field
    }
};
} // namespace

struct ZipArchiveWriter::Compressor
{
    explicit Compressor (int level)
    {
        valid = deflateInit2 (&stream, level, Z_DEFLATED, raw_deflate_window_bits, deflate_memory_level,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }

    ~Compressor()
    {
        if (valid)
            deflateEnd (&stream);
    }

    /** Deflates the whole input into out; false on failure. */
    bool compress (const void* data, size_t size, juce::MemoryBlock& out)
    {
        // The reset drops the previous entry's state so that each body can be inflated on its own.
        // zlib takes the input length as a uInt, hence the size check.
        if (!valid || deflateReset (&stream) != Z_OK || size > std::numeric_limits<uInt>::max())
            return false;

        // The buffer grows but does not shrink, so it can be larger than this entry needs;
        // produced, not the buffer's size, is the length of the body.
        const auto bound = deflateBound (&stream, (uLong) size);
        if (out.getSize() < bound)
            out.setSize (bound, false);

        stream.next_in = static_cast<Bytef*> (const_cast<void*> (data));
        stream.avail_in = (uInt) size;
        stream.next_out = static_cast<Bytef*> (out.getData());
        stream.avail_out = (uInt) out.getSize();

        // The bound leaves room for everything, so one call finishes.
        if (deflate (&stream, Z_FINISH) != Z_STREAM_END)
            return false;

        produced = out.getSize() - stream.avail_out;
        return true;
    }

    z_stream stream{};
    size_t produced = 0;
    bool valid = false;
};

ZipArchiveWriter::ZipArchiveWriter (juce::OutputStream& out, int compression_level)
    : target (out)
    , start (out.getPosition())
    , level (juce::jlimit (0, 9, compression_level))
{
    if (level > 0)
        compressor = std::make_unique<Compressor> (level);
}

// Defined here, where Compressor is a complete type, because the unique_ptr must be able to delete
// it.
ZipArchiveWriter::~ZipArchiveWriter() = default;

bool ZipArchiveWriter::add_entry (const void* data, size_t size, const juce::String& name, juce::Time time)
{
    jassert (!finished);

    // The directory counts its entries in 16 bits.
    if (finished || entries >= 0xffff || size > std::numeric_limits<juce::uint32>::max())
        return ok = false;

    Entry_Record entry;
    entry.name = name;
    entry.time = time;
    entry.size = (juce::uint32) size;
    // The checksum covers the uncompressed data, whichever method is used.
    entry.crc = (juce::uint32) crc32 (0, static_cast<const Bytef*> (data), (uInt) size);

    const void* body = data;
    size_t body_size = size;

    if (compressor != nullptr)
    {
        // Compressing comes before any output, so a failure here leaves the target and the
        // directory without a trace of the entry.
        if (!compressor->compress (data, size, compressed))
            return ok = false;

        entry.method = method_deflated;
        body = compressed.getData();
        body_size = compressor->produced;
    }

    entry.compressed_size = (juce::uint32) body_size;
    // Taken before the signature is written: the directory record must point at the first byte of
    // the local header.
    const auto header_start = target.getPosition() - start;

    bool written = target.writeInt ((int) local_header_signature);
    entry.write_flags_and_sizes (target);
    // The write stands before the && so that it is still attempted after an earlier failure.
    written = target.write (name.toRawUTF8(), name.getNumBytesAsUTF8()) && written;
    written = target.write (body, body_size) && written;

    directory.writeInt ((int) directory_signature);
    directory.writeShort (version_made_by);
    entry.write_flags_and_sizes (directory);
    directory.writeShort (0); // comment length
    directory.writeShort (0); // start disk
    directory.writeShort (0); // internal attributes
    directory.writeInt (0);   // external attributes
    directory.writeInt ((int) (juce::uint32) header_start);
    directory.write (name.toRawUTF8(), name.getNumBytesAsUTF8());

    ++entries;
    ok = ok && written;
    return written;
}

bool ZipArchiveWriter::finish()
{
    if (finished)
        return false;

    finished = true;
    const auto directory_start = target.getPosition();
    bool written = target.write (directory.getData(), directory.getDataSize());

    written = target.writeInt ((int) end_signature) && written;
    target.writeShort (0);
    target.writeShort (0);
    // The count appears twice: entries on this disk and entries in total, the same for a
    // single-file archive.
    target.writeShort ((short) entries);
    target.writeShort ((short) entries);
    target.writeInt ((int) directory.getDataSize());
    target.writeInt ((int) (directory_start - start));
    written = target.writeShort (0) && written;

    return ok && written;
}
} // namespace qdk_midi
