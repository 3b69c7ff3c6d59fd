// The data dictionary: every file's layout, keys and memos; the viewer edition;
// the older layouts, the version file and the probe file of the upgrade.
#include "data/dictionary.h"
#include "data/name_registry.h"

#include <QSet>
#include <QtTest>

using namespace koral;

namespace {

QSet<QString> upperNames(const FileDecl& f)
{
    QSet<QString> names;
    for (const FieldDecl& field : f.fields)
        names.insert(QString::fromLatin1(field.name).toUpper());
    return names;
}

// Every key component names a field (never a memo); key labels and
// field/memo names are unique per file, letter case ignored.
void checkConsistent(const FileDecl& f)
{
    const QSet<QString> fields = upperNames(f);
    QCOMPARE(qsizetype(fields.size()), qsizetype(f.fields.size()));
    QSet<QString> memos;
    for (const MemoDecl& m : f.memos) {
        const QString name = QString::fromLatin1(m.name).toUpper();
        QVERIFY2(!fields.contains(name), qPrintable(name));
        memos.insert(name);
        QVERIFY(m.maxLength > 0);
    }
    QCOMPARE(qsizetype(memos.size()), qsizetype(f.memos.size()));
    QSet<QString> labels;
    for (const KeyDecl& k : f.keys) {
        labels.insert(QString::fromLatin1(k.label).toUpper());
        QVERIFY(!k.components.empty());
        for (const char* c : k.components)
            QVERIFY2(fields.contains(QString::fromLatin1(c).toUpper()),
                     qPrintable(f.fullName(k.label) + u' ' + QLatin1String(c)));
        QCOMPARE(f.key(f.fullName(k.label)), &k);
    }
    QCOMPARE(qsizetype(labels.size()), qsizetype(f.keys.size()));
}

QStringList components(const KeyDecl* k)
{
    QStringList list;
    for (const char* c : k->components)
        list << QString::fromLatin1(c);
    return list;
}

} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void fieldBytes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("bytes");
        QTest::newRow("STRING(10)") << int(FieldType::String) << 10 << 0 << 10;
        QTest::newRow("CSTRING(255)") << int(FieldType::CString) << 255 << 0 << 255;
        QTest::newRow("LONG") << int(FieldType::Long) << 0 << 0 << 4;
        QTest::newRow("BYTE") << int(FieldType::Byte) << 0 << 0 << 1;
        QTest::newRow("DECIMAL(11,4)") << int(FieldType::Decimal) << 11 << 4 << 6;
        QTest::newRow("DECIMAL(11,2)") << int(FieldType::Decimal) << 11 << 2 << 6;
        QTest::newRow("DECIMAL(7,2)") << int(FieldType::Decimal) << 7 << 2 << 4;
    }
    void fieldBytes()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, scale);
        QFETCH(int, bytes);
        const FieldDecl f{"X", FieldType(type), size, scale};
        QCOMPARE(f.bytes(), bytes);
    }

    void files_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("recordBytes");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("memos");
        QTest::addColumn<bool>("primaryUnique");
        auto row = [](const char* label, const char* prefix, int bytes, int fields, int keys,
                      int memos, bool unique = true) {
            QTest::newRow(label) << QString::fromLatin1(label) << QString::fromLatin1(prefix)
                                 << bytes << fields << keys << memos << unique;
        };
        row("NETADDR", "NET", 1845, 31, 24, 5);
        row("WEBPAGES", "WEB1", 934, 14, 10, 3);
        row("NETFILES", "NET1", 552, 10, 9, 1);
        row("WEBTYPES", "WEB", 109, 4, 4, 1);
        row("KEYTERMS", "KEY", 200, 1, 1, 0);
        row("NOTES", "NOT", 442, 12, 12, 1);
        row("BROWSERS", "BRO", 260, 3, 2, 1);
        row("VIEWERS", "VIE", 360, 4, 3, 1);
        row("EMAIL", "EMA", 1119, 23, 20, 3);
        row("EMCATEG", "EMC", 41, 2, 2, 1);
        row("MAILAPP", "MAI", 260, 3, 2, 1);
        row("DOCUMENT", "DOC", 2317, 37, 37, 1);
        row("IMAGES", "IMA", 1755, 28, 22, 1);
        row("EXTERN01", "EXT", 2390, 34, 34, 1);
        row("INCOME", "INC", 852, 28, 23, 1);
        row("INCPART", "INC2", 460, 12, 12, 1, false);
        row("EXPENSES", "EXP", 852, 28, 23, 1);
        row("EXPPART", "EXP2", 460, 12, 12, 1, false);
        row("PROCESS", "PRO", 865, 37, 26, 1);
        row("REVIEW", "REV", 637, 18, 15, 1);
    }
    void files()
    {
        QFETCH(QString, label);
        QFETCH(QString, prefix);
        QFETCH(int, recordBytes);
        QFETCH(int, fields);
        QFETCH(int, keys);
        QFETCH(int, memos);
        QFETCH(bool, primaryUnique);

        const FileDecl* f = Dictionary::file(label);
        QVERIFY(f);
        QCOMPARE(Dictionary::file(label.toLower()), f);
        QCOMPARE(Dictionary::fileByPrefix(prefix), f);
        QCOMPARE(QString::fromLatin1(f->prefix), prefix);
        QCOMPARE(QString::fromLatin1(f->table), label);
        QCOMPARE(f->recordBytes(), recordBytes);
        QCOMPARE(int(f->fields.size()), fields);
        QCOMPARE(int(f->keys.size()), keys);
        QCOMPARE(int(f->memos.size()), memos);
        // Only the primary key is unique, and INCPART and EXPPART have none.
        for (size_t i = 0; i < f->keys.size(); ++i)
            QCOMPARE(f->keys[i].unique, i == 0 && primaryUnique);
        checkConsistent(*f);
    }

    void declarationOrderAndEditions()
    {
        const QStringList order{"NETADDR", "WEBPAGES", "NETFILES", "WEBTYPES", "KEYTERMS",
                                "NOTES",   "BROWSERS", "VIEWERS",  "EMAIL",    "EMCATEG",
                                "MAILAPP", "DOCUMENT", "IMAGES",   "EXTERN01", "INCOME",
                                "INCPART", "EXPENSES", "EXPPART",  "PROCESS",  "REVIEW"};
        QStringList full;
        for (const FileDecl* f : Dictionary::files())
            full << QString::fromLatin1(f->label);
        QCOMPARE(full, order);

        QStringList viewer;
        for (const FileDecl* f : Dictionary::files(Edition::Viewer))
            viewer << QString::fromLatin1(f->label);
        QStringList expected = order;
        expected.removeAll(QStringLiteral("EMCATEG"));
        QCOMPARE(viewer, expected);
        QVERIFY(!Dictionary::file(QStringLiteral("EMCATEG"), Edition::Viewer));
        QVERIFY(!Dictionary::fileByPrefix(QStringLiteral("EMC"), Edition::Viewer));
        // The viewer edition declares the same objects, not copies.
        QCOMPARE(Dictionary::file(QStringLiteral("EMAIL"), Edition::Viewer),
                 Dictionary::file(QStringLiteral("EMAIL")));
        QVERIFY(!Dictionary::file(QStringLiteral("NOSUCH")));
    }

    // Keys with several components, in their declared order.
    void compositeKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("components");
        QTest::newRow("netfile primary")
            << "NET1:NetFileIDKey" << QStringList{"NETFILE_ID", "NETADDR_ID", "WEBPAGE_ID"};
        QTest::newRow("netfile name")
            << "NET1:FILENAMEKEY" << QStringList{"FILE_NAME", "NETADDR_ID", "WEBPAGE_ID"};
        QTest::newRow("position") << "NET:POSITIONKEY" << QStringList{"POSITION", "CONTACTPERSON"};
        QTest::newRow("webtype entered")
            << "WEB:DATEENTEREDKEY" << QStringList{"DATE_ENTERED", "DATE_UPDATED", "TYPE"};
        QTest::newRow("note updated")
            << "NOT:DATEUPDATEDKEY" << QStringList{"DATE_UPDATED", "NOTE_ID"};
        QTest::newRow("email entered")
            << "EMA:DATEENTEREDKEY" << QStringList{"DATE_ENTERED", "DATE_UPDATED", "EMAIL_ID"};
        QTest::newRow("process end")
            << "PRO:DATEENDACTKEY" << QStringList{"DATE_END_ACT", "TIME_END_ACTUAL"};
        QTest::newRow("review date")
            << "REV:REVIEWDATEKEY" << QStringList{"REVIEWDATE", "REVIEWTIME"};
        QTest::newRow("extern viewer") << "EXT:VIEWER_PATH_ID" << QStringList{"VIEWER_PATH"};
    }
    void compositeKeys()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, components);
        const QString prefix = key.section(u':', 0, 0);
        const FileDecl* f = Dictionary::fileByPrefix(prefix);
        QVERIFY(f);
        const KeyDecl* k = f->key(key);
        QVERIFY(k);
        QCOMPARE(::components(k), components);
        QCOMPARE(f->key(key.section(u':', 1).toLower()), k); // without prefix, any case
    }

    void upgradeLayouts()
    {
        const QStringList v1{"V1_NET", "V1_WEB1", "V1_NET1", "V1_WEB", "V1_KEY", "V1_NOT",
                             "V1_BRO", "V1_VIE",  "V1_EMA",  "V1_EMC", "V1_MAI"};
        for (const QString& prefix : v1) {
            const FileDecl* old = Dictionary::upgradeLayout(prefix);
            QVERIFY2(old, qPrintable(prefix));
            QCOMPARE(QString::fromLatin1(old->prefix), prefix);
            const FileDecl* now = Dictionary::fileByPrefix(prefix.mid(3));
            QVERIFY(now);
            QCOMPARE(QString::fromLatin1(old->label), QString::fromLatin1(now->label));
            QCOMPARE(QString::fromLatin1(old->table), QString::fromLatin1(now->label));
            QCOMPARE(old->recordBytes(), now->recordBytes());
            QCOMPARE(old->fields.size(), now->fields.size());
            for (size_t i = 0; i < now->fields.size(); ++i) {
                QCOMPARE(QLatin1String(old->fields[i].name), QLatin1String(now->fields[i].name));
                QCOMPARE(old->fields[i].type, now->fields[i].type);
                QCOMPARE(old->fields[i].size, now->fields[i].size);
            }
            QCOMPARE(old->memos.size(), now->memos.size());
            QCOMPARE(old->keys.size(), now->keys.size());
            checkConsistent(*old);
            if (prefix == u"V1_NET1")
                continue;
            for (size_t i = 0; i < now->keys.size(); ++i)
                QCOMPARE(::components(&old->keys[i]), ::components(&now->keys[i]));
        }
        QVERIFY(Dictionary::upgradeLayout(QStringLiteral("v1_net"))); // any case
        QVERIFY(!Dictionary::upgradeLayout(QStringLiteral("V1_DOC")));

        // NETFILES version 1: the primary and file name keys have one component.
        const FileDecl* v1net1 = Dictionary::upgradeLayout(QStringLiteral("V1_NET1"));
        QCOMPARE(::components(v1net1->key(QStringLiteral("V1_NET1:NETFILEIDKEY"))),
                 QStringList{"NETFILE_ID"});
        QVERIFY(v1net1->keys[0].unique);
        QCOMPARE(::components(v1net1->key(QStringLiteral("V1_NET1:FILENAMEKEY"))),
                 QStringList{"FILE_NAME"});
        QCOMPARE(::components(v1net1->key(QStringLiteral("V1_NET1:NETADDRKEY"))),
                 QStringList{"NETADDR_ID"});
        QCOMPARE(QString::fromLatin1(v1net1->table), QStringLiteral("NETFILES"));

        // NETFILES version 2 is the current layout.
        const FileDecl* v2 = Dictionary::upgradeLayout(QStringLiteral("V2_NET1"));
        QVERIFY(v2);
        const FileDecl* netfiles = Dictionary::file(QStringLiteral("NETFILES"));
        QCOMPARE(QString::fromLatin1(v2->table), QStringLiteral("NETFILES"));
        QCOMPARE(v2->recordBytes(), 552);
        QCOMPARE(v2->memos.size(), size_t(1));
        for (size_t i = 0; i < netfiles->keys.size(); ++i)
            QCOMPARE(::components(&v2->keys[i]), ::components(&netfiles->keys[i]));
        checkConsistent(*v2);
        // The derived layouts leave the current declarations as they were.
        QCOMPARE(QLatin1String(netfiles->prefix), QLatin1String("NET1"));
        QCOMPARE(netfiles->keys[0].components.size(), size_t(3));
    }

    void versionAndProbeFiles()
    {
        const FileDecl& v = Dictionary::versionFile();
        QCOMPARE(QLatin1String(v.prefix), QLatin1String("O_UPG"));
        QCOMPARE(QLatin1String(v.table), QLatin1String("Version"));
        QCOMPARE(QLatin1String(v.label), QLatin1String("File.upg"));
        QCOMPARE(v.recordBytes(), 514);
        QCOMPARE(v.fieldIndex(QStringLiteral("FILELABEL")), 0);
        QCOMPARE(v.fields[0].type, FieldType::CString);
        QCOMPARE(v.fields[2].type, FieldType::Long);
        const KeyDecl* k = v.key(QStringLiteral("O_UPG:KEYFILELABELNAME"));
        QVERIFY(k);
        QVERIFY(k->unique);
        QCOMPARE(::components(k), (QStringList{"FILELABEL", "FILENAME"}));
        QCOMPARE(Dictionary::upgradeLayout(QStringLiteral("O_UPG")), &v);
        checkConsistent(v);

        const FileDecl& p = Dictionary::probeFile();
        QCOMPARE(p.fields.size(), size_t(1));
        QCOMPARE(QLatin1String(p.fields[0].name), QLatin1String("ABYTE"));
        QCOMPARE(p.fields[0].type, FieldType::Byte);
        QCOMPARE(p.recordBytes(), 1);
        QVERIFY(p.keys.empty());
        QVERIFY(p.memos.empty());
        QCOMPARE(Dictionary::upgradeLayout(QLatin1String(p.prefix)), &p);

        // Prefixes of all declarations are distinct, so full names never clash.
        QSet<QString> prefixes;
        for (const FileDecl* f : Dictionary::files())
            prefixes.insert(QString::fromLatin1(f->prefix).toUpper());
        for (const FileDecl* f : Dictionary::upgradeLayouts())
            prefixes.insert(QString::fromLatin1(f->prefix).toUpper());
        QCOMPARE(qsizetype(prefixes.size()),
                 qsizetype(Dictionary::files().size() + Dictionary::upgradeLayouts().size()));
    }
    void registryResolves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // empty: not resolved
        QTest::addColumn<bool>("memo");
        QTest::addColumn<int>("index");
        auto row = [](const char* name, const char* file, bool memo, int index) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(file) << memo
                                << index;
        };
        row("NET:URL", "NETADDR", true, 0);
        row("WEB1:NETADDR_ID", "WEBPAGES", false, 1);
        row("net1:Description", "NETFILES", true, 0); // any case
        row("REV:USERDEF08", "REVIEW", false, 17);
        row("V1_NET1:FILE_NAME", "NETFILES", false, 8); // an older layout
        row("O_UPG:FILEVERSION", "File.upg", false, 2);
        // Not resolved: a bound name, no prefix, no such field, a key label.
        row("BRW1::Sort3:Reset:WEB:TYPE", "", false, -1);
        row("URL", "", false, -1);
        row("NET:NOSUCH", "", false, -1);
        row("NET:NetAddrIDKey", "", false, -1);
    }
    void registryResolves()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, memo);
        QFETCH(int, index);
        const auto entry = NameRegistry::global().resolve(name);
        if (file.isEmpty()) {
            QVERIFY(!entry);
            return;
        }
        QVERIFY(entry);
        QCOMPARE(QLatin1String(entry->file->label), file);
        QCOMPARE(entry->isMemo(), memo);
        QCOMPARE(entry->index, index);
        QCOMPARE(entry->fullName().toUpper(), name.toUpper());
    }

    void registryCoversEveryName()
    {
        const NameRegistry& full = NameRegistry::global();
        int count = 0;
        for (const FileDecl* f : Dictionary::files()) {
            for (size_t i = 0; i < f->fields.size(); ++i) {
                const auto e = full.resolve(f->fullName(f->fields[i].name));
                QVERIFY(e && e->file == f && e->isField() && e->index == int(i));
            }
            for (size_t i = 0; i < f->memos.size(); ++i) {
                const auto e = full.resolve(f->fullName(f->memos[i].name));
                QVERIFY(e && e->file == f && e->isMemo() && e->index == int(i));
            }
            count += int(f->fields.size() + f->memos.size());
        }
        QVERIFY(full.names().size() > count); // the older layouts come on top
        QCOMPARE(full.names().first(), QStringLiteral("NET:NETADDR_ID"));
        QVERIFY(full.resolve(QStringLiteral("EMC:NOTE")));
        QVERIFY(!NameRegistry::global(Edition::Viewer).resolve(QStringLiteral("EMC:NOTE")));
        QVERIFY(NameRegistry::global(Edition::Viewer).resolve(QStringLiteral("EMA:NOTE")));
        QCOMPARE(full.fileByPrefix(QStringLiteral("web1")),
                 Dictionary::file(QStringLiteral("WEBPAGES")));

        QString prefix, name;
        QVERIFY(NameRegistry::split(QStringLiteral("NET:URL"), &prefix, &name));
        QCOMPARE(prefix, QStringLiteral("NET"));
        QCOMPARE(name, QStringLiteral("URL"));
        QVERIFY(
            !NameRegistry::split(QStringLiteral("BRW1::Sort3:Reset:WEB:TYPE"), nullptr, nullptr));
        QVERIFY(!NameRegistry::split(QStringLiteral(":URL"), nullptr, nullptr));
        QVERIFY(!NameRegistry::split(QStringLiteral("NET:"), nullptr, nullptr));
    }
};

QTEST_GUILESS_MAIN(TestDictionary)
#include "test_dictionary.moc"
