#include "platform/Hive.h"

#include <gtest/gtest.h>

namespace {
const QString kUser = QStringLiteral("HKEY_CURRENT_USER");
}

TEST(Hive, everyValueTypeSurvivesSerializeAndParse)
{
    Hive hive(kUser);
    Hive::Key &key = hive.createKey(QStringLiteral("Software\\Qel\\Mirvel"));
    QByteArray bigBinary;
    for (int i = 0; i < 420; ++i)
        bigBinary.append(char(i * 7));
    const QList<RegValue> values = {
        RegValue::String(QStringLiteral("Plain"), QStringLiteral("Zarnok")),
        RegValue::String(QStringLiteral("Quoted"), QStringLiteral("say \"hi\" \\ C:\\dir\\")),
        RegValue::String(QStringLiteral("Cyrillic"), QStringLiteral("Тренажёр-экзаменатор ЁЖ")),
        RegValue::String(QStringLiteral("Multiline"), QStringLiteral("one\r\ntwo")),
        RegValue::String(QStringLiteral("Empty"), QString()),
        RegValue::String(QString(), QStringLiteral("default value")),
        RegValue::Dword(QStringLiteral("Dword"), 0xFFFFFFFEu),
        RegValue::Dword(QStringLiteral("Zero"), 0),
        RegValue::Raw(QStringLiteral("Heart"), REG_BINARY, bigBinary),
        RegValue::Raw(QStringLiteral("EmptyBinary"), REG_BINARY, QByteArray()),
        RegValue::Raw(QStringLiteral("Expand"), REG_EXPAND_SZ, QByteArray("%\0A\0\0\0", 6)),
        RegValue::Raw(QStringLiteral("Qword"), 0xb, QByteArray::fromHex("0102030405060708")),
        RegValue::Raw(QStringLiteral("None"), REG_NONE, QByteArray::fromHex("ff")),
    };
    for (const RegValue &v : values)
        Hive::setValue(key, v);
    hive.createKey(QStringLiteral("Software\\Empty\\Leaf"));

    const QString text = hive.serialize();
    QString error;
    const auto parsed = Hive::Parse(text, kUser, &error);
    ASSERT_TRUE(parsed) << error.toStdString();
    EXPECT_TRUE(*parsed == hive);
    const Hive::Key *back = parsed->findKey(QStringLiteral("\\SOFTWARE\\qel\\MIRVEL\\"));
    ASSERT_NE(back, nullptr);
    for (const RegValue &v : values) {
        const RegValue *got = Hive::findValue(*back, v.name);
        ASSERT_NE(got, nullptr) << v.name.toStdString();
        EXPECT_EQ(*got, v) << v.name.toStdString();
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("Windows Registry Editor Version 5.00\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Quoted\"=\"say \\\"hi\\\" \\\\ C:\\\\dir\\\\\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Dword\"=dword:fffffffe")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Qword\"=hex(b):01,02,03,04,05,06,07,08")));
    for (const QString &line : text.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

TEST(Hive, deleteKeyTakesItsSubkeysOnly)
{
    Hive hive(kUser);
    hive.createKey(QStringLiteral("A\\B\\C"));
    hive.createKey(QStringLiteral("A\\B2"));
    hive.createKey(QStringLiteral("A\\BB"));
    EXPECT_TRUE(hive.deleteKey(QStringLiteral("a\\b")));
    EXPECT_EQ(hive.findKey(QStringLiteral("A\\B")), nullptr);
    EXPECT_EQ(hive.findKey(QStringLiteral("A\\B\\C")), nullptr);
    EXPECT_NE(hive.findKey(QStringLiteral("A\\B2")), nullptr);
    EXPECT_NE(hive.findKey(QStringLiteral("A\\BB")), nullptr);
    EXPECT_FALSE(hive.deleteKey(QStringLiteral("A\\B")));
}

TEST(Hive, malformedTextIsRejectedWithItsLine)
{
    struct Case
    {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"garbage", "line 1: not a registry file"},
        {"Windows Registry Editor Version 5.00\n\n\"v\"=\"x\"\n", "line 3: value outside a key"},
        {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n", "line 2: key outside"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:12\n",
         "line 3: bad dword"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v\"=hex:1g\n",
         "line 3: bad hex bytes"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v=\"x\"\n",
         "line 3: '=' expected"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(Hive::Parse(QString::fromUtf8(c.text), kUser, &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(Hive, acceptsWindowsLineEndingsAndWrappedHex)
{
    const QString text = QStringLiteral(
        "\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"
        "\"Bytes\"=hex:01,02,\\\r\n  03\r\n@=\"d\"\r\n");
    const auto hive = Hive::Parse(text, kUser, nullptr);
    ASSERT_TRUE(hive);
    const Hive::Key *key = hive->findKey(QStringLiteral("Software"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Hive::findValue(*key, QStringLiteral("Bytes"))->data, QByteArray::fromHex("010203"));
    EXPECT_EQ(Hive::findValue(*key, QString())->text, QStringLiteral("d"));
}

// Whatever parses saves back with the same meaning, byte for byte where bytes were given.
TEST(Hive, unusualStringsSurviveTheRoundTripExactly)
{
    struct Case
    {
        const char *what;
        const char *valueLine;
    };
    const Case cases[] = {
        {"lone high surrogate", "\"S\"=hex(1):41,00,00,d8,42,00,00,00"},
        {"lone low surrogate", "\"S\"=hex(1):00,dc,00,00"},
        {"odd length", "\"S\"=hex(1):41,00,42"},
        {"no terminating zero", "\"S\"=hex(1):41,00,42,00"},
        {"text after the zero", "\"S\"=hex(1):41,00,00,00,42,00,00,00"},
        {"empty", "\"S\"=hex(1):"},
        {"line break", "\"S\"=hex(1):41,00,0a,00,00,00"},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CURRENT_USER\\K]\n") +
                                c.valueLine + "\n\n";
        QString error;
        const auto first = Hive::Parse(text, kUser, &error);
        ASSERT_TRUE(first) << c.what << ": " << error.toStdString();
        const QByteArray saved = first->serialize();
        EXPECT_EQ(saved, text) << c.what;
        const auto second = Hive::Parse(saved, kUser, &error);
        ASSERT_TRUE(second) << c.what;
        EXPECT_TRUE(*second == *first) << c.what;
    }
    // A lone surrogate set from code is not turned into "?" by the quoted form either.
    Hive hive(kUser);
    QString odd = QStringLiteral("a");
    odd.append(QChar(0xD800));
    Hive::setValue(hive.createKey(QStringLiteral("K")), RegValue::String(QStringLiteral("S"), odd));
    const auto back = Hive::Parse(hive.serialize(), kUser, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(Hive::findValue(*back->findKey(QStringLiteral("K")), QStringLiteral("S"))->text, odd);
}

TEST(Hive, textThatIsNotUtf8IsRejected)
{
    QString error;
    const QByteArray text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n"
                            "\"S\"=\"caf\xE9\"\n";
    EXPECT_FALSE(Hive::Parse(text, kUser, &error));
    EXPECT_EQ(error, QStringLiteral("line 4: not UTF-8 text"));
}

TEST(Hive, manyValuesInOneKeyLoadInOnePass)
{
    // 40 000 values took seconds with a search per value; the index makes it linear.
    Hive hive(kUser);
    Hive::Key &key = hive.createKey(QStringLiteral("K"));
    for (int i = 0; i < 40000; ++i)
        Hive::setValue(key, RegValue::Dword(QStringLiteral("V%1").arg(i), std::uint32_t(i)));
    Hive::setValue(key, RegValue::Dword(QStringLiteral("v17"), 99)); // same name, other case
    const auto back = Hive::Parse(hive.serialize(), kUser, nullptr);
    ASSERT_TRUE(back);
    const Hive::Key *k = back->findKey(QStringLiteral("K"));
    EXPECT_EQ(k->values.size(), 40000);
    EXPECT_EQ(Hive::findValue(*k, QStringLiteral("V17"))->dword(), 99u);
    EXPECT_EQ(Hive::findValue(*k, QStringLiteral("v39999"))->dword(), 39999u);
    Hive::Key &writable = *const_cast<Hive *>(&*back)->findKey(QStringLiteral("K"));
    EXPECT_TRUE(Hive::deleteValue(writable, QStringLiteral("V0")));
    EXPECT_EQ(Hive::findValue(writable, QStringLiteral("V0")), nullptr);
    EXPECT_EQ(Hive::findValue(writable, QStringLiteral("V1"))->dword(), 1u);
}
