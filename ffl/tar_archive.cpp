#include "ffl/tar_archive.h"

#include "store/safe_file.h"

#include <QCryptographicHash>
#include <array>
#include <cstring>

namespace ffl::tar {
namespace {

constexpr qint64 block = 512;
// Content moves in pieces of at most 1 MiB, so memory use does not grow with the size of a file.
constexpr qint64 chunk = 1 << 20;

// Header layout (offset, length) of the fields this archive uses.
struct Spot {
    int offset;
    int length;
};
constexpr Spot name_spot{0, 100};
constexpr Spot mode_spot{100, 8};
constexpr Spot uid_spot{108, 8};
constexpr Spot gid_spot{116, 8};
constexpr Spot size_spot{124, 12};
constexpr Spot mtime_spot{136, 12};
constexpr Spot checksum_spot{148, 8};
constexpr int type_offset = 156;
constexpr Spot magic_spot{257, 6};
constexpr Spot version_spot{263, 2};
constexpr Spot prefix_spot{345, 155};

// Fills the field to its full length: 0644 in an 8-byte field becomes "0000644" and a NUL. The
// last byte is kept for the NUL, so a 12-byte field has room for 11 digits.
void put_octal(std::array<char, block>& h, Spot s, qint64 value) {
    // Digits, then a NUL, as GNU and POSIX tar write them.
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(s.length - 1, '0');
    std::memcpy(h.data() + s.offset, digits.constData(), static_cast<size_t>(s.length - 1));
    h[static_cast<size_t>(s.offset + s.length - 1)] = '\0';
}

// Accepts leading blanks, then octal digits up to a NUL, a blank or the end of the field. A field
// without a digit is refused rather than read as zero. The longest field read this way has 12
// bytes, thus at most 36 bits, which cannot overflow the result.
bool get_octal(const char* h, Spot s, qint64* value) {
    qint64 v = 0;
    int i = 0;
    while (i < s.length && h[s.offset + i] == ' ') {
        ++i;
    }
    int digits = 0;
    for (; i < s.length; ++i) {
        const char c = h[s.offset + i];
        if (c == '\0' || c == ' ') {
            break;
        }
        if (c < '0' || c > '7') {
            return false;
        }
        v = v * 8 + (c - '0');
        ++digits;
    }
    // What follows the digits must be NUL or blank, so no other text can hide behind the number.
    for (; i < s.length; ++i) {
        if (h[s.offset + i] != '\0' && h[s.offset + i] != ' ') {
            return false;
        }
    }
    *value = v;
    return digits > 0;
}

// The checksum field is not part of its own sum, so it is read only in the one form written
// here (six octal digits, NUL, blank): any other byte there is a change the sum cannot see.
bool stored_checksum(const char* h, qint64* value) {
    const char* f = h + checksum_spot.offset;
    qint64 v = 0;
    for (int i = 0; i < 6; ++i) {
        if (f[i] < '0' || f[i] > '7') {
            return false;
        }
        v = v * 8 + (f[i] - '0');
    }
    *value = v;
    return f[6] == '\0' && f[7] == ' ';
}

// Counts the checksum field as eight blanks, so the sum is the same before the field is filled and
// after. Bytes are added as unsigned, since a signed char would change the sum for names outside
// ASCII. The largest sum, 504 * 255 + 8 * 32 = 128776, is 373410 in octal and fits the six digits
// stored.
qint64 checksum_of(const char* h) {
    qint64 sum = 0;
    for (int i = 0; i < block; ++i) {
        const bool in_field =
            i >= checksum_spot.offset && i < checksum_spot.offset + checksum_spot.length;
        sum += in_field ? ' ' : static_cast<unsigned char>(h[i]);
    }
    return sum;
}

QString field_text(const char* h, Spot s) {
    const char* p = h + s.offset;
    // A name may fill its field to the last byte with no NUL after it, so the search must stop at
    // the field's length.
    const void* nul = std::memchr(p, '\0', static_cast<size_t>(s.length));
    const qsizetype n = nul ? static_cast<const char*>(nul) - p : s.length;
    return QString::fromUtf8(p, n);
}

bool all_zero(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c != '\0') {
            return false;
        }
    }
    return true;
}

