// A loader's answer in a memory file: the engine takes it only once nothing
// can change it any more, and reads exactly what the loader wrote.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "AnswerFile.h"

namespace {

using nq::answer::Sealed;

TEST(AnswerFile, TheAnswerIsReadAsWrittenAndCanNoLongerChange) {
    const std::string answer(3 << 20 | 123, 'x');
    nq::UniqueFd file = nq::answer::Make(8 << 20);
    ASSERT_TRUE(file);
    {
        nq::answer::Writable writer;
        char* room = writer.Map(file.Get(), answer.size());
        ASSERT_NE(room, nullptr);
        answer.copy(room, answer.size());
    }
    Sealed sealed;
    ASSERT_TRUE(sealed.Open(file.Get(), answer.size()));
    EXPECT_EQ(sealed.Bytes(), answer);
    // Neither the writer's descriptor nor a new mapping can change it now.
    EXPECT_EQ(pwrite(file.Get(), "y", 1, 0), -1);
    EXPECT_EQ(mmap(nullptr, 4096, PROT_WRITE, MAP_SHARED, file.Get(), 0), MAP_FAILED);
    EXPECT_NE(ftruncate(file.Get(), 0), 0);
    EXPECT_EQ(sealed.Bytes(), answer);
}

TEST(AnswerFile, AnAnswerThatCouldStillChangeOrIsShortIsRefused) {
    // A writer that kept a mapping it could write through.
    nq::UniqueFd kept = nq::answer::Make(1 << 20);
    ASSERT_TRUE(kept);
    nq::answer::Writable writer;
    ASSERT_NE(writer.Map(kept.Get(), 4096), nullptr);
    Sealed sealed;
    EXPECT_FALSE(sealed.Open(kept.Get(), 4096));
    writer.Reset();
    // A file cut shorter than the answer it claims to hold.
    nq::UniqueFd cut = nq::answer::Make(1 << 20);
    ASSERT_TRUE(cut);
    ASSERT_EQ(ftruncate(cut.Get(), 100), 0);
    EXPECT_FALSE(sealed.Open(cut.Get(), 4096));
    EXPECT_EQ(nq::answer::Writable().Map(cut.Get(), 4096), nullptr);
    // A writer that sealed the file against further seals itself.
    nq::UniqueFd locked = nq::answer::Make(1 << 20);
    ASSERT_TRUE(locked);
    ASSERT_EQ(fcntl(locked.Get(), F_ADD_SEALS, F_SEAL_SEAL), 0);
    EXPECT_FALSE(sealed.Open(locked.Get(), 4096));
    EXPECT_FALSE(sealed.IsOpen());
}

} // namespace
