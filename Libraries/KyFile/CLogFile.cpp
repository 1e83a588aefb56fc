#include "KyFile/CLogFile.h"

#include "KyBase/CKyLock.h"
#include "KyBase/KyStrUtil.h"
#include "PlatformBase/KyCriticalSection.h"
#include "PlatformBase/KyPath.h"

#include <cstdarg>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

CLogFile::CLogFile(const char* path) : m_lock(ky::CreateCriticalSection()) {
    if (!path || !*path) return;
    std::string mapped = ky::MapPath(path);
    struct stat st;
    // No file (a folder of that name is none): the log stays off.
    if (stat(mapped.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (chmod(mapped.c_str(), S_IRUSR | S_IWUSR) != 0) return;
    m_file = std::fopen(mapped.c_str(), "w");
}

CLogFile::~CLogFile() {
    if (m_file) std::fclose(m_file);
    ky::DeleteCriticalSection(m_lock);
}

void CLogFile::Write(const char* line) {
    if (!m_file) return;
    CKyLock lock(m_lock);
    lock.Enter();
    if (line) std::fputs(line, m_file);
    std::fputc('\n', m_file);
    // Every flush is committed to disk, so the lines before a crash of the whole machine survive.
    if (std::fflush(m_file) == 0) fdatasync(fileno(m_file));
}

void CLogFile::WriteFormat(const char* format, ...) {
    if (!m_file || !format) return;
    va_list args;
    va_start(args, format);
    const b_s text = FormatArgs(format, args);
    va_end(args);
    Write(text.c_str());
}
