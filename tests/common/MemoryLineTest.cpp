/*
 * Tests an in-memory line with two sides: bytes written from one Side queue up for the other
 * side's Read, and Pending counts them. Close, Interrupt, Purge and the single program-side claim
 * each change what waiting readers and later writers see. Several tests start a helper thread that
 * writes, closes or interrupts after kLateActionMs while the main thread blocks in Read or
 * WaitForInput. They then time the wait against kPromptMs to tell a prompt wake from one that ran
 * out its kLongWaitMs. The MemoryLines tests cover the name registry: Offer, Find, IsMemoryName
 * and Withdraw.
 */
#include "common/MemoryLine.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Side = MemoryLine::Side;

// Far beyond anything the line should take: a wait that reaches it hung.
constexpr int kLongWaitMs = 5000;
// A wait ended by a close or an interrupt comes back well before this.
constexpr int kPromptMs = 1000;
// Delay before a helper thread acts: long enough for the main thread to be blocked in its wait
// already, and far below kPromptMs so a prompt wake still passes.
constexpr int kLateActionMs = 50;

// Maps a side to the one that receives its writes; the tests assume exactly two sides.
Side Other(Side s) {
    return s == Side::Device ? Side::Program : Side::Device;
}

} // namespace

// Each side takes a turn as the writer on a fresh line, so bytes left over from one direction
// cannot satisfy the checks for the other.
TEST(MemoryLine, BytesReachTheOtherSideInOrderBothWays) {
    for (const Side from : {Side::Device, Side::Program}) {
        SCOPED_TRACE(from == Side::Device ? "device to program" : "program to device");
        MemoryLine line;
        ASSERT_TRUE(line.Write(from, "+v"));
        ASSERT_TRUE(line.Write(from, "\r"));
        EXPECT_EQ(line.Pending(from), 0) << "nothing echoes back to the writer";
        // Writes of 2 and 1 bytes join into one queue of 3 bytes for the other side.
        EXPECT_EQ(line.Pending(Other(from)), 3);
        // A zero timeout returns what is already queued, and both writes come back as a single
        // read.
        EXPECT_EQ(line.Read(Other(from), 0), QByteArray("+v\r"));
        EXPECT_EQ(line.Pending(Other(from)), 0);
        // With the queue drained, a zero-timeout read returns empty at once instead of blocking.
        EXPECT_TRUE(line.Read(Other(from), 0).isEmpty());
    }
}

TEST(MemoryLine, AReplyWrittenInPartsIsReadAsItArrives) {
    MemoryLine line;
    // The device writes its reply in two parts with a pause between them, so the program side's
    // blocking read wakes on the first part before the second exists.
    std::thread device([&] {
        line.Write(Side::Device, ">REV 11.004.335\r\nO");
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
        line.Write(Side::Device, "K\r\n");
    });
    QByteArray got;
    int reads = 0;
    QElapsedTimer t;
    t.start();
    // The loop ends on the final "OK\r\n" or after kLongWaitMs, so a lost second part fails the
    // equality below instead of hanging the test.
    while (!got.endsWith("OK\r\n") && t.elapsed() < kLongWaitMs) {
        const QByteArray part = line.Read(Side::Program, kLongWaitMs);
        if (!part.isEmpty())
            ++reads;
        got += part;
    }
    // Joined before the checks so the thread never outlives the line it writes to.
    device.join();
    EXPECT_EQ(got, QByteArray(">REV 11.004.335\r\nOK\r\n"));
    EXPECT_EQ(reads, 2) << "the pause between the parts splits the read";
}

// Each of the four waits gets its own line and closer thread; reads on both sides must return
// empty, and WaitForInput must return false, all within kPromptMs.
TEST(MemoryLine, CloseEndsEveryWaitAtOnce) {
    // Each wait starts before the close from another thread; none runs out its time.
    const std::function<void(MemoryLine&)> waits[] = {
        [](MemoryLine& l) { EXPECT_TRUE(l.Read(Side::Device, kLongWaitMs).isEmpty()); },
        [](MemoryLine& l) { EXPECT_TRUE(l.Read(Side::Program, kLongWaitMs).isEmpty()); },
        [](MemoryLine& l) { EXPECT_FALSE(l.WaitForInput(Side::Program, kLongWaitMs)); },
        [](MemoryLine& l) { EXPECT_FALSE(l.WaitForInput(Side::Device, kLongWaitMs)); },
    };
    for (const auto& wait : waits) {
        MemoryLine line;
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
            line.Close();
        });
        QElapsedTimer t;
        t.start();
        wait(line);
        EXPECT_LT(t.elapsed(), kPromptMs);
        // Joining before the next iteration keeps the closer from touching a line the loop has
        // already destroyed.
        closer.join();
        EXPECT_TRUE(line.IsClosed());
    }
}

