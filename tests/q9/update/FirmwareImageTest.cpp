/*
 * Checks the firmware helpers. LoadCarriedImage returns an image as a caption line followed by
 * Intel HEX records, and ImageBlocks groups those records into write blocks with their XOR checks
 * and command text. ChooseImage, UpdateOffered, CaptionAddition and FormatDuration pick an image
 * for the hardware, decide whether to offer it, build the caption's addition and print a duration.
 */
#include "q9/update/FirmwareImage.h"
#include "q9/update/UpdateThread.h"

#include <gtest/gtest.h>

using namespace firmware;

TEST(FirmwareImage, CarriedImageNineHasItsBlocksAndTotal) {
    const QStringList image = LoadCarriedImage(9);
    ASSERT_EQ(image.size(), 3481);
    EXPECT_EQ(image.first(), "REV 11.004.335");
    // Every record a sound type-00 record of 16 bytes at the next address.
    for (int i = 1; i < image.size(); ++i) {
        // mid(1) skips the colon; the 21 bytes are the length byte, two address bytes, the type
        // byte, 16 data bytes and the checksum.
        const QByteArray bytes = QByteArray::fromHex(image[i].mid(1).toLatin1());
        ASSERT_EQ(bytes.size(), 21) << i;
        quint8 sum = 0;
        for (char b : bytes)
            sum += quint8(b);
        // In a sound record all bytes, checksum included, add up to 0 modulo 256.
        EXPECT_EQ(sum, 0) << i;
        // Characters 3 to 6 are the address: record i sits at (i - 1) * 16, so record 2 is at
        // 0010.
        EXPECT_EQ(image[i].mid(3, 4).toInt(nullptr, 16), (i - 1) * 16) << i;
        EXPECT_EQ(image[i].mid(7, 2), "00") << i;
    }
    const std::vector<Block> blocks = ImageBlocks(image);
    // 3480 records, eight per block, make 435 blocks; the last starts at record 434 * 8 = 3472,
    // which is 0D90 in hex.
    ASSERT_EQ(blocks.size(), 435u);
    for (size_t k = 0; k < blocks.size(); ++k)
        ASSERT_EQ(blocks[k].number,
                  QStringLiteral("%1").arg(k * 8, 4, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(blocks.back().number, "0D90");
    EXPECT_EQ(blocks.front().data.size(), 8 * 32);
    EXPECT_EQ(TUpdateThread::ProgressTotal(image.size()), 539);
    // The bytes follow the generator's documented pattern, and row 1 names the version.
    const QByteArray code =
        QByteArray::fromHex((image[1].mid(9, 32) + image[3000].mid(9, 32)).toLatin1());
    for (int i = 0; i < 32; ++i) {
        // The first 16 bytes come from record 1 at addresses 0 to 15, the other 16 from record
        // 3000 at 2999 * 16 onward.
        const uint a = i < 16 ? uint(i) : 2999 * 16 + uint(i - 16);
        EXPECT_EQ(quint8(code[i]), (a * 29 + (a >> 8) * 7 + 0x5A) & 0xFF) << i;
    }
    // The caption's 14 characters, as 28 hex digits, open the data of the second record.
    EXPECT_TRUE(image[2].mid(9, 28) ==
                QString::fromLatin1(QByteArray("REV 11.004.335").toHex().toUpper()));
}

TEST(FirmwareImage, PlaceholdersAndCaption) {
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(LoadCarriedImage(n), QStringList{"REV 11.000.000"}) << n;
    EXPECT_EQ(LoadCarriedImage(10), QStringList{"REV 11.000.000"});
    std::vector<QStringList> images(9, QStringList{"REV 11.000.000"});
    EXPECT_EQ(CaptionAddition(images), QString());
    images[2] = QStringList{"REV 11.003.101"};
    images[5] = QStringList{"REV 11.003.102"};
    // With two real images the addition names 11.003.101, the earlier entry and also the lower
    // version.
    EXPECT_EQ(CaptionAddition(images), " (Update REV 11.003.101)");
}

TEST(FirmwareImage, ShortLastBlockCarriesOnlyItsLines) {
    QStringList image{"REV 11.004.399"};
    for (int i = 0; i < 11; ++i)
        image << ":02" + QStringLiteral("%1").arg(i * 16, 4, 16, QLatin1Char('0')) + "00" +
                     QStringLiteral("%1%2FF").arg(i + 1, 2, 16, QLatin1Char('0')).arg(0x40, 2, 16);
    // Eleven two-byte records make a full first block of eight and a second of three, numbered
    // 0008 after the eighth record.
    const std::vector<Block> blocks = ImageBlocks(image);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].number, "0008");
    // Only the three records' bytes are carried, with no FF filling, in lowercase as arg writes
    // base 16.
    EXPECT_EQ(blocks[1].data, "0940"
                              "0a40"
                              "0b40");
    // The three 0x40 bytes cancel to one, leaving 0x09 ^ 0x0A ^ 0x0B ^ 0x40.
    EXPECT_EQ(blocks[1].check, 0x09 ^ 0x0A ^ 0x0B ^ 0x40);
    EXPECT_EQ(blocks[1].Command(),
              "W0008:09400a400b40:" +
                  QString("%1").arg(blocks[1].check, 2, 16, QLatin1Char('0')).toUpper());
    const auto x = RunningChecks(blocks);
    EXPECT_EQ(x[0], blocks[0].check);
    EXPECT_EQ(x[1], blocks[1].check);
    EXPECT_EQ(x[2], 0);
}

