/*
 * Implements the updater's pure decisions: ordering version strings, matching a feed's minimum
 * system version against the running glibc, and checking Ed25519 signatures with libsodium.
 * Version order comes from numericCompare, which walks both strings together and compares digit
 * runs as whole numbers. The helpers in the unnamed namespace are used only here.
 */
#include "pivora/update_logic.h"

#include <QStringList>

#include <gnu/libc-version.h>
#include <sodium.h>

#include <array>

namespace pivora::UpdateLogic {

namespace {

// Only ASCII digits count, so other Unicode digits are compared as plain characters.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Compares the digit runs starting at a[i] and b[j] by value, without converting (a run may
// be longer than any integer); moves both indices past their runs.
int compareDigitRuns(const QString& a, qsizetype& i, const QString& b, qsizetype& j) {
    // Leading zeros are skipped but an all-zero run keeps its last zero: "007" reads as "7" and
    // "00" as "0".
    const auto run = [](const QString& s, qsizetype& k) {
        while (k < s.size() && s[k] == QLatin1Char('0') && k + 1 < s.size() && isDigit(s[k + 1])) ++k;
        const qsizetype begin = k;
        while (k < s.size() && isDigit(s[k])) ++k;
        return QStringView(s).mid(begin, k - begin);
    };
    const QStringView x = run(a, i);
    const QStringView y = run(b, j);
    // With leading zeros gone, a longer run is the larger number ("10" beats "9"); runs of equal
    // length compare digit by digit.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y) < 0 ? -1 : (x.compare(y) > 0 ? 1 : 0);
}

// "1.10" against "1.9": 1 equals 1, the dots match, then 10 beats 9, giving 1.
int numericCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (const int order = compareDigitRuns(a, i, b, j); order != 0) return order;
            continue;
        }
        // Characters compare by UTF-16 code unit, so "B" sorts before "a".
        if (a[i] != b[j]) return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string is a prefix of the other, the longer one is greater: "1.2.1" is newer than
    // "1.2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::optional<QByteArray> strictBase64(const QString& text) {
    // Invalid Base64 characters make decoding fail instead of being skipped; non-Latin-1
    // characters become '?' in toLatin1 and so fail too.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace

bool isNewer(const QString& offered, const QString& running) { return numericCompare(offered, running) > 0; }

bool systemSupports(const std::optional<QString>& minimum, CLibraryVersion cLibrary) {
    if (!minimum || minimum->isEmpty()) return true;
    std::array<int, 3> required{0, 0, 0};
    std::size_t count = 0;
    // Empty pieces are dropped, so "2..36" reads as 2.36; pieces that are not plain unsigned
    // decimals are skipped, only the first three numbers are kept, and missing parts stay 0.
    for (const QString& piece : minimum->split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool whole = false;
        const int number = piece.toInt(&whole, 10);
        if (!whole || piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-'))) continue;
        if (count < required.size()) required[count++] = number;
    }
    const std::array<int, 3> running{cLibrary.major, cLibrary.minor, cLibrary.patch};
    for (std::size_t k = 0; k < 3; ++k) {
        // The first differing part decides: a minimum of 2.38 against a running 2.36 fails; "2.36"
        // against 2.36.0 matches in every part and passes.
        if (required[k] != running[k]) return required[k] < running[k];
    }
    return true;
}

CLibraryVersion runningCLibraryVersion() {
    CLibraryVersion version;
    // A part that isn't a number reads as 0 through toInt.
    const QStringList parts = QString::fromLatin1(gnu_get_libc_version()).split(QLatin1Char('.'));
    if (parts.size() > 0) version.major = parts[0].toInt();
    if (parts.size() > 1) version.minor = parts[1].toInt();
    if (parts.size() > 2) version.patch = parts[2].toInt();
    return version;
}

bool verify(const QByteArray& data, const QString& signatureBase64, const QString& publicKeyBase64) {
    // sodium_init may be called again and again; only a negative result means libsodium can't be
    // used.
    if (sodium_init() < 0) return false;
    const auto signature = strictBase64(signatureBase64);
    const auto key = strictBase64(publicKeyBase64);
    if (!signature || !key) return false;
    // The sizes are checked before the raw pointers go to libsodium, which reads fixed lengths
    // from them.
    if (signature->size() != crypto_sign_BYTES || key->size() != crypto_sign_PUBLICKEYBYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

}  // namespace pivora::UpdateLogic
