// Compiles the resource template of each program with the resource compiler
// and reads back what Windows would show of the executable: the icon and the
// version block of its file-properties page.
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// One block of a version resource. Blocks nest: the root holds the fixed binary data as its value,
// and the string and translation blocks as children.
struct VersionNode
{
    // "value" holds the raw bytes, and "text" tells whether they are UTF-16 text or binary data.
    QString key;
    QByteArray value;
    bool text = false;
    QList<VersionNode> children;

    // Returns the first child with exactly this key, or nullptr. The pointer leads into
    // "children", so it is good only as long as this node lives unchanged.
    const VersionNode *child(const QString &name) const
    {
        for (const VersionNode &c : children) {
            if (c.key == name)
                return &c;
        }
        return nullptr;
    }

    QString textValue() const
    {
        QString s =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(value.constData()), value.size() / 2);
        // The stored value includes its closing zero: "update" takes 14 bytes, which is 7 units,
        // and 6 remain after the chop.
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }
};

// A cursor over little-endian data. A read past the end gives zero or fewer bytes but still moves
// the position on, so a truncated file leads to wrong values and failed comparisons, not to a read
// outside the buffer.
class Reader
{
public:
    explicit Reader(const QByteArray &data) : data_(data) {}

    // Also true at the end of the data, which stops a loop whose block claims to be longer than
    // what is there.
    bool atEnd(qsizetype end) const { return pos_ >= end || pos_ >= data_.size(); }
    qsizetype pos() const { return pos_; }
    void seek(qsizetype pos) { pos_ = pos; }
    // Rounds up to a multiple of 4, so 6 becomes 8 and 8 stays. It counts from the start of the
    // buffer, so the data handed to a Reader has to begin on such a boundary itself.
    void align() { pos_ = (pos_ + 3) & ~qsizetype(3); }

    quint8 u8()
    {
        const quint8 v = pos_ < data_.size() ? quint8(data_.at(pos_)) : 0;
        ++pos_;
        return v;
    }

    quint16 u16()
    {
        const quint16 v = pos_ + 2 <= data_.size() ? qFromLittleEndian<quint16>(data_.constData() + pos_) : 0;
        pos_ += 2;
        return v;
    }

    quint32 u32()
    {
        const quint32 v = pos_ + 4 <= data_.size() ? qFromLittleEndian<quint32>(data_.constData() + pos_) : 0;
        pos_ += 4;
        return v;
    }

    // Reads UTF-16 units up to a zero, which it consumes but does not return. Without a zero it
    // stops at the end of the data.
    QString zstring()
    {
        QString s;
        while (pos_ < data_.size()) {
            const quint16 c = u16();
            if (c == 0)
                break;
            s.append(QChar(c));
        }
        return s;
    }

    QByteArray bytes(qsizetype n)
    {
        // mid() shortens the result when fewer than n bytes are left.
        QByteArray b = data_.mid(pos_, n);
        pos_ += n;
        return b;
    }

    // A name or type in a resource header: 0xFFFF and a number, or a string.
    QString idOrName()
    {
        // Looks at the first unit without consuming it, because in a plain name that unit is
        // already the first character.
        if (pos_ + 2 <= data_.size() && qFromLittleEndian<quint16>(data_.constData() + pos_) == 0xFFFF) {
            u16();
            // The units 0xFFFF and 16 give "#16", the form in which the type constants and
            // expected names below are written.
            return QStringLiteral("#%1").arg(u16());
        }
        return zstring();
    }

    // Reads a block and, by calling itself, the blocks inside it. The order is fixed: total
    // length, value length, type, key, padding, value, padding, children. The position ends right
    // after the block; the padding up to the next one is left to the caller.
    VersionNode node()
    {
        VersionNode n;
        const qsizetype start = pos_;
        const quint16 length = u16();
        // With a length of zero the position would return to the block's start and the caller's
        // loop would read it forever. Going to the end of the data ends the loops of all enclosing
        // blocks.
        if (length == 0) {
            seek(data_.size());
            return n;
        }
        const quint16 valueLength = u16();
        n.text = u16() == 1;
        n.key = zstring();
        align();
        // The value length counts 16-bit units for text but bytes for binary data, so a text value
        // of 7 stands for 14 bytes.
        n.value = bytes(n.text ? valueLength * 2 : valueLength);
        align();
        while (!atEnd(start + length)) {
            n.children.append(node());
            align();
        }
        // The declared length decides where the block ends, whatever the children consumed.
        seek(start + length);
        return n;
    }

private:
    // A QByteArray shares its bytes by reference count, so the Reader stays valid even if the
    // array it was given goes away.
    QByteArray data_;
    qsizetype pos_ = 0;
};