TEST(FirmwareImage, ChoiceByHardware) {
    struct Case {
        int processor, flash, adc, image;
    };
    // Processors 1 and 2 with flash 1 or 2 choose images 1 to 8, processor 3 with flash 2 and adc
    // 1 chooses 9, and the other rows shown choose 0.
    const Case cases[] = {{1, 1, 0, 3}, {1, 1, 1, 1}, {1, 2, 0, 4}, {1, 2, 1, 2}, {2, 1, 0, 7},
                          {2, 1, 1, 5}, {2, 2, 0, 8}, {2, 2, 1, 6}, {3, 2, 1, 9}, {3, 2, 0, 0},
                          {3, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseImage(c.processor, c.flash, c.adc), c.image)
            << c.processor << c.flash << c.adc;
}

TEST(FirmwareImage, OfferComparesVersions) {
    struct Case {
        const char* device;
        const char* image;
        bool offered;
    };
    // The device caption may lack REV; an empty, two-part or unparsable caption, and the
    // placeholder image, are never offered.
    const Case cases[] = {
        {"REV 11.004.300", "REV 11.004.335", true},
        {"REV 11.004.335", "REV 11.004.335", false},
        {"11.004.300", "REV 11.004.335", true},
        {"REV 11.003.300", "REV 11.004.335", true},
        {"REV 11.003.400", "REV 11.004.335", false}, // the build decides, as the device compares
        {"REV 11.005.100", "REV 11.004.335", false}, // image older line
        {"REV 12.004.100", "REV 11.004.335", false},
        {"REV 11.004.300", "REV 11.000.000", false}, // the placeholder
        {"", "REV 11.004.335", false},
        {"REV 11.004", "REV 11.004.335", false},
        {"REV 11.004.300", "garbage", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateOffered(c.device, c.image), c.offered) << c.device << " " << c.image;
}

TEST(FirmwareImage, FormatDuration) {
    // 86400 + 7322 is one day plus 2 h, 2 min and 2 s; every unit from the largest nonzero one
    // down is printed, each followed by a space.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 сек "},
        {59, "59 сек "},
        {60, "1 мин 0 сек "},
        {3599, "59 мин 59 сек "},
        {3600, "1 ч 0 мин 0 сек "},
        {3661, "1 ч 1 мин 1 сек "},
        {86400 + 7322, "1 сут 2 ч 2 мин 2 сек "},
    };
    for (const auto& [s, text] : cases)
        EXPECT_EQ(FormatDuration(s), QString::fromUtf8(text)) << s;
}