// Bytes queued before Close stay readable, while writes from either side fail afterwards.
TEST(MemoryLine, WhatCameBeforeTheCloseIsStillReadButNothingMoreIsWritten) {
    MemoryLine line;
    ASSERT_TRUE(line.Write(Side::Device, "OK\r\n"));
    line.Close();
    EXPECT_FALSE(line.Write(Side::Device, "more"));
    EXPECT_FALSE(line.Write(Side::Program, "+v\r"));
    // After Close, WaitForInput still reports the bytes that were queued before it, even with a
    // zero timeout.
    EXPECT_TRUE(line.WaitForInput(Side::Program, 0));
    // Returns at once with the queued reply despite the long timeout.
    EXPECT_EQ(line.Read(Side::Program, kLongWaitMs), QByteArray("OK\r\n"));
    // The rejected program-side write left nothing queued for the device.
    EXPECT_EQ(line.Pending(Side::Device), 0);
}

// The interrupt targets the device side, so only that side's blocked read returns early and empty.
TEST(MemoryLine, InterruptWakesOnlyTheReaderOfItsSide) {
    MemoryLine line;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
        line.Interrupt(Side::Device);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(line.Read(Side::Device, kLongWaitMs).isEmpty());
    EXPECT_LT(t.elapsed(), kPromptMs);
    waker.join();
    // Consumed by that read: the next one waits for input again, and the
    // other side never saw it.
    ASSERT_TRUE(line.Write(Side::Program, "x"));
    // The first read used up the interrupt, so this read waits for the new byte and returns it.
    EXPECT_EQ(line.Read(Side::Device, kLongWaitMs), QByteArray("x"));
    EXPECT_FALSE(line.IsClosed());
    // The program side was never woken, and the line stays open: an interrupt is not a close.
    EXPECT_FALSE(line.WaitForInput(Side::Program, 0));
}

// Each side has its own input queue: Purge(Program) drops "stale", which the device wrote for the
// program, and keeps the program's write queued for the device.
TEST(MemoryLine, PurgeDropsOnlyItsSidesInput) {
    MemoryLine line;
    line.Write(Side::Device, "stale");
    line.Write(Side::Program, "+v\r");
    line.Purge(Side::Program);
    EXPECT_EQ(line.Pending(Side::Program), 0);
    EXPECT_EQ(line.Read(Side::Device, 0), QByteArray("+v\r"));
}

// A claim succeeds once; a second claim fails until ReleaseProgramSide frees the program side.
TEST(MemoryLine, OneProgramPortAtATime) {
    MemoryLine line;
    EXPECT_TRUE(line.ClaimProgramSide());
    EXPECT_FALSE(line.ClaimProgramSide());
    line.ReleaseProgramSide();
    EXPECT_TRUE(line.ClaimProgramSide());
}

// Offer gives each line a distinct name, and Find must accept that name upper-cased or padded with
// blanks.
TEST(MemoryLines, AnOfferedLineIsFoundByItsNameUntilWithdrawn) {
    auto line = std::make_shared<MemoryLine>();
    const QString name = memorylines::Offer(line);
    const QString second = memorylines::Offer(std::make_shared<MemoryLine>());
    EXPECT_NE(name, second);
    for (const QString& n : {name, name.toUpper(), QStringLiteral(" ") + name + QStringLiteral(" ")}) {
        SCOPED_TRACE(n.toStdString());
        // IsMemoryName gets the trimmed form, while Find gets the raw padded string.
        EXPECT_TRUE(memorylines::IsMemoryName(n.trimmed()));
        EXPECT_EQ(memorylines::Find(n), line);
    }
    // After Withdraw the name no longer resolves but the other line still does; the second line is
    // withdrawn too, so no entries are left for later tests.
    memorylines::Withdraw(name);
    EXPECT_EQ(memorylines::Find(name), nullptr);
    EXPECT_NE(memorylines::Find(second), nullptr);
    memorylines::Withdraw(second);
}

// Device paths, a network address, the bare word and a non-Latin name must all be rejected by
// IsMemoryName and by Find.
TEST(MemoryLines, OtherPortNamesAreNotMemoryLines) {
    for (const char* name : {"COM5", "/dev/ttyUSB0", "tcp://127.0.0.1:4001", "memory", "Демо-устройство"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(memorylines::IsMemoryName(QString::fromUtf8(name)));
        EXPECT_EQ(memorylines::Find(QString::fromUtf8(name)), nullptr);
    }
}
