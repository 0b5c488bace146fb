// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard as Qt reads it, which serves every platform but X11
// (Wayland among them): the text's UTF-8 bytes as the owner gave them. The
// offscreen platform keeps the clipboard inside the process.
#include <memory>
#include <string>

#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "fakes.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "platform/platform_services.h"
#include "platform/qt/system_clipboard.h"
#include "window_probes.h"

namespace {

using TFormats = QList<QPair<QString, QByteArray>>;

// Each call offers a new QMimeData, which QClipboard takes ownership of and which replaces the
// last offer.
void Offer(const TFormats& formats) {
  auto* data = new QMimeData;
  for (const auto& [format, bytes] : formats) data->setData(format, bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

class TestSystemClipboard : public QObject {
  Q_OBJECT

 private slots:
  void qtServesOffX11();
  void textArrivesAsItsUtf8Bytes_data();
  void textArrivesAsItsUtf8Bytes();
  void windowRefusesASetAfterAByteOrderMark();
};

void TestSystemClipboard::qtServesOffX11() {
  // On this platform the factory is expected to pick the Qt-based clipboard.
  QVERIFY(dynamic_cast<TSystemClipboard*>(CreateDesktopClipboard().get()));
}

// The rows show that the bytes pass through unchanged, a mark and invalid UTF-8 included. The
// charset=utf-8 format wins over text/plain when both are offered, and a clipboard with no text
// format reads as empty.
void TestSystemClipboard::textArrivesAsItsUtf8Bytes_data() {
  QTest::addColumn<TFormats>("formats");
  QTest::addColumn<QByteArray>("read");
  const QByteArray utf8 = "text/plain;charset=utf-8";
  const QByteArray set = "main_setting;Лот=0.1;";
  QTest::addRow("UTF-8") << TFormats{{utf8, set}} << set;
  QTest::addRow("a byte-order mark first")
      << TFormats{{utf8, "\xEF\xBB\xBF" + set}} << "\xEF\xBB\xBF" + set;
  QTest::addRow("invalid UTF-8, for the editor to show")
      << TFormats{{utf8, "main_setting;a\xFF;"}} << QByteArray("main_setting;a\xFF;");
  QTest::addRow("text/plain alone")
      << TFormats{{"text/plain", "\xEF\xBB\xBF" + set}} << "\xEF\xBB\xBF" + set;
  QTest::addRow("the UTF-8 format before text/plain")
      << TFormats{{"text/plain", "other"}, {utf8, set}} << set;
  // The explicit length 18 keeps the NUL at index 15 and the "b;" after it. The read stops at that
  // NUL, giving the first 15 bytes.
  QTest::addRow("a NUL ends it") << TFormats{{utf8, QByteArray("main_setting;a;\0b;", 18)}}
                                 << QByteArray("main_setting;a;");
  QTest::addRow("no text") << TFormats{{"image/png", "\x89PNG"}} << QByteArray();
}

void TestSystemClipboard::textArrivesAsItsUtf8Bytes() {
  QFETCH(TFormats, formats);
  QFETCH(QByteArray, read);
  Offer(formats);
  QCOMPARE(QByteArray::fromStdString(TSystemClipboard().ReadText()), read);
}

// Qt's own text drops the mark; the converter refuses these bytes, and so
// must the window.
void TestSystemClipboard::windowRefusesASetAfterAByteOrderMark() {
  TFakeServices fakes;
  TShellServices services = fakes.Services();
  // The real desktop clipboard replaces the fake, so Offer's data reaches the window.
  services.CreateClipboard = [] { return CreateDesktopClipboard(); };
  TfrmSet frm(services);
  Offer({{"text/plain;charset=utf-8", "main_setting;alpha;"}});
  frm.frsbCopyFromClip->click();
  Offer({{"text/plain;charset=utf-8", "\xEF\xBB\xBFmain_setting;beta;"}});
  frm.frsbCopyFromClip->click();

  // Only the second click shows a box. The editor keeps the first set, and writing ends up
  // disabled after the refused read.
  QCOMPARE(fakes.Boxes->Shown.size(), std::size_t{1});
  QCOMPARE(fakes.Boxes->Shown[0].Text, QStringLiteral("Неправильные данные \r\nв буфере обмена"));
  QCOMPARE(EditorLines(*frm.reSet), QStringList({"main_setting", "alpha"}));
  QVERIFY(!frm.frsbWriteSet->isEnabled());
}

QTEST_MAIN(TestSystemClipboard)
#include "tst_system_clipboard.moc"
