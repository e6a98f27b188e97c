#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "https_test_server.h"
#include "pivora/kit_result.h"
#include "pivora/update_feed.h"
#include "pivora/updater.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

namespace pivora::test {

// A fixture's own step that must work: its failure ends the test with the reason.
inline void succeed(const Status& status) {
    if (!status) throw std::runtime_error(status.error().describe().toStdString());
}
template <typename T>
T valueOf(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().describe().toStdString());
    return std::move(*result);
}

// Lumivid's launcher entry as `cmake --install` writes it into an application folder installed
// at `folder`: its command starts the program through <folder>/libexec/pivora-install.
QString launcherEntry(const QString& folder);

// An Ed25519 key pair made with libsodium for one test.
struct SigningKey {
    QByteArray publicKey;
    QByteArray secretKey;

    static SigningKey make();
    QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }
    QString signature(const QByteArray& data) const;
};

// Everything an update needs around it: a loopback HTTPS server, a maker's key, an installed
// application folder of version 1.0 whose program writes its version into a marker file, and
// folders for caches and settings, all inside one temporary folder.
class UpdateFixture {
public:
    static constexpr const char* appId = "app.lumivid.test";

    UpdateFixture();

    // An application folder of `version` at `folder`, with app-info.json naming `id`.
    void writeApp(const QString& folder, const QString& version, const QString& id = QLatin1String(appId)) const;
    // The folder of a new release, written and signed by the maker: temp/release-<version>/Lumivid.
    QString release(const QString& version, const QString& id = QLatin1String(appId)) const;
    // Adds share/lumivid/media.bin of `bytes` incompressible bytes, so the archive is that large.
    void addNoise(const QString& folder, qsizetype bytes) const;
    // Signs `folder`'s manifest with `key` (the maker's unless given) and zips it under "Lumivid/".
    QByteArray archiveOf(const QString& folder, const SigningKey* with = nullptr) const;
    // A feed for `version` whose archive `archive` is served at /update.zip and signed by the maker.
    UpdateFeed feedFor(const QString& version, const QByteArray& archive);
    // Serves `feed` at /feed.json.
    void publish(const UpdateFeed& feed);

    UpdaterSetup setup() const;
    std::unique_ptr<Updater> updater() const { return std::make_unique<Updater>(setup()); }
    // Waits until the updater is neither checking nor downloading.
    static bool settle(const Updater& updater);

    QString installedVersion() const;
    QString stagingRoot() const { return cacheFolder + QStringLiteral("/") + appId + QStringLiteral("/PivoraUpdate"); }

    lumivid::test::TempDir temp;
    HttpsTestServer server;
    SigningKey key;
    QString installFolder;
    QString cacheFolder;
    QString marker;
    // The user the updater believes it runs as: never root, so root-run tests still install.
    uid_t uid = 0;
    std::shared_ptr<QSettings> settings;
};

// Gives `path` to `uid` when the tests run as root, so the folder counts as the user's own.
void giveTo(const QString& path, uid_t uid);

}  // namespace pivora::test

namespace pivora {
// Readable phases in test failures.
void PrintTo(const Updater::Phase& phase, std::ostream* out);
}  // namespace pivora
