/*
 * Builds the surroundings an updater test needs inside one temporary folder: an installed
 * application, signed release archives, and feeds and archives served by the fixture's HTTPS
 * server. The constructor installs version 1.0 and, under root, hands the folders to an ordinary
 * user. release() writes a newer folder, archiveOf() signs and zips it, feedFor() serves that
 * archive and describes it, and publish() serves the feed. setup() then configures an Updater
 * against all of this, and settle() waits for it. Steps the fixture itself needs throw
 * std::runtime_error, so a broken setup ends the test with its reason.
 */
#include "update_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <sodium.h>
#include <unistd.h>

#include <stdexcept>

#include "pivora/app_info.h"
#include "pivora/update_archive.h"
#include "pivora/update_manifest.h"

namespace pivora::test {

namespace {

// Parent folders are created first; an open failure or a short write throws, and the executable
// flag adds execute bits for owner, group and others to the existing permissions.
void write(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Any user but root; the tests' own when they do not run as root.
uid_t ordinaryUser() { return ::geteuid() == 0 ? 4242 : ::geteuid(); }

}  // namespace

void giveTo(const QString& path, uid_t uid) {
    // Only root may chown, so for other users this does nothing, because their folders already
    // belong to them; a group of -1 leaves the group unchanged.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(path).constData(), uid, static_cast<gid_t>(-1)) != 0) {
        throw std::runtime_error("cannot chown " + path.toStdString());
    }
}

QString launcherEntry(const QString& folder) {
    QFile in(QStringLiteral(KIT_TEST_LAUNCHER_ENTRY));
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("no launcher entry template");
    QString entry = QString::fromUtf8(in.readAll());
    // As `cmake --install` names the folder: a quoted word of Exec's string value.
    QString word = folder;
    // Two escapes are stacked: Exec's quoting puts a backslash before the characters it treats
    // specially, and the string value then doubles every backslash. So "a$b" becomes a\\$b in the
    // file. Backslashes are replaced first so that the backslashes added for the other characters
    // are not doubled again.
    word.replace("\\", "\\\\\\\\").replace("\"", "\\\\\"").replace("`", "\\\\`").replace("$", "\\\\$");
    // Exec reads % as the start of a field code, so "100%" becomes "100%%".
    word.replace("%", "%%");
    QString icon = folder + "/share/icons/hicolor/256x256/apps/lumivid.png";
    // Icon is a plain string value, so only its backslashes are doubled.
    icon.replace("\\", "\\\\");
    return entry.replace("@LUMIVID_FOLDER@", word).replace("@LUMIVID_ICON@", icon);
}

SigningKey SigningKey::make() {
    // A negative result means failure; calling sodium_init again after a successful call is
    // allowed.
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    SigningKey key;
    key.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    key.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(key.publicKey.data()),
                        reinterpret_cast<unsigned char*>(key.secretKey.data()));
    return key;
}

QString SigningKey::signature(const QByteArray& data) const {
    QByteArray signature(crypto_sign_BYTES, '\0');
    // Detached signature: only the signature bytes are written, and nullptr skips reporting their
    // length.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QString::fromLatin1(signature.toBase64());
}

// Members are built in the order the header declares them, so temp exists before the paths under
// it, and server and key exist before writeApp names them in app-info.json.
UpdateFixture::UpdateFixture()
    : key(SigningKey::make()),
      installFolder(QString::fromStdString((temp / "apps" / "Lumivid").string())),
      cacheFolder(QString::fromStdString((temp / "cache").string())),
      marker(QString::fromStdString((temp / "marker").string())),
      uid(ordinaryUser()),
      settings(
          std::make_shared<QSettings>(QString::fromStdString((temp / "settings.ini").string()), QSettings::IniFormat)) {
    writeApp(installFolder, "1.0");
    // Each folder on the way down to the install folder is given to the user, from the top down.
    giveTo(QString::fromStdString(temp.path().string()), uid);
    giveTo(QString::fromStdString((temp / "apps").string()), uid);
    giveTo(installFolder, uid);
}

