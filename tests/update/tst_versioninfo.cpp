// Compiles the updater's resource template with the resource compiler and
// reads back the version block a Windows file-properties page would show.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// One block of the version resource, which is a tree: each block has a key, a value and further
// blocks of the same layout below it.
struct VersionNode
{
    QString key;
    // Raw bytes as stored; whether they are UTF-16 text or binary data is told by the text flag.
    QByteArray value;
    bool text = false;
    QList<VersionNode> children;

    // Searches direct children only and returns the first match or null. The pointer refers into
    // this node's list, so it is good only while the tree is left unchanged.
    const VersionNode *child(const QString &name) const
    {
        for (const VersionNode &c : children) {
            if (c.key == name)
                return &c;
        }
        return nullptr;
    }

    // The value's size is in bytes, two for each UTF-16 unit. Closing zeros are cut off, so
    // "update" stored in 14 bytes with its terminator comes back as 6 characters.
    QString textValue() const
    {
        QString s =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(value.constData()), value.size() / 2);
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }
};

// A cursor over little-endian data. Reads past the end give zeros or fewer bytes but still move
// the position on, so a loop over damaged data comes to its end instead of standing still.
class Reader
{
public:
    explicit Reader(const QByteArray &data) : data_(data) {}

    // Stops at the caller's limit or at the end of the data, whichever comes first, as a length
    // read from the file may point too far.
    bool atEnd(qsizetype end) const { return pos_ >= end || pos_ >= data_.size(); }
    qsizetype pos() const { return pos_; }
    void seek(qsizetype pos) { pos_ = pos; }
    // Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. It counts from the start of this
    // reader's data, not from the start of a block.
    void align() { pos_ = (pos_ + 3) & ~qsizetype(3); }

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

    // Ends after the zero unit, or at the end of the data if there is none.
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
        const QByteArray b = data_.mid(pos_, n);
        pos_ += n;
        return b;
    }

    // A name or type in a resource header: 0xFFFF and a number, or a string.
    QString idOrName()
    {
        // Looks at the marker without moving, since a string has to be read from its first unit.
        // The units 0xFFFF and 0x0010 give "#16".
        if (pos_ + 2 <= data_.size() && qFromLittleEndian<quint16>(data_.constData() + pos_) == 0xFFFF) {
            u16();
            return QStringLiteral("#%1").arg(u16());
        }
        return zstring();
    }

    // Reads a block and, by calling itself, the blocks inside it. The order is fixed: length,
    // value length, type, key, padding, value, padding, children.
    VersionNode node()
    {
        VersionNode n;
        const qsizetype start = pos_;
        const quint16 length = u16();
        // A zero length would leave the position at the start of the block, and the parent's loop
        // would read it forever; jumping to the end of the data stops that loop.
        if (length == 0) {
            seek(data_.size());
            return n;
        }
        const quint16 valueLength = u16();
        n.text = u16() == 1;
        n.key = zstring();
        align();
        // The length of a text value counts UTF-16 units, that of a binary value bytes: 10 means
        // 20 bytes for text.
        n.value = bytes(n.text ? valueLength * 2 : valueLength);
        align();
        while (!atEnd(start + length)) {
            n.children.append(node());
            align();
        }
        // The block's own length decides where it ends, whatever was read inside it. Padding after
        // it isn't included, so the parent aligns next.
        seek(start + length);
        return n;
    }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
};

const QString productName = QStringLiteral("程序更新forLumora最新地址发布器");

} // namespace

class TestVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    // Fills the members below once; the other tests only read them. A skip or failure here keeps
    // those tests from running.
    void initTestCase();
    void resourceEntry();
    void fixedVersions();
    void strings_data();
    void strings();
    void translation();

private:
    QString resourceName_;
    quint16 language_ = 0;
    VersionNode root_;
};

