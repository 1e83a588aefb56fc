#include "PlatformBase/KyFileIo.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(KyFileIo, WritesAndReadsWholeRangesAtAnOffset) {
    kytest::TempDir dir;
    const std::string path = dir / "io.bin";
    int fd = ky::OpenFile(path.c_str(), O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    // Writing past the end leaves a hole of zeros before the range.
    EXPECT_TRUE(ky::WriteAt(fd, bytes.data(), bytes.size(), 10));
    EXPECT_TRUE(ky::WriteAt(fd, "", 0, 5));

    std::vector<uint8_t> back(bytes.size());
    EXPECT_TRUE(ky::ReadAt(fd, back.data(), back.size(), 10));
    EXPECT_EQ(back, bytes);
    uint8_t head[12] = {};
    EXPECT_TRUE(ky::ReadAt(fd, head, sizeof head, 0));
    EXPECT_EQ(head[9], 0);
    EXPECT_EQ(head[10], bytes[0]);
    EXPECT_EQ(head[11], bytes[1]);

    // A range that runs past the end of the file is no whole read.
    uint8_t tail[4];
    EXPECT_FALSE(ky::ReadAt(fd, tail, sizeof tail, bytes.size() + 8));
    EXPECT_TRUE(ky::ReadAt(fd, tail, 0, bytes.size() + 8));
    // Offsets beyond what a file offset holds fail instead of wrapping.
    EXPECT_FALSE(ky::ReadAt(fd, tail, sizeof tail, UINT64_MAX - 1));
    EXPECT_FALSE(ky::WriteAt(fd, tail, sizeof tail, UINT64_MAX - 1));
    ::close(fd);
    EXPECT_EQ(kytest::ReadBytes(path).size(), bytes.size() + 10);
}

TEST(KyFileIo, MovesWholeRangesAtThePosition) {
    kytest::TempDir dir;
    const std::string path = dir / "seq.bin";
    int fd = ky::OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    ASSERT_GE(fd, 0);
    const std::string text = "one two three";
    EXPECT_EQ(ky::WriteFully(fd, text.data(), text.size()), text.size());
    EXPECT_EQ(ky::WriteFully(fd, "!", 1), 1u);
    ::close(fd);
    // A second exclusive create is refused, with the reason in errno.
    EXPECT_EQ(ky::OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL), -1);
    EXPECT_EQ(errno, EEXIST);

    fd = ky::OpenFile(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char part[4] = {};
    EXPECT_EQ(ky::ReadFully(fd, part, 3), 3u);
    EXPECT_EQ(std::string(part, 3), "one");
    // Reading on from there stops at the end of the file.
    char rest[64] = {};
    EXPECT_EQ(ky::ReadFully(fd, rest, sizeof rest), text.size() + 1 - 3);
    EXPECT_EQ(std::string(rest), " two three!");
    EXPECT_EQ(ky::ReadFully(fd, rest, sizeof rest), 0u);
    ::close(fd);
    EXPECT_EQ(ky::OpenFile((dir / "missing").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(KyFileIo, FailsOnABadDescriptor) {
    uint8_t byte = 0;
    EXPECT_FALSE(ky::ReadAt(-1, &byte, 1, 0));
    EXPECT_FALSE(ky::WriteAt(-1, &byte, 1, 0));
    EXPECT_EQ(ky::ReadFully(-1, &byte, 1), 0u);
    EXPECT_EQ(ky::WriteFully(-1, &byte, 1), 0u);
}
