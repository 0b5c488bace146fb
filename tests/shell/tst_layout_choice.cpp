// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of the layout switch: sway's message framing, the pickers
// of the Russian layout and the choice of mechanism from the session.
#include <QtTest>

#include "platform/kde/kde_layouts.h"
#include "platform/platform_services.h"
#include "platform/sway/i3_ipc.h"
#include "platform/sway/sway_layouts.h"

// Runs the layout-switch helpers on fixed input, with no sway, KDE or X server involved. The
// helpers under test are sway's i3-ipc framing and decoding, the picking of Russian keyboards from
// a sway inputs reply, the quoting of a sway switch command, the picking of a Russian KDE layout,
// the reading of the KDE switch mode from kxkbrc, and the choice of a mechanism from a session.
// The metatype declarations let QFETCH carry these project types and vectors as data columns.
Q_DECLARE_METATYPE(TLayoutMechanism)
Q_DECLARE_METATYPE(TSession)
Q_DECLARE_METATYPE(std::vector<TSwayKeyboard>)
Q_DECLARE_METATYPE(std::vector<TKdeLayoutName>)

namespace {

// Every decoder row is framed as a GetInputs message, so every message the decoder hands back must
// carry that type's code.
QByteArray Frame(QByteArrayView payload) {
  return EncodeI3IpcMessage(TI3IpcType::GetInputs, payload);
}

// Builds one sway input object as raw JSON text. The identifier and type are pasted between quotes
// unescaped, and names is the inside of the layout list, so a row can put JSON escapes or several
// names straight into the reply.
QByteArray Keyboard(const QByteArray& identifier, const QByteArray& names, int active,
                    const QByteArray& type = "keyboard") {
  return R"({"identifier": ")" + identifier + R"(", "type": ")" + type +
         R"(", "xkb_layout_names": [)" + names + R"(], "xkb_active_layout_index": )" +
         QByteArray::number(active) + "}";
}

}  // namespace

class TestLayoutChoice : public QObject {
  Q_OBJECT

 private slots:
  void i3IpcDecoder_data();
  void i3IpcDecoder();
  void i3IpcHeader();
  void swayRussianKeyboards_data();
  void swayRussianKeyboards();
  void swaySwitchCommand_data();
  void swaySwitchCommand();
  void kdeRussianLayout_data();
  void kdeRussianLayout();
  void kdeSwitchMode_data();
  void kdeSwitchMode();
  void mechanism_data();
  void mechanism();
};

void TestLayoutChoice::i3IpcDecoder_data() {
  QTest::addColumn<QByteArrayList>("reads");
  // Each payload the decoder completed, in order, across all reads of the row.
  QTest::addColumn<QByteArrayList>("payloads");  // the messages taken
  // The status returned by the last Take call, which is the one that ended the loop: Incomplete
  // once every whole message is taken, or Invalid.
  QTest::addColumn<int>("status");               // after the last take

  const QByteArray payload = R"([{"identifier": "1:1:kbd"}])";
  const QByteArray whole = Frame(payload);
  using S = TI3IpcDecoder::TStatus;
  // A whole message still ends on Incomplete, because the loop keeps calling Take until it stops
  // returning Complete.
  QTest::addRow("one read") << QByteArrayList{whole} << QByteArrayList{payload}
                            << int(S::Incomplete);
  // The header is the six-byte magic, then a four-byte length, then a four-byte type. So 3 falls
  // in the magic, 8 in the length field and 20 past the 14-byte header into the payload.
  QTest::addRow("split in the magic") << QByteArrayList{whole.left(3), whole.mid(3)}
                                      << QByteArrayList{payload} << int(S::Incomplete);
  QTest::addRow("split in the length") << QByteArrayList{whole.left(8), whole.mid(8)}
                                       << QByteArrayList{payload} << int(S::Incomplete);
  QTest::addRow("split in the payload") << QByteArrayList{whole.left(20), whole.mid(20)}
                                        << QByteArrayList{payload} << int(S::Incomplete);
  // One read per byte, so the decoder has to keep partial state across every boundary of the
  // frame.
  QByteArrayList bytes;
  for (char byte : whole) bytes.append(QByteArray(1, byte));
  QTest::addRow("byte by byte") << bytes << QByteArrayList{payload} << int(S::Incomplete);
  // A single read holding two frames must give both payloads, which shows that Take leaves the
  // bytes after a message buffered.
  QTest::addRow("two in one read")
      << QByteArrayList{whole + Frame("[]")} << QByteArrayList{payload, "[]"} << int(S::Incomplete);
  // A zero length is a complete message whose payload is the empty array, not an incomplete one.
  QTest::addRow("empty payload") << QByteArrayList{Frame("")} << QByteArrayList{""}
                                 << int(S::Incomplete);
  // One byte short gives no message and no error: the decoder waits for more.
  QTest::addRow("short read") << QByteArrayList{whole.chopped(1)} << QByteArrayList{}
                              << int(S::Incomplete);
  // The magic differs only in its last byte, and the rest of the frame is intact.
  QTest::addRow("wrong magic") << QByteArrayList{"i3-ipX" + whole.mid(6)} << QByteArrayList{}
                               << int(S::Invalid);
  // Only four bytes arrive, fewer than a header, yet they already fail to match the magic. The
  // decoder has to reject this without waiting for a full header.
  QTest::addRow("wrong magic, seen early")
      << QByteArrayList{"HTTP"} << QByteArrayList{} << int(S::Invalid);
  // The message before the junk is still delivered before the decoder reports Invalid.
  QTest::addRow("wrong magic after a message")
      << QByteArrayList{whole + "garbage"} << QByteArrayList{payload} << int(S::Invalid);
  // The four bytes after the magic are the length field. Overwriting them gives a frame whose
  // announced length the decoder must refuse outright, rather than wait for it.
  QByteArray huge = Frame("");
  huge.replace(6, 4, QByteArray("\xff\xff\xff\x7f", 4));
  QTest::addRow("length beyond any reply")
      << QByteArrayList{huge} << QByteArrayList{} << int(S::Invalid);
}

