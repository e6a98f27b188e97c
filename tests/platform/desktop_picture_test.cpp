/*
 * Tests that desktopPicture loads the picture a desktop setting names only when the setting is a
 * local file URI of a readable, decodable picture, and that desktopPictureFile turns file URIs
 * into absolute paths. The fixture fills a folder whose name has a space with a 40×30 picture
 * saved as PNG and as WebP, a BMP holding only a header, and a text file named like a PNG. Each
 * case puts one URI, or none, into a FakeDesktopSettings and checks whether a picture comes back.
 * When one does, it checks the size and a pixel colour to prove it is the saved picture.
 */
#include "platform/desktop/desktop_picture.h"

#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/desktop/fake_desktop_settings.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A folder whose name needs escaping in a URI, holding a real picture and a fake one.
class DesktopPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "my pictures" folder does not exist inside the fresh temporary directory, so it is
        // made before anything is saved into it.
        std::filesystem::create_directories(folder());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 90));
        ASSERT_TRUE(picture.save(local("desk top.png"), "PNG"));
        // Saving WebP needs Qt's WebP image plugin, so setup fails here with this message rather
        // than the WebP case failing later for no clear reason.
        ASSERT_TRUE(picture.save(local("desk top.webp"), "WEBP", 100)) << "no WebP image plugin";
        // At 32 bits a pixel, 20000 × 20000 claims 1,600,000,000 bytes of pixels, while the file
        // holds only its 54 header bytes.
        test::writeFile(folder() / "huge.bmp", bitmapHeader(20000, 20000));
        test::writeFile(folder() / "notes.png", "this is text, not a picture\n");
    }

    // A BMP that claims a picture of `width` × `height` at 32 bits a pixel and holds no pixels:
    // the size is known from the header before anything is decoded.
    static std::string bitmapHeader(std::uint32_t width, std::uint32_t height) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // BMP fields are little-endian, while QDataStream writes big-endian unless told otherwise.
        out.setByteOrder(QDataStream::LittleEndian);
        // A 14-byte file header plus a 40-byte info header, so the file size and the pixel-data
        // offset both equal 54 and the pixel data would start at the end of the file.
        const std::uint32_t headersBytes = 14 + 40;
        // writeRawData writes the two magic bytes bare; operator<< on a const char* would put a
        // length in front of them.
        out.writeRawData("BM", 2);
        out << quint32(headersBytes) << quint16(0) << quint16(0) << quint32(headersBytes);
        // Info header size, width, height, one plane, 32 bits a pixel and zero for compression and
        // image size, then the remaining info-header fields.
        out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(32) << quint32(0) << quint32(0)
            << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
        return bytes.toStdString();
    }

    std::filesystem::path folder() const { return temp_ / "my pictures"; }
    QString local(const std::string& name) const { return QString::fromStdString((folder() / name).string()); }
    // The URI as a desktop writes it: percent-encoded.
    std::string encodedUri(const std::string& name) const {
        // FullyEncoded writes the folder's space as %20, as in "my%20pictures".
        return QUrl::fromLocalFile(local(name)).toString(QUrl::FullyEncoded).toStdString();
    }
    // The same with spaces left as they are, which desktops also store.
    std::string plainUri(const std::string& name) const { return "file://" + (folder() / name).string(); }

    test::TempDir temp_;
};

TEST_F(DesktopPictureTest, LoadsOnlyReadablePicturesFromLocalFiles) {
    const struct {
        const char* name;
        std::optional<std::string> uri;
        bool loads;
    } cases[] = {
        {"percent-encoded file URI", encodedUri("desk top.png"), true},
        {"file URI with plain spaces", plainUri("desk top.png"), true},
        {"WebP, as GNOME ships its pictures", encodedUri("desk top.webp"), true},
        {"file URI naming localhost", "file://localhost" + (folder() / "desk top.png").string(), true},
        {"no setting", std::nullopt, false},
        {"empty setting", std::string(), false},
        {"missing file", encodedUri("gone.png"), false},
        {"text file named .png", encodedUri("notes.png"), false},
        {"picture too large to decode", encodedUri("huge.bmp"), false},
        {"web address", "https://example.com/desk%20top.png", false},
        {"bare path without a scheme", (folder() / "desk top.png").string(), false},
        {"relative file URI", "file:desk%20top.png", false},
        {"file on another host", "file://elsewhere" + (folder() / "desk top.png").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh settings object for each case, so no URI carries over from the case before.
        FakeDesktopSettings settings;
        settings.picture = c.uri;
        const QImage picture = desktopPicture(settings);
        EXPECT_EQ(!picture.isNull(), c.loads);
        // The extra isNull check keeps pixel() off a null image when the load expectation has
        // already failed.
        if (c.loads && !picture.isNull()) {
            EXPECT_EQ(picture.size(), QSize(40, 30));
            EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(200, 40, 90));
        }
    }
}

// Checks percent-decoding, an upper-case scheme, collapsing of "..", and UTF-8 decoding of escaped
// bytes. An empty string, another scheme, a relative file URI and a bare path all give nullopt.
TEST(DesktopPictureFileTest, TurnsFileUrisIntoCleanAbsolutePaths) {
    const struct {
        const char* uri;
        std::optional<QString> path;
    } cases[] = {
        {"file:///usr/share/backgrounds/a%20b.jpg", QString("/usr/share/backgrounds/a b.jpg")},
        {"FILE:///tmp/x.png", QString("/tmp/x.png")},
        {"file:///tmp/one/../two/x.png", QString("/tmp/two/x.png")},
        {"file:///tmp/%E2%98%80.png", QString::fromUtf8("/tmp/\xE2\x98\x80.png")},
        {"", std::nullopt},
        {"ftp://host/x.png", std::nullopt},
        {"file:x.png", std::nullopt},
        {"relative/x.png", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        // Comparing optionals passes for a nullopt case only if no path came back, and otherwise
        // needs the exact path.
        EXPECT_EQ(desktopPictureFile(c.uri), c.path);
    }
}

}  // namespace
}  // namespace lumivid