// One entry of a compiled .res file.
struct Resource
{
    // Type and name are in the form idOrName() returns: "#" and a number, or the plain name.
    QString type;
    QString name;
    quint16 language = 0;
    QByteArray data;
};

// Splits a .res file into its entries. Each starts with the data size and the header size, and
// both are needed to find the data and the next entry.
QList<Resource> readResources(const QByteArray &res)
{
    QList<Resource> resources;
    Reader r(res);
    while (!r.atEnd(res.size())) {
        const qsizetype start = r.pos();
        const quint32 dataSize = r.u32();
        const quint32 headerSize = r.u32();
        Resource entry;
        entry.type = r.idOrName();
        entry.name = r.idOrName();
        // Type and name vary in length; the fixed fields after them start at a multiple of 4.
        r.align();
        r.u32(); // data version
        r.u16(); // memory flags
        entry.language = r.u16();
        // Skips the header fields not read here by trusting the header size.
        r.seek(start + headerSize);
        entry.data = r.bytes(dataSize);
        // The file starts with an empty entry that only marks the format.
        if (dataSize > 0)
            resources.append(entry);
        // Entries are padded to a multiple of 4: with a header of 32 bytes and 5 bytes of data,
        // the next one starts at 40, not 37.
        r.seek(start + headerSize + dataSize);
        r.align();
    }
    return resources;
}

QList<Resource> ofType(const QList<Resource> &resources, const QString &type)
{
    QList<Resource> found;
    for (const Resource &r : resources) {
        if (r.type == type)
            found.append(r);
    }
    return found;
}

// The resource types for a single icon, an icon group and a version block, written as idOrName()
// returns numeric types.
const QString rtIcon = QStringLiteral("#3");
const QString rtGroupIcon = QStringLiteral("#14");
const QString rtVersion = QStringLiteral("#16");
// Chinese (PRC).
const quint16 chinesePrc = 0x0804;

// The keys are the names that the data rows use for "program"; the paths are set by the build.
const QHash<QString, QString> rcFiles = {
    {QStringLiteral("mirrorboard"), QStringLiteral(MIRRORBOARD_RC)},
    {QStringLiteral("mirrorboard-lite"), QStringLiteral(LITE_RC)},
    {QStringLiteral("update"), QStringLiteral(UPDATE_RC)},
};

QString icon(const char *name)
{
    return QStringLiteral(ICON_DIR "/") + QLatin1String(name);
}

} // namespace

// initTestCase() compiles and reads the three programs' templates once, and the tests then work on
// resources_. If it fails, QTest skips them.
class TestWinResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionBlock_data();
    void versionBlock();
    void strings_data();
    void strings();
    void iconGroup_data();
    void iconGroup();

private:
    // Parses a program's version block on first use and keeps the result in versions_. Gives
    // nullptr unless there is exactly one block. The pointer leads into the hash, so a later call
    // for another program may invalidate it.
    const VersionNode *versionRoot(const QString &program);

    QHash<QString, QList<Resource>> resources_;
    QHash<QString, VersionNode> versions_;
};

void TestWinResources::initTestCase()
{
    const QString windres = QStringLiteral(WINDRES);
    // CMake stores a value ending in NOTFOUND when it cannot find a program, so this reports the
    // missing tool by name before it is started.
    QVERIFY2(!windres.isEmpty() && !windres.endsWith(QLatin1String("NOTFOUND")),
             "no resource compiler: install binutils-mingw-w64-x86-64 (scripts/install-deps)");

    // Removed with its files when this function returns; by then their contents are in resources_.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (auto it = rcFiles.cbegin(); it != rcFiles.cend(); ++it) {
        const QString res = dir.filePath(it.key() + QStringLiteral(".res"));
        QProcess compiler;
        // Lets the compiler's own messages appear in the test's output, next to the failure below.
        compiler.setProcessChannelMode(QProcess::ForwardedChannels);
        // The host's preprocessor: the templates include nothing.
        compiler.start(windres, {QStringLiteral("--preprocessor=cpp"), QStringLiteral("-i"), it.value(),
                                 QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res});
        QVERIFY(compiler.waitForFinished(60000));
        // Both are checked, because the exit code means nothing after a crash.
        QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
                 qPrintable(QStringLiteral("windres failed on ") + it.value()));

        QFile file(res);
        QVERIFY(file.open(QIODevice::ReadOnly));
        resources_.insert(it.key(), readResources(file.readAll()));
    }
}

