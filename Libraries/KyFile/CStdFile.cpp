#include "KyFile/CStdFile.h"

#include "PlatformBase/KyFileIo.h"
#include "PlatformBase/KyPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsLineEnd(char c, bool eofMarkEndsLine) {
    return c == '\n' || c == '\0' || (eofMarkEndsLine && c == kStdFileEofMark);
}

// The bytes moved, never more than the 32-bit count asked for.
uint32_t ReadAll(int fd, void* buffer, uint32_t count) {
    return static_cast<uint32_t>(ky::ReadFully(fd, buffer, count));
}

uint32_t WriteAll(int fd, const void* buffer, uint32_t count) {
    return static_cast<uint32_t>(ky::WriteFully(fd, buffer, count));
}

// A file open for writing may be read by others but not written: one writer at a time, in this
// process and in others, through an advisory lock that belongs to the open file and goes with its
// close. False when another writer holds the file; a file system without such locks refuses no one.
bool LockForWriting(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

} // namespace

// ---- CStdFileHandle ----

CStdFileHandle::~CStdFileHandle() {
    Close();
}

bool CStdFileHandle::Open(const char* name, bool readOnly, uint32_t disposition) {
    if (IsOpen() || !name || !*name) return false;
    if (readOnly) disposition = OPEN_EXISTING;
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        return false;
    }
    // A refused second writer must leave the file as it is: truncation waits for the lock below.
    const bool truncate = (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;
    std::string path = ky::MapPath(name);
    int fd = ky::OpenFile(path.c_str(), flags);
    // Nothing on Linux refuses an open for sharing, but a transient refusal gets the one further
    // attempt that a sharing conflict would get.
    if (fd < 0 && (errno == EBUSY || errno == ETXTBSY || errno == EAGAIN))
        fd = ky::OpenFile(path.c_str(), flags);
    if (fd < 0) return false;
    // A folder opens for reading on Linux, but it is not a file: refuse it as the callers expect.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (!readOnly && !LockForWriting(fd)) ||
        (truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void CStdFileHandle::Close() {
    if (m_handle >= 0) ::close(m_handle);
    m_handle = -1;
}

void CStdFileHandle::Seek(int32_t distance, int method) {
    if (!IsOpen() || method < FILE_BEGIN || method > FILE_END) return;
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    ::lseek(m_handle, distance, whence); // a failed seek leaves the position as it was
}

uint32_t CStdFileHandle::Tell() {
    if (!IsOpen()) return 0;
    off_t pos = ::lseek(m_handle, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

uint32_t CStdFileHandle::GetSize() {
    if (!IsOpen()) return 0;
    struct stat st;
    if (fstat(m_handle, &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_size);
}

uint32_t CStdFileHandle::Write(const void* buffer, uint32_t count) {
    if (!IsOpen() || !buffer) return 0;
    return WriteAll(m_handle, buffer, count);
}

uint32_t CStdFileHandle::Read(void* buffer, uint32_t count) {
    if (!IsOpen() || !buffer) return 0;
    return ReadAll(m_handle, buffer, count);
}

uint32_t CStdFileHandle::WriteText(const char* text) {
    if (!IsOpen() || !text) return 0;
    // A LF brings its own CR; a CR that belongs to a CR LF or LF CR pair is dropped, and a lone CR
    // becomes CR LF.
    std::string out;
    for (size_t i = 0; text[i]; ++i) {
        char c = text[i];
        if (c == '\n') {
            out += "\r\n";
        } else if (c == '\r') {
            bool pairedBefore = i > 0 && text[i - 1] == '\n';
            bool pairedAfter = text[i + 1] == '\n';
            if (!pairedBefore && !pairedAfter) out += "\r\n";
        } else {
            out += c;
        }
    }
    if (out.size() > UINT32_MAX) return 0;
    return WriteAll(m_handle, out.data(), static_cast<uint32_t>(out.size()));
}

int CStdFileHandle::ReadLine(char* buffer, int capacity) {
    if (!IsOpen() || !buffer || capacity < 1) return 0;
    buffer[0] = '\0';
    // Bytes are taken in chunks; those not consumed go back to the file at the end.
    char chunk[256];
    uint32_t have = 0, at = 0;
    auto next = [&](char& c) {
        if (at == have) {
            have = ReadAll(m_handle, chunk, sizeof chunk);
            at = 0;
            if (have == 0) return false;
        }
        c = chunk[at++];
        return true;
    };
    int consumed = 0, stored = 0;
    char c;
    while (consumed < INT_MAX && next(c)) {
        if (stored == capacity - 1) {
            // Full: the line may still end right here (after CRs); anything else starts the next read.
            if (c == '\r') {
                ++consumed;
                continue;
            }
            if (IsLineEnd(c, true))
                ++consumed;
            else
                --at;
            break;
        }
        ++consumed;
        if (IsLineEnd(c, true)) break;
        if (c != '\r') buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    if (at < have) ::lseek(m_handle, -static_cast<off_t>(have - at), SEEK_CUR);
    return consumed;
}

// ---- CStdFileBuffer ----

CStdFileBuffer::~CStdFileBuffer() {
    Close();
}

bool CStdFileBuffer::Open(const char* name) {
    if (IsOpen() || !name || !*name) return false;
    int fd = ky::OpenFile(ky::MapPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    char* data = nullptr;
    uint32_t size = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= UINT32_MAX) {
        size = static_cast<uint32_t>(st.st_size);
        data = new (std::nothrow) char[size];
        if (data && ReadAll(fd, data, size) != size) {
            delete[] data;
            data = nullptr;
        }
    }
    ::close(fd);
    if (!data) return false;
    m_data = data;
    m_pos = data;
    m_size = size;
    return true;
}

void CStdFileBuffer::Close() {
    delete[] m_data;
    m_data = nullptr;
    m_pos = nullptr;
    m_size = 0;
}

void CStdFileBuffer::Seek(int32_t distance, int method) {
    if (!IsOpen()) return;
    int64_t base = method == FILE_BEGIN     ? 0
                   : method == FILE_CURRENT ? Tell()
                   : method == FILE_END     ? m_size
                                            : -1;
    if (base < 0) return;
    int64_t target = std::clamp<int64_t>(base + distance, 0, m_size);
    m_pos = m_data + target;
}

uint32_t CStdFileBuffer::Read(void* buffer, uint32_t count) {
    if (!IsOpen() || !buffer) return 0;
    uint32_t n = std::min(count, m_size - Tell());
    std::memcpy(buffer, m_pos, n);
    m_pos += n;
    return n;
}

int CStdFileBuffer::ReadLine(char* buffer, int capacity) {
    if (!IsOpen() || !buffer || capacity < 1) return 0;
    const char* end = m_data + m_size;
    int stored = 0;
    while (m_pos < end) {
        char c = *m_pos;
        if (stored == capacity - 1) {
            // Full: consume the line end when it follows (after CRs) so no empty line appears.
            if (c == '\r') {
                ++m_pos;
                continue;
            }
            if (IsLineEnd(c, false)) ++m_pos;
            break;
        }
        ++m_pos;
        if (IsLineEnd(c, false)) break;
        if (c != '\r') buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    return stored;
}

// ---- CStdFile ----

bool CStdFile::Open(const char* name, bool readOnly, bool buffered, uint32_t disposition) {
    if (IsOpen()) return false;
    m_impl.reset(); // an implementation kept after CloseFile
    if (readOnly && buffered) {
        auto impl = std::make_unique<CStdFileBuffer>();
        if (impl->Open(name)) m_impl = std::move(impl);
    } else {
        auto impl = std::make_unique<CStdFileHandle>();
        if (impl->Open(name, readOnly, disposition)) m_impl = std::move(impl);
    }
    return IsOpen();
}

void CStdFile::Close() {
    m_impl.reset();
}

void CStdFile::CloseFile() {
    if (IsOpen()) m_impl->Close();
}

void CStdFile::Seek(int32_t distance, int method) {
    if (IsOpen()) m_impl->Seek(distance, method);
}

uint32_t CStdFile::Tell() {
    return IsOpen() ? m_impl->Tell() : 0;
}

uint32_t CStdFile::GetSize() {
    return IsOpen() ? m_impl->GetSize() : 0;
}

bool CStdFile::IsEof() {
    return IsOpen() ? m_impl->IsEof() : true;
}

uint32_t CStdFile::Write(const void* buffer, uint32_t count) {
    return IsOpen() ? m_impl->Write(buffer, count) : 0;
}

uint32_t CStdFile::Read(void* buffer, uint32_t count) {
    return IsOpen() ? m_impl->Read(buffer, count) : 0;
}

uint32_t CStdFile::WriteText(const char* text) {
    return IsOpen() ? m_impl->WriteText(text) : 0;
}

int CStdFile::ReadLine(char* buffer, int capacity) {
    return IsOpen() ? m_impl->ReadLine(buffer, capacity) : 0;
}

int CStdFile::GetHandle() const {
    return IsOpen() ? m_impl->GetHandle() : -1;
}
