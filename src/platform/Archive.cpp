/*
 * Reads and writes little-endian binary values and length-prefixed strings over one of three
 * sources: a growing byte vector, a caller-owned memory block, or a stdio stream. Every typed
 * operator goes through put or get, which reverse the bytes on big-endian hosts, and then through
 * Write or ReadExact, so the byte counter and the progress callback see every byte. Loads check
 * Remaining through Require before reading or allocating, so a truncated source raises endOfFile
 * instead of yielding a partial value. The mode is fixed at construction, and a write while
 * loading or a read while storing raises.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kv {

// put and get only know how to reverse bytes, so only these two byte orders can produce the
// little-endian stored form.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// When storing, the archive keeps a pointer to the caller's vector, which must outlive it. When
// loading, it reads buffer.data() as it is now, so the buffer must not be reallocated during the
// load.
CArchive::CArchive(std::vector<uint8_t>& buffer, Mode mode) : m_mode(mode)
{
    if (mode == store) {
        m_out = &buffer;
    } else {
        m_in = buffer.data();
        m_inSize = buffer.size();
    }
}

CArchive::CArchive(const uint8_t* data, size_t size) : m_mode(load), m_in(data), m_inSize(size) {}

// Measures the bytes from the current position to the end by seeking to the end and back; for
// example, position 100 and end 1100 give 1000. If ftell or fseek fails, m_fileRemaining stays
// UINT64_MAX and Require never refuses.
CArchive::CArchive(std::FILE* file, Mode mode) : m_mode(mode), m_file(file)
{
    if (mode == load && file) {
        long pos = std::ftell(file);
        if (pos >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
            long end = std::ftell(file);
            if (end >= pos)
                m_fileRemaining = static_cast<uint64_t>(end - pos);
            std::fseek(file, pos, SEEK_SET);
        }
    }
}

CArchive::~CArchive()
{
    // A destructor cannot report a flush failure; callers who need to know call Flush first.
    if (m_file && m_mode == store)
        std::fflush(m_file);
}

void CArchive::Throw(CArchiveException::Cause cause, const std::string& what)
{
    throw CArchiveException(cause, what);
}

void CArchive::Write(const void* data, size_t size)
{
    if (m_mode != store)
        Throw(CArchiveException::generic, "archive: write to an archive opened for loading");
    if (size == 0)
        return;
    if (m_out) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out->insert(m_out->end(), p, p + size);
    } else if (!m_file || std::fwrite(data, 1, size, m_file) != size) {
        Throw(CArchiveException::writeFailed, "archive: write failed");
    }
    m_loaded += size;
    // With no report set, m_nextReport is UINT64_MAX and this never fires. The next threshold
    // counts from the current total, so with every=4096 a 10000-byte write from 0 reports once,
    // then next at 14096.
    if (m_loaded >= m_nextReport) {
        m_nextReport = m_loaded + m_reportEvery;
        m_report(m_loaded);
    }
}

size_t CArchive::Read(void* data, size_t size)
{
    if (m_mode != load)
        Throw(CArchiveException::generic, "archive: read from an archive opened for storing");
    if (size == 0)
        return 0;
    size_t got = 0;
    if (m_file) {
        got = std::fread(data, 1, size, m_file);
        // An unmeasured file keeps UINT64_MAX. Otherwise the count drops by what was read, clamped
        // at zero in case the file grew.
        if (m_fileRemaining != UINT64_MAX)
            m_fileRemaining -= std::min<uint64_t>(m_fileRemaining, got);
    } else {
        // m_inPos never passes m_inSize, so this cannot underflow. A short memory read returns
        // fewer bytes without raising.
        size_t avail = m_inSize - m_inPos;
        got = size < avail ? size : avail;
        if (got)
            std::memcpy(data, m_in + m_inPos, got);
        m_inPos += got;
    }
    m_loaded += got;
    if (m_loaded >= m_nextReport) {
        m_nextReport = m_loaded + m_reportEvery;
        m_report(m_loaded);
    }
    return got;
}

void CArchive::SetReadReport(std::function<void(uint64_t)> report, uint64_t every)
{
    m_report = std::move(report);
    // An interval of 0 becomes 1 so that the threshold always moves forward. A null report sets
    // the threshold to UINT64_MAX, which turns the checks off.
    m_reportEvery = std::max<uint64_t>(every, 1);
    m_nextReport = m_report ? m_loaded + m_reportEvery : UINT64_MAX;
}

void CArchive::SetWriteReport(std::function<void(uint64_t)> report, uint64_t every)
{
    // Reads and writes share one counter and threshold because an archive has only one mode.
    SetReadReport(std::move(report), every);
}

void CArchive::ReadExact(void* data, size_t size)
{
    // Raises before consuming anything when the source is known to be short. The count check below
    // still catches a short fread when the size is unknown.
    Require(size);
    if (Read(data, size) != size)
        Throw(CArchiveException::endOfFile, "archive: unexpected end of file");
}

uint64_t CArchive::Remaining() const
{
    if (m_mode != load)
        return 0;
    if (m_file)
        return m_fileRemaining;
    return m_inSize - m_inPos;
}

void CArchive::Require(uint64_t bytes) const
{
    if (Remaining() < bytes)
        Throw(CArchiveException::endOfFile, "archive: unexpected end of file");
}

void CArchive::Flush()
{
    if (m_file && m_mode == store && std::fflush(m_file) != 0)
        Throw(CArchiveException::writeFailed, "archive: write failed");
}

template <typename T> void CArchive::put(T v)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    // The value is copied into bytes and reversed on big-endian hosts, so the stored order is
    // always little-endian: uint16_t 0x1234 is stored as 34 12.
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    Write(bytes, sizeof(T));
}

template <typename T> T CArchive::get()
{
    uint8_t bytes[sizeof(T)];
    ReadExact(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

CArchive& CArchive::operator<<(uint8_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(int8_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(int32_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(uint64_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(int64_t v) { put(v); return *this; }
CArchive& CArchive::operator<<(float v) { put(v); return *this; }
CArchive& CArchive::operator<<(double v) { put(v); return *this; }

CArchive& CArchive::operator>>(uint8_t& v) { v = get<uint8_t>(); return *this; }
CArchive& CArchive::operator>>(int8_t& v) { v = get<int8_t>(); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = get<uint16_t>(); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = get<int16_t>(); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = get<uint32_t>(); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = get<int32_t>(); return *this; }
CArchive& CArchive::operator>>(uint64_t& v) { v = get<uint64_t>(); return *this; }
CArchive& CArchive::operator>>(int64_t& v) { v = get<int64_t>(); return *this; }
CArchive& CArchive::operator>>(float& v) { v = get<float>(); return *this; }
CArchive& CArchive::operator>>(double& v) { v = get<double>(); return *this; }

CArchive& CArchive::operator<<(const std::string& s)
{
    const uint64_t n = s.size();
    // A 300-byte string is stored as FF, then 2C 01, then the bytes. Lengths 0xFFFE and 0xFFFF
    // cannot use the 2-byte form, because those values mark a wide string and the 4-byte escape,
    // so they take the 4-byte form.
    if (n < 0xFF) {
        put(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        put(static_cast<uint8_t>(0xFF));
        put(static_cast<uint16_t>(n));
    } else {
        if (n > 0xFFFFFFFFull)
            Throw(CArchiveException::generic, "archive: string too long");
        put(static_cast<uint8_t>(0xFF));
        put(static_cast<uint16_t>(0xFFFF));
        put(static_cast<uint32_t>(n));
    }
    Write(s.data(), s.size());
    return *this;
}

namespace {

// Encodes a code point in 1 to 4 bytes; for example, U+00E9 becomes C3 A9. The callers here pass
// at most 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// After FF, a 16-bit 0xFFFE marks the wide form and is followed by a fresh prefix, while 0xFFFF
// escapes to 32 bits. For example, FF FE FF 05 means wide with 5 units.
uint64_t CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    uint64_t n = get<uint8_t>();
    if (n != 0xFF)
        return n;
    n = get<uint16_t>();
    if (n == 0xFFFE) {
        wide = true;
        n = get<uint8_t>();
        if (n != 0xFF)
            return n;
        n = get<uint16_t>();
    }
    if (n == 0xFFFF)
        n = get<uint32_t>();
    return n;
}

CArchive& CArchive::operator>>(std::string& s)
{
    bool wide = false;
    const uint64_t n = ReadStringLength(wide);
    // A plain read refuses the wide form as badSchema before reading any of its units.
    if (wide)
        Throw(CArchiveException::badSchema, "archive: unsupported string encoding");
    // The length is checked against what is left before anything is allocated.
    Require(n);
    std::string out(static_cast<size_t>(n), '\0');
    ReadExact(out.data(), out.size());
    s = std::move(out);
    return *this;
}

std::string CArchive::ReadStringAllowWide()
{
    bool wide = false;
    const uint64_t n = ReadStringLength(wide);
    if (!wide) {
        Require(n);
        std::string out(static_cast<size_t>(n), '\0');
        ReadExact(out.data(), out.size());
        return out;
    }
    // Each unit takes 2 bytes, so twice n is checked before the vector is sized. n is at most
    // 2^32-1, so the product fits in 64 bits.
    Require(n * 2);
    std::vector<uint16_t> units(static_cast<size_t>(n));
    for (uint16_t& u : units)
        u = get<uint16_t>();
    std::string out;
    // Every unit yields at least one UTF-8 byte, so the unit count is a lower bound for the output
    // size.
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then encoded as 4 bytes.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            // A lone surrogate becomes U+FFFD, encoded as EF BF BD.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string CArchive::ReadString()
{
    std::string s;
    *this >> s;
    return s;
}

} // namespace kv