const VersionNode *TestWinResources::versionRoot(const QString &program)
{
    if (!versions_.contains(program)) {
        const QList<Resource> blocks = ofType(resources_.value(program), rtVersion);
        if (blocks.size() != 1)
            return nullptr;
        Reader r(blocks.first().data);
        versions_.insert(program, r.node());
    }
    return &versions_[program];
}

void TestWinResources::versionBlock_data()
{
    QTest::addColumn<QString>("program");
    // Each half packs two 16-bit numbers: 0x00020001 is 2.1 and 0x00000001 is 0.1, which the
    // string table spells 2.01.0001.
    QTest::addColumn<quint32>("versionMs");
    QTest::addColumn<quint32>("versionLs");

    QTest::newRow("mirrorboard") << "mirrorboard" << 0x00020001u << 0x00000001u;
    QTest::newRow("mirrorboard-lite") << "mirrorboard-lite" << 0x00020001u << 0x00000001u;
    QTest::newRow("update") << "update" << 0x00010000u << 0x00000002u;
}

void TestWinResources::versionBlock()
{
    QFETCH(QString, program);
    QFETCH(quint32, versionMs);
    QFETCH(quint32, versionLs);

    const QList<Resource> blocks = ofType(resources_.value(program), rtVersion);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().name, QStringLiteral("#1"));
    QCOMPARE(blocks.first().language, chinesePrc);

    const VersionNode *root = versionRoot(program);
    QVERIFY(root);
    QCOMPARE(root->key, QStringLiteral("VS_VERSION_INFO"));
    // The fixed part is 13 fields of 4 bytes, 52 in all. With the size checked here, field(9),
    // bytes 36 to 39, lies inside it.
    QCOMPARE(root->value.size(), 52);
    auto field = [&](qsizetype index) {
        return qFromLittleEndian<quint32>(root->value.constData() + 4 * index);
    };
    // The signature that opens the fixed version data.
    QCOMPARE(field(0), 0xFEEF04BDu);
    QCOMPARE(field(2), versionMs); // file version, major.minor
    QCOMPARE(field(3), versionLs); // .build.revision
    QCOMPARE(field(4), versionMs); // product version
    QCOMPARE(field(5), versionLs);
    QCOMPARE(field(9), 0x00000001u); // an application

    const VersionNode *varInfo = root->child(QStringLiteral("VarFileInfo"));
    QVERIFY(varInfo);
    const VersionNode *translation = varInfo->child(QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(qFromLittleEndian<quint16>(translation->value.constData()), chinesePrc);
    // Code page 1200, UTF-16, is 0x04B0. With the language 0x0804 it forms the key 080404B0 under
    // which strings() finds the table.
    QCOMPARE(qFromLittleEndian<quint16>(translation->value.constData() + 2), quint16(1200));
}

void TestWinResources::strings_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("expected");

    // The address comes from the build, so the test follows the configured value.
    const QString email = QStringLiteral("CompanyName=" CONTACT_EMAIL);
    const QString updateName = QStringLiteral("程序更新forLumora最新地址发布器");
    // clang-format off
    QTest::newRow("mirrorboard") << "mirrorboard" << QStringList{
        email,
        QStringLiteral("FileVersion=2.01.0001"),
        QStringLiteral("InternalName=mirrorboard"),
        QStringLiteral("OriginalFilename=mirrorboard.exe"),
        QStringLiteral("ProductName=Lumora社区最新地址发布器(美化版)"),
        QStringLiteral("ProductVersion=2.01.0001"),
    };
    QTest::newRow("mirrorboard-lite") << "mirrorboard-lite" << QStringList{
        QStringLiteral("Comments=地址发布器，Lite = 精简版"),
        email,
        QStringLiteral("FileVersion=2.01.0001"),
        QStringLiteral("InternalName=mirrorboard-lite"),
        QStringLiteral("OriginalFilename=mirrorboard-lite.exe"),
        QStringLiteral("ProductName=Lumora最新地址发布器 Lite"),
        QStringLiteral("ProductVersion=2.01.0001"),
    };
    QTest::newRow("update") << "update" << QStringList{
        QStringLiteral("Comments=") + updateName,
        email,
        QStringLiteral("FileVersion=1.00.0002"),
        QStringLiteral("InternalName=update"),
        QStringLiteral("OriginalFilename=update.exe"),
        QStringLiteral("ProductName=") + updateName,
        QStringLiteral("ProductVersion=1.00.0002"),
    };
    // clang-format on
}