QString hex(QCryptographicHash& hash) {
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

bool safe_relative_path(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\')) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    // The split turns a doubled or trailing slash into an empty part, so "a//b" and "a/" are
    // refused along with "a/../b".
    for (const QString& part : name.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..") {
            return false;
        }
    }
    return true;
}

bool Writer::header(const QString& name, qint64 size, qint64 mtime, int mode, QString* error) {
    if (!safe_relative_path(name)) {
        *error = QStringLiteral("%1 cannot be stored in an archive").arg(name);
        return false;
    }
    std::array<char, block> h{};
    const QByteArray path = name.toUtf8();
    QByteArray prefix;
    QByteArray base = path;
    if (path.size() > name_spot.length) {
        // ustar splits a long path at a '/' into a prefix and a name.
        const qsizetype cut = path.lastIndexOf('/', prefix_spot.length);
        if (cut <= 0 || path.size() - cut - 1 > name_spot.length) {
            *error = QStringLiteral("the path %1 is too long for an archive").arg(name);
            return false;
        }
        prefix = path.left(cut);
        base = path.mid(cut + 1);
    }
    std::memcpy(h.data() + name_spot.offset, base.constData(), static_cast<size_t>(base.size()));
    std::memcpy(h.data() + prefix_spot.offset, prefix.constData(),
                static_cast<size_t>(prefix.size()));
    put_octal(h, mode_spot, mode & 0777);
    put_octal(h, uid_spot, 0);
    put_octal(h, gid_spot, 0);
    put_octal(h, size_spot, size);
    put_octal(h, mtime_spot, mtime);
    h[type_offset] = '0';
    std::memcpy(h.data() + magic_spot.offset, "ustar", 6);
    std::memcpy(h.data() + version_spot.offset, "00", 2);
    const QByteArray sum = QByteArray::number(checksum_of(h.data()), 8).rightJustified(6, '0');
    std::memcpy(h.data() + checksum_spot.offset, sum.constData(), 6);
    h[static_cast<size_t>(checksum_spot.offset + 6)] = '\0';
    h[static_cast<size_t>(checksum_spot.offset + 7)] = ' ';
    if (file_.write(h.data(), block) != block) {
        *error = file_.errorString();
        return false;
    }
    return true;
}

bool Writer::pad(qint64 size, QString* error) {
    // 1000 bytes need 24 more to reach 1024. The outer remainder turns a full 512 into 0 when the
    // size is already a multiple.
    const qint64 rest = (block - size % block) % block;
    if (rest > 0 && file_.write(QByteArray(rest, '\0')) != rest) {
        *error = file_.errorString();
        return false;
    }
    return true;
}