void TestVersionInfo::initTestCase()
{
    const QString windres = QStringLiteral(WINDRES);
    if (windres.isEmpty() || windres.endsWith(QLatin1String("NOTFOUND")))
        QSKIP("no resource compiler (windres) found");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString res = dir.filePath(QStringLiteral("update.res"));
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::ForwardedChannels);
    // The host's preprocessor: the template includes nothing.
    compiler.start(windres,
                   {QStringLiteral("--preprocessor=cpp"), QStringLiteral("-i"), QStringLiteral(UPDATE_RC),
                    QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res});
    // Also false if the compiler couldn't be started at all.
    QVERIFY(compiler.waitForFinished(60000));
    QCOMPARE(compiler.exitCode(), 0);

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read whole into memory, as the temporary folder goes away at the end of this function.
    const QByteArray data = file.readAll();

    Reader r(data);
    int versionBlocks = 0;
    // Walks the entries of the .res file, each a header followed by its data. The sizes in the
    // header lead from one entry to the next, so entries of other types are passed over unread.
    while (!r.atEnd(data.size())) {
        const qsizetype start = r.pos();
        const quint32 dataSize = r.u32();
        const quint32 headerSize = r.u32();
        const QString type = r.idOrName();
        const QString name = r.idOrName();
        r.align();
        r.u32(); // data version
        r.u16(); // memory flags
        const quint16 language = r.u16();
        r.seek(start + headerSize);
        // Number 16 is the resource type of version information.
        if (type == QLatin1String("#16")) {
            ++versionBlocks;
            resourceName_ = name;
            language_ = language;
            // A reader of its own makes offset 0 the start of the block, from which its padding is
            // counted.
            Reader block(r.bytes(dataSize));
            root_ = block.node();
        }
        r.seek(start + headerSize + dataSize);
        // The next entry starts on a multiple of 4, and dataSize doesn't include the padding
        // before it.
        r.align();
    }
    QCOMPARE(versionBlocks, 1);
}

void TestVersionInfo::resourceEntry()
{
    QCOMPARE(resourceName_, QStringLiteral("#1"));
    // Chinese (PRC).
    QCOMPARE(language_, quint16(0x0804));
    QCOMPARE(root_.key, QStringLiteral("VS_VERSION_INFO"));
}

void TestVersionInfo::fixedVersions()
{
    QCOMPARE(root_.value.size(), 52);
    // The fixed part is 13 values of 4 bytes, 52 in all, so field(2) is read at byte 8.
    auto field = [&](int index) { return qFromLittleEndian<quint32>(root_.value.constData() + 4 * index); };
    QCOMPARE(field(0), 0xFEEF04BDu);
    // Each half of the value holds one number, the high one first: 0x00010000 is 1.0, and with
    // 0x00000002 the whole version is 1.0.0.2.
    QCOMPARE(field(2), 0x00010000u); // file version 1.0
    QCOMPARE(field(3), 0x00000002u); // .0.2
    QCOMPARE(field(4), 0x00010000u); // product version 1.0
    QCOMPARE(field(5), 0x00000002u); // .0.2
    QCOMPARE(field(9), 0x00000001u); // an application
}

void TestVersionInfo::strings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    // clang-format off
    QTest::newRow("Comments") << "Comments" << productName;
    QTest::newRow("CompanyName") << "CompanyName" << QStringLiteral(CONTACT_EMAIL);
    QTest::newRow("FileVersion") << "FileVersion" << "1.00.0002";
    QTest::newRow("InternalName") << "InternalName" << "update";
    QTest::newRow("OriginalFilename") << "OriginalFilename" << "update.exe";
    QTest::newRow("ProductName") << "ProductName" << productName;
    QTest::newRow("ProductVersion") << "ProductVersion" << "1.00.0002";
    // clang-format on
}

void TestVersionInfo::strings()
{
    QFETCH(QString, name);
    QFETCH(QString, value);

    const VersionNode *fileInfo = root_.child(QStringLiteral("StringFileInfo"));
    QVERIFY(fileInfo);
    QCOMPARE(fileInfo->children.size(), 1);
    // The table's key joins language 0804 and code page 04B0 in hexadecimal, the same pair that
    // translation() checks.
    const VersionNode *table = fileInfo->child(QStringLiteral("080404B0"));
    QVERIFY(table);
    const VersionNode *entry = table->child(name);
    QVERIFY(entry);
    QVERIFY(entry->text);
    QCOMPARE(entry->textValue(), value);
}

// Readers use this pair to find the string table, so it must agree with the table's key: 0x0804 is
// the language, and 1200 is 0x04B0, Unicode.
void TestVersionInfo::translation()
{
    const VersionNode *varInfo = root_.child(QStringLiteral("VarFileInfo"));
    QVERIFY(varInfo);
    const VersionNode *translation = varInfo->child(QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(qFromLittleEndian<quint16>(translation->value.constData()), quint16(0x0804));
    QCOMPARE(qFromLittleEndian<quint16>(translation->value.constData() + 2), quint16(1200));
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
