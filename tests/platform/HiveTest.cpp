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