void TestWinResources::strings()
{
    QFETCH(QString, program);
    QFETCH(QStringList, expected);

    const VersionNode *root = versionRoot(program);
    QVERIFY(root);
    const VersionNode *fileInfo = root->child(QStringLiteral("StringFileInfo"));
    QVERIFY(fileInfo);
    // A second table in another language would go unnoticed by the lookup below, hence the count.
    QCOMPARE(fileInfo->children.size(), 1);
    const VersionNode *table = fileInfo->child(QStringLiteral("080404B0"));
    QVERIFY(table);

    // Every string of the table, so that a missing, extra or wrong one shows by name.
    QStringList actual;
    for (const VersionNode &entry : table->children) {
        // node() reads a value's length differently for text and binary data, so a string not
        // marked as text would be cut to half.
        QVERIFY2(entry.text, qPrintable(entry.key));
        actual.append(entry.key + QLatin1Char('=') + entry.textValue());
    }
    // The order of strings in the table does not matter, so both lists are sorted before they are
    // compared.
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
}

void TestWinResources::iconGroup_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("iconFile");

    QTest::newRow("mirrorboard") << "mirrorboard" << icon("mirrorboard.ico");
    // The lite program shares the full program's icon file.
    QTest::newRow("mirrorboard-lite") << "mirrorboard-lite" << icon("mirrorboard.ico");
    QTest::newRow("update") << "update" << icon("update.ico");
}

void TestWinResources::iconGroup()
{
    QFETCH(QString, program);
    QFETCH(QString, iconFile);

    const QList<Resource> resources = resources_.value(program);
    const QList<Resource> groups = ofType(resources, rtGroupIcon);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name, QStringLiteral("#1"));
    QCOMPARE(groups.first().language, chinesePrc);

    // GRPICONDIR: one 48 x 48 image with 256 colours (a count of 0), 8 bits a pixel.
    Reader group(groups.first().data);
    // The group's header is three numbers: a reserved zero, 1 for icons as opposed to cursors, and
    // the count of images.
    QCOMPARE(group.u16(), quint16(0));
    QCOMPARE(group.u16(), quint16(1));
    QCOMPARE(group.u16(), quint16(1));
    QCOMPARE(group.u8(), quint8(48));
    QCOMPARE(group.u8(), quint8(48));
    QCOMPARE(group.u8(), quint8(0));
    group.u8(); // reserved
    QCOMPARE(group.u16(), quint16(1));
    QCOMPARE(group.u16(), quint16(8));
    const quint32 imageSize = group.u32();
    // The group refers to its image by number. Written with "#", it can be compared with the name
    // that readResources() gave the icon entry.
    const QString imageName = QStringLiteral("#%1").arg(group.u16());

    const QList<Resource> images = ofType(resources, rtIcon);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().name, imageName);
    QCOMPARE(quint32(images.first().data.size()), imageSize);

    // The picture is the program's own, byte for byte as in the checked-in .ico.
    QFile file(iconFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    Reader dir(ico);
    // Skips the 6-byte file header and the first 8 bytes of the only entry read here, so the size
    // is read at byte 14 and the picture's offset at byte 18.
    dir.seek(6 + 8);
    const quint32 size = dir.u32();
    const quint32 offset = dir.u32();
    QCOMPARE(images.first().data, ico.mid(offset, size));
}

// Needs no display: this main creates only a core application, which is enough for QProcess and
// files.
QTEST_GUILESS_MAIN(TestWinResources)
#include "tst_winresources.moc"
