#pragma once
// The engine's file layer: one small interface with two implementations, a direct one over a system
// file descriptor for reading and writing, and a buffered one that loads a whole file and serves it
// line by line. `CStdFile` picks one at open and owns it. Paths may use backslashes and any letter
// case; they are mapped onto the Linux file system.
#include <cstdint>
#include <memory>

// Creation dispositions, with the numbers the callers reason with.
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;

// Seek methods.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Byte value that ends a line for the direct variant's ReadLine, as old text files used it.
inline constexpr char kStdFileEofMark = 0x1A;

// One open file. Every failure shows as a result (false, 0 bytes, position 0); nothing throws.
class IStdFileImpl {
public:
    virtual ~IStdFileImpl() = default;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // Moves the position: method 0 from the start, 1 from the current position, 2 from the end.
    virtual void Seek(int32_t distance, int method) = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t GetSize() = 0;
    virtual bool IsEof() = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Writes text with every line end made CR LF; answers the bytes written.
    virtual uint32_t WriteText(const char* text) = 0;
    // Reads one line into the buffer, zero-terminated; what the result counts depends on the variant.
    virtual int ReadLine(char* buffer, int capacity) = 0;
    // The system file descriptor, or -1.
    virtual int GetHandle() const = 0;
};

// A file over a system file descriptor, for reading and writing.
class CStdFileHandle : public IStdFileImpl {
public:
    CStdFileHandle() = default;
    ~CStdFileHandle() override;
    CStdFileHandle(const CStdFileHandle&) = delete;
    CStdFileHandle& operator=(const CStdFileHandle&) = delete;

    bool IsOpen() const override { return m_handle >= 0; }
    void Close() override;
    void Seek(int32_t distance, int method) override;
    uint32_t Tell() override;
    uint32_t GetSize() override;
    bool IsEof() override { return Tell() == GetSize(); }
    uint32_t Write(const void* buffer, uint32_t count) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t WriteText(const char* text) override;
    // Answers the bytes consumed from the file: the stored text, skipped CRs and the line end.
    int ReadLine(char* buffer, int capacity) override;
    int GetHandle() const override { return m_handle; }

    // A read-only open always uses OPEN_EXISTING; otherwise the file is opened for reading and
    // writing with the given disposition. False when already open or when the open fails. Others
    // may read a file open for writing, in this process or another, but not open it for writing:
    // such an open fails and leaves the file untouched.
    bool Open(const char* name, bool readOnly, uint32_t disposition);

private:
    int m_handle = -1;
};

// A whole file loaded into memory at open and served from there; it cannot be written.
class CStdFileBuffer : public IStdFileImpl {
public:
    CStdFileBuffer() = default;
    ~CStdFileBuffer() override;
    CStdFileBuffer(const CStdFileBuffer&) = delete;
    CStdFileBuffer& operator=(const CStdFileBuffer&) = delete;

    bool IsOpen() const override { return m_data != nullptr; }
    void Close() override;
    // Clamped to the loaded bytes.
    void Seek(int32_t distance, int method) override;
    uint32_t Tell() override { return static_cast<uint32_t>(m_pos - m_data); }
    uint32_t GetSize() override { return m_size; }
    bool IsEof() override { return Tell() >= m_size; }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t WriteText(const char*) override { return 0; }
    // Answers the length of the text stored.
    int ReadLine(char* buffer, int capacity) override;
    int GetHandle() const override { return -1; }

    // Loads the file. An empty file does not open: there is nothing to serve.
    bool Open(const char* name);

private:
    char* m_data = nullptr; // the file's bytes, none while closed
    char* m_pos = nullptr;  // the read position inside them
    uint32_t m_size = 0;
};

// Owns the implementation of one open file.
class CStdFile {
public:
    CStdFile() = default;
    ~CStdFile() = default;
    CStdFile(const CStdFile&) = delete;
    CStdFile& operator=(const CStdFile&) = delete;

    // With both readOnly and buffered set the file is loaded into memory; otherwise it is opened
    // directly with the disposition. False when a file is open already or the open fails.
    bool Open(const char* name, bool readOnly, bool buffered, uint32_t disposition);
    // Closes the file and drops the implementation.
    void Close();
    // Closes the file but keeps the implementation object.
    void CloseFile();
    bool IsOpen() const { return m_impl && m_impl->IsOpen(); }

    // While no file is open these do nothing and answer 0 or -1; IsEof answers true.
    void Seek(int32_t distance, int method);
    uint32_t Tell();
    uint32_t GetSize();
    bool IsEof();
    uint32_t Write(const void* buffer, uint32_t count);
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t WriteText(const char* text);
    int ReadLine(char* buffer, int capacity);
    int GetHandle() const;

private:
    std::unique_ptr<IStdFileImpl> m_impl;
};