void UpdateFixture::writeApp(const QString& folder, const QString& version, const QString& id) const {
    const QJsonObject info{{"id", id},
                           {"name", "Lumivid"},
                           {"version", version},
                           {"updateFeed", server.url("/feed.json")},
                           {"updatePublicKey", key.publicBase64()}};
    write(folder + "/app-info.json", QJsonDocument(info).toJson());
    // The program only says which version ran, so a relaunch can be seen.
    write(folder + "/bin/lumivid", ("#!/bin/sh\necho " + version + " > '" + marker + "'\n").toUtf8(), true);
    write(folder + "/share/lumivid/readme.txt", "Lumivid " + version.toUtf8() + "\n");
    // The launcher starts the program through the folder's installer; this one hands over to
    // the installer the tests built.
    write(folder + "/libexec/pivora-install", "#!/bin/sh\nexec '" KIT_TEST_INSTALLER "' \"$@\"\n", true);
    write(folder + "/share/applications/lumivid.desktop", launcherEntry(folder).toUtf8());
    // The link target is relative, so it points at the readme beside it wherever the folder is
    // copied.
    QFile::link(QStringLiteral("readme.txt"), folder + "/share/lumivid/notes.txt");
}

QString UpdateFixture::release(const QString& version, const QString& id) const {
    const QString folder = QString::fromStdString((temp / ("release-" + version.toStdString()) / "Lumivid").string());
    // Removing the folder first means a second call for the same version starts from an empty
    // folder.
    QDir(folder).removeRecursively();
    writeApp(folder, version, id);
    return folder;
}

void UpdateFixture::addNoise(const QString& folder, qsizetype bytes) const {
    QByteArray noise(bytes, '\0');
    // The fixed seed gives the same bytes on every run; only bytes / 4 whole words are filled, so
    // for 10 bytes the last 2 stay zero.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), bytes / 4);
    write(folder + "/share/lumivid/media.bin", noise);
}

QByteArray UpdateFixture::archiveOf(const QString& folder, const SigningKey* with) const {
    // The manifest is signed before zipping so that its signature travels inside the archive; it
    // uses the fixture's key unless another key is given.
    succeed(UpdateManifest::sign(folder, (with ? with : &key)->secretKey));
    const QString zip = folder + ".zip";
    succeed(UpdateArchive::write(valueOf(UpdateArchive::entriesOf(folder, "Lumivid")), zip));
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no archive");
    return file.readAll();
}

UpdateFeed UpdateFixture::feedFor(const QString& version, const QByteArray& archive) {
    server.serve("/update.zip", {200, archive, {}});
    UpdateFeed feed;
    feed.version = version;
    feed.url = server.url("/download");
    feed.notes = QStringLiteral("Sharper zoom and a quieter export.");
    // The feed's signature always comes from the fixture's key, even when archiveOf signed the
    // manifest with another key.
    feed.download = UpdateFeed::Download{server.url("/update.zip"), archive.size(), key.signature(archive)};
    return feed;
}

void UpdateFixture::publish(const UpdateFeed& feed) { server.serve("/feed.json", {200, feed.encode(), {}}); }

UpdaterSetup UpdateFixture::setup() const {
    UpdaterSetup setup;
    setup.installFolder = installFolder;
    // Dereferences without a check, relying on the app-info.json that the constructor wrote into
    // the install folder.
    setup.appInfo = *AppInfo::read(installFolder + "/app-info.json");
    setup.cacheFolder = cacheFolder;
    setup.tls = server.clientConfiguration();
    setup.settings = settings;
    const uid_t user = uid;
    // The lambda holds its own copy of the uid, not a reference to the fixture.
    setup.userId = [user] { return user; };
    // No path is reported as owned by a system package.
    setup.packageOwned = [](const QString&) { return false; };
    // No process to wait for unless a test names one.
    setup.processId = 0;
    return setup;
}

bool UpdateFixture::settle(const Updater& updater) {
    // Polls for up to 20 seconds and returns false on timeout. Idle also ends the wait, so calling
    // this before any check has started returns at once.
    return QTest::qWaitFor(
        [&updater] {
            const auto kind = updater.phase().kind;
            return kind != Updater::Phase::Kind::checking && kind != Updater::Phase::Kind::downloading;
        },
        20000);
}

QString UpdateFixture::installedVersion() const {
    const auto info = AppInfo::read(installFolder + "/app-info.json");
    // Empty when app-info.json is missing or cannot be read.
    return info ? info->version : QString();
}

}  // namespace pivora::test

namespace pivora {
void PrintTo(const Updater::Phase& phase, std::ostream* out) {
    // Indexed by the kind's integer value, so the seven names must follow the order of
    // Phase::Kind's enumerators.
    static const char* names[] = {"idle", "checking", "upToDate", "available", "downloading", "ready", "failed"};
    *out << names[static_cast<int>(phase.kind)];
    if (phase.feed) *out << " " << phase.feed->version.toStdString();
    if (phase.kind == Updater::Phase::Kind::downloading) *out << " " << phase.fraction;
    if (!phase.message.isEmpty()) *out << " \"" << phase.message.toStdString() << "\"";
}
}  // namespace pivora