void TestLayoutChoice::i3IpcDecoder() {
  QFETCH(QByteArrayList, reads);
  QFETCH(QByteArrayList, payloads);
  QFETCH(int, status);
  TI3IpcDecoder decoder;
  QByteArrayList taken;
  auto last = TI3IpcDecoder::TStatus::Incomplete;
  // The status in last carries across reads, so a row's final value comes from the Take after its
  // last read.
  for (const QByteArray& read : reads) {
    decoder.Append(read);
    TI3IpcMessage message;
    while ((last = decoder.Take(message)) == TI3IpcDecoder::TStatus::Complete) {
      QCOMPARE(message.Type, 100u);
      taken.append(message.Payload);
    }
  }
  QCOMPARE(taken, payloads);
  QCOMPARE(int(last), status);
}

// The header uses the host's byte order, because the expected uint32 values are appended from
// memory as they are. For RunCommand with payload "ab", the test expects the magic, then a length
// of 2, then a type of 0, then the two payload bytes.
void TestLayoutChoice::i3IpcHeader() {
  const QByteArray message = EncodeI3IpcMessage(TI3IpcType::RunCommand, "ab");
  const std::uint32_t length = 2, type = 0;
  QByteArray expected = "i3-ipc";
  expected.append(reinterpret_cast<const char*>(&length), 4);
  expected.append(reinterpret_cast<const char*>(&type), 4);
  QCOMPARE(message, expected + "ab");
}

void TestLayoutChoice::swayRussianKeyboards_data() {
  QTest::addColumn<QByteArray>("inputs");
  // Each expected entry is the identifier, the active layout index and the index of the Russian
  // layout. In the first row "Russian" is second in the list and the first layout is active, which
  // gives {…, 0, 1}.
  QTest::addColumn<std::vector<TSwayKeyboard>>("keyboards");
  const QByteArray usRu = R"~("English (US)", "Russian")~";
  QTest::addRow("one keyboard") << "[" + Keyboard("1:1:AT_keyboard", usRu, 0) + "]"
                                << std::vector<TSwayKeyboard>{{"1:1:AT_keyboard", 0, 1}};
  // Only keyboards that have a Russian layout are listed, in input order. The third keyboard has
  // Russian first and the second layout active, so it yields {…, 1, 0}.
  QTest::addRow("several keyboards, one without Russian")
      << "[" + Keyboard("1:1:AT_keyboard", usRu, 0) + "," + Keyboard("2:2:Pad", R"("German")", 0) +
             "," + Keyboard("3:3:USB_keyboard", R"~("Russian", "English (US)")~", 1) + "]"
      << std::vector<TSwayKeyboard>{{"1:1:AT_keyboard", 0, 1}, {"3:3:USB_keyboard", 1, 0}};
  // The phonetic variant at index 1 is picked over the plain "Russian" at index 2, so the first
  // name that counts as Russian wins even with a suffix.
  QTest::addRow("Russian with a variant, the first Russian one")
      << "[" + Keyboard("1:1:kbd", R"~("English (US)", "Russian (phonetic)", "Russian")~", 2) + "]"
      << std::vector<TSwayKeyboard>{{"1:1:kbd", 2, 1}};
  // "Russians" is not taken, so the match is not just a text prefix.
  QTest::addRow("no Russian layout")
      << "[" + Keyboard("1:1:kbd", R"~("English (US)", "Russians")~", 0) + "]"
      << std::vector<TSwayKeyboard>{};
  // A device whose type is not keyboard is skipped even though its layouts include Russian.
  QTest::addRow("not a keyboard") << "[" + Keyboard("1:1:mouse", usRu, 0, "pointer") + "]"
                                  << std::vector<TSwayKeyboard>{};
  // A repeated identifier appears once in the result.
  QTest::addRow("one identifier for two devices")
      << "[" + Keyboard("1:1:kbd", usRu, 0) + "," + Keyboard("1:1:kbd", usRu, 0) + "]"
      << std::vector<TSwayKeyboard>{{"1:1:kbd", 0, 1}};
  // The JSON escapes give an identifier that contains double quotes. That is the character the
  // quote row of swaySwitchCommand refuses, and the keyboard is dropped.
  QTest::addRow("identifier that cannot be quoted")
      << "[" + Keyboard(R"(1:1:evil\"; exit; \")", usRu, 0) + "]" << std::vector<TSwayKeyboard>{};
  // A keyboard without xkb_active_layout_index is dropped rather than given a default index.
  QTest::addRow("no active index")
      << QByteArray(
             R"([{"identifier": "1:1:kbd", "type": "keyboard", "xkb_layout_names": ["Russian"]}])")
      << std::vector<TSwayKeyboard>{};
  // A reply that is not JSON, or is not a list, gives no keyboards instead of an error.
  QTest::addRow("not JSON") << QByteArray("i3-ipc") << std::vector<TSwayKeyboard>{};
  QTest::addRow("an object, not a list")
      << Keyboard("1:1:kbd", usRu, 0) << std::vector<TSwayKeyboard>{};
}