bool Writer::add_file(const QString& name, const QString& source_path, qint64 mtime,
                      QString* sha256, QString* error, int mode) {
    QFile in(source_path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(source_path, in.errorString());
        return false;
    }
    // The size is fixed in the header first; a file that grows meanwhile is cut at that size.
    const qint64 size = in.size();
    if (!header(name, size, mtime, mode, error)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 left = size;
    while (left > 0) {
        const QByteArray piece = in.read(std::min(left, chunk));
        if (piece.isEmpty()) {
            *error = QStringLiteral("%1 shrank while it was being archived").arg(source_path);
            return false;
        }
        hash.addData(piece);
        if (file_.write(piece) != piece.size()) {
            *error = file_.errorString();
            return false;
        }
        left -= piece.size();
    }
    *sha256 = hex(hash);
    return pad(size, error);
}

bool Writer::add_data(const QString& name, const QByteArray& data, qint64 mtime, QString* sha256,
                      QString* error) {
    if (!header(name, data.size(), mtime, 0644, error)) {
        return false;
    }
    if (file_.write(data) != data.size()) {
        *error = file_.errorString();
        return false;
    }
    if (sha256 != nullptr) {
        *sha256 =
            QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }
    return pad(data.size(), error);
}

bool Writer::close(QString* error) {
    // Flushing brings out write errors still held back by buffering, so success is not reported
    // too early. The file itself stays open for its owner.
    if (file_.write(QByteArray(2 * block, '\0')) != 2 * block || !file_.flush()) {
        *error = file_.errorString();
        return false;
    }
    return true;
}

bool read(const QString& path, const Visitor& visitor, QString* error) {
    // A pipe or a device has no end to wait for.
    QFile in;
    if (!store::open_regular_file(path, in, error)) {
        return false;
    }
    for (;;) {
        const qint64 at = in.pos();
        const QByteArray h = in.read(block);
        if (h.size() != block) {
            *error = QStringLiteral("the archive ends early at byte %1").arg(at);
            return false;
        }
        if (all_zero(h)) {
            const QByteArray second = in.read(block);
            if (second.size() != block || !all_zero(second)) {
                *error = QStringLiteral("damaged closing block at byte %1").arg(at + block);
                return false;
            }
            // GNU tar pads the archive to a record size with zeros; anything else is a fault.
            for (;;) {
                const QByteArray rest = in.read(chunk);
                if (rest.isEmpty()) {
                    return true;
                }
                if (!all_zero(rest)) {
                    *error = QStringLiteral("unexpected bytes after the end of the archive");
                    return false;
                }
            }
        }
        qint64 stored_sum = 0;
        if (!stored_checksum(h.constData(), &stored_sum) ||
            stored_sum != checksum_of(h.constData())) {
            *error = QStringLiteral("damaged entry header at byte %1 (checksum)").arg(at);
            return false;
        }
        if (field_text(h.constData(), magic_spot) != u"ustar") {
            *error = QStringLiteral("entry at byte %1 is not a ustar entry").arg(at);
            return false;
        }
        Entry e;
        qint64 mode = 0;
        const QString prefix = field_text(h.constData(), prefix_spot);
        e.name = field_text(h.constData(), name_spot);
        if (!prefix.isEmpty()) {
            e.name = prefix + u'/' + e.name;
        }
        const char type = h.at(type_offset);
        if ((type != '0' && type != '\0') || !safe_relative_path(e.name) ||
            !get_octal(h.constData(), size_spot, &e.size) ||
            !get_octal(h.constData(), mtime_spot, &e.mtime) ||
            !get_octal(h.constData(), mode_spot, &mode)) {
            *error =
                QStringLiteral("entry at byte %1 is not a plain file with a safe name").arg(at);
            return false;
        }
        // Set-user and set-group bits are never restored.
        e.mode = static_cast<int>(mode & 0777);
        if (visitor.begin && !visitor.begin(e, error)) {
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 left = e.size;
        while (left > 0) {
            const QByteArray piece = in.read(std::min(left, chunk));
            if (piece.isEmpty()) {
                *error = QStringLiteral("the archive ends inside %1").arg(e.name);
                return false;
            }
            hash.addData(piece);
            if (visitor.piece && !visitor.piece(piece, error)) {
                return false;
            }
            left -= piece.size();
        }
        const qint64 rest = (block - e.size % block) % block;
        const QByteArray padding = in.read(rest);
        if (padding.size() != rest || !all_zero(padding)) {
            *error = QStringLiteral("damaged padding after %1").arg(e.name);
            return false;
        }
        if (visitor.end && !visitor.end(e, hex(hash), error)) {
            return false;
        }
    }
}

QString first_entry_name(const QString& path) {
    QFile in;
    if (!store::open_regular_file(path, in, nullptr)) {
        return {};
    }
    const QByteArray h = in.read(block);
    qint64 sum = 0;
    if (h.size() != block || !stored_checksum(h.constData(), &sum) ||
        sum != checksum_of(h.constData()) || field_text(h.constData(), magic_spot) != u"ustar") {
        return {};
    }
    return field_text(h.constData(), name_spot);
}

} // namespace ffl::tar