void TestLayoutChoice::swayRussianKeyboards() {
  QFETCH(QByteArray, inputs);
  QFETCH(std::vector<TSwayKeyboard>, keyboards);
  QVERIFY(SwayRussianKeyboards(inputs) == keyboards);
}

void TestLayoutChoice::swaySwitchCommand_data() {
  QTest::addColumn<QString>("identifier");
  // value_or turns a refused identifier (nullopt) into this empty expectation.
  QTest::addColumn<QByteArray>("command");  // empty: none
  QTest::addRow("plain") << "1:1:AT_Translated_Set_2_keyboard"
                         << QByteArray(
                                R"(input "1:1:AT_Translated_Set_2_keyboard" xkb_switch_layout 1)");
  // Semicolons, commas and single quotes stay inside the double quotes, so sway does not split the
  // command at them.
  QTest::addRow("separators stay inside the quotes")
      << "1:1:a;b,c 'd'" << QByteArray(R"(input "1:1:a;b,c 'd'" xkb_switch_layout 1)");
  QTest::addRow("non-ASCII") << "1:1:Клавиатура"
                             << QString(R"(input "1:1:Клавиатура" xkb_switch_layout 1)").toUtf8();
  // Each of these rows would let the identifier escape its quotes, expand or start a new command,
  // so no command is made for it. An empty identifier is refused as well.
  QTest::addRow("quote") << R"(1:1:a"; exec x; ")" << QByteArray();
  QTest::addRow("backslash") << R"(1:1:a\)" << QByteArray();
  QTest::addRow("variable") << "1:1:$mod" << QByteArray();
  QTest::addRow("line break") << "1:1:a\nexec x" << QByteArray();
  QTest::addRow("empty") << "" << QByteArray();
}

void TestLayoutChoice::swaySwitchCommand() {
  QFETCH(QString, identifier);
  QFETCH(QByteArray, command);
  QCOMPARE(SwaySwitchCommand(identifier, 1).value_or(QByteArray()), command);
}

void TestLayoutChoice::kdeRussianLayout_data() {
  QTest::addColumn<std::vector<TKdeLayoutName>>("layouts");
  QTest::addColumn<int>("index");  // -1: none
  // Each name is the layout code, the variant and the display name.
  const TKdeLayoutName us{"us", "", "English (US)"};
  QTest::addRow("us,ru") << std::vector<TKdeLayoutName>{us, {"ru", "", "Russian"}} << 1;
  QTest::addRow("Russian with a variant")
      << std::vector<TKdeLayoutName>{us, {"ru", "phonetic", "Russian (phonetic)"}} << 1;
  // The code "rus" is not "ru", but the layout is still picked by its display name.
  QTest::addRow("long name alone") << std::vector<TKdeLayoutName>{us, {"rus", "", "Russian"}} << 1;
  // Both entries at 1 and 2 are Russian, and the first one is chosen.
  QTest::addRow("first of two") << std::vector<TKdeLayoutName>{us,
                                                               {"ru", "phonetic",
                                                                "Russian (phonetic)"},
                                                               {"ru", "", "Russian"}}
                                << 1;
  QTest::addRow("no Russian layout") << std::vector<TKdeLayoutName>{us, {"de", "", "German"}} << -1;
  QTest::addRow("none at all") << std::vector<TKdeLayoutName>{} << -1;
}

void TestLayoutChoice::kdeRussianLayout() {
  QFETCH(std::vector<TKdeLayoutName>, layouts);
  QFETCH(int, index);
  QCOMPARE(RussianKdeLayoutIndex(layouts).value_or(-1), index);
}

void TestLayoutChoice::kdeSwitchMode_data() {
  // A row with no file writes nothing, so KdeSwitchMode finds no kxkbrc in the temporary config
  // home.
  QTest::addColumn<QString>("kxkbrc");  // empty: no file
  QTest::addColumn<bool>("perWindow");
  // Only the Window and WinClass modes count as per window. Global, Desktop, a missing SwitchMode
  // key and a missing file all count as global.
  QTest::addRow("Window") << "[Layout]\nSwitchMode=Window\n" << true;
  QTest::addRow("Application") << "[Layout]\nSwitchMode=WinClass\n" << true;
  QTest::addRow("Global") << "[Layout]\nLayoutList=us,ru\nSwitchMode=Global\n" << false;
  QTest::addRow("Desktop") << "[Layout]\nSwitchMode=Desktop\n" << false;
  QTest::addRow("default") << "[Layout]\nLayoutList=us,ru\nUse=true\n" << false;
  QTest::addRow("no kxkbrc") << "" << false;
}

void TestLayoutChoice::kdeSwitchMode() {
  QFETCH(QString, kxkbrc);
  QFETCH(bool, perWindow);
  QTemporaryDir config;
  QVERIFY(config.isValid());
  // Points the configuration lookup at a fresh directory for each row. The variable stays set for
  // the whole process, and the next row overwrites it.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  if (!kxkbrc.isEmpty()) {
    // The QFile closes at the end of this block, so the bytes are on disk before KdeSwitchMode
    // reads the file.
    QFile file(config.filePath(QStringLiteral("kxkbrc")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kxkbrc.toUtf8());
  }
  QCOMPARE(KdeSwitchModeIsPerWindow(KdeSwitchMode()), perWindow);
}

void TestLayoutChoice::mechanism_data() {
  QTest::addColumn<TSession>("session");
  QTest::addColumn<TLayoutMechanism>("mechanism");
  using M = TLayoutMechanism;
  // The last field is true only in the Plasma rows and in the offscreen row. It gives Kde on both
  // the Wayland and xcb platforms.
  QTest::addRow("Plasma on Wayland")
      << TSession{"wayland", "wayland-0", "wayland", "", true} << M::Kde;
  QTest::addRow("Plasma on X11") << TSession{"xcb", "", "x11", "", true} << M::Kde;
  // A sway socket path in the fourth field gives Sway, even when the program runs on xcb through
  // XWayland.
  QTest::addRow("sway") << TSession{"wayland", "wayland-1", "wayland", "/run/sway.sock", false}
                        << M::Sway;
  QTest::addRow("under sway through XWayland")
      << TSession{"xcb", "wayland-1", "wayland", "/run/sway.sock", false} << M::Sway;
  // xcb gives X11 only when the session is x11 or names no type. Under a wayland session with no
  // sway socket, xcb gives None, whether or not a display name is set.
  QTest::addRow("plain X11") << TSession{"xcb", "", "x11", "", false} << M::X11;
  QTest::addRow("X11, no session type") << TSession{"xcb", "", "", "", false} << M::X11;
  QTest::addRow("XWayland") << TSession{"xcb", "wayland-0", "wayland", "", false} << M::None;
  QTest::addRow("XWayland, display unnamed")
      << TSession{"xcb", "", "wayland", "", false} << M::None;
  // Wayland without Plasma or sway gives None.
  QTest::addRow("GNOME on Wayland")
      << TSession{"wayland", "wayland-0", "wayland", "", false} << M::None;
  // The offscreen platform gives None even when the Plasma flag and a sway socket are both
  // present.
  QTest::addRow("offscreen, even with Plasma around")
      << TSession{"offscreen", "", "x11", "/run/sway.sock", true} << M::None;
}

void TestLayoutChoice::mechanism() {
  QFETCH(TSession, session);
  QFETCH(TLayoutMechanism, mechanism);
  QCOMPARE(ChooseLayoutMechanism(session), mechanism);
}

QTEST_MAIN(TestLayoutChoice)
#include "tst_layout_choice.moc"
